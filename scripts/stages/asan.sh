#!/usr/bin/env bash
# Native build under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
ensure_packages "${HOST_PACKAGES[@]}"
cd "$TINCTA_ROOT"
cmake --preset asan
cmake --build --preset asan
ctest --preset asan
