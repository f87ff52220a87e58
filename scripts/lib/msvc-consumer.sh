#!/usr/bin/env bash
# Prove that a program built for the MSVC ABI can use the Windows build's
# Tincta.dll: compile tests/msvc/MsvcConsumer.cpp with clang for
# x86_64-pc-windows-msvc (freestanding: no MSVC headers or libraries exist
# here), link it with lld-link against the shipped Tincta.lib, and run it
# under wine beside the DLLs.
#
#   scripts/lib/msvc-consumer.sh BUILD_DIR [LIBRARY_DIR]
#
# BUILD_DIR is a configured windows build (its stand-in HAL and the test
# bench are built here if needed). Tincta.dll and Tincta.lib are taken from
# LIBRARY_DIR when given (an unpacked vendor zip), else from BUILD_DIR. The
# consumer also needs import libraries for the HAL's DLL (the simulator's
# calls), the test bench DLL and the Universal CRT; those are made here from
# the DLLs' own export tables.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build="$(cd "${1:?usage: msvc-consumer.sh BUILD_DIR [LIBRARY_DIR]}" && pwd)"
bin="$build/bin"
tincta_dll="${2:-$bin}/Tincta.dll"
tincta_lib="${2:-$build/src}/Tincta.lib"
work="$build/msvc-consumer"
rm -rf "$work"
mkdir -p "$work"

clang=clang++-14 lld_link=lld-link-14 dlltool=llvm-dlltool-14 objdump=llvm-objdump-14
for tool in "$clang" "$lld_link" "$dlltool" "$objdump"; do
  command -v "$tool" >/dev/null || die "$tool is needed (Debian: clang-14, lld-14, llvm-14)"
done

# import_library DLL PATTERN LIB: an MSVC-style import library for the
# exports of DLL whose names match the extended regular expression PATTERN.
import_library() {
  local dll=$1 pattern=$2 lib=$3 def="$work/$(basename "$3" .lib).def"
  {
    echo "LIBRARY $(basename "$dll")"
    echo "EXPORTS"
    "$objdump" -p "$dll" |
      awk '/^Export Table:/ { t = 1; next } t && NF == 3 && $1 ~ /^[0-9]+$/ { print "    " $3 }' |
      grep -E "^    ($pattern)" || true
  } >"$def"
  [ "$(wc -l <"$def")" -gt 2 ] || die "$dll exports nothing matching $pattern"
  "$dlltool" -m i386:x86-64 -d "$def" -D "$(basename "$dll")" -l "$lib"
}

cmake --build "$build" --target Tincta TinctaWpiHal TinctaTestBench >/dev/null
[ -f "$tincta_lib" ] || die "$tincta_lib missing: the windows build makes it with llvm-dlltool"
hal_dll="$bin/wpiHal.dll"
[ -f "$hal_dll" ] || die "$hal_dll missing"
ucrt_dll="$(find /usr/lib -path '*/x86_64-windows/ucrtbase.dll' -print -quit)"
[ -n "$ucrt_dll" ] || die "wine's ucrtbase.dll not found (Debian: wine64)"
import_library "$hal_dll" 'HAL_' "$work/hal.lib"
import_library "$ucrt_dll" '__acrt_iob_func|__stdio_common_vfprintf|exit$' "$work/ucrtbase.lib"
import_library "$bin/TinctaTestBench.dll" 'TinctaTestBench_' "$work/TinctaTestBench.lib"

# The colours it expects round as the build's season rounds them (seasons table).
season="$(sed -n 's/^TINCTA_WPILIB_SEASON:STRING=//p' "$build/CMakeCache.txt")"
rounding="$(awk -F'\t' -v s="${season:-2020}" '$1 == s { print $4 }' "$TINCTA_ROOT/cmake/seasons.tsv")"
ceiling=0
# The plain headers name the platform's classes as the season does. Up to
# 2026 the source tree's stand-in headers (2020's names, C++17) serve; 2027
# renamed them, so its build's gathered headers are taken, in C++23 (clang
# 14 calls it c++2b).
if [ "${season:-2020}" -ge 2027 ]; then
  consumer_std=c++2b consumer_platform="$build/platform/include"
else
  consumer_std=c++17 consumer_platform="$TINCTA_ROOT/platform/include"
fi
[ "$rounding" = ceiling ] && ceiling=1

log "MSVC-ABI consumer: clang for x86_64-pc-windows-msvc, lld-link, Tincta.lib"
"$clang" --target=x86_64-pc-windows-msvc -std=c++17 -O2 -Wall -Wextra -Werror \
  -DTINCTA_COLOR_CEILING=$ceiling \
  -ffreestanding -nostdinc -isystem "$("${clang%++-14}-14" -print-resource-dir)/include" \
  -fno-exceptions -fno-rtti \
  -I"$TINCTA_ROOT/include" -I"$TINCTA_ROOT/tests/msvc" \
  -c "$TINCTA_ROOT/tests/msvc/MsvcConsumer.cpp" -o "$work/MsvcConsumer.obj"
"$lld_link" /nologo /entry:mainCRTStartup /subsystem:console /nodefaultlib \
  /out:"$work/MsvcConsumer.exe" "$work/MsvcConsumer.obj" \
  "$tincta_lib" "$work/hal.lib" "$work/TinctaTestBench.lib" "$work/ucrtbase.lib"

# C++ robot code for the MSVC ABI, including the plain public headers: under
# _MSC_VER they must lead to the inline classes. Compiled against libc++'s
# headers, with wine's msvcrt headers for the C runtime's (tests/msvc/cxx-shim
# fills their gaps). Not linked: that needs a C++ runtime for the MSVC ABI
# (Microsoft's, or a Windows build of libc++), which Debian does not ship.
log "MSVC-ABI C++ consumer: plain headers, compiled for x86_64-pc-windows-msvc"
wine_msvcrt=/usr/include/wine/wine/msvcrt
[ -f "$wine_msvcrt/stdio.h" ] || die "wine's msvcrt headers are needed (Debian: libwine-dev)"
libcxx=/usr/lib/llvm-14/include/c++/v1
[ -f "$libcxx/string" ] || die "libc++'s headers are needed (Debian: libc++-14-dev)"
"$clang" --target=x86_64-pc-windows-msvc -fms-compatibility -fms-extensions -std="$consumer_std" -O2 \
  -Wall -Wextra -Werror -nostdinc \
  -isystem "$TINCTA_ROOT/tests/msvc/cxx-shim" -isystem "$libcxx" \
  -isystem "$("${clang%++-14}-14" -print-resource-dir)/include" \
  -isystem "$wine_msvcrt" -isystem /usr/include/wine/wine/windows \
  "-DWINE_MSVCRT_MATH_H=<$wine_msvcrt/math.h>" "-DWINE_MSVCRT_TIME_H=<$wine_msvcrt/time.h>" \
  -D_LIBCPP_NO_VCRUNTIME \
  -I"$TINCTA_ROOT/include" -I"$consumer_platform" \
  -c "$TINCTA_ROOT/tests/msvc/InlineConsumer.cpp" -o "$work/InlineConsumer.obj"
echo "InlineConsumer.obj: the plain headers compiled to the inline classes for the MSVC ABI"

# What Tincta.dll needs must be on a Windows machine with the platform
# installed: the system's DLLs and the HAL's C calls, nothing built by MinGW.
imports="$(pe_imports "$tincta_dll")"
dlls="$(cut -d' ' -f1 <<<"$imports" | LC_ALL=C sort -u | tr '\n' ' ')"
echo "Tincta.dll imports: $dlls"
[ "$dlls" = "KERNEL32.dll msvcrt.dll wpiHal.dll " ] ||
  die "Tincta.dll must import KERNEL32.dll, msvcrt.dll and wpiHal.dll only"
hal_calls="$(sed -n 's/^wpiHal\.dll //p' <<<"$imports")"
echo "from wpiHal.dll: $(echo $hal_calls)"
! grep -qv '^HAL_' <<<"$hal_calls" || die "Tincta.dll imports more than the HAL's C calls"

# Windows finds a program's DLLs beside it.
cp "$bin"/*.dll "$work/"
cp "$tincta_dll" "$work/"
echo "MsvcConsumer.exe imports: $(pe_imports "$work/MsvcConsumer.exe" | cut -d' ' -f1 | sort -u | tr '\n' ' ')"
(cd "$work" && wine MsvcConsumer.exe)
