#!/usr/bin/env bash
# API reference with Doxygen from the public headers; any warning (an
# undocumented public class, operation or value, a broken reference) fails;
# then the docs' C++ snippets for 2027 against a 2027 install.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
ensure_packages cmake ninja-build g++ doxygen libxml2-utils python3 libcli11-dev nlohmann-json3-dev \
                "${STANDIN_PACKAGES[@]}"
cd "$TINCTA_ROOT"
# A build folder of its own that configures only the libraries: nothing is
# compiled, the docs target only runs doxygen.
cmake -S . -B build/docs -G Ninja -DTINCTA_BUILD_TESTS=OFF -DTINCTA_BUILD_TOOLS=OFF \
  -DTINCTA_BUILD_EXAMPLES=OFF -DTINCTA_BUILD_BENCHMARKS=OFF -DTINCTA_BUILD_FUZZERS=OFF \
  -DTINCTA_INSTALL=OFF
cmake --build build/docs --target docs

# Doxygen does not warn about enumerators without a comment; its XML shows them.
undocumented=$(for f in build/docs/docs/xml/*.xml; do
  xmllint --xpath '//enumvalue[not(briefdescription/para) and not(detaileddescription/para)]/name' \
    "$f" 2>/dev/null | sed -e 's|<name>||g' -e 's|</name>|\n|g'
done | grep -v '^$' | LC_ALL=C sort -u || true)
[ -z "$undocumented" ] || die "enumerators without a comment: $(echo $undocumented)"
echo "API reference: build/docs/docs/html/index.html"

# The docs' C++ snippets written for 2027, against an install of a 2027
# build's headers (the host stage's builds check those of 2020 and 2026).
log "the docs' C++ snippets for 2027"
cmake -S . -B build/docs-2027 -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTINCTA_WPILIB_SEASON=2027 \
  -DTINCTA_BUILD_TESTS=OFF -DTINCTA_BUILD_TOOLS=OFF -DTINCTA_BUILD_EXAMPLES=OFF \
  -DTINCTA_BUILD_BENCHMARKS=OFF -DTINCTA_BUILD_FUZZERS=OFF -DTINCTA_INSTALL=ON >/dev/null
cmake --build build/docs-2027
prefix="$TINCTA_ROOT/build/docs-2027/install"
cmake --install build/docs-2027 --prefix "$prefix" >/dev/null
python3 scripts/lib/check-doc-snippets.py cpp "$TINCTA_ROOT" build/docs-2027/snippets --season 2027 \
  g++ -std=c++23 -Wall -Werror -Wno-unused-variable -Wno-unused-but-set-variable \
  -I"$prefix/include" -I"$prefix/include/tincta-platform"
