#!/usr/bin/env bash
# Optimised native build and its tests.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
ensure_packages "${HOST_PACKAGES[@]}"
cd "$TINCTA_ROOT"
cmake --preset host
cmake --build --preset host
ctest --preset host
