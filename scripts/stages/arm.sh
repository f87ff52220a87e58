#!/usr/bin/env bash
# Robot controller deliverable: cross build for Linux on ARMv7 (soft-float
# calling convention, VFPv3), every test suite run under qemu-arm, then a
# check of libTincta.so's format and exports, and of the tincta tool that
# runs on the robot.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
ensure_packages cmake ninja-build file googletest libcli11-dev nlohmann-json3-dev \
                g++-arm-linux-gnueabi binutils-arm-linux-gnueabi qemu-user
cd "$TINCTA_ROOT"
cmake --preset arm
cmake --build --preset arm
ctest --preset arm
log "checking libTincta.so"
scripts/lib/check-exports.sh elf-arm build/arm/src/libTincta.so
log "checking the tincta tool for the robot controller"
scripts/lib/check-robot-binary.sh build/arm/tools/tincta/tincta --scene-time 1 probe
