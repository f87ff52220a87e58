#!/usr/bin/env bash
# Robot controller deliverables: cross builds with every test suite run under
# emulation, then a check of libTincta.so's format and exports, and of the
# tincta tool that runs on the robot: the roboRIO (Linux on ARMv7, soft-float
# calling convention, VFPv3, under qemu-arm) for the current season (2026),
# and Systemcore (64-bit ARM, under qemu-aarch64) for 2027. The 2020 roboRIO
# library is built and run by a robot program in the vendor stage.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
ensure_packages cmake ninja-build file googletest libcli11-dev nlohmann-json3-dev \
                "${STANDIN_PACKAGES[@]}" \
                g++-arm-linux-gnueabi binutils-arm-linux-gnueabi \
                g++-aarch64-linux-gnu binutils-aarch64-linux-gnu qemu-user
cd "$TINCTA_ROOT"
for preset in arm-2026 systemcore-2027; do
  log "$preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
  log "checking $preset's libTincta.so"
  case "$preset" in
    arm*) format=elf-arm ;;
    *) format=elf-aarch64 ;;
  esac
  scripts/lib/check-exports.sh "$format" "build/$preset/src/libTincta.so"
  log "checking $preset's tincta tool for the robot controller"
  scripts/lib/check-robot-binary.sh "build/$preset/tools/tincta/tincta" --scene-time 1 probe
done
