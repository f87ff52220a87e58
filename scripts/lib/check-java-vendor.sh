# The Java part of check-vendor.sh. Source, don't run; it uses the caller's
# check/ok/bad helpers.
#
# check_java_vendor JSON MAVEN_ROOT [JAVA_GROUP]: the JSON lists exactly the
# Java artifact of the season's Java group (java/groups.tsv: Tincta-java for
# 2020 to 2026, Tincta-java-2027 for 2027; the group whose artifact the JSON
# names when JAVA_GROUP is not given), at the JSON's version, and no JNI
# part; its repository folder holds the jar, the sources jar and the POM and
# nothing else; the jar holds only the library's classes (never the wpilibj
# stand-in), each built for the group's Java (11, or 17 for 2027), with its
# manifest first, and refers to wpilibj only through members that every
# season of the group has; the sources jar holds the source of every
# top-level class and nothing else.

# Every wpilibj class and member each group's jar links to, as javap names
# them. Those of group 2020 are in wpilibj from 2020 to 2026 alike
# (check-java-wpilib.sh proves the library against each season's wpilibj);
# what changed between those seasons, the simulated value's direction, is
# looked up by reflection. A new reference belongs here once it is checked
# against every season of its group.
declare -gA JAVA_WPILIBJ_REFERENCES
JAVA_WPILIBJ_REFERENCES[2020]='edu/wpi/first/hal/SimDevice
edu/wpi/first/hal/SimDevice.close:()V
edu/wpi/first/hal/SimDevice.create:(Ljava/lang/String;)Ledu/wpi/first/hal/SimDevice;
edu/wpi/first/hal/SimDevice.create:(Ljava/lang/String;II)Ledu/wpi/first/hal/SimDevice;
edu/wpi/first/hal/SimDouble
edu/wpi/first/hal/SimDouble.get:()D
edu/wpi/first/wpilibj/DriverStation
edu/wpi/first/wpilibj/DriverStation.reportError:(Ljava/lang/String;Z)V
edu/wpi/first/wpilibj/DriverStation.reportWarning:(Ljava/lang/String;Z)V
edu/wpi/first/wpilibj/Filesystem
edu/wpi/first/wpilibj/Filesystem.getDeployDirectory:()Ljava/io/File;
edu/wpi/first/wpilibj/I2C
edu/wpi/first/wpilibj/I2C$Port
edu/wpi/first/wpilibj/I2C$Port.value:I
edu/wpi/first/wpilibj/I2C."<init>":(Ledu/wpi/first/wpilibj/I2C$Port;I)V
edu/wpi/first/wpilibj/I2C.close:()V
edu/wpi/first/wpilibj/I2C.read:(II[B)Z
edu/wpi/first/wpilibj/I2C.write:(II)Z
edu/wpi/first/wpilibj/I2C.writeBulk:([BI)Z
edu/wpi/first/wpilibj/util/Color
edu/wpi/first/wpilibj/util/Color."<init>":(DDD)V
edu/wpi/first/wpilibj/util/Color.blue:D
edu/wpi/first/wpilibj/util/Color.equals:(Ljava/lang/Object;)Z
edu/wpi/first/wpilibj/util/Color.green:D
edu/wpi/first/wpilibj/util/Color.red:D'
JAVA_WPILIBJ_REFERENCES[2027]='org/wpilib/driverstation/DriverStationErrors
org/wpilib/driverstation/DriverStationErrors.reportError:(Ljava/lang/String;Z)V
org/wpilib/driverstation/DriverStationErrors.reportWarning:(Ljava/lang/String;Z)V
org/wpilib/hardware/bus/I2C
org/wpilib/hardware/bus/I2C$Port
org/wpilib/hardware/bus/I2C$Port.value:I
org/wpilib/hardware/bus/I2C."<init>":(Lorg/wpilib/hardware/bus/I2C$Port;I)V
org/wpilib/hardware/bus/I2C.close:()V
org/wpilib/hardware/bus/I2C.read:(II[B)Z
org/wpilib/hardware/bus/I2C.write:(II)Z
org/wpilib/hardware/bus/I2C.writeBulk:([BI)Z
org/wpilib/hardware/hal/SimDevice
org/wpilib/hardware/hal/SimDevice$Direction
org/wpilib/hardware/hal/SimDevice$Direction.INPUT:Lorg/wpilib/hardware/hal/SimDevice$Direction;
org/wpilib/hardware/hal/SimDevice.close:()V
org/wpilib/hardware/hal/SimDevice.create:(Ljava/lang/String;)Lorg/wpilib/hardware/hal/SimDevice;
org/wpilib/hardware/hal/SimDevice.create:(Ljava/lang/String;II)Lorg/wpilib/hardware/hal/SimDevice;
org/wpilib/hardware/hal/SimDevice.createDouble:(Ljava/lang/String;Lorg/wpilib/hardware/hal/SimDevice$Direction;D)Lorg/wpilib/hardware/hal/SimDouble;
org/wpilib/hardware/hal/SimDouble
org/wpilib/hardware/hal/SimDouble.get:()D
org/wpilib/system/Filesystem
org/wpilib/system/Filesystem.getDeployDirectory:()Ljava/io/File;
org/wpilib/util/Color
org/wpilib/util/Color."<init>":(DDD)V
org/wpilib/util/Color.blue:D
org/wpilib/util/Color.equals:(Ljava/lang/Object;)Z
org/wpilib/util/Color.green:D
org/wpilib/util/Color.red:D'
readonly JAVA_WPILIBJ_REFERENCES

# The wpilibj classes and members JAR's classes link to, one per line.
java_wpilibj_references() {
  local -a names
  mapfile -t names < <(unzip -Z1 "$1" | grep '\.class$' | sed 's/\.class$//; s|/|.|g')
  javap -v -cp "$1" "${names[@]}" |
    grep -E '= (Class|Fieldref|Methodref|InterfaceMethodref) ' |
    sed -nE 's#.*// +((edu/wpi|org/wpilib)/.*)$#\1#p' | LC_ALL=C sort -u
}

check_java_vendor() {
  local json=$1 maven_root=$2 java_group=${3:-}
  local version group artifact folder base jar_file sources_jar classes sources class major
  local source_file groups_table="$TINCTA_ROOT/java/groups.tsv" expected_artifact release
  version="$(jq -r .version "$json")"
  if [ -z "$java_group" ]; then
    java_group="$(awk -F'\t' -v a="$(jq -r '.javaDependencies[0].artifactId // empty' "$json")" \
      '$3 == a { print $1 }' "$groups_table")"
  fi
  expected_artifact="$(awk -F'\t' -v g="$java_group" '$1 == g { print $3 }' "$groups_table")"
  release="$(awk -F'\t' -v g="$java_group" '$1 == g { print $2 }' "$groups_table")"
  if [ -z "$expected_artifact" ] || [ -z "${JAVA_WPILIBJ_REFERENCES[$java_group]:-}" ]; then
    bad "the Java dependency is of a Java group this check knows (${java_group:-none found})"
    return
  fi
  check "one Java dependency: a groupId, artifactId $expected_artifact (Java group $java_group), the JSON's version" \
    jqe --arg v "$version" --arg a "$expected_artifact" '.javaDependencies | length == 1 and (.[0] |
      (.groupId | type == "string" and length > 0) and .artifactId == $a and
      .version == $v and (keys | sort) == ["artifactId", "groupId", "version"])' "$json"
  check "no JNI dependency (the Java library is pure Java)" jqe '.jniDependencies == []' "$json"

  group="$(jq -r '.javaDependencies[0].groupId // empty' "$json")"
  artifact="$(jq -r '.javaDependencies[0].artifactId // empty' "$json")"
  folder="$maven_root/${group//./\/}/$artifact/$version"
  if [ -z "$group" ] || [ ! -d "$folder" ]; then
    bad "Java repository folder $folder exists"
    return
  fi
  base="$artifact-$version"
  check "the Java folder holds exactly the jar, the sources jar and the POM" \
    [ "$(cd "$folder" && ls -1 | LC_ALL=C sort | tr '\n' ' ')" = \
      "$base-sources.jar $base.jar $base.pom " ]
  jar_file="$folder/$base.jar"
  sources_jar="$folder/$base-sources.jar"
  if [ ! -f "$jar_file" ] || [ ! -f "$sources_jar" ]; then
    bad "both Java jars exist"
    return
  fi

  # Lists are read once: a grep -q that stops early on a pipe would fail the
  # pipeline under pipefail.
  classes="$(unzip -Z1 "$jar_file" | grep '\.class$')"
  sources="$(unzip -Z1 "$sources_jar")"
  check "the jar holds classes, all in com/zoven/tincta/" \
    bash -c '[ -n "$1" ] && ! grep -v "^com/zoven/tincta/[^/]*\.class$" <<<"$1"' _ "$classes"
  check "the jar's manifest comes first" \
    [ "$(unzip -Z1 "$jar_file" | grep -v '/$' | head -n1)" = META-INF/MANIFEST.MF ]
  check "the jar's manifest names the module and version" bash -c \
    'm="$(unzip -p "$1" META-INF/MANIFEST.MF | tr -d "\r")" &&
     grep -qx "Automatic-Module-Name: com.zoven.tincta" <<<"$m" &&
     grep -qx "Implementation-Version: $2" <<<"$m"' _ "$jar_file" "$version"

  # A class file starts CA FE BA BE, then minor and major version: Java N's
  # is 44 + N (55 for Java 11, 61 for Java 17).
  local wrong="" missing="" want_major=$((44 + release))
  while IFS= read -r class; do
    [ -n "$class" ] || continue
    major=$(unzip -p "$jar_file" "$class" | head -c 8 | od -An -tu1 | awk '{print $7 * 256 + $8}')
    [ "$major" = "$want_major" ] || wrong+="$class ($major) "
    case "$class" in *'$'*) continue ;; esac
    source_file="${class%.class}.java"
    grep -qx "$source_file" <<<"$sources" || missing+="$source_file "
  done <<<"$classes"
  check "every class is built for Java $release (class file version $want_major)${wrong:+: not $wrong}" \
    [ -z "$wrong" ]
  local unexpected
  unexpected="$(LC_ALL=C comm -23 <(java_wpilibj_references "$jar_file") \
                         <(LC_ALL=C sort <<<"${JAVA_WPILIBJ_REFERENCES[$java_group]}") | tr '\n' ' ')"
  check "the jar links only to wpilibj members every season of group $java_group has${unexpected:+; not: $unexpected}" \
    [ -z "$unexpected" ]
  check "the sources jar has the source of every top-level class${missing:+: not $missing}" \
    [ -z "$missing" ]
  check "the sources jar holds only sources and its manifest" bash -c \
    '! unzip -Z1 "$1" | grep -v "/$" | grep -vx "META-INF/MANIFEST.MF" |
       grep -v "^com/zoven/tincta/[^/]*\.java$"' _ "$sources_jar"
  check "the POM names the artifact as a jar" bash -c \
    'grep -q "<groupId>$2</groupId>" "$1" && grep -q "<artifactId>$3</artifactId>" "$1" &&
     grep -q "<version>$4</version>" "$1" && grep -q "<packaging>jar</packaging>" "$1"' \
    _ "$folder/$base.pom" "$group" "$artifact" "$version"
}
