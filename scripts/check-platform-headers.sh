#!/usr/bin/env bash
# Check the library and the stand-in against the platform's own headers:
#
#   TINCTA_WPILIB_SOURCE=<WPILib source tree> [TINCTA_WPILIB_SEASON=<season>] \
#     scripts/check-platform-headers.sh [VENDOR_OUT]
#
# The season is the checkout's release tag (git describe), else
# TINCTA_WPILIB_SEASON, else 2020. The stand-in and the library are those of builds for
# that season: TINCTA_HOST_BUILD and TINCTA_ARM_BUILD, by default build/host
# and build/arm for 2020 and build/host-<season> and build/arm-<season>
# otherwise (configured and built here when missing). VENDOR_OUT (default
# build/vendor/<season>, else build/vendor) holds the packaged library; when
# it has no Tincta.json, the build's own library stands for it.
#
# for the host (x86-64) and the robot controller (32-bit ARM up to 2026,
# Systemcore's 64-bit ARM from 2027):
#   - the stand-in's layout checks (platform/src/Layouts.cpp) compile against
#     the platform's headers, so its pinned sizes, alignments and offsets are
#     the platform's;
#   - a probe of sizes and virtual-function slots prints the same compiled
#     against either set of headers;
#   - the library's sources compile against the platform's headers, and the
#     platform symbols that build references are exactly those the packaged
#     library (built against the stand-in) references; the platform libraries
#     the packaged library needs are named as the platform's build
#     (<part>/CMakeLists.txt) names its own;
#   - a robot program compiled against the platform's headers loads the
#     packaged library (from VENDOR_OUT, default build/vendor) and runs.
# Without TINCTA_WPILIB_SOURCE it prints one line and succeeds.
# TINCTA_CHECK_TARGETS (default "x86-64 arm") narrows the targets checked.
#
#   scripts/check-platform-headers.sh --all-tags <WPILib git dir> [TAG...]
#
# checks every season of cmake/seasons.tsv in one go, each against its newest
# release tag in the given clone or bare mirror (vYYYY.N.N; for a season with
# none yet, such as 2027, its newest pre-release vYYYY.N.N-alpha-N), or the TAGs
# given, each on each target in turn, and ends with a table of the results;
# it fails when any check does. The tags' headers are taken out of the git
# directory into a temporary folder; the git directory is only read.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
cd "$TINCTA_ROOT"

# robot_target SEASON: the host, and the season's robot controller: the
# roboRIO (32-bit ARM) up to 2026, Systemcore (64-bit ARM) from 2027.
robot_target() { if [ "$1" -ge 2027 ]; then echo x86-64 systemcore; else echo x86-64 arm; fi; }

if [ "${1:-}" = --all-tags ]; then
  mirror="${2:-}"
  [ -n "$mirror" ] && git -C "$mirror" rev-parse --git-dir >/dev/null 2>&1 ||
    die "--all-tags needs a WPILib git directory (a clone or a bare mirror)"
  shift 2
  tags=("$@")
  if [ ${#tags[@]} -eq 0 ]; then
    for s in $(awk -F'\t' '/^[0-9]/ {print $1}' cmake/seasons.tsv); do
      newest="$(git -C "$mirror" tag -l "v$s.*" | grep -E '^v[0-9]{4}\.[0-9]+\.[0-9]+$' |
                sort -V | tail -n1)"
      [ -n "$newest" ] ||
        newest="$(git -C "$mirror" tag -l "v$s.*" |
                  grep -E '^v[0-9]{4}\.[0-9]+\.[0-9]+-(alpha|beta)-[0-9]+$' | sort -V | tail -n1)"
      [ -n "$newest" ] || die "$mirror has no release or pre-release tag of season $s"
      tags+=("$newest")
    done
  fi
  trees="$(mktemp -d)"
  trap 'rm -rf "$trees"' EXIT
  results=() failed=0
  for tag in "${tags[@]}"; do
    git -C "$mirror" rev-parse -q --verify "refs/tags/$tag" >/dev/null || die "$mirror has no tag $tag"
    [[ "$tag" =~ ^v([0-9]{4})\. ]] || die "$tag is not a release tag (vYYYY.N.N)"
    tag_season=${BASH_REMATCH[1]}
    # What the checks read: the headers of the robot, hardware and utility
    # libraries and the libraries theirs include, and how they are built.
    # (Each folder as a tree of its own: archiving the whole tag would walk
    # files a snapshot may lack, such as the large media of later seasons.)
    mkdir -p "$trees/$tag"
    for p in wpilibc/src/main/native/include hal/src wpiutil/src/main/native wpimath/src/main/native; do
      git -C "$mirror" cat-file -e "$tag:$p" 2>/dev/null || continue
      git -C "$mirror" archive --prefix="$p/" "$tag:$p" | tar -x -C "$trees/$tag"
    done
    for part in wpilibc hal wpiutil; do
      git -C "$mirror" show "$tag:$part/CMakeLists.txt" >"$trees/$tag/$part/CMakeLists.txt"
    done
    for target in ${TINCTA_CHECK_TARGETS:-$(robot_target "$tag_season")}; do
      log "platform headers: $tag on $target"
      if TINCTA_WPILIB_SOURCE="$trees/$tag" TINCTA_WPILIB_SEASON="$tag_season" \
         TINCTA_WPILIB_TAG="$tag" TINCTA_CHECK_TARGETS="$target" \
         "$TINCTA_ROOT/scripts/check-platform-headers.sh"; then
        results+=("$tag $target passed")
      else
        results+=("$tag $target FAILED")
        failed=$((failed + 1))
      fi
    done
    rm -rf "${trees:?}/$tag"
  done
  log "platform headers: every tag"
  for r in "${results[@]}"; do
    read -r tag target result <<<"$r"
    printf '  %-12s %-7s %s\n' "$tag" "$target" "$result"
  done
  [ "$failed" -eq 0 ] || die "$failed of ${#results[@]} checks failed"
  echo "platform headers: all ${#results[@]} checks passed"
  exit 0
fi

wpilib="${TINCTA_WPILIB_SOURCE:-}"
if [ -z "$wpilib" ]; then
  echo "platform headers: skipped (set TINCTA_WPILIB_SOURCE to a WPILib source tree to check against its headers)"
  exit 0
fi
ensure_packages "${STANDIN_PACKAGES[@]}"
[ -d "$wpilib/wpilibc/src/main/native/include" ] ||
  die "no $wpilib/wpilibc/src/main/native/include: TINCTA_WPILIB_SOURCE must be a WPILib source tree"
season="${TINCTA_WPILIB_SEASON:-}"
if tag="$(git -C "$wpilib" describe --tags --exact-match 2>/dev/null)"; then
  tagged="$(sed -E 's/^v([0-9]{4})\..*/\1/' <<<"$tag")"
  [ -z "$season" ] || [ "$season" = "$tagged" ] ||
    die "TINCTA_WPILIB_SEASON=$season, but $wpilib is $tag"
  season="$tagged"
fi
tag="${tag:-${TINCTA_WPILIB_TAG:-}}"
if [ -z "$season" ]; then
  season=2020
  echo "platform headers: $wpilib has no release tag and TINCTA_WPILIB_SEASON is unset: checking it as 2020"
fi
known="$(awk -F'\t' '/^[0-9]/ {print $1}' cmake/seasons.tsv | tr '\n' ' ')"
row="$(awk -F'\t' -v s="$season" '$1 == s' cmake/seasons.tsv)"
[ -n "$row" ] || die "unknown WPILib season $season; known seasons: $known"
std="c++$(cut -f3 <<<"$row")"
log "platform headers: WPILib $season (${tag:-untagged}), $std"

# The platform's headers: the robot library, the HAL, the utility library and
# the libraries these include (fmt from 2022, gcem from 2024, ...).
real=()
for part in wpilibc hal wpiutil; do
  real+=(-I"$wpilib/$part/src/main/native/include")
done
while IFS= read -r dir; do
  real+=(-I"$dir")
done < <(find "$wpilib/wpiutil/src/main/native" "$wpilib/wpimath/src/main/native" \
           "$wpilib/hal/src" -maxdepth 4 -type d -name include \
           \( -path '*/thirdparty/*' -o -path '*/fmtlib/*' -o -path '*/generated/*' \) 2>/dev/null | sort)

if [ "$season" = 2020 ]; then
  default_host=build/host default_arm=build/arm
elif [ "$season" -ge 2027 ]; then
  default_host="build/host-$season" default_arm="build/systemcore-$season"
else
  default_host="build/host-$season" default_arm="build/arm-$season"
fi
host_build="${TINCTA_HOST_BUILD:-$default_host}"
arm_build="${TINCTA_ARM_BUILD:-$default_arm}"
# A build of the season's library and stand-in, configured here when missing.
ensure_build() {
  local preset=$1 dir=$2
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake --preset "$preset" -B "$dir" -DTINCTA_WPILIB_SEASON="$season" >/dev/null
  fi
  local built
  built="$(sed -n 's/^TINCTA_WPILIB_SEASON:STRING=//p' "$dir/CMakeCache.txt")"
  [ "$built" = "$season" ] || die "$dir is a build for $built, not $season"
  cmake --build "$dir" --target Tincta >/dev/null
}

out="${1:-}"
if [ -z "$out" ]; then
  if [ -f "build/vendor/$season/Tincta.json" ]; then out="build/vendor/$season"; else out=build/vendor; fi
fi
version=
if [ -f "$out/Tincta.json" ]; then
  version="$(jq -r .version "$out/Tincta.json")"
fi
zip_of() { find "$out/maven" -name "Tincta-cpp*-$version-$1.zip"; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The stand-in's own additions (standin/), without its copies of the
# platform's headers, for the robot program's register model and simulator.
mkdir -p "$work/standin-include"
ln -s "$TINCTA_ROOT/platform/include/standin" "$work/standin-include/standin"
# The platform's headers use facilities this compiler deprecates.
quiet=(-w)

# The names of the libraries the platform's build makes of its robot, hardware
# and utility libraries: each target's own name, or the OUTPUT_NAME it sets.
platform_libraries="$(
  for part in wpilibc hal wpiutil; do
    [ -f "$wpilib/$part/CMakeLists.txt" ] || die "no $wpilib/$part/CMakeLists.txt"
    awk 'match($0, /add_library\([A-Za-z]+[ )]/) {
           targets[substr($0, RSTART + 12, RLENGTH - 13)] = 1 }
         match($0, /set_target_properties\([A-Za-z]+ PROPERTIES OUTPUT_NAME "?[A-Za-z]+/) {
           n = split(substr($0, RSTART, RLENGTH), w, /[( "]+/); renamed[w[2]] = w[n] }
         END { for (t in targets) print (t in renamed ? renamed[t] : t) }' \
      "$wpilib/$part/CMakeLists.txt"
  done | LC_ALL=C sort -u)"

# Platform symbols a library references: undefined, from frc, hal or wpi, or HAL calls.
platform_symbols() {
  nm -D --undefined-only "$1" | awk '{print $NF}' | sed 's/@.*//' |
    grep -E '^(HAL_|_ZN(K)?[0-9]*(3frc|3hal|3wpi)|_ZTVN3frc|_ZTIN3frc)' | LC_ALL=C sort -u
}

# check_target NAME CLASSIFIER PRESET BUILD CXX RUN...
check_target() {
  local name=$1 classifier=$2 preset=$3 build=$4 cxx=$5; shift 5
  local t="$work/$name"
  mkdir -p "$t"
  ensure_build "$preset" "$build"
  log "platform headers, $name: layout checks"
  $cxx -std=$std "${quiet[@]}" -fsyntax-only "${real[@]}" platform/src/Layouts.cpp
  echo "ok   platform/src/Layouts.cpp holds against the platform's headers"

  log "platform headers, $name: sizes and virtual-function slots"
  $cxx -std=$std "${quiet[@]}" -Iinclude -I"$build/platform/include" tests/vendor/AbiProbe.cpp -o "$t/probe-standin"
  $cxx -std=$std "${quiet[@]}" -Iinclude "${real[@]}" tests/vendor/AbiProbe.cpp -o "$t/probe-platform"
  "$@" "$t/probe-standin" >"$t/standin.txt"
  "$@" "$t/probe-platform" >"$t/platform.txt"
  if ! diff "$t/standin.txt" "$t/platform.txt"; then
    die "$name: sizes or slots differ (left: stand-in, right: platform)"
  fi
  sed 's/^/     /' "$t/platform.txt"
  echo "ok   the same with either set of headers"

  log "platform headers, $name: the library's sources and the symbols they reference"
  local packaged
  if [ -n "$version" ]; then
    unzip -q "$(zip_of "$classifier")" -d "$t/zip"
    packaged="$(find "$t/zip" -name libTincta.so)"
  else
    echo "     (no packaged library in $out: the build's own $build/src/libTincta.so stands for it)"
    packaged="$(readlink -f "$build/src/libTincta.so")"
  fi
  local objects=()
  for src in src/*.cpp; do
    $cxx -std=$std "${quiet[@]}" -O2 -fPIC -fvisibility=hidden -fvisibility-inlines-hidden \
      -DTINCTA_BUILDING_LIBRARY -Iinclude "${real[@]}" -c "$src" -o "$t/$(basename "$src").o"
    objects+=("$t/$(basename "$src").o")
  done
  $cxx -shared -o "$t/libTincta-platform-headers.so" "${objects[@]}" \
    -L"$build/platform" -lwpilibc -lwpiHal -lwpiutil
  platform_symbols "$t/libTincta-platform-headers.so" >"$t/symbols-platform.txt"
  platform_symbols "$packaged" >"$t/symbols-packaged.txt"
  if ! diff "$t/symbols-packaged.txt" "$t/symbols-platform.txt"; then
    die "$name: platform symbols differ (left: packaged library, right: built against the platform's headers)"
  fi
  echo "ok   the same $(wc -l <"$t/symbols-platform.txt") platform symbols either way:"
  c++filt <"$t/symbols-platform.txt" | sed 's/^/     /'
  # The platform libraries it loads (the unversioned names it needs) must be
  # libraries the platform's build makes, under those names.
  local lib needed=()
  mapfile -t needed < <(readelf -d "$packaged" | sed -nE 's/.*\(NEEDED\).*\[lib(.*)\.so\]$/\1/p')
  [ ${#needed[@]} -gt 0 ] || die "$name: $packaged needs no platform library"
  for lib in "${needed[@]}"; do
    grep -qxF "$lib" <<<"$platform_libraries" ||
      die "$name: $packaged needs lib$lib.so, which the platform's build does not make (it makes: $(echo $platform_libraries))"
  done
  echo "ok   it loads the platform's own $(printf 'lib%s.so ' "${needed[@]}")"

  log "platform headers, $name: a robot program built against them runs with the packaged library"
  $cxx -std=$std "${quiet[@]}" -Iinclude "${real[@]}" -I"$work/standin-include" \
    tests/vendor/RobotProgram.cpp -L"$(dirname "$packaged")" -lTincta \
    -L"$build/platform" -lwpilibc -lwpiHal -lwpiutil -o "$t/robot"
  LD_LIBRARY_PATH="$(dirname "$packaged"):$build/platform" "$@" "$t/robot"
}

targets="${TINCTA_CHECK_TARGETS:-$(robot_target "$season")}"
for target in $targets; do
  case "$target" in
    x86-64) check_target x86-64 linuxx86-64 host "$host_build" g++ env ;;
    arm)
      check_target arm linuxathena arm "$arm_build" \
        "arm-linux-gnueabi-g++ -march=armv7-a -mfpu=vfpv3 -mfloat-abi=softfp -Wno-psabi" \
        qemu-arm -L /usr/arm-linux-gnueabi ;;
    systemcore)
      check_target systemcore linuxsystemcore systemcore-2027 "$arm_build" \
        "aarch64-linux-gnu-g++ -D__FIRST_SYSTEMCORE__=1" qemu-aarch64 -L /usr/aarch64-linux-gnu ;;
    *) die "unknown target $target in TINCTA_CHECK_TARGETS (known: x86-64 arm systemcore)" ;;
  esac
done
echo "platform headers: all checks passed for WPILib $season (${tag:-untagged}) on $targets"
