#!/usr/bin/env bash
# Optimised native build and its tests, for the 2020 season (the default) and
# for the current one (2026).
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
ensure_packages "${HOST_PACKAGES[@]}"
cd "$TINCTA_ROOT"
for preset in host host-2026; do
  log "$preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
