#!/usr/bin/env bash
# The vendor libraries as robot projects get them, for every season of
# cmake/seasons.tsv (or TINCTA_VENDOR_SEASONS): package them into
# build/vendor, check them (scripts/check-vendor.sh), then, for each season,
# build a robot program against the season's packaged headers (in the
# season's C++ standard), link it against each of the season's packaged
# libraries (release and debug) and the stand-in of the season's binary group
# under the platform's library names, and run it under qemu-arm
# (linuxathena), qemu-aarch64 (linuxsystemcore, linuxarm64) and on this
# machine (linuxx86-64);
# compile the Java robot example against each season's packaged jar; and run
# a program built for the MSVC ABI against each binary group's
# windowsx86-64 zip (Tincta.dll and Tincta.lib) under wine
# (scripts/lib/msvc-consumer.sh).
#
# With TINCTA_WPILIB_SOURCE=<a WPILib source tree> it also checks the library
# and the stand-in against the platform's own headers
# (scripts/check-platform-headers.sh), with the vendor library of season
# TINCTA_WPILIB_SEASON (default 2020).
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
source "$(dirname "$0")/../lib/vendor-seasons.sh"
ensure_packages "${HOST_PACKAGES[@]}" \
  g++-arm-linux-gnueabi binutils-arm-linux-gnueabi \
  g++-aarch64-linux-gnu binutils-aarch64-linux-gnu qemu-user \
  zip unzip jq patchelf binutils openjdk-17-jdk-headless \
  g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  clang-14 lld-14 llvm-14 libc++-14-dev libwine-dev wine wine64
cd "$TINCTA_ROOT"
load_seasons
out=build/vendor
./scripts/package-vendor.sh "$out"
./scripts/check-vendor.sh "$out"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Compilers and runners of the Linux platforms.
declare -A CXX=(
  [linuxathena]="arm-linux-gnueabi-g++ -march=armv7-a -mfpu=vfpv3 -mfloat-abi=softfp -Wno-psabi"
  [linuxsystemcore]="aarch64-linux-gnu-g++ -D__FIRST_SYSTEMCORE__=1"
  [linuxarm64]=aarch64-linux-gnu-g++
  [linuxx86-64]=g++)
declare -A RUN=(
  [linuxathena]="qemu-arm -L /usr/arm-linux-gnueabi"
  [linuxsystemcore]="qemu-aarch64 -L /usr/aarch64-linux-gnu"
  [linuxarm64]="qemu-aarch64 -L /usr/aarch64-linux-gnu"
  [linuxx86-64]=env)

# zip_of SEASON CLASSIFIER: the season's zip of that classifier.
zip_of() {
  local json="$out/$1/Tincta.json"
  jq -r --arg out "$out/$1/maven" --arg c "$2" '.cppDependencies[0] |
    "\($out)/\(.groupId | gsub("[.]"; "/"))/\(.artifactId)/\(.version)/\(.artifactId)-\(.version)-\($c).zip"' \
    "$json"
}

# robot_programs SEASON PLATFORM: the robot program compiled once against
# the season's packaged headers, then linked against the platform's release
# and debug libraries with the binary group's stand-in, and run.
robot_programs() {
  local season=$1 platform=$2 group=${SEASON_GROUP[$1]}
  local w="$work/$season/$platform" kind d classifier build shared standin_include
  mkdir -p "$w"
  [ -d "$work/$season/headers" ] || unzip -q "$(zip_of "$season" headers)" -d "$work/$season/headers"
  # The group's stand-in headers: gathered in its build when the build does
  # so, else the source tree's.
  build="$(build_dir "${PLATFORM_PRESET[$platform]}" "$group")"
  standin_include=platform/include
  [ -d "$build/platform/include" ] && standin_include="$build/platform/include"
  log "season $season, $platform: robot program (C++${SEASON_CXX[$season]}, $standin_include)"
  ${CXX[$platform]} -std=c++"${SEASON_CXX[$season]}" -O1 -I"$work/$season/headers" \
    -I"$standin_include" -c tests/vendor/RobotProgram.cpp -o "$w/RobotProgram.o"
  for kind in release debug; do
    if [ "$kind" = release ]; then d= classifier=$platform; else d=d classifier=${platform}debug; fi
    build="$(build_dir "${PLATFORM_PRESET[$platform]}${d:+-debug}" "$group")"
    unzip -q "$(zip_of "$season" "$classifier")" -d "$w/$classifier"
    shared="$w/$classifier/${PLATFORM_ZIP_DIR[$platform]}/shared"
    log "season $season: robot program against the $classifier library ($build's stand-in)"
    ${CXX[$platform]} "$w/RobotProgram.o" -L"$shared" -lTincta$d \
      -L"$build/platform" -lwpilibc$d -lwpiHal$d -lwpiutil$d -o "$w/robot-$classifier"
    LD_LIBRARY_PATH="$shared:$build/platform" ${RUN[$platform]} "$w/robot-$classifier"
  done
}

# refused_elsewhere SEASON: from 2027 the Linux library must refuse to load
# beside a wpilibc of another alpha (whose wpi::ReportErrorV differs; see
# src/PlatformGuard.cpp). Stands for one: the stand-in's wpilibc without its
# reports, under the same name; the robot program must then stop at start-up
# naming the missing symbol.
refused_elsewhere() {
  local season=$1 w="$work/$1/linuxx86-64" build other
  build="$(build_dir host "${SEASON_GROUP[$1]}")"
  other="$work/$season/other-wpilibc"
  mkdir -p "$other"
  log "season $season: the library refuses a wpilibc whose wpi::ReportErrorV is another alpha's"
  g++ -std=c++"${SEASON_CXX[$season]}" -shared -fPIC -O1 -I"$build/platform/include" \
    platform/src/I2C.cpp platform/src/SimDeviceSim.cpp -o "$other/libwpilibc.so" \
    -L"$build/platform" -lwpiHal -lwpiutil
  local output status=0
  output="$(LD_LIBRARY_PATH="$w/linuxx86-64/${PLATFORM_ZIP_DIR[linuxx86-64]}/shared:$other:$build/platform" \
            "$w/robot-linuxx86-64" 2>&1)" || status=$?
  [ "$status" -ne 0 ] && grep -q "undefined symbol: _ZN3wpi12ReportErrorV" <<<"$output" ||
    die "season $season: the library loaded beside another wpilibc (exit $status): $output"
  echo "refused at start-up: $(grep -o 'undefined symbol: [^ ]*' <<<"$output" | head -1)"
}

for season in "${SEASONS[@]}"; do
  for platform in ${SEASON_PLATFORMS[$season]}; do
    case "$platform" in linux*) robot_programs "$season" "$platform" ;; esac
  done
  if [ "$season" -ge 2027 ]; then
    refused_elsewhere "$season"
  fi
done

# A Java robot program resolves the jar from the JSON alone: its Maven
# coordinates under the season's repository. The example (its shared part
# and the part for the season's Java group, src/main/java-<group>) compiles
# against that jar, with the season's wpilibj stand-in (standins.tsv of the
# Java build) in place of the robot's wpilibj, for the group's Java
# (java/groups.tsv); each pair of jar and stand-in is compiled against once.
standins="${TINCTA_JAVA_BUILD:-build/java-package}/java/standins.tsv"
declare -A java_done=()
for season in "${SEASONS[@]}"; do
  java_group=${SEASON_JAVA[$season]}
  java_release="$(awk -F'\t' -v g="$java_group" '$1 == g { print $2 }' java/groups.tsv)"
  mapfile -t java_sources < <(find examples/java-robot/src/main/java \
    "examples/java-robot/src/main/java-$java_group" -name '*.java')
  java_jar="$out/$season/maven/$(jq -r '.javaDependencies[0] |
    "\(.groupId | gsub("[.]"; "/"))/\(.artifactId)/\(.version)/\(.artifactId)-\(.version).jar"' \
    "$out/$season/Tincta.json")"
  standin="$(awk -F'\t' -v s="$season" '$1 == s { print $2 }' "$standins")"
  [ -n "$standin" ] || die "no wpilibj stand-in for season $season in $standins"
  key="$(sha256sum "$java_jar" | cut -d' ' -f1) $standin"
  if [ -n "${java_done[$key]:-}" ]; then
    echo "season $season: the same jar and wpilibj stand-in as season ${java_done[$key]}"
    continue
  fi
  java_done[$key]=$season
  log "season $season: Java robot example against the packaged jar and $(basename "$standin")"
  javac --release "$java_release" -Xlint:all -Werror -d "$work/java-robot-$season" \
    -cp "$java_jar:$standin" "${java_sources[@]}"
done

# The MSVC-ABI program against each binary group's windowsx86-64 library,
# with that group's stand-in HAL.
export WINEPREFIX="$TINCTA_ROOT/build/windows/wineprefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
unset DISPLAY WAYLAND_DISPLAY
declare -A windows_done=()
for season in "${SEASONS[@]}"; do
  group=${SEASON_GROUP[$season]}
  [[ " ${SEASON_PLATFORMS[$season]} " == *" windowsx86-64 "* ]] || continue
  [ -z "${windows_done[$group]:-}" ] || continue
  windows_done[$group]=1
  log "binary group $group (season $season): MSVC-ABI program against the windowsx86-64 library, under wine"
  unzip -q "$(zip_of "$season" windowsx86-64)" -d "$work/windows-$group"
  scripts/lib/msvc-consumer.sh "$(build_dir windows "$group")" \
    "$work/windows-$group/windows/x86-64/shared"
done

./scripts/check-platform-headers.sh "$out/${TINCTA_WPILIB_SEASON:-2020}"
