#!/usr/bin/env bash
# Compile the Java library and the Java robot example against a real WPILib
# source tree's wpilibj, instead of our stand-in, so that every wpilibj class
# and member they use is checked to exist with the signature they use; and
# check that the stand-in declares no class header or public member that
# wpilibj lacks:
#
#   TINCTA_WPILIB_SOURCE=<WPILib source tree, e.g. at v2020.3.2> scripts/check-java-wpilib.sh
#
# WPILib generates two classes at build time (the usage-report constants in
# edu.wpi.first.hal.FRCNetComm and edu.wpi.first.wpilibj.util.WPILibVersion);
# placeholders with the names its own sources refer to stand in for them.
# Without TINCTA_WPILIB_SOURCE it prints one line and succeeds.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

wpilib="${TINCTA_WPILIB_SOURCE:-}"
if [ -z "$wpilib" ]; then
  echo "java against wpilibj: skipped (set TINCTA_WPILIB_SOURCE to a WPILib source tree to check)"
  exit 0
fi
[ -d "$wpilib/wpilibj/src/main/java" ] || die "$wpilib has no wpilibj/src/main/java"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/generated/edu/wpi/first/hal" "$work/generated/edu/wpi/first/wpilibj/util"
# Each usage-report constant the tree's own sources name, as an int.
fields() {
  grep -rhoE "$1\.k[A-Za-z0-9_]+" "$wpilib"/*/src/main/java | sed "s/^$1\.//" | LC_ALL=C sort -u |
    sed 's/.*/    public static final int & = 0;/'
}
{
  echo "package edu.wpi.first.hal;"
  echo "public final class FRCNetComm {"
  echo "  public static final class tResourceType {"
  fields tResourceType
  echo "  }"
  echo "  public static final class tInstances {"
  fields tInstances
  echo "  }"
  echo "}"
} >"$work/generated/edu/wpi/first/hal/FRCNetComm.java"
cat >"$work/generated/edu/wpi/first/wpilibj/util/WPILibVersion.java" <<'EOF'
package edu.wpi.first.wpilibj.util;

public final class WPILibVersion {
  public static final String Version = "source";
}
EOF

sourcepath="$work/generated"
for part in wpilibj hal wpiutil wpimath ntcore cscore cameraserver; do
  [ -d "$wpilib/$part/src/main/java" ] && sourcepath+=":$wpilib/$part/src/main/java"
done
cd "$TINCTA_ROOT"
mapfile -t sources < <(find java/src examples/java-robot/src -name '*.java' | LC_ALL=C sort)
# -implicit:none compiles only what our sources need from WPILib's, and
# nothing of WPILib's is kept.
javac --release 11 -proc:none -implicit:none -nowarn -encoding UTF-8 \
  -sourcepath "$sourcepath" -d "$work/classes" "${sources[@]}"
echo "java against wpilibj: the library and the robot example compile against $wpilib"

# The stand-in must declare its classes as wpilibj does: each of its public
# members (javap's view, less the synchronized and native modifiers) must be
# one of the real class's, and each class header the real one. Overrides of
# java.lang.Object's methods are allowed: every class has them.
standin_jar="${TINCTA_JAVA_STANDIN_JAR:-build/java/java/TinctaJavaStandin.jar}"
[ -f "$standin_jar" ] || die "no $standin_jar: build the java preset first"
mapfile -t standin_classes < <(unzip -Z1 "$standin_jar" | grep '^edu/.*\.class$' | sed 's/\.class$//' |
                               LC_ALL=C sort)
real_sources=()
for class in "${standin_classes[@]}"; do
  case "$class" in *'$'*) continue ;; esac
  for part in wpilibj hal; do
    f="$wpilib/$part/src/main/java/$class.java"
    [ -f "$f" ] && real_sources+=("$f")
  done
done
javac --release 11 -proc:none -implicit:none -nowarn -encoding UTF-8 \
  -sourcepath "$sourcepath" -d "$work/real" "${real_sources[@]}"
public_view() {
  javap -public -cp "$1" "$2" | grep -v '^Compiled from' |
    sed -E 's/ (synchronized|native) / /g; s/^  //' |
    grep -Ev '^public (boolean equals\(java.lang.Object\)|int hashCode\(\)|java.lang.String toString\(\));$'
}
differences=0
for class in "${standin_classes[@]}"; do
  name="${class//\//.}"
  ours="$(public_view "$standin_jar" "$name")"
  theirs="$(public_view "$work/real" "$name" 2>/dev/null || true)"
  if [ "$(head -n1 <<<"$ours")" != "$(head -n1 <<<"$theirs")" ]; then
    echo "  $name: declared as '$(head -n1 <<<"$ours")', wpilibj has '$(head -n1 <<<"$theirs")'"
    differences=$((differences + 1))
    continue
  fi
  while IFS= read -r member; do
    [ "$member" = "}" ] && continue
    if ! grep -qxF -- "$member" <<<"$theirs"; then
      echo "  $name: '$member' is not wpilibj's"
      differences=$((differences + 1))
    fi
  done < <(tail -n +2 <<<"$ours")
done
[ "$differences" -eq 0 ] || die "the wpilibj stand-in differs from $wpilib in $differences places"
echo "java against wpilibj: the stand-in's ${#standin_classes[@]} classes declare only wpilibj's members"
