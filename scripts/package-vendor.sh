#!/usr/bin/env bash
# Package Tincta as a vendor library for robot projects, one per WPILib season:
#
#   scripts/package-vendor.sh [OUTDIR]        (default build/vendor)
#
# For each season S of cmake/seasons.tsv it writes
#
#   OUTDIR/S/Tincta.json     the vendor-dependency file, "frcYear": "S" (from
#                            2027 "wpilibYear", as the seasons table gives it)
#   OUTDIR/S/maven/          the Maven repository it points into
#   OUTDIR/Tincta-<version>-S-offline.zip
#                            maven/ and vendordeps/Tincta.json, to unzip into
#                            that season's WPILib folder (~/wpilib/S/; for
#                            2027 ~/wpilib/2027_alpha5/)
#
# The repository holds <group path>/Tincta-cpp-G/<version>/ with
# Tincta-cpp-G-<version>-<classifier>.zip, where G is the season's binary
# group (the seasons sharing one binary interface share these zips):
#
#   headers             the library's public headers (zoven/...)
#   sources             the library's sources
#   linuxathena         robot controller, arm build:         linux/athena/shared/libTincta.so
#   linuxathenadebug    robot controller, arm-debug:         linux/athena/shared/libTinctad.so
#   linuxsystemcore     Systemcore (2027), systemcore:       linux/systemcore/shared/libTincta.so
#   linuxsystemcoredebug  Systemcore, systemcore-debug:      linux/systemcore/shared/libTinctad.so
#   linuxarm64          64-bit ARM Linux (2023 on), arm64:   linux/arm64/shared/libTincta.so
#   linuxarm64debug     64-bit ARM Linux, arm64-debug:       linux/arm64/shared/libTinctad.so
#   linuxx86-64         Linux desktop simulation, host:      linux/x86-64/shared/libTincta.so
#   linuxx86-64debug    Linux desktop simulation, host-debug: linux/x86-64/shared/libTinctad.so
#   windowsx86-64       Windows desktop simulation, windows: windows/x86-64/shared/Tincta.dll, Tincta.lib
#   windowsx86-64debug  Windows, windows-debug:              windows/x86-64/shared/Tinctad.dll, Tinctad.lib
#
# for the season's platforms (the table's platforms column), as the robot
# platform's build tooling resolves them, and, for Java robot programs, the
# jar the season's JSON names (scripts/package-java.sh; needs a JDK).
#
# Each binary is built once per binary group, from its preset with the
# group's first season: build/vendor-<preset>-<group>, configured when
# missing, or build/<preset> itself (the test stages' build) when that one is
# of the same group. Only the library and the stand-in it links against are
# built.
#
# Settings (environment):
#   TINCTA_VENDOR_SEASONS    the seasons to package (default: every season)
#   TINCTA_VENDOR_GROUP_ID   Maven group id (com.zoven.tincta)
#   TINCTA_VENDOR_MAVEN_URL  where the Maven repository is published
#                            (https://example.invalid/tincta/maven, a placeholder)
#   TINCTA_VENDOR_JSON_URL   where each season's JSON is published; "{season}"
#                            stands for the season
#                            (https://example.invalid/tincta/{season}/Tincta.json)
#
# To add a binary platform: a row in PLATFORM_PRESET and PLATFORM_ZIP_DIR
# (scripts/lib/vendor-seasons.sh), its name in the seasons table and, for a
# new kind of binary, a package_<kind> function chosen in the loop below.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/vendor-seasons.sh"

readonly NAME=Tincta
readonly ARTIFACT_BASE=Tincta-cpp
readonly LIB_NAME=Tincta
# Identifies this library to the platform's tooling across versions; never change it.
readonly UUID=032bc095-8681-431a-886f-1161b810a88a
readonly PLACEHOLDER_HOST=https://example.invalid/tincta

ensure_packages "${HOST_PACKAGES[@]}" zip unzip jq patchelf binutils \
  g++-arm-linux-gnueabi binutils-arm-linux-gnueabi \
  g++-aarch64-linux-gnu binutils-aarch64-linux-gnu \
  g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 llvm-14 \
  openjdk-17-jdk-headless

cd "$TINCTA_ROOT"
out="${1:-build/vendor}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
group_id="${TINCTA_VENDOR_GROUP_ID:-com.zoven.tincta}"
maven_url="${TINCTA_VENDOR_MAVEN_URL:-$PLACEHOLDER_HOST/maven}"
json_url_template="${TINCTA_VENDOR_JSON_URL:-$PLACEHOLDER_HOST/{season\}/Tincta.json}"
case "$json_url_template" in
  *'{season}'*) ;;
  *) die "TINCTA_VENDOR_JSON_URL must contain {season}: each season has its own JSON" ;;
esac
case "$maven_url$json_url_template" in
  *example.invalid*) log "note: a placeholder address is in the JSON; set TINCTA_VENDOR_MAVEN_URL and TINCTA_VENDOR_JSON_URL before publishing (docs/packaging.md)" ;;
esac

load_seasons

# The Java artefacts of season S, as the JSON's javaDependencies list, put
# into the season's repository (package-java.sh).
java_dependencies() {
  TINCTA_WPILIB_SEASON=$1 "$TINCTA_ROOT/scripts/package-java.sh" "$out/$1" "$group_id" "$version"
}

# build_libraries PRESET DIR SEASON: configure DIR from PRESET for SEASON if
# needed, then build the library and the stand-in it links against.
build_libraries() {
  local preset=$1 dir=$2 season=$3
  if [ ! -f "$dir/CMakeCache.txt" ] ||
     [ "${SEASON_GROUP[$(cached_season "$dir")]:-}" != "${SEASON_GROUP[$season]}" ]; then
    log "configuring $dir from preset $preset for season $season"
    cmake --preset "$preset" -B "$dir" -DTINCTA_WPILIB_SEASON="$season" >/dev/null
  fi
  cmake --build "$dir" --target Tincta TinctaWpilibc
}

project_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

# zip_tree DIR ZIP: zip DIR's contents with fixed times and no extra fields,
# so the same inputs give the same bytes.
zip_tree() {
  find "$1" -exec touch -h -t 198001010000 {} +
  rm -f "$2"
  (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | zip -q -X -D "$2" -@)
}

# package_linux DIR SUFFIX TREE ZIPDIR: the shared library of build DIR as
# TREE/ZIPDIR/shared/lib<name><suffix>.so. The build names it by its versioned
# SONAME, but robot programs load vendor libraries by their plain file names,
# so the packaged copy is renamed to match; its run path is the build
# folder's, which means nothing on a robot, so it goes.
package_linux() {
  local dir=$1 suffix=$2 tree=$3 zipdir=$4
  local file="lib$LIB_NAME$suffix.so"
  local built
  built="$(readlink -f "$dir/src/$file")"
  [ -f "$built" ] || die "no $file in $dir/src"
  mkdir -p "$tree/$zipdir/shared"
  cp "$built" "$tree/$zipdir/shared/$file"
  patchelf --set-soname "$file" --remove-rpath "$tree/$zipdir/shared/$file"
}

# package_windows DIR SUFFIX TREE ZIPDIR: the DLL of build DIR and its
# MSVC-style import library (the C interface; see docs/windows.md) as
# TREE/ZIPDIR/shared/<name><suffix>.dll and .lib.
package_windows() {
  local dir=$1 suffix=$2 tree=$3 zipdir=$4 file
  mkdir -p "$tree/$zipdir/shared"
  for file in "bin/$LIB_NAME$suffix.dll" "src/$LIB_NAME$suffix.lib"; do
    [ -f "$dir/$file" ] || die "no $file in $dir (the .lib needs llvm-dlltool; Debian: llvm)"
    cp "$dir/$file" "$tree/$zipdir/shared/"
  done
}

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
version=
# What an older version of this script wrote: one JSON for one season.
rm -rf "${out:?}/maven" "$out/$NAME.json"

# The binary groups of the chosen seasons, in table order.
groups=()
for season in "${SEASONS[@]}"; do
  group=${SEASON_GROUP[$season]}
  [[ " ${groups[*]} " == *" $group "* ]] || groups+=("$group")
done

# Each group's zips, once: $stage/<group>/zips/<classifier>.zip.
for group in "${groups[@]}"; do
  read -r first_season _ <<<"$(group_seasons "$group")"
  platforms=()
  for season in $(group_seasons "$group"); do
    for platform in ${SEASON_PLATFORMS[$season]}; do
      [ -n "${PLATFORM_PRESET[$platform]:-}" ] ||
        die "season $season lists platform $platform, which this script cannot build"
      [[ " ${platforms[*]} " == *" $platform "* ]] || platforms+=("$platform")
    done
  done
  mkdir -p "$stage/$group/zips"
  for platform in "${platforms[@]}"; do
    zipdir=${PLATFORM_ZIP_DIR[$platform]}
    for kind in release debug; do
      if [ "$kind" = release ]; then
        preset=${PLATFORM_PRESET[$platform]} suffix= classifier=$platform
      else
        preset=${PLATFORM_PRESET[$platform]}-debug suffix=d classifier=${platform}debug
      fi
      dir="$(build_dir "$preset" "$group")"
      build_libraries "$preset" "$dir" "$first_season"
      v="$(project_version "$dir")"
      [ -z "$version" ] && version=$v
      [ "$v" = "$version" ] || die "$dir is version $v, not $version; rebuild it"
      case "$platform" in
        windows*) package_windows "$dir" "$suffix" "$stage/$group/$classifier" "$zipdir" ;;
        *) package_linux "$dir" "$suffix" "$stage/$group/$classifier" "$zipdir" ;;
      esac
      zip_tree "$stage/$group/$classifier" "$stage/$group/zips/$classifier.zip"
    done
  done
  # Headers: only the library's own; the platform provides frc/, hal/ and wpi/.
  mkdir -p "$stage/$group/headers/zoven"
  cp include/zoven/*.h "$stage/$group/headers/zoven/"
  zip_tree "$stage/$group/headers" "$stage/$group/zips/headers.zip"
  # Sources: what the library is built from, for debuggers and IDEs.
  mkdir -p "$stage/$group/sources"
  find src -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \) -exec cp {} "$stage/$group/sources/" \;
  zip_tree "$stage/$group/sources" "$stage/$group/zips/sources.zip"
done

# Each season: its repository (the group's zips, a POM, the Java artefacts),
# its JSON and its offline bundle.
for season in "${SEASONS[@]}"; do
  group=${SEASON_GROUP[$season]}
  artifact_id="$ARTIFACT_BASE-$group"
  rm -rf "${out:?}/$season"
  repo="$out/$season/maven/${group_id//./\/}/$artifact_id/$version"
  mkdir -p "$repo"
  classifiers=(headers sources)
  for platform in ${SEASON_PLATFORMS[$season]}; do classifiers+=("$platform" "${platform}debug"); done
  for classifier in "${classifiers[@]}"; do
    cp "$stage/$group/zips/$classifier.zip" "$repo/$artifact_id-$version-$classifier.zip"
  done
  # A minimal POM, so the folder is a complete Maven repository entry.
  cat >"$repo/$artifact_id-$version.pom" <<POM
<?xml version="1.0" encoding="UTF-8"?>
<project xmlns="http://maven.apache.org/POM/4.0.0">
  <modelVersion>4.0.0</modelVersion>
  <groupId>$group_id</groupId>
  <artifactId>$artifact_id</artifactId>
  <version>$version</version>
  <packaging>pom</packaging>
</project>
POM

  # The fields every season's tooling reads, and the season's year field,
  # which GradleRIO requires (and matches against the project's season) from
  # 2024 and older versions ignore: frcYear, renamed wpilibYear in 2027 with
  # a value that names the alpha. The optional fields (extraGroupIds, simMode, requires,
  # conflictsWith) are left out: absent, they mean none and every mode.
  java="$(java_dependencies "$season")"
  jq -n \
    --arg fileName "$NAME.json" --arg name "$NAME" --arg version "$version" \
    --arg yearField "${SEASON_YEAR_FIELD[$season]}" --arg year "${SEASON_YEAR[$season]}" \
    --arg uuid "$UUID" \
    --arg mavenUrl "$maven_url" --arg jsonUrl "${json_url_template//\{season\}/$season}" \
    --arg groupId "$group_id" --arg artifactId "$artifact_id" --arg libName "$LIB_NAME" \
    --argjson java "$java" \
    --argjson platforms "$(printf '%s\n' ${SEASON_PLATFORMS[$season]} | jq -R . | jq -s .)" \
    '{
       fileName: $fileName,
       name: $name,
       version: $version,
       ($yearField): $year,
       uuid: $uuid,
       mavenUrls: [$mavenUrl],
       jsonUrl: $jsonUrl,
       javaDependencies: $java,
       jniDependencies: [],
       cppDependencies: [{
         groupId: $groupId,
         artifactId: $artifactId,
         version: $version,
         libName: $libName,
         headerClassifier: "headers",
         sourcesClassifier: "sources",
         sharedLibrary: true,
         skipInvalidPlatforms: true,
         binaryPlatforms: $platforms
       }]
     }' >"$out/$season/$NAME.json"

  # The offline bundle: GradleRIO reads <WPILib folder>/maven as a
  # repository of its own before the JSON's addresses, and installs vendor
  # JSONs from <WPILib folder>/vendordeps.
  bundle="$stage/offline-$season"
  mkdir -p "$bundle/vendordeps"
  cp -R "$out/$season/maven" "$bundle/maven"
  cp "$out/$season/$NAME.json" "$bundle/vendordeps/$NAME.json"
  zip_tree "$bundle" "$out/$NAME-$version-$season-offline.zip"
  log "season $season: $out/$season/$NAME.json, $artifact_id, $NAME-$version-$season-offline.zip"
done

log "vendor library $NAME $version in $out"
(cd "$out" && find . -type f | LC_ALL=C sort)
