#!/usr/bin/env bash
# Robot controller deliverable: cross build for Linux on ARMv7 (soft-float
# calling convention, VFPv3), every test suite run under qemu-arm, then a
# check of libTincta.so's format and exports, and of the tincta tool that
# runs on the robot; for the 2020 season (the default) and for the current
# one (2026).
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
ensure_packages cmake ninja-build file googletest libcli11-dev nlohmann-json3-dev \
                g++-arm-linux-gnueabi binutils-arm-linux-gnueabi qemu-user
cd "$TINCTA_ROOT"
for preset in arm arm-2026; do
  log "$preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
  log "checking $preset's libTincta.so"
  scripts/lib/check-exports.sh elf-arm "build/$preset/src/libTincta.so"
  log "checking $preset's tincta tool for the robot controller"
  scripts/lib/check-robot-binary.sh "build/$preset/tools/tincta/tincta" --scene-time 1 probe
done
