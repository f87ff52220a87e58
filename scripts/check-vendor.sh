#!/usr/bin/env bash
# Check the vendor libraries made by package-vendor.sh:
#
#   scripts/check-vendor.sh OUTDIR            every season packaged in OUTDIR
#   scripts/check-vendor.sh JSON [MAVEN_ROOT] one season's JSON
#
# Checks what the platform's build tooling and a robot need, from the files
# alone (nothing is copied, linked or fixed up), for each season S
# (cmake/seasons.tsv):
#   - the JSON carries every field the tooling reads, the season's year
#     field ("frcYear": "S"; from 2027 "wpilibYear" with the alpha), the
#     season's binary platforms and its binary group's artifact, and its
#     addresses are not folders on the packager's machine;
#   - the repository folder holds exactly the zips the JSON implies: headers,
#     sources, and for each binary platform a release and a debug zip;
#   - each zip holds exactly its files, at the paths the tooling looks in;
#   - each library is built for its platform, is named by its SONAME, NEEDs
#     only the platform's own libraries (by their real names, debug ones for a
#     debug zip) and the C/C++ runtime, and, for the robot controller, asks
#     for no newer symbol versions than the season's robot runtime has
#     (the seasons table's limits);
#   - the Java library is listed, and its jar holds only its own classes,
#     built for Java 11, beside a sources jar and a POM
#     (scripts/lib/check-java-vendor.sh);
#   - each Windows DLL is PE32+ x86-64, imports only the system's DLLs and
#     the HAL's C calls from wpiHal.dll (wpiHald.dll for a debug zip), and
#     comes with an import library of its C interface (docs/windows.md).
# For OUTDIR it also checks that each season's offline bundle holds exactly
# the season's repository and JSON, and that a file any two seasons share by
# path has the same bytes in both (one published repository serves them all).
# MAVEN_ROOT defaults to the maven folder beside the JSON. Prints one line
# per check and "N passed, N failed"; exits non-zero on a failure.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/vendor-seasons.sh"

passed=0 failed=0
ok() { printf 'ok   %s\n' "$1"; passed=$((passed + 1)); }
bad() { printf 'FAIL %s\n' "$1"; failed=$((failed + 1)); }
check() { local what=$1; shift; if "$@"; then ok "$what"; else bad "$what"; fi; }
finish() { echo "vendor: $passed passed, $failed failed"; [ "$failed" -eq 0 ]; exit; }

# What a binary platform's libraries must be: ELF class/data bytes and ELF
# machine (little-endian). The robot controller's symbol version limits are
# the season's; desktop libraries are not held back (docs/packaging.md).
declare -A ELF_IDENT=([linuxathena]=7f454c460101 [linuxsystemcore]=7f454c460201
                      [linuxarm64]=7f454c460201 [linuxx86-64]=7f454c460201)
declare -A ELF_MACHINE=([linuxathena]=2800 [linuxsystemcore]=b700 [linuxarm64]=b700
                        [linuxx86-64]=3e00)
# The platform's libraries a vendor library may need, by base name; a debug
# build needs their debug builds (name + "d").
PLATFORM_LIBS=(wpilibc wpiHal wpiutil ntcore cscore cameraserver wpimath)
# The C and C++ runtime.
RUNTIME_LIBS='^(libstdc\+\+\.so\.6|libgcc_s\.so\.1|libm\.so\.6|libc\.so\.6|libpthread\.so\.0|libdl\.so\.2|librt\.so\.1|ld-linux[-a-z0-9_.]*\.so\.[0-9]+)$'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
load_seasons

# version_ok LIMIT FOUND: FOUND (NAME_x.y.z) is within LIMIT of the same name.
version_ok() {
  local limit=$1 found=$2
  [ "${limit%%_*}" != "${found%%_*}" ] && return 0
  [ "$(printf '%s\n%s\n' "${limit#*_}" "${found#*_}" | sort -V | tail -n1)" = "${limit#*_}" ]
}
# byte_at FILE OFFSET COUNT: the bytes as one lowercase hex string, file order.
byte_at() { od -An -tx1 -j "$2" -N "$3" "$1" | tr -d ' \n'; }
jqe() { jq -e "$@" >/dev/null; }
# A season's files: its JSON, the repository folder of its C++ artifact and
# the folder its zips unpack into (set by check_season).
json= folder= artifact= version= lib= unpacked=
field() { jq -r "$1" "$json"; }
dep() { jq -r ".cppDependencies[0].$1" "$json"; }
zipfile() { echo "$folder/$artifact-$version-$1.zip"; }
listing() { unzip -Z1 "$(zipfile "$1")" 2>/dev/null | grep -v '/$' | LC_ALL=C sort; }
contents_are() {  # CLASSIFIER FILE...
  local classifier=$1; shift
  local want got
  want=$(printf '%s\n' "$@" | LC_ALL=C sort)
  got=$(listing "$classifier")
  if [ "$want" = "$got" ]; then ok "$classifier zip holds exactly its files"; return 0; fi
  bad "$classifier zip holds exactly its files"
  diff <(echo "$want") <(echo "$got") | sed 's/^/     /'
  return 1
}
extract() { unzip -q -o "$(zipfile "$1")" -d "$unpacked/$1"; }

# Windows: the DLL and its C interface's import library. An MSVC-built
# platform exports no C++ a MinGW-built DLL could call, so from the platform
# only the HAL's C calls may be imported; the rest must be Windows' own.
WINDOWS_SYSTEM_DLLS='^(KERNEL32|msvcrt)\.dll$'
check_windows() {  # CLASSIFIER DEBUG_SUFFIX ZIPDIR
  local classifier=$1 d=$2 zipdir=$3
  local dll="$zipdir/shared/$lib$d.dll" implib="$zipdir/shared/$lib$d.lib"
  contents_are "$classifier" "$dll" "$implib" || return 0
  extract "$classifier" || { bad "$classifier zip extracts"; return 0; }
  local f="$unpacked/$classifier/$dll" pe imports dlls stray hal_calls
  pe=$((16#$(byte_at "$f" 60 4 | sed 's/\(..\)\(..\)\(..\)\(..\)/\4\3\2\1/')))
  check "$classifier: a PE image" [ "$(byte_at "$f" "$pe" 4)" = 50450000 ]
  check "$classifier: for x86-64" [ "$(byte_at "$f" $((pe + 4)) 2)" = 6486 ]
  imports=$(pe_imports "$f")
  dlls=$(cut -d' ' -f1 <<<"$imports" | sort -u)
  echo "     $classifier imports: $(echo $dlls)"
  stray=$(grep -Ev "$WINDOWS_SYSTEM_DLLS|^wpiHal$d\.dll\$" <<<"$dlls" || true)
  check "$classifier: imports only the system's DLLs and wpiHal$d.dll" [ -z "$stray" ]
  hal_calls=$(sed -n "s/^wpiHal$d\.dll //p" <<<"$imports")
  check "$classifier: takes only the HAL's C calls from wpiHal$d.dll" \
    [ -n "$hal_calls" -a -z "$(grep -v '^HAL_' <<<"$hal_calls")" ]
  check "$classifier: $lib$d.lib imports $lib$d.dll's C interface" \
    imports_c_interface "$unpacked/$classifier/$implib" "$lib$d.dll"
}
# imports_c_interface LIB DLL: the import library names DLL and the C calls.
imports_c_interface() { grep -aqF "$2" "$1" && grep -aq 'ZovenTincta_Create' "$1"; }

# check_linux CLASSIFIER DEBUG_SUFFIX PLATFORM LIMITS: an ELF library.
check_linux() {
  local classifier=$1 d=$2 platform=$3 limits=$4
  local zipdir=${PLATFORM_ZIP_DIR[$platform]} file="lib$lib$d.so"
  local f allowed base needed stray versions highest name over found limit
  contents_are "$classifier" "$zipdir/shared/$file" || return 0
  extract "$classifier" || { bad "$classifier zip extracts"; return 0; }
  f="$unpacked/$classifier/$zipdir/shared/$file"
  check "$classifier: ELF class and byte order" [ "$(byte_at "$f" 0 6)" = "${ELF_IDENT[$platform]}" ]
  check "$classifier: ELF machine" [ "$(byte_at "$f" 18 2)" = "${ELF_MACHINE[$platform]}" ]
  check "$classifier: SONAME is $file" grep -q "Library soname: \[$file\]" <(readelf -d "$f")

  # NEEDED: the platform's libraries of this kind, or the runtime.
  allowed="$RUNTIME_LIBS"
  for base in "${PLATFORM_LIBS[@]}"; do allowed="$allowed|^lib$base$d\.so\$"; done
  needed=$(readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  echo "     $classifier needs: $(echo $needed)"
  stray=$(grep -Ev "$allowed" <<<"$needed" || true)
  check "$classifier: needs only the platform's libraries and the C/C++ runtime" [ -z "$stray" ]
  [ -z "$stray" ] || echo "     not on a robot or a desktop install: $(echo $stray)"

  # Symbol versions required, the highest of each name against the limits.
  versions=$(readelf -V -W "$f" | sed -n 's/.*Name: \([A-Z]*_[0-9.]*\).*/\1/p' | sort -u)
  highest=$(for name in $(sed 's/_.*//' <<<"$versions" | sort -u); do
    grep "^${name}_" <<<"$versions" | sort -t_ -k2 -V | tail -n1
  done)
  echo "     $classifier highest versions: $(echo $highest)"
  [ "$limits" != - ] || return 0
  over=
  for found in $highest; do
    for limit in $limits; do
      version_ok "$limit" "$found" || over="$over $found"
    done
  done
  over=${over# }
  check "$classifier: symbol versions within $limits" [ -z "$over" ]
  [ -z "$over" ] || readelf --dyn-syms -W "$f" | grep -E "@(${over// /|})" | sed 's/^/     /'
}

source "$TINCTA_ROOT/scripts/lib/check-java-vendor.sh"

# check_season JSON MAVEN_ROOT [SEASON]: one season's vendor library; SEASON,
# when given, is the season it must be for.
check_season() {
  json=$1
  local maven_root=$2 want_season=${3:-} season key platforms platform group url
  local expected actual files f kind classifier d
  echo "---- $json"
  jq -e . "$json" >/dev/null || { bad "$json is JSON"; return; }

  # The JSON itself.
  # frcYear is the season; wpilibYear (2027 on) starts with it.
  season=$(field '(.frcYear // .wpilibYear // "")[0:4]')
  if [ -n "$want_season" ]; then
    season=$want_season
  fi
  [ -n "${SEASON_GROUP[$season]:-}" ] || { bad "the JSON's year names a known season"; return; }
  check "${SEASON_YEAR_FIELD[$season]} is \"${SEASON_YEAR[$season]}\", and no other year field" jqe \
    --arg f "${SEASON_YEAR_FIELD[$season]}" --arg y "${SEASON_YEAR[$season]}" \
    '.[$f] == $y and ([keys[] | select(. == "frcYear" or . == "wpilibYear")] | length == 1)' "$json"
  check "fileName is the file's own name" [ "$(field .fileName)" = "$(basename "$json")" ]
  for key in name version uuid jsonUrl; do
    check "$key is a non-empty string" jqe ".$key | type == \"string\" and length > 0" "$json"
  done
  check "uuid is a UUID" grep -Eq '^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$' <<<"$(field .uuid)"
  check "mavenUrls is a non-empty list of strings" \
    jqe '.mavenUrls | type == "array" and length > 0 and all(type == "string")' "$json"
  # Teams fetch these: a folder on the packager's machine is of no use to them.
  check "mavenUrls and jsonUrl are web addresses" jqe \
    '[.mavenUrls[], .jsonUrl] | all(test("^https?://[^/]+"))' "$json"
  check "jsonUrl names this season's JSON" grep -qF "$season" <<<"$(field .jsonUrl)"
  check "javaDependencies and jniDependencies are lists" \
    jqe '(.javaDependencies | type == "array") and (.jniDependencies | type == "array")' "$json"
  check "one C++ dependency" jqe '.cppDependencies | length == 1' "$json"
  check "C++ dependency fields" jqe --arg v "$(field .version)" '.cppDependencies[0] |
      (.groupId | type == "string" and length > 0) and
      (.artifactId | type == "string" and length > 0) and
      .version == $v and (.libName | type == "string" and length > 0) and
      .headerClassifier == "headers" and .sourcesClassifier == "sources" and
      .sharedLibrary == true and .skipInvalidPlatforms == true and
      (.binaryPlatforms | type == "array" and length > 0 and all(type == "string"))' "$json"
  platforms=$(jq -r '.cppDependencies[0].binaryPlatforms[]?' "$json")
  check "binary platforms are season $season's: ${SEASON_PLATFORMS[$season]}" \
    [ "$(echo $platforms)" = "${SEASON_PLATFORMS[$season]}" ]
  for platform in $platforms; do
    check "binary platform $platform is one this check knows" [ -n "${PLATFORM_ZIP_DIR[$platform]:-}" ]
  done

  group=$(dep groupId) artifact=$(dep artifactId) version=$(dep version) lib=$(dep libName)
  # Seasons of one binary group share its zips; other groups' zips differ
  # under the same version, so each group has an artifact of its own.
  check "the C++ artifact is binary group ${SEASON_GROUP[$season]}'s" \
    [ "$artifact" = "Tincta-cpp-${SEASON_GROUP[$season]}" ]
  [ -n "$maven_root" ] || maven_root="$(dirname "$json")/maven"
  folder="$maven_root/${group//./\/}/$artifact/$version"
  [ -d "$folder" ] || { bad "repository folder $folder exists"; return; }

  # Exactly the zips the tooling asks for: headers, sources, and a release and
  # a debug zip per binary platform; no missing and no stray ones.
  expected=$(jq -r --arg p "$artifact-$version-" '.cppDependencies[0] |
      ([.headerClassifier, .sourcesClassifier] + [.binaryPlatforms[] | ., . + "debug"])[] |
      $p + . + ".zip"' "$json" | LC_ALL=C sort)
  actual=$(cd "$folder" && ls -1 -- *.zip 2>/dev/null | LC_ALL=C sort)
  check "the folder holds exactly the zips the JSON implies" [ "$expected" = "$actual" ]
  [ "$expected" = "$actual" ] || diff <(echo "$expected") <(echo "$actual") | sed 's/^/     /'

  unpacked="$work/$season"
  rm -rf "$unpacked"
  mkdir -p "$unpacked"
  # Headers: the library's public headers at the zip's root, nothing else (in
  # particular none of the stand-in's platform headers).
  files=()
  for f in "$TINCTA_ROOT"/include/zoven/*.h; do files+=("zoven/$(basename "$f")"); done
  contents_are headers "${files[@]}"
  # Sources: the library's source files at the zip's root.
  files=()
  for f in "$TINCTA_ROOT"/src/*.cpp "$TINCTA_ROOT"/src/*.h; do
    [ -f "$f" ] && files+=("$(basename "$f")")
  done
  contents_are sources "${files[@]}"

  for platform in $platforms; do
    [ -n "${PLATFORM_ZIP_DIR[$platform]:-}" ] || continue
    for kind in release debug; do
      if [ "$kind" = release ]; then classifier=$platform d=; else classifier=${platform}debug d=d; fi
      case "$platform" in
        windows*) check_windows "$classifier" "$d" "${PLATFORM_ZIP_DIR[$platform]}" ;;
        linuxathena | linuxsystemcore)
          check_linux "$classifier" "$d" "$platform" "${SEASON_LIMITS[$season]}" ;;
        *) check_linux "$classifier" "$d" "$platform" - ;;
      esac
    done
  done

  # The Java library: its jar, sources jar and POM.
  check_java_vendor "$json" "$maven_root" "${SEASON_JAVA[$season]}"
}

# check_offline OUTDIR SEASON: the season's offline bundle holds its
# repository under maven/ and its JSON under vendordeps/, byte for byte.
check_offline() {
  local out=$1 season=$2 bundle
  bundle=$(find "$out" -maxdepth 1 -name "Tincta-*-$season-offline.zip")
  if [ "$(wc -w <<<"$bundle")" != 1 ]; then bad "one offline bundle for $season"; return; fi
  rm -rf "$work/offline-$season"
  unzip -q "$bundle" -d "$work/offline-$season" || { bad "$bundle extracts"; return; }
  check "$(basename "$bundle") holds exactly maven/ and vendordeps/Tincta.json" \
    [ "$(ls -A "$work/offline-$season" | tr '\n' ' ')|$(ls -A "$work/offline-$season/vendordeps")" \
      = "maven vendordeps |Tincta.json" ]
  check "$(basename "$bundle"): vendordeps/Tincta.json is the season's JSON" \
    cmp -s "$work/offline-$season/vendordeps/Tincta.json" "$out/$season/Tincta.json"
  check "$(basename "$bundle"): maven/ is the season's repository" \
    diff -r -q "$work/offline-$season/maven" "$out/$season/maven"
}

# check_shared_files OUTDIR: the seasons' repositories merge into one: any
# file two seasons hold at the same path has the same bytes.
check_shared_files() {
  local out=$1 season path clash=
  declare -A seen=()
  for season in "${SEASONS[@]}"; do
    [ -d "$out/$season/maven" ] || continue
    while IFS= read -r path; do
      if [ -n "${seen[$path]:-}" ]; then
        cmp -s "$out/${seen[$path]}/maven/$path" "$out/$season/maven/$path" ||
          clash="$clash $path (${seen[$path]}, $season)"
      else
        seen[$path]=$season
      fi
    done < <(cd "$out/$season/maven" && find . -type f | sed 's|^\./||')
  done
  check "the seasons' repositories agree on every file they share" [ -z "$clash" ]
  [ -z "$clash" ] || printf '     differs:%s\n' "$clash"
}

target="${1:?usage: check-vendor.sh OUTDIR | JSON [MAVEN_ROOT]}"
if [ -d "$target" ]; then
  for season in "${SEASONS[@]}"; do
    if [ ! -f "$target/$season/Tincta.json" ]; then bad "$target/$season/Tincta.json exists"; continue; fi
    check_season "$target/$season/Tincta.json" "$target/$season/maven" "$season"
    check_offline "$target" "$season"
  done
  echo "---- every season"
  check_shared_files "$target"
else
  check_season "$target" "${2:-}"
fi
finish
