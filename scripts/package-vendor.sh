#!/usr/bin/env bash
# Package Tincta as a vendor library for robot projects:
#
#   scripts/package-vendor.sh [OUTDIR]        (default build/vendor)
#
# writes OUTDIR/Tincta.json (the vendor-dependency file) and a Maven-layout
# repository OUTDIR/maven/<group path>/Tincta-cpp/<version>/ holding
# Tincta-cpp-<version>-<classifier>.zip for these classifiers:
#
#   headers             the library's public headers (zoven/...)
#   sources             the library's sources
#   linuxathena         robot controller, arm build:      linux/athena/shared/libTincta.so
#   linuxathenadebug    robot controller, arm-debug:      linux/athena/shared/libTinctad.so
#   linuxx86-64         Linux desktop simulation, host:   linux/x86-64/shared/libTincta.so
#   linuxx86-64debug    Linux desktop simulation, host-debug: linux/x86-64/shared/libTinctad.so
#   windowsx86-64       Windows desktop simulation, windows: windows/x86-64/shared/Tincta.dll, Tincta.lib
#   windowsx86-64debug  Windows desktop simulation, windows-debug: windows/x86-64/shared/Tinctad.dll, Tinctad.lib
#
# as the robot platform's build tooling resolves them (release and debug zip
# per binary platform; debug libraries carry a "d", as the platform's own),
# and, for Java robot programs, Tincta-java/<version>/Tincta-java-<version>.jar
# with its sources jar (scripts/package-java.sh; needs a JDK).
# A missing build is configured from its preset; only the libraries are built.
#
# Settings (environment):
#   TINCTA_ARM_BUILD, TINCTA_ARM_DEBUG_BUILD    (build/arm, build/arm-debug)
#   TINCTA_HOST_BUILD, TINCTA_HOST_DEBUG_BUILD  (build/host, build/host-debug)
#   TINCTA_WINDOWS_BUILD, TINCTA_WINDOWS_DEBUG_BUILD  (build/windows, build/windows-debug)
#   TINCTA_VENDOR_GROUP_ID   Maven group id (com.zoven.tincta)
#   TINCTA_VENDOR_MAVEN_URL  where teams fetch the repository (file://OUTDIR/maven)
#   TINCTA_VENDOR_JSON_URL   where teams fetch updates of the JSON (file://OUTDIR/Tincta.json)
#
# To add a binary platform: a row in BINARY_PLATFORMS and, for a new kind of
# binary, a package_<kind> function writing its zip trees, chosen in the loop
# below. To add Java artefacts: java_dependencies.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

readonly NAME=Tincta
readonly ARTIFACT_ID=Tincta-cpp
readonly LIB_NAME=Tincta
# Identifies this library to the platform's tooling across versions; never change it.
readonly UUID=032bc095-8681-431a-886f-1161b810a88a

cd "$TINCTA_ROOT"
out="${1:-build/vendor}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
group_id="${TINCTA_VENDOR_GROUP_ID:-com.zoven.tincta}"
maven_url="${TINCTA_VENDOR_MAVEN_URL:-file://$out/maven}"
json_url="${TINCTA_VENDOR_JSON_URL:-file://$out/$NAME.json}"

for tool in zip jq patchelf readelf; do
  command -v "$tool" >/dev/null || die "$tool is needed (Debian: zip, jq, patchelf, binutils)"
done

# Binary platforms: classifier, preset and build folder of the release and
# debug builds, and the zip folder the tooling looks in.
BINARY_PLATFORMS=(
  "linuxathena arm ${TINCTA_ARM_BUILD:-build/arm} arm-debug ${TINCTA_ARM_DEBUG_BUILD:-build/arm-debug} linux/athena"
  "linuxx86-64 host ${TINCTA_HOST_BUILD:-build/host} host-debug ${TINCTA_HOST_DEBUG_BUILD:-build/host-debug} linux/x86-64"
  "windowsx86-64 windows ${TINCTA_WINDOWS_BUILD:-build/windows} windows-debug ${TINCTA_WINDOWS_DEBUG_BUILD:-build/windows-debug} windows/x86-64"
)

# The Java artefacts, as the JSON's javaDependencies list: the pure-Java
# library, its jar, sources jar and POM under Tincta-java (package-java.sh).
java_dependencies() { "$TINCTA_ROOT/scripts/package-java.sh" "$out" "$group_id" "$version"; }

# build_libraries PRESET DIR: configure DIR from PRESET if needed, then build
# the library and the stand-in it links against.
build_libraries() {
  local preset=$1 dir=$2
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    log "configuring $dir from preset $preset"
    cmake --preset "$preset" -B "$dir" >/dev/null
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
classifiers=(headers sources)
binary_platforms=()
for row in "${BINARY_PLATFORMS[@]}"; do
  read -r platform release_preset release_dir debug_preset debug_dir zipdir <<<"$row"
  binary_platforms+=("$platform")
  for kind in release debug; do
    if [ "$kind" = release ]; then
      preset=$release_preset dir=$release_dir suffix= classifier=$platform
    else
      preset=$debug_preset dir=$debug_dir suffix=d classifier=${platform}debug
    fi
    build_libraries "$preset" "$dir"
    v="$(project_version "$dir")"
    [ -z "$version" ] && version=$v
    [ "$v" = "$version" ] || die "$dir is version $v, not $version; rebuild it"
    case "$platform" in
      windows*) package_windows "$dir" "$suffix" "$stage/$classifier" "$zipdir" ;;
      *) package_linux "$dir" "$suffix" "$stage/$classifier" "$zipdir" ;;
    esac
    classifiers+=("$classifier")
  done
done

repo="$out/maven/${group_id//./\/}/$ARTIFACT_ID/$version"
rm -rf "$out/maven" "$out/$NAME.json"
mkdir -p "$repo"

# Headers: only the library's own; the platform provides frc/, hal/ and wpi/.
mkdir -p "$stage/headers/zoven"
cp include/zoven/*.h "$stage/headers/zoven/"
# Sources: what the library is built from, for debuggers and IDEs.
mkdir -p "$stage/sources"
find src -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \) -exec cp {} "$stage/sources/" \;

for classifier in "${classifiers[@]}"; do
  zip_tree "$stage/$classifier" "$repo/$ARTIFACT_ID-$version-$classifier.zip"
done

# A minimal POM, so the folder is a complete Maven repository entry.
cat >"$repo/$ARTIFACT_ID-$version.pom" <<POM
<?xml version="1.0" encoding="UTF-8"?>
<project xmlns="http://maven.apache.org/POM/4.0.0">
  <modelVersion>4.0.0</modelVersion>
  <groupId>$group_id</groupId>
  <artifactId>$ARTIFACT_ID</artifactId>
  <version>$version</version>
  <packaging>pom</packaging>
</project>
POM

jq -n \
  --arg fileName "$NAME.json" --arg name "$NAME" --arg version "$version" --arg uuid "$UUID" \
  --arg mavenUrl "$maven_url" --arg jsonUrl "$json_url" \
  --arg groupId "$group_id" --arg artifactId "$ARTIFACT_ID" --arg libName "$LIB_NAME" \
  --argjson java "$(java_dependencies)" \
  --argjson platforms "$(printf '%s\n' "${binary_platforms[@]}" | jq -R . | jq -s .)" \
  '{
     fileName: $fileName,
     name: $name,
     version: $version,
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
   }' >"$out/$NAME.json"

log "vendor library $NAME $version in $out"
(cd "$out" && find . -type f | LC_ALL=C sort)
