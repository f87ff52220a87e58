#!/usr/bin/env bash
# Package the arm and windows builds in the robot platform's vendor-library
# form into build/vendor, check the result, and run a program linked against
# the packaged robot-controller library under qemu.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
ensure_packages cmake ninja-build googletest libcli11-dev nlohmann-json3-dev \
  g++-arm-linux-gnueabi binutils-arm-linux-gnueabi qemu-user \
  g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  zip unzip jq patchelf binutils
cd "$TINCTA_ROOT"
arm_build="${TINCTA_ARM_BUILD:-build/arm}"
out=build/vendor
./scripts/package-vendor.sh "$out"
./scripts/check-vendor.sh "$out/Tincta.json"

log "consumer linked against the packaged linuxathena library, under qemu-arm"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
version="$(jq -r .version "$out/Tincta.json")"
unzip -q "$(find "$out/maven" -name "Tincta-cpp-$version-linuxathena.zip")" -d "$work/zip"
unzip -q "$(find "$out/maven" -name "Tincta-cpp-$version-headers.zip")" -d "$work/zip/include"
shared="$work/zip/linux/athena/shared"
# The platform stand-in (under the platform's library names) and the emulator
# come from the arm build itself; nothing is copied into the packaged folder.
for component in Runtime Development; do
  cmake --install "$arm_build" --prefix "$work/arm" --component "$component" >/dev/null
done
arm-linux-gnueabi-g++ -std=c++17 -march=armv7-a -mfpu=vfpv3 -mfloat-abi=softfp \
  -I"$work/zip/include" -I"$work/arm/include" -I"$work/arm/include/tincta-platform" \
  examples/consumer/main.cpp "$work/arm/lib/libTinctaEmulator.a" \
  -L"$shared" -lTincta -L"$work/arm/lib" -lwpilibc -lwpiHal -lwpiutil -o "$work/consumer"
arm-linux-gnueabi-readelf -d "$work/consumer" | grep -q 'Shared library: \[libTincta.so\]' ||
  die "the consumer does not load libTincta.so by its packaged name"
LD_LIBRARY_PATH="$shared:$work/arm/lib" qemu-arm -L /usr/arm-linux-gnueabi "$work/consumer"
