#!/usr/bin/env bash
# API reference with Doxygen from the public headers; any warning (an
# undocumented public class, operation or value, a broken reference) fails.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
ensure_packages cmake ninja-build g++ doxygen libxml2-utils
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
