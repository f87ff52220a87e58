#!/usr/bin/env bash
# Valgrind memcheck over every test program of the host build: no invalid
# access, no use of uninitialised memory, no definite or indirect leak. Each
# program runs once as a whole, and the programs it starts (the tincta tool
# under its tests) run under valgrind too: an error there makes the tool exit
# with 99, a code it never uses, which its test reports. The soak is
# shortened, since valgrind runs code some fifty times slower.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
ensure_packages "${HOST_PACKAGES[@]}" valgrind
cd "$TINCTA_ROOT"
cmake --preset host
cmake --build --preset host

failed=()
count=0
while IFS= read -r program; do
  # Only GoogleTest programs: they list their tests.
  "$program" --gtest_list_tests >/dev/null 2>&1 || continue
  count=$((count + 1))
  log "valgrind $(basename "$program")"
  if ! (cd "$(dirname "$program")" &&
        TINCTA_SOAK_ITERATIONS=100000 valgrind --quiet --error-exitcode=99 \
          --trace-children=yes --trace-children-skip='/bin/*,/usr/*,/sbin/*' \
          --leak-check=full --errors-for-leak-kinds=definite,indirect \
          --show-leak-kinds=definite,indirect --track-origins=yes \
          "./$(basename "$program")" --gtest_brief=1); then
    failed+=("$(basename "$program")")
  fi
done < <(find build/host/tests -type f -executable -name '*_tests' | sort)

[ "$count" -gt 0 ] || die "no test programs found under build/host/tests"
[ ${#failed[@]} -eq 0 ] || die "valgrind found errors in: ${failed[*]}"
echo "valgrind: $count test programs, 0 errors"
