#!/usr/bin/env bash
# Compile the Java library and the Java robot example against a real WPILib
# source tree's wpilibj, instead of our stand-in, so that every wpilibj class
# and member they use is checked to exist with the signature they use; and
# check that the season's stand-in declares no class header or public member
# that wpilibj lacks:
#
#   TINCTA_WPILIB_SOURCE=<WPILib source tree at a release tag> \
#   TINCTA_WPILIB_SEASON=<its season, default 2020> scripts/check-java-wpilib.sh
#
# The tree is read, never written. What WPILib's build would add is made in a
# temporary folder: placeholders for the two classes its build generates
# (FRCNetComm, to 2026, and WPILibVersion, each in the package the tree
# imports it from) when the tree has none, and the networktables classes of
# trees that keep only their templates (ntcore/generate_topics.py, 2023).
# Java code is compiled at the tree's own --release (11 to 2024, 17 from
# 2025, 25 for 2027), by the first javac that knows it: JAVA_HOME's, the one
# on the PATH, or one under /usr/lib/jvm (Debian 12 has none for 25).
#
# The sources checked are those of the season's Java group (java_group in
# cmake/seasons.tsv): the shared ones, their WPILib imports mapped as the
# build maps them (java/groups/<group>/classes.tsv), the group's layer, and
# the robot example with its part for the group (src/main/java-<group>).
#
# WPILib's Java also uses libraries of its own: Debian packages Jackson and
# EJML, which go on the class path. QuickBuffers (us.hebi.quickbuf, 2024 on)
# has no Debian package, so the WPILib files that import it cannot compile
# here; their errors are counted and excused, and only theirs: an error in any
# other file, ours or WPILib's, fails the check. The stand-in comparison reads
# declarations only (scripts/lib/JavaApiDump.java under javac -proc:only), so
# it never depends on those files. Without TINCTA_WPILIB_SOURCE it prints one
# line and succeeds.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

wpilib="${TINCTA_WPILIB_SOURCE:-}"
if [ -z "$wpilib" ]; then
  echo "java against wpilibj: skipped (set TINCTA_WPILIB_SOURCE to a WPILib source tree to check)"
  exit 0
fi
[ -d "$wpilib/wpilibj/src/main/java" ] || die "$wpilib has no wpilibj/src/main/java"
wpilib="$(cd "$wpilib" && pwd)"
season="${TINCTA_WPILIB_SEASON:-2020}"

cd "$TINCTA_ROOT"
season_table=java/standin/seasons.tsv
read -r -a pieces < <(awk -F'\t' -v s="$season" '$1 == s { print $2 }' "$season_table") || true
if [ ${#pieces[@]} -eq 0 ]; then
  die "unknown WPILib season \"$season\" (TINCTA_WPILIB_SEASON); known seasons: $(
    awk -F'\t' '/^[0-9]/ { printf "%s%s", sep, $1; sep = ", " }' "$season_table")"
fi
group="$(awk -F'\t' -v s="$season" '$1 == s { print $9 }' cmake/seasons.tsv)"
group_release="$(awk -F'\t' -v g="$group" '$1 == g { print $2 }' java/groups.tsv)"
[ -n "$group_release" ] || die "season $season's Java group \"$group\" is not in java/groups.tsv"

ensure_packages openjdk-17-jdk-headless cmake python3-jinja2 libjackson2-core-java \
  libjackson2-databind-java libjackson2-annotations-java libejml-java
classpath=""
for jar in jackson-core jackson-databind jackson-annotations ejml-core ejml-ddense ejml-dsparse \
           ejml-fdense ejml-cdense ejml-zdense ejml-simple; do
  [ -f "/usr/share/java/$jar.jar" ] || die "no /usr/share/java/$jar.jar"
  classpath+="${classpath:+:}/usr/share/java/$jar.jar"
done
release="$(grep -A1 -h "'--release'" "$wpilib/shared/java/javacommon.gradle" 2>/dev/null |
           grep -oE "'[0-9]+'" | head -n1 | tr -d "'" || true)"
release="${release:-11}"
label="java against wpilibj $season ($wpilib, Java $release)"

# The first javac that compiles for the tree's release.
javac=""
for candidate in ${JAVA_HOME:+"$JAVA_HOME/bin/javac"} "$(command -v javac || true)" \
                 /usr/lib/jvm/*/bin/javac; do
  if [ -x "$candidate" ] && "$candidate" --release "$release" -version >/dev/null 2>&1; then
    javac=$candidate
    break
  fi
done
[ -n "$javac" ] ||
  die "$label: no javac here compiles for Java $release (set JAVA_HOME to a JDK $release or newer)"
[ "$release" -ge "$group_release" ] ||
  die "$label: the tree is built for Java $release, older than Java group $group's $group_release"
echo "$label: $("$javac" -version 2>&1) ($javac), Java group $group"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

sourcepath=""
for dir in "$wpilib"/*/src/main/java "$wpilib"/*/src/generated/main/java; do
  [ -d "$dir" ] && sourcepath+="${sourcepath:+:}$dir"
done
if [ -f "$wpilib/ntcore/generate_topics.py" ] && [ ! -d "$wpilib/ntcore/src/generated" ]; then
  python3 "$wpilib/ntcore/generate_topics.py" "$work/ntcore" >/dev/null
  sourcepath+=":$work/ntcore/generated/main/java"
fi
# Placeholders come last, so that a tree's own generated class wins. Each
# goes in the package the tree's sources import it from, if they do.
imported_package() {
  grep -rhoE "^import ([a-z0-9_]+\.)+$1(\.[A-Za-z0-9_]+)?;" "$wpilib"/*/src/main/java |
    sed -E "s/^import (.*)\.$1(\.[A-Za-z0-9_]+)?;$/\1/" | LC_ALL=C sort -u | head -n1 || true
}
# Each usage-report constant the tree's own sources name, as an int.
fields() {
  grep -rhoE "$1\.k[A-Za-z0-9_]+" "$wpilib"/*/src/main/java | sed "s/^$1\.//" | LC_ALL=C sort -u |
    sed 's/.*/    public static final int & = 0;/'
}
package="$(imported_package FRCNetComm)"
if [ -n "$package" ]; then
  mkdir -p "$work/generated/${package//.//}"
  {
    echo "package $package;"
    echo "public final class FRCNetComm {"
    echo "  public static final class tResourceType {"
    fields tResourceType
    echo "  }"
    echo "  public static final class tInstances {"
    fields tInstances
    echo "  }"
    echo "}"
  } >"$work/generated/${package//.//}/FRCNetComm.java"
fi
package="$(imported_package WPILibVersion)"
if [ -n "$package" ]; then
  mkdir -p "$work/generated/${package//.//}"
  printf 'package %s;\n\npublic final class WPILibVersion {\n  public static final String Version = "source";\n}\n' \
    "$package" >"$work/generated/${package//.//}/WPILibVersion.java"
fi
sourcepath+=":$work/generated"

# The group's name for a class the shared sources import (its 2020 name).
class_table="java/groups/$group/classes.tsv"
group_name() {
  if [ -f "$class_table" ]; then
    awk -F'\t' -v c="$1" '$1 == c { print $2; found = 1 } END { if (!found) print c }' \
      "$class_table"
  else
    echo "$1"
  fi
}

# How this wpilibj's Color rounds, read from its source: one of the two
# expressions the stand-ins copy, and the one cmake/seasons.tsv gives the
# season (the stand-in's Color rounds as that column says).
color_class="$(group_name edu.wpi.first.wpilibj.util.Color)"
color_source="$(ls "$wpilib"/*/src/main/java/"${color_class//.//}.java" 2>/dev/null | head -n1)"
[ -n "$color_source" ] || die "$label: the tree has no $color_class"
rounding_code="$(awk '/double roundAndClamp\(/, /^  }/' "$color_source" | tr -d ' \n')"
case "$rounding_code" in
  *'Math.round((value+kPrecision/2)/kPrecision)*kPrecision'*)
    grep -qF 'double kPrecision = Math.pow(2, -12);' "$color_source" ||
      die "$label: $color_source rounds to steps other than 1/4096"
    rounding=midpoint ;;
  # MathUtil.clamp (2024 to 2026) and Java 21's Math.clamp (2027) alike keep
  # a NaN and give 0.0 for -0.0.
  *'returnMathUtil.clamp(Math.ceil(value*(1<<12))/(1<<12),0.0,1.0);'* | \
  *'returnMath.clamp(Math.ceil(value*(1<<12))/(1<<12),0.0,1.0);'*) rounding=ceiling ;;
  *) die "$label: $color_source rounds in a way no stand-in knows: $rounding_code" ;;
esac
table_rounding="$(awk -F'\t' -v s="$season" '$1 == s { print $4 }' cmake/seasons.tsv)"
[ "$rounding" = "$table_rounding" ] ||
  die "$label: Color rounds by $rounding, cmake/seasons.tsv says $table_rounding"
echo "$label: Color rounds by $rounding, as cmake/seasons.tsv says"

# The library and the example, against the tree. -implicit:none keeps
# nothing of WPILib's; should-stop.ifError=FLOW attributes every file even
# when some WPILib file has errors, so that none of ours goes unchecked.
library_sources=java/src
if [ -f "$class_table" ]; then
  cmake -DTABLE="$class_table" -DSOURCE_DIR=java/src -DOUTPUT_DIR="$work/mapped" \
    -P java/MapImports.cmake
  library_sources="$work/mapped"
fi
mapfile -t sources < <(find "$library_sources" "java/groups/$group/src" \
                         examples/java-robot/src/main/java "examples/java-robot/src/main/java-$group" \
                         -name '*.java' | LC_ALL=C sort)
status=0
"$javac" --release "$release" -proc:none -implicit:none -nowarn -encoding UTF-8 -Xmaxerrs 100000 \
  -XDshould-stop.ifError=FLOW -cp "$classpath" -sourcepath "$sourcepath" -d "$work/classes" \
  "${sources[@]}" >"$work/javac.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  # Packages that neither the tree nor the class path has, and the WPILib
  # files that import them: the only errors that are excused.
  # (A class qualified by an unknown one is also reported as a package: only
  # dotted names that no other such name is a prefix of are kept.)
  mapfile -t missing < <(grep -oE 'error: package [A-Za-z0-9_.]+ does not exist' "$work/javac.log" |
                         awk '{ print $3 }' | grep '\.' | grep -Ev '^(edu\.wpi|org\.wpilib)\.' |
                         LC_ALL=C sort -u |
                         awk 'kept == "" || index($0, kept ".") != 1 { print; kept = $0 }')
  mapfile -t error_files < <(grep -oE '^[^ ]+\.java:[0-9]+: error' "$work/javac.log" |
                             sed -E 's/:[0-9]+: error$//' | LC_ALL=C sort -u)
  excused=() unexcused=()
  for file in "${error_files[@]}"; do
    reason=""
    if [[ "$file" == "$wpilib"/* ]]; then
      for package in "${missing[@]}"; do
        if grep -qE "^import (static )?${package//./\\.}\.[A-Za-z]" "$file"; then
          reason=$package
          break
        fi
      done
    fi
    if [ -n "$reason" ]; then excused+=("$file"); else unexcused+=("$file"); fi
  done
  if [ ${#unexcused[@]} -gt 0 ] || [ ${#error_files[@]} -eq 0 ]; then
    for file in "${unexcused[@]}"; do
      grep -A3 -F "$file:" "$work/javac.log" | grep -v '^\[' | head -n 40
    done
    [ ${#error_files[@]} -gt 0 ] || cat "$work/javac.log"
    die "$label: the library or the robot example does not compile (${#unexcused[@]} files with errors)"
  fi
  count=0
  for file in "${excused[@]}"; do
    count=$((count + $(grep -cF "$file:" "$work/javac.log" || true)))
  done
  echo "$label: $count errors excused in ${#excused[@]} WPILib files that import ${missing[*]}, for which the check has no library"
fi
echo "$label: the library and the robot example compile"

# The stand-in must declare its classes as wpilibj does: each of its public
# declarations must be one of the real class's, and each class header the
# real one. Overrides of java.lang.Object's methods are allowed: every class
# has them. common/ is the stand-in's own side (com.zoven.standin).
piece_dirs=()
for piece in "${pieces[@]}"; do piece_dirs+=("java/standin/$piece"); done
standin_dirs=(java/standin/common "${piece_dirs[@]}")
mapfile -t standin_classes < <(for dir in "${piece_dirs[@]}"; do
                                 (cd "$dir" && find . -name '*.java' | sed 's|^\./||')
                               done | sed 's/\.java$//; s|/|.|g' | LC_ALL=C sort)
classes="$(IFS=,; echo "${standin_classes[*]}")"
mkdir -p "$work/apidump"
"$javac" -d "$work/apidump" scripts/lib/JavaApiDump.java
echo 'final class ApiDumpRoot {}' >"$work/ApiDumpRoot.java"
dump() {  # dump OUT RELEASE SOURCEPATH [CLASSPATH]
  "$javac" --release "$2" -proc:only -implicit:none -nowarn -encoding UTF-8 \
    -processorpath "$work/apidump" -processor JavaApiDump \
    -Aapidump.classes="$classes" -Aapidump.out="$1" -cp "${4:-}" -sourcepath "$3" \
    "$work/ApiDumpRoot.java" >"$1.log" 2>&1 || true
  [ -s "$1" ] || { cat "$1.log"; die "$label: could not read the declarations for $1"; }
}
dump "$work/real.txt" "$release" "$sourcepath" "$classpath"
dump "$work/standin.txt" "$group_release" "$(IFS=:; echo "${standin_dirs[*]}")"
# The first line of CLASS in a dump: its header.
first_line() { awk -v prefix="$1: " 'index($0, prefix) == 1 { print; exit }' "$2"; }
differences=0
while IFS= read -r line; do
  class="${line%%: *}"
  case "${line#*: }" in
    'public boolean equals(java.lang.Object)' | 'public int hashCode()' | \
    'public java.lang.String toString()') continue ;;
  esac
  grep -qxF -- "$line" "$work/real.txt" && continue
  if [ "$(first_line "$class" "$work/standin.txt")" = "$line" ]; then
    echo "  $class: declared as '${line#*: }', wpilibj has '$(first_line "$class" "$work/real.txt" |
      sed 's/^[^ ]*: //')'"
  else
    echo "  $class: '${line#*: }' is not wpilibj's"
  fi
  differences=$((differences + 1))
done <"$work/standin.txt"
[ "$differences" -eq 0 ] ||
  die "$label: the stand-in ($(IFS=' '; echo "${pieces[*]}")) differs in $differences places"
echo "$label: the stand-in's ${#standin_classes[@]} classes ($(IFS=' '; echo "${pieces[*]}")) declare only wpilibj's members"
