#!/usr/bin/env bash
# Optimised native build and its tests, for the 2020 season (the default)
# and for the current one (2026). 2027's suites run on Systemcore's
# architecture in the arm stage, its docs snippets in the docs stage. The benchmarks measure the reader, which does not
# depend on the season, and the robot example is written against 2020's driver
# station calls, so only the 2020 build has them.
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
