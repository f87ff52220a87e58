#!/usr/bin/env bash
# Package the pure-Java library for a vendor library (package-vendor.sh calls
# it for the JSON's javaDependencies):
#
#   TINCTA_WPILIB_SEASON=SEASON scripts/package-java.sh OUTDIR GROUP_ID VERSION
#
# puts the jar of SEASON's Java group (java_group in cmake/seasons.tsv;
# default season 2020), its sources jar and a POM into the Maven repository
# OUTDIR/maven/<group path>/ARTIFACT/VERSION/ and prints the javaDependencies
# list naming it (JSON) on stdout; everything else goes to stderr. Each group
# has an artifact of its own (java/groups.tsv): Tincta-java for 2020 to 2026
# (edu.wpi.first), Tincta-java-2027 for 2027 (org.wpilib), so a repository
# never holds two different jars under one name. The jars come from a
# Java-only build of the project (TINCTA_JAVA_BUILD, default
# build/java-package, configured when missing; it needs a JDK and nothing
# else), and are repacked in name order with fixed times, so the same sources
# give the same bytes. The build also makes each season's wpilibj stand-in,
# for compiling robot programs against (TINCTA_JAVA_BUILD/java/standins.tsv:
# season, tab, jar); no stand-in is ever packed.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

out="${1:?usage: package-java.sh OUTDIR GROUP_ID VERSION}"
group_id="${2:?usage: package-java.sh OUTDIR GROUP_ID VERSION}"
version="${3:?usage: package-java.sh OUTDIR GROUP_ID VERSION}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
cd "$TINCTA_ROOT"
java_build="${TINCTA_JAVA_BUILD:-build/java-package}"
for tool in jq jar javac; do
  command -v "$tool" >/dev/null || die "$tool is needed (Debian: jq, openjdk-17-jdk-headless)"
done
season="${TINCTA_WPILIB_SEASON:-2020}"
java_group="$(awk -F'\t' -v s="$season" '$1 == s { print $9 }' cmake/seasons.tsv)"
[ -n "$java_group" ] || die "season $season is not in cmake/seasons.tsv"
artifact_id="$(awk -F'\t' -v g="$java_group" '$1 == g { print $3 }' java/groups.tsv)"
[ -n "$artifact_id" ] || die "season $season's Java group $java_group is not in java/groups.tsv"

{
  if [ ! -f "$java_build/CMakeCache.txt" ]; then
    log "configuring a Java-only build in $java_build"
    cmake -S . -B "$java_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTINCTA_BUILD_JAVA=ON \
      -DTINCTA_BUILD_TESTS=OFF -DTINCTA_BUILD_TOOLS=OFF -DTINCTA_BUILD_EXAMPLES=OFF \
      -DTINCTA_INSTALL=OFF
  fi
  cmake --build "$java_build" --target tincta_java tincta_java_sources tincta_java_standins
} >&2
jar_file="$java_build/java/$artifact_id-$version.jar"
sources_jar="$java_build/java/$artifact_id-$version-sources.jar"
[ -f "$jar_file" ] && [ -f "$sources_jar" ] ||
  die "the Java build made no $artifact_id-$version jars (is it of another version?)"

repo="$out/maven/${group_id//./\/}/$artifact_id/$version"
rm -rf "$repo"
mkdir -p "$repo"

# repack JAR OUT: the same entries, the manifest first and the rest in name
# order, all with one fixed time.
repack() {
  local tree source entry
  tree="$(mktemp -d)"
  source="$(realpath "$1")"
  (cd "$tree" && jar --extract --file "$source")
  local args=(--create --file "$2" --date=1980-01-02T00:00:00Z)
  if [ -f "$tree/META-INF/MANIFEST.MF" ]; then
    args+=(--manifest "$tree/META-INF/MANIFEST.MF")
  else
    args+=(--no-manifest)
  fi
  while IFS= read -r entry; do
    args+=(-C "$tree" "$entry")
  done < <(cd "$tree" && find . -type f ! -path ./META-INF/MANIFEST.MF | sed 's|^\./||' |
           LC_ALL=C sort)
  jar "${args[@]}"
  rm -rf "$tree"
}
repack "$jar_file" "$repo/$artifact_id-$version.jar"
repack "$sources_jar" "$repo/$artifact_id-$version-sources.jar"

# The robot project brings wpilibj itself, so the POM names no dependency.
cat >"$repo/$artifact_id-$version.pom" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<project xmlns="http://maven.apache.org/POM/4.0.0">
  <modelVersion>4.0.0</modelVersion>
  <groupId>$group_id</groupId>
  <artifactId>$artifact_id</artifactId>
  <version>$version</version>
  <packaging>jar</packaging>
</project>
EOF

log "Java library $artifact_id $version (season $season, Java group $java_group) in $repo" >&2
jq -n --arg groupId "$group_id" --arg artifactId "$artifact_id" --arg version "$version" \
  '[{groupId: $groupId, artifactId: $artifactId, version: $version}]'
