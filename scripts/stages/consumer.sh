#!/usr/bin/env bash
# Install the host build into a fresh prefix and build the out-of-tree
# consumer against it, once through the CMake package and once through
# pkg-config, then run each; likewise a copy of the robot example.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
ensure_packages "${HOST_PACKAGES[@]}"
cd "$TINCTA_ROOT"

build="${TINCTA_CONSUMER_BUILD:-build/host}"
if [ ! -f "$build/build.ninja" ]; then
  cmake --preset host
fi
# Nothing to do after the host stage; on its own this builds the tree.
cmake --build "$build"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix"
pc="$(find "$prefix" -name tincta.pc -path '*/pkgconfig/*' | head -n1)"
[ -n "$pc" ] || die "no tincta.pc under $prefix"
libdir="$(dirname "$(dirname "$pc")")"

src=examples/consumer

log "consumer through find_package(Tincta)"
cmake -S "$src" -B "$work/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix"
cmake --build "$work/cmake"
"$work/cmake/tincta-consumer"

log "robot example, copied as it stands, through find_package(Tincta)"
cp -r examples/robot "$work/robot-src"
cmake -S "$work/robot-src" -B "$work/robot" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix"
cmake --build "$work/robot"
# From its own folder, as a GradleRIO simulation runs, so that it finds its
# deployed targets; a missing or bad file would show as a report naming it.
out="$(cd "$work/robot-src" && "$work/robot/tincta_robot_example" 60)"
echo "$out"
! grep -q 'targets.json: ' <<<"$out" || die "the robot example did not load its deployed targets"

log "a C++14 project that links Tincta::Tincta alone starts as built"
mkdir -p "$work/minimal"
cat >"$work/minimal/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(Minimal LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 14)
find_package(Tincta 0.1 REQUIRED)
add_executable(minimal main.cpp)
target_link_libraries(minimal PRIVATE Tincta::Tincta)
CMAKE
cat >"$work/minimal/main.cpp" <<'CPP'
#include <cstdio>
#include <zoven/Tincta.h>
int main() {
  zoven::Tincta sensor{frc::I2C::kMXP};  // nothing there: reported, reads zero
  return sensor.GetRawColor().red == 0 ? 0 : 1;
}
CPP
cmake -S "$work/minimal" -B "$work/minimal/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/minimal/build" >/dev/null
env -u LD_LIBRARY_PATH "$work/minimal/build/minimal" 2>&1 | grep -q "Could not find ZOVEN color sensor" ||
  die "the minimal program did not run or did not report the missing sensor"
echo "ran without LD_LIBRARY_PATH and reported the missing sensor"
if find "$prefix/include" -maxdepth 1 \( -name frc -o -name hal -o -name wpi -o -name standin \) | grep -q .; then
  die "stand-in headers at the include root would shadow a real WPILib install"
fi

log "consumer through pkg-config (CMake's pkg_check_modules)"
PKG_CONFIG_PATH="$libdir/pkgconfig" cmake -S "$src" -B "$work/pc-cmake" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DTINCTA_CONSUMER_USE_PKGCONFIG=ON
cmake --build "$work/pc-cmake"
"$work/pc-cmake/tincta-consumer"

log "consumer through pkg-config (plain compiler line)"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
pkg-config --exists --print-errors 'tincta >= 0.1' tincta-emulator
# shellcheck disable=SC2046 # word splitting of the flags is intended
c++ -std=c++17 -o "$work/tincta-consumer" "$src/main.cpp" $(pkg-config --cflags --libs tincta-emulator)
"$work/tincta-consumer"
