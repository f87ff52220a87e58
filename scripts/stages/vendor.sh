#!/usr/bin/env bash
# The vendor library as robot projects get it: package it into build/vendor,
# check it (scripts/check-vendor.sh), then build a robot program against the
# packaged headers, link it against each packaged library (release and debug)
# and the stand-in under the platform's library names, and run it under
# qemu-arm (linuxathena) and on this machine (linuxx86-64); compile the
# Java robot example against the packaged jar; and run a program built for
# the MSVC ABI against the windowsx86-64 zip's Tincta.dll and Tincta.lib under
# wine (scripts/lib/msvc-consumer.sh).
#
# With TINCTA_WPILIB_SOURCE=<a WPILib source tree> it also checks the library
# and the stand-in against the platform's own headers
# (scripts/check-platform-headers.sh).
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
ensure_packages cmake ninja-build g++ googletest libcli11-dev nlohmann-json3-dev \
  g++-arm-linux-gnueabi binutils-arm-linux-gnueabi qemu-user \
  zip unzip jq patchelf binutils openjdk-17-jdk-headless \
  g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  clang-14 lld-14 llvm-14 wine wine64
cd "$TINCTA_ROOT"
out=build/vendor
./scripts/package-vendor.sh "$out"
./scripts/check-vendor.sh "$out/Tincta.json"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
version="$(jq -r .version "$out/Tincta.json")"
zip_of() { find "$out/maven" -name "Tincta-cpp-$version-$1.zip"; }
unzip -q "$(zip_of headers)" -d "$work/headers"

# run_robot_program CLASSIFIER BUILD COMPILER RUNNER...: the robot program
# against the CLASSIFIER zip's library and BUILD's stand-in libraries.
run_robot_program() {
  local classifier=$1 build=$2 compiler=$3; shift 3
  local d=
  case "$classifier" in *debug) d=d ;; esac
  log "robot program against the $classifier library"
  unzip -q "$(zip_of "$classifier")" -d "$work/$classifier"
  local shared
  shared="$(dirname "$(find "$work/$classifier" -name "libTincta$d.so")")"
  $compiler -std=c++17 -O1 -I"$work/headers" -Iplatform/include tests/vendor/RobotProgram.cpp \
    -L"$shared" -lTincta$d -L"$build/platform" -lwpilibc$d -lwpiHal$d -lwpiutil$d \
    -o "$work/robot-$classifier"
  LD_LIBRARY_PATH="$shared:$build/platform" "$@" "$work/robot-$classifier"
}

arm_cxx="arm-linux-gnueabi-g++ -march=armv7-a -mfpu=vfpv3 -mfloat-abi=softfp -Wno-psabi"
qemu=(qemu-arm -L /usr/arm-linux-gnueabi)
run_robot_program linuxathena "${TINCTA_ARM_BUILD:-build/arm}" "$arm_cxx" "${qemu[@]}"
run_robot_program linuxathenadebug "${TINCTA_ARM_DEBUG_BUILD:-build/arm-debug}" "$arm_cxx" "${qemu[@]}"
run_robot_program linuxx86-64 "${TINCTA_HOST_BUILD:-build/host}" g++ env
run_robot_program linuxx86-64debug "${TINCTA_HOST_DEBUG_BUILD:-build/host-debug}" g++ env

# A Java robot program resolves the jar from the JSON alone: its Maven
# coordinates under the JSON's repository. The example compiles against that
# jar, with the wpilibj stand-in in place of the robot's wpilibj.
log "Java robot example against the packaged jar"
java_jar="$(jq -r '.mavenUrls[0] | sub("^file://"; "")' "$out/Tincta.json")/$(jq -r \
  '.javaDependencies[0] | "\(.groupId | gsub("[.]"; "/"))/\(.artifactId)/\(.version)/\(.artifactId)-\(.version).jar"' \
  "$out/Tincta.json")"
mapfile -t java_sources < <(find examples/java-robot -name '*.java')
javac --release 11 -Xlint:all -Werror -d "$work/java-robot" \
  -cp "$java_jar:${TINCTA_JAVA_BUILD:-build/java-package}/java/TinctaJavaStandin2020.jar" \
  "${java_sources[@]}"

log "MSVC-ABI program against the windowsx86-64 library, under wine"
unzip -q "$(zip_of windowsx86-64)" -d "$work/windowsx86-64"
export WINEPREFIX="$TINCTA_ROOT/build/windows/wineprefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
scripts/lib/msvc-consumer.sh "${TINCTA_WINDOWS_BUILD:-build/windows}" \
  "$work/windowsx86-64/windows/x86-64/shared"

./scripts/check-platform-headers.sh "$out"
