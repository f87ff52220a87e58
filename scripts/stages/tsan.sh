#!/usr/bin/env bash
# ThreadSanitizer over the tests that involve threads (the background
# reader's, the emulated multiplexer's): no data race, no lock-order
# inversion. Only those are built.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
ensure_packages "${HOST_PACKAGES[@]}"
cd "$TINCTA_ROOT"
cmake --preset tsan
cmake --build --preset tsan
# ThreadSanitizer needs the memory layout it was built for, which kernels that
# randomise mmap widely break: run without address randomisation. Repeated,
# since a race shows only when the threads meet at the wrong moment.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
setarch "$(uname -m)" -R build/tsan/tests/reader/tincta_reader_tests --gtest_brief=1 --gtest_repeat=5
setarch "$(uname -m)" -R build/tsan/tests/emulator/tincta_emulator_tests --gtest_brief=1 \
  --gtest_filter='I2CMuxEmulatorTest.*' --gtest_repeat=5
