#!/usr/bin/env bash
# check-robot-binary.sh PROGRAM [ARGS...]: check that a program built for the
# robot controller starts there, whichever season's system image it runs on.
#
# It must be a 32-bit ARM EABI5 ELF (the roboRIO) or a 64-bit ARM one
# (Systemcore, from 2027); the highest versions of the C library
# (GLIBC_), C++ runtime (GLIBCXX_, CXXABI_) and GCC support library (GCC_)
# symbols it needs are named and held to the oldest runtime of any season in
# cmake/seasons.tsv (a static program needs none); and it must start under
# qemu-arm or qemu-aarch64 (a static one with no ARM libraries to lean on), run with ARGS
# (default --version).
set -euo pipefail
source "$(dirname "$0")/common.sh"

program=${1:?usage: check-robot-binary.sh PROGRAM [ARGS...]}
shift
[ $# -gt 0 ] || set -- --version
[ -f "$program" ] || die "$program not found"

fail() { echo "check-robot-binary: $program: $*" >&2; exit 1; }

description=$(file -bL "$program")
echo "$program: $description"
if [[ $description == *"ELF 32-bit LSB"*"ARM, EABI5"* ]]; then
  triple=arm-linux-gnueabi qemu=qemu-arm
elif [[ $description == *"ELF 64-bit LSB"*"ARM aarch64"* ]]; then
  triple=aarch64-linux-gnu qemu=qemu-aarch64
else
  fail "not a 32-bit ARM EABI5 or a 64-bit ARM ELF"
fi

# The oldest runtime of any season: the smallest limit in each column.
limit() {
  awk -F'\t' -v column="$1" '
    /^#/ { next }
    { split($0, f, "\t"); print f[column] }' "$TINCTA_ROOT/cmake/seasons.tsv" | sort -V | head -1
}
declare -A limits=([GLIBC]=$(limit 8) [GLIBCXX]=$(limit 6) [CXXABI]=$(limit 7))

needed=$("$triple-readelf" -d "$program" 2>/dev/null | awk '/\(NEEDED\)/ {print $NF}' |
         tr -d '[]' | tr '\n' ' ')
versions=$("$triple-readelf" -V "$program" 2>/dev/null |
           awk '/Version needs section/ {on=1}
                on { for (i = 1; i < NF; i++) if ($i == "Name:") print $(i + 1) }' | sort -u)
if [ -z "$needed" ] && [ -z "$versions" ]; then
  echo "needs: no shared library, so no symbol version (statically linked)"
else
  echo "needs libraries: ${needed:-none}"
fi
for prefix in GLIBC GLIBCXX CXXABI GCC; do
  highest=$(grep "^${prefix}_[0-9]" <<<"$versions" | sed "s/^${prefix}_//" | sort -V | tail -1 || true)
  allowed=${limits[$prefix]:-}
  if [ -z "$highest" ]; then
    echo "highest ${prefix}_: none${allowed:+ (robot limit ${prefix}_$allowed)}"
    continue
  fi
  echo "highest ${prefix}_: ${prefix}_$highest${allowed:+ (robot limit ${prefix}_$allowed)}"
  if [ -n "$allowed" ] &&
     [ "$(printf '%s\n%s\n' "$highest" "$allowed" | sort -V | tail -1)" != "$allowed" ]; then
    fail "needs ${prefix}_$highest, newer than the robot's ${prefix}_$allowed"
  fi
done

# A static program starts with no ARM sysroot at all; one that loads shared
# libraries gets the cross toolchain's, whose versions were checked above.
sysroot=()
[ -z "$needed" ] || sysroot=(-L "/usr/$triple")
output=$("$qemu" "${sysroot[@]}" "$program" "$@") || fail "did not start under $qemu"
echo "$qemu $program $*:"
sed 's/^/  /' <<<"$output"
echo "check-robot-binary: $program OK"
