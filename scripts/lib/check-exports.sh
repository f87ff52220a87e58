#!/usr/bin/env bash
# check-exports.sh FORMAT LIBRARY: check that a built deliverable is of the
# expected binary format, exports the public API, hides the internals and
# (for Windows) needs none of MinGW's runtime DLLs.
#
# FORMAT: elf-arm (libTincta.so for the roboRIO), elf-aarch64 (for
#         Systemcore) or pe-x86-64 (Tincta.dll for the desktop simulation).
set -euo pipefail

format=${1:?usage: check-exports.sh elf-arm|elf-aarch64|pe-x86-64 LIBRARY}
lib=${2:?usage: check-exports.sh elf-arm|elf-aarch64|pe-x86-64 LIBRARY}
[ -f "$lib" ] || { echo "check-exports: $lib not found" >&2; exit 1; }

# Public classes whose members must be exported, and internals that must not
# be (matched against demangled names).
public=('zoven::Tincta::' 'zoven::I2CMux::' 'zoven::ColorMatch::' 'zoven::CIEColor::')
internal=('CalculateDistance' 'CIERGB_f')

fail() { echo "check-exports: $lib: $*" >&2; exit 1; }

description=$(file -bL "$lib")
echo "$lib: $description"

case "$format" in
  elf-arm)
    [[ $description == *"ELF 32-bit LSB shared object, ARM, EABI5"* ]] ||
      fail "not an ELF 32-bit ARM EABI5 shared object"
    symbols=$(arm-linux-gnueabi-nm -D --defined-only "$lib" | awk '{print $NF}' |
              arm-linux-gnueabi-c++filt)
    ;;
  elf-aarch64)
    [[ $description == *"ELF 64-bit LSB shared object, ARM aarch64"* ]] ||
      fail "not an ELF 64-bit ARM shared object"
    symbols=$(aarch64-linux-gnu-nm -D --defined-only "$lib" | awk '{print $NF}' |
              aarch64-linux-gnu-c++filt)
    ;;
  pe-x86-64)
    [[ $description == *"PE32+ executable (DLL)"*"x86-64"* ]] ||
      fail "not a PE32+ x86-64 DLL"
    dump=$(x86_64-w64-mingw32-objdump -p "$lib")
    # The export table's name list: "[ordinal] name" lines after its header.
    symbols=$(awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next}
                   on && /^[[:space:]]*\[/ {print $NF; next}
                   on {on=0}' <<<"$dump" | x86_64-w64-mingw32-c++filt)
    dlls=$(awk '/DLL Name:/ {print $3}' <<<"$dump")
    echo "imports: $(echo $dlls)"
    for runtime in libstdc++ libgcc_s libwinpthread; do
      grep -qi "^$runtime" <<<"$dlls" && fail "needs MinGW runtime DLL $(grep -i "^$runtime" <<<"$dlls")"
    done
    ;;
  *) echo "check-exports: unknown format $format" >&2; exit 2 ;;
esac

[ -n "$symbols" ] || fail "exports nothing"
for name in "${public[@]}"; do
  count=$(grep -c -F "$name" <<<"$symbols" || true)
  [ "$count" -gt 0 ] || fail "public API not exported: no $name symbols"
  echo "exported: $count symbols of ${name%::}"
done
for name in "${internal[@]}"; do
  if grep -F "$name" <<<"$symbols"; then
    fail "internal $name is exported"
  fi
done
echo "check-exports: $lib OK"
