#!/usr/bin/env bash
# Check a vendor library made by package-vendor.sh:
#
#   scripts/check-vendor.sh JSON [MAVEN_ROOT]
#
# The JSON must carry every field the platform's tooling reads, name exactly
# the zips in the repository folder (MAVEN_ROOT defaults to the path of a
# file:// maven URL in the JSON), and each zip must hold exactly the files its
# platform expects, built for that platform. Prints one line per check and
# "N passed, N failed" at the end; exits non-zero on any failure.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

json="${1:?usage: check-vendor.sh JSON [MAVEN_ROOT]}"
maven_root="${2:-}"
passed=0 failed=0
ok() { printf 'ok   %s\n' "$1"; passed=$((passed + 1)); }
bad() { printf 'FAIL %s\n' "$1"; failed=$((failed + 1)); }
check() { local what=$1; shift; if "$@"; then ok "$what"; else bad "$what"; fi; }
finish() { echo "vendor: $passed passed, $failed failed"; [ "$failed" -eq 0 ]; exit; }

jq -e . "$json" >/dev/null || { bad "$json is JSON"; finish; }
field() { jq -r "$1" "$json"; }
jqe() { jq -e "$@" >/dev/null; }

# The JSON itself.
check "fileName is the file's own name" [ "$(field .fileName)" = "$(basename "$json")" ]
for key in name version uuid jsonUrl; do
  check "$key is a non-empty string" jqe ".$key | type == \"string\" and length > 0" "$json"
done
check "uuid is a UUID" grep -Eq '^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$' <<<"$(field .uuid)"
check "mavenUrls is a non-empty list of strings" \
  jqe '.mavenUrls | type == "array" and length > 0 and all(type == "string")' "$json"
check "javaDependencies and jniDependencies are empty lists" \
  jqe '.javaDependencies == [] and .jniDependencies == []' "$json"
check "one C++ dependency" jqe '.cppDependencies | length == 1' "$json"
dep() { jq -r ".cppDependencies[0].$1" "$json"; }
check "C++ dependency fields" jqe --arg v "$(field .version)" '.cppDependencies[0] |
    (.groupId | type == "string" and length > 0) and
    (.artifactId | type == "string" and length > 0) and
    .version == $v and .libName == "Tincta" and .headerClassifier == "headers" and
    .sharedLibrary == true and .skipInvalidPlatforms == true and
    .binaryPlatforms == ["linuxathena", "windowsx86-64"]' "$json"

group=$(dep groupId) artifact=$(dep artifactId) version=$(dep version) lib=$(dep libName)
if [ -z "$maven_root" ]; then
  url=$(field '.mavenUrls[0]')
  case "$url" in
    file://*) maven_root=${url#file://} ;;
    *) bad "maven root: give it for a non-file URL ($url)"; finish ;;
  esac
fi
folder="$maven_root/${group//./\/}/$artifact/$version"
[ -d "$folder" ] || { bad "repository folder $folder exists"; finish; }

# Exactly the zips the JSON names, no missing and no stray ones.
expected=$(jq -r --arg p "$artifact-$version-" \
  '.cppDependencies[0] | ([.headerClassifier] + .binaryPlatforms)[] | $p + . + ".zip"' "$json" |
  LC_ALL=C sort)
actual=$(cd "$folder" && ls -1 -- *.zip 2>/dev/null | LC_ALL=C sort)
check "the JSON names exactly the zips present" [ "$expected" = "$actual" ]
[ "$expected" = "$actual" ] || diff <(echo "$expected") <(echo "$actual") | sed 's/^/     /'

listing() { unzip -Z1 "$folder/$artifact-$version-$1.zip" | grep -v '/$' | LC_ALL=C sort; }
contents_are() {  # CLASSIFIER FILE...
  local classifier=$1; shift
  local want got
  want=$(printf '%s\n' "$@" | LC_ALL=C sort)
  got=$(listing "$classifier" 2>/dev/null)
  if [ "$want" = "$got" ]; then ok "$classifier zip holds exactly its files"; return 0; fi
  bad "$classifier zip holds exactly its files"
  diff <(echo "$want") <(echo "$got") | sed 's/^/     /'
  return 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
extract() { unzip -q -o "$folder/$artifact-$version-$1.zip" -d "$work/$1"; }
# byte_at FILE OFFSET COUNT: the bytes as one lowercase hex string, file order.
byte_at() { od -An -tx1 -j "$2" -N "$3" "$1" | tr -d ' \n'; }

# Headers: the library's public headers at the zip's root, nothing else.
headers=()
for h in "$TINCTA_ROOT"/include/zoven/*.h; do headers+=("zoven/$(basename "$h")"); done
contents_are headers "${headers[@]}"

# linuxathena: 32-bit little-endian ARM ELF whose SONAME is its file name.
so="linux/athena/shared/lib$lib.so"
if contents_are linuxathena "$so" && extract linuxathena; then
  f="$work/linuxathena/$so"
  check "linuxathena library is a 32-bit little-endian ELF" [ "$(byte_at "$f" 0 6)" = 7f454c460101 ]
  check "linuxathena library is for ARM" [ "$(byte_at "$f" 18 2)" = 2800 ]
  check "linuxathena library's SONAME is lib$lib.so" \
    grep -q "Library soname: \[lib$lib.so\]" <(readelf -d "$f")
fi

# windowsx86-64: an x86-64 DLL and an import library that refers to it.
dll="windows/x86-64/shared/$lib.dll"
implib=$(listing windowsx86-64 | grep -v '\.dll$' | head -n1)
case "$implib" in
  "windows/x86-64/shared/$lib.dll.a" | "windows/x86-64/shared/lib$lib.dll.a" | "windows/x86-64/shared/$lib.lib") ;;
  *) implib="windows/x86-64/shared/$lib.lib" ;;  # reported as missing below
esac
if contents_are windowsx86-64 "$dll" "$implib" && extract windowsx86-64; then
  f="$work/windowsx86-64/$dll"
  pe=$((16#$(byte_at "$f" 60 4 | sed 's/\(..\)\(..\)\(..\)\(..\)/\4\3\2\1/')))
  check "windows library is a PE image" [ "$(byte_at "$f" "$pe" 4)" = 50450000 ]
  check "windows library is for x86-64" [ "$(byte_at "$f" $((pe + 4)) 2)" = 6486 ]
  check "windows import library names $lib.dll" grep -aq "$lib\.dll" "$work/windowsx86-64/$implib"
fi

finish
