#!/usr/bin/env bash
# libFuzzer targets (clang-14, ASan + UBSan): each runs from its committed
# seed corpus for TINCTA_FUZZ_SECONDS (20 by default, 2 with --quick), as
# many at once as there are processors. Any crash, sanitizer report, broken
# invariant, hang or leak fails the stage; the input that caused it is kept
# in build/fuzz/runs/<target>/artifacts/.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
ensure_packages "${HOST_PACKAGES[@]}" clang-14 libclang-rt-14-dev
cd "$TINCTA_ROOT"

if [ "${TINCTA_QUICK:-0}" = 1 ]; then
  seconds=${TINCTA_FUZZ_SECONDS:-2}
else
  seconds=${TINCTA_FUZZ_SECONDS:-20}
fi

targets=()
for dir in fuzz/corpus/*/; do
  targets+=("$(basename "$dir")")
done

cmake --preset fuzz
cmake --build --preset fuzz --target "${targets[@]}"

out=build/fuzz/runs
rm -rf "$out"

# fuzz_one TARGET: run TARGET for the set time; its exit status is the run's.
fuzz_one() {
  local target=$1
  # New inputs go to a fresh work folder; the committed seeds stay as they are.
  local work="$out/$target/corpus" artifacts="$out/$target/artifacts/" max_len dict
  mkdir -p "$work" "$artifacts"
  # Inputs long enough for every size limit and nesting depth a target has:
  # a whole session of calls, a full target list, a deeply nested file.
  case "$target" in
    fuzz_target_file) max_len=65536 ;;
    *) max_len=8192 ;;
  esac
  local options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1
                 -max_len="$max_len" -artifact_prefix="$artifacts")
  dict="fuzz/${target#fuzz_}.dict"
  [ -f "$dict" ] && options+=(-dict="$dict")
  build/fuzz/fuzz/"$target" "${options[@]}" "$work" "fuzz/corpus/$target" >"$out/$target/log" 2>&1
}

# Each fuzzer runs on one processor for a set time, so as many run at once
# as there are processors.
jobs_max=$(nproc 2>/dev/null || echo 2)
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
  log "fuzz $target for $seconds s"
  mkdir -p "$out/$target"
  { status=0; fuzz_one "$target" || status=$?; echo "$status" >"$out/$target/status"; } &
done
wait

failed=()
for target in "${targets[@]}"; do
  if [ "$(cat "$out/$target/status" 2>/dev/null)" = 0 ]; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$target/log")
    corpus=$(grep -o 'DONE .*corp: [0-9]*' "$out/$target/log" | grep -o '[0-9]*$' || true)
    echo "$target: ${runs:-?} executions, corpus ${corpus:-?} inputs, no findings"
  else
    failed+=("$target")
    tail -n 40 "$out/$target/log"
    echo "$target: FAILED; input kept in $out/$target/artifacts/"
  fi
done

[ ${#failed[@]} -eq 0 ] || die "fuzz targets failed: ${failed[*]}"
