#!/usr/bin/env bash
# Valgrind memcheck over every test program of the host build: no invalid
# access, no use of uninitialised memory, no definite or indirect leak. Each
# program runs once as a whole, and the programs it starts (the tincta tool
# under its tests) run under valgrind too: an error there makes the tool exit
# with 99, a code it never uses, which its test reports. The soak is
# shortened, since valgrind runs code some fifty times slower, and programs
# run side by side, one per processor (ctest runs them in parallel too).
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
ensure_packages "${HOST_PACKAGES[@]}" valgrind
cd "$TINCTA_ROOT"
cmake --preset host
cmake --build --preset host

# One program under valgrind; --track-origins doubles the time, so only the
# rerun of a program that failed pays for it (its report is the one kept).
memcheck() {
  local program=$1 out=$2
  shift 2
  (cd "$(dirname "$program")" &&
    TINCTA_SOAK_ITERATIONS=100000 valgrind --quiet --error-exitcode=99 \
      --trace-children=yes --trace-children-skip='/bin/*,/usr/*,/sbin/*' \
      --leak-check=full --errors-for-leak-kinds=definite,indirect \
      --show-leak-kinds=definite,indirect "$@" \
      "./$(basename "$program")" --gtest_brief=1) >"$out" 2>&1
}

programs=()
while IFS= read -r program; do
  # Only GoogleTest programs: they list their tests.
  "$program" --gtest_list_tests >/dev/null 2>&1 && programs+=("$program")
done < <(find build/host/tests -type f -executable -name '*_tests' | sort)
[ ${#programs[@]} -gt 0 ] || die "no test programs found under build/host/tests"

# As many programs at once as there are processors: valgrind runs each on one.
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
jobs_max=$(nproc 2>/dev/null || echo 2)
for program in "${programs[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
  name="$(basename "$program")"
  log "valgrind $name"
  { status=0; memcheck "$program" "$logs/$name.log" || status=$?; echo "$status" >"$logs/$name.rc"; } &
done
wait

failed=()
for program in "${programs[@]}"; do
  name="$(basename "$program")"
  if [ "$(cat "$logs/$name.rc" 2>/dev/null)" != 0 ]; then
    log "valgrind $name failed; again with the origins of uninitialised values"
    memcheck "$program" "$logs/$name.log" --track-origins=yes || true
    cat "$logs/$name.log"
    failed+=("$name")
  fi
done

[ ${#failed[@]} -eq 0 ] || die "valgrind found errors in: ${failed[*]}"
echo "valgrind: ${#programs[@]} test programs, 0 errors"
