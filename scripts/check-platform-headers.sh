#!/usr/bin/env bash
# Check the library and the stand-in against the platform's own headers:
#
#   TINCTA_WPILIB_SOURCE=<WPILib source tree> scripts/check-platform-headers.sh [VENDOR_OUT]
#
# for the host (x86-64) and the robot controller (32-bit ARM):
#   - the stand-in's layout checks (platform/src/Layouts.cpp) compile against
#     the platform's headers, so its pinned sizes, alignments and offsets are
#     the platform's;
#   - a probe of sizes and virtual-function slots prints the same compiled
#     against either set of headers;
#   - the library's sources compile against the platform's headers, and the
#     platform symbols that build references are exactly those the packaged
#     library (built against the stand-in) references;
#   - a robot program compiled against the platform's headers loads the
#     packaged library (from VENDOR_OUT, default build/vendor) and runs.
# Without TINCTA_WPILIB_SOURCE it prints one line and succeeds.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
cd "$TINCTA_ROOT"

wpilib="${TINCTA_WPILIB_SOURCE:-}"
if [ -z "$wpilib" ]; then
  echo "platform headers: skipped (set TINCTA_WPILIB_SOURCE to a WPILib source tree to check against its headers)"
  exit 0
fi
out="${1:-build/vendor}"
real=()
for part in wpilibc hal wpiutil; do
  dir="$wpilib/$part/src/main/native/include"
  [ -d "$dir" ] || die "no $dir: TINCTA_WPILIB_SOURCE must be a WPILib source tree"
  real+=(-I"$dir")
done
version="$(jq -r .version "$out/Tincta.json")"
zip_of() { find "$out/maven" -name "Tincta-cpp*-$version-$1.zip"; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The stand-in's own additions (standin/), without its copies of the
# platform's headers, for the robot program's register model and simulator.
mkdir -p "$work/standin-include"
ln -s "$TINCTA_ROOT/platform/include/standin" "$work/standin-include/standin"
# The platform's headers use facilities this compiler deprecates.
quiet=(-w)

# Platform symbols a library references: undefined, from frc, hal or wpi, or HAL calls.
platform_symbols() {
  nm -D --undefined-only "$1" | awk '{print $NF}' | sed 's/@.*//' |
    grep -E '^(HAL_|_ZN(K)?[0-9]*(3frc|3hal|3wpi)|_ZTVN3frc|_ZTIN3frc)' | LC_ALL=C sort -u
}

# check_target NAME CLASSIFIER BUILD CXX RUN...
check_target() {
  local name=$1 classifier=$2 build=$3 cxx=$4; shift 4
  local t="$work/$name"
  mkdir -p "$t"
  log "platform headers, $name: layout checks"
  $cxx -std=c++17 "${quiet[@]}" -fsyntax-only "${real[@]}" platform/src/Layouts.cpp
  echo "ok   platform/src/Layouts.cpp holds against the platform's headers"

  log "platform headers, $name: sizes and virtual-function slots"
  $cxx -std=c++17 "${quiet[@]}" -Iinclude -Iplatform/include tests/vendor/AbiProbe.cpp -o "$t/probe-standin"
  $cxx -std=c++17 "${quiet[@]}" -Iinclude "${real[@]}" tests/vendor/AbiProbe.cpp -o "$t/probe-platform"
  "$@" "$t/probe-standin" >"$t/standin.txt"
  "$@" "$t/probe-platform" >"$t/platform.txt"
  if ! diff "$t/standin.txt" "$t/platform.txt"; then
    die "$name: sizes or slots differ (left: stand-in, right: platform)"
  fi
  sed 's/^/     /' "$t/platform.txt"
  echo "ok   the same with either set of headers"

  log "platform headers, $name: the library's sources and the symbols they reference"
  unzip -q "$(zip_of "$classifier")" -d "$t/zip"
  local packaged
  packaged="$(find "$t/zip" -name libTincta.so)"
  local objects=()
  for src in src/*.cpp; do
    $cxx -std=c++17 "${quiet[@]}" -O2 -fPIC -fvisibility=hidden -fvisibility-inlines-hidden \
      -DTINCTA_BUILDING_LIBRARY -Iinclude "${real[@]}" -c "$src" -o "$t/$(basename "$src").o"
    objects+=("$t/$(basename "$src").o")
  done
  $cxx -shared -o "$t/libTincta-platform-headers.so" "${objects[@]}" \
    -L"$build/platform" -lwpilibc -lwpiHal -lwpiutil
  platform_symbols "$t/libTincta-platform-headers.so" >"$t/symbols-platform.txt"
  platform_symbols "$packaged" >"$t/symbols-packaged.txt"
  if ! diff "$t/symbols-packaged.txt" "$t/symbols-platform.txt"; then
    die "$name: platform symbols differ (left: packaged library, right: built against the platform's headers)"
  fi
  echo "ok   the same $(wc -l <"$t/symbols-platform.txt") platform symbols either way:"
  c++filt <"$t/symbols-platform.txt" | sed 's/^/     /'

  log "platform headers, $name: a robot program built against them runs with the packaged library"
  $cxx -std=c++17 "${quiet[@]}" -Iinclude "${real[@]}" -I"$work/standin-include" \
    tests/vendor/RobotProgram.cpp -L"$(dirname "$packaged")" -lTincta \
    -L"$build/platform" -lwpilibc -lwpiHal -lwpiutil -o "$t/robot"
  LD_LIBRARY_PATH="$(dirname "$packaged"):$build/platform" "$@" "$t/robot"
}

check_target x86-64 linuxx86-64 "${TINCTA_HOST_BUILD:-build/host}" g++ env
check_target arm linuxathena "${TINCTA_ARM_BUILD:-build/arm}" \
  "arm-linux-gnueabi-g++ -march=armv7-a -mfpu=vfpv3 -mfloat-abi=softfp -Wno-psabi" \
  qemu-arm -L /usr/arm-linux-gnueabi
echo "platform headers: all checks passed"
