#!/usr/bin/env bash
# Desktop simulation deliverable: cross build for Windows x86-64 with MinGW,
# every test suite run under wine, a check of Tincta.dll's format, exports
# and imports, and a program built for the MSVC ABI that uses it through
# Tincta.lib, run under wine; for the current season (2026). Every other
# binary group's DLL is built, and run by the same MSVC-ABI program under
# wine, in the vendor stage.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
ensure_packages cmake ninja-build file googletest libcli11-dev nlohmann-json3-dev \
                "${STANDIN_PACKAGES[@]}" \
                g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
                wine wine64 clang-14 lld-14 llvm-14 libc++-14-dev libwine-dev
cd "$TINCTA_ROOT"

# A wine prefix of the build's own, quiet, headless, and without the prompts
# to install Mono and Gecko (nothing here needs them). The test preset sets
# the same environment.
export WINEPREFIX="$TINCTA_ROOT/build/windows/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

cmake --preset windows-2026

# Creating the prefix takes a while; do it alongside the build.
boot_pid=
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  log "creating the wine prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  timeout 600 wineboot --init </dev/null >"$WINEPREFIX.log" 2>&1 &
  boot_pid=$!
  trap '[ -n "$boot_pid" ] && kill "$boot_pid" 2>/dev/null; true' EXIT
fi
cmake --build --preset windows-2026
if [ -n "$boot_pid" ]; then
  wait "$boot_pid" || { cat "$WINEPREFIX.log" >&2; die "wineboot failed"; }
  boot_pid=
  wineserver --wait
fi

for preset in windows-2026; do
  log "$preset"
  ctest --preset "$preset"
  log "checking $preset's Tincta.dll"
  scripts/lib/check-exports.sh pe-x86-64 "build/$preset/bin/Tincta.dll"
  [ -f "build/$preset/src/Tincta.dll.a" ] || die "import library build/$preset/src/Tincta.dll.a missing"
  echo "import library: build/$preset/src/Tincta.dll.a"
  [ -f "build/$preset/src/Tincta.lib" ] || die "MSVC import library build/$preset/src/Tincta.lib missing"
  echo "MSVC import library: build/$preset/src/Tincta.lib"
  scripts/lib/msvc-consumer.sh "build/$preset"
done
