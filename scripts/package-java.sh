#!/usr/bin/env bash
# Package the pure-Java library for a vendor library (package-vendor.sh calls
# it for the JSON's javaDependencies):
#
#   scripts/package-java.sh OUTDIR GROUP_ID VERSION
#
# puts Tincta-java-VERSION.jar, its sources jar and a POM into the Maven
# repository OUTDIR/maven/<group path>/Tincta-java/VERSION/ and prints the
# javaDependencies list naming it (JSON) on stdout; everything else goes to
# stderr. The jars come from a Java-only build of the project
# (TINCTA_JAVA_BUILD, default build/java-package, configured when missing; it
# needs a JDK and nothing else), and are repacked in name order with fixed
# times, so the same sources give the same bytes. One jar serves every
# season (cmake/seasons.tsv's java_group is the same for all). The build also
# makes each season's wpilibj stand-in, for compiling robot programs against
# (TINCTA_JAVA_BUILD/java/standins.tsv: season, tab, jar); no stand-in is
# ever packed.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

readonly JAVA_ARTIFACT_ID=Tincta-java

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

{
  if [ ! -f "$java_build/CMakeCache.txt" ]; then
    log "configuring a Java-only build in $java_build"
    cmake -S . -B "$java_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTINCTA_BUILD_JAVA=ON \
      -DTINCTA_BUILD_TESTS=OFF -DTINCTA_BUILD_TOOLS=OFF -DTINCTA_BUILD_EXAMPLES=OFF \
      -DTINCTA_INSTALL=OFF
  fi
  cmake --build "$java_build" --target tincta_java tincta_java_sources tincta_java_standins
} >&2
jar_file="$java_build/java/$JAVA_ARTIFACT_ID-$version.jar"
sources_jar="$java_build/java/$JAVA_ARTIFACT_ID-$version-sources.jar"
[ -f "$jar_file" ] && [ -f "$sources_jar" ] ||
  die "the Java build made no $JAVA_ARTIFACT_ID-$version jars (is it of another version?)"

repo="$out/maven/${group_id//./\/}/$JAVA_ARTIFACT_ID/$version"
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
repack "$jar_file" "$repo/$JAVA_ARTIFACT_ID-$version.jar"
repack "$sources_jar" "$repo/$JAVA_ARTIFACT_ID-$version-sources.jar"

# The robot project brings wpilibj itself, so the POM names no dependency.
cat >"$repo/$JAVA_ARTIFACT_ID-$version.pom" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<project xmlns="http://maven.apache.org/POM/4.0.0">
  <modelVersion>4.0.0</modelVersion>
  <groupId>$group_id</groupId>
  <artifactId>$JAVA_ARTIFACT_ID</artifactId>
  <version>$version</version>
  <packaging>jar</packaging>
</project>
EOF

log "Java library $JAVA_ARTIFACT_ID $version in $repo" >&2
jq -n --arg groupId "$group_id" --arg artifactId "$JAVA_ARTIFACT_ID" --arg version "$version" \
  '[{groupId: $groupId, artifactId: $artifactId, version: $version}]'
