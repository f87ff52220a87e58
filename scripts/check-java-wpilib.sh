#!/usr/bin/env bash
# Compile the Java library and the Java robot example against a real WPILib
# source tree's wpilibj, instead of our stand-in, so that every wpilibj class
# and member they use is checked to exist with the signature they use:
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
