# The seasons table (cmake/seasons.tsv) for the vendor-library scripts.
# Source, don't run.
#
# load_seasons: fills SEASONS (every season, in table order) and, by season,
#   SEASON_GROUP (binary group), SEASON_CXX (C++ standard), SEASON_PLATFORMS
#   (binary platforms, space-separated), SEASON_LIMITS (the robot runtime's
#   highest symbol versions: "GLIBCXX_x CXXABI_y GLIBC_z"), SEASON_JAVA
#   (Java group) and SEASON_YEAR_FIELD and SEASON_YEAR (the vendor JSON's
#   season field, frcYear or wpilibYear, and its value). TINCTA_VENDOR_SEASONS (seasons separated by spaces or
#   commas) narrows SEASONS; an unknown one is an error naming the known ones.
load_seasons() {
  local table="$TINCTA_ROOT/cmake/seasons.tsv"
  local season group cxx rounding platforms glibcxx cxxabi glibc java year rest
  SEASONS=()
  declare -gA SEASON_GROUP=() SEASON_CXX=() SEASON_PLATFORMS=() SEASON_LIMITS=() SEASON_JAVA=()
  declare -gA SEASON_YEAR_FIELD=() SEASON_YEAR=()
  [ -f "$table" ] || die "no seasons table at $table"
  while IFS=$'\t' read -r season group cxx rounding platforms glibcxx cxxabi glibc java year rest; do
    case "$season" in '#'* | '') continue ;; esac
    [[ "$year" == *:?* ]] || die "$table: the row of season $season has too few columns"
    SEASONS+=("$season")
    SEASON_GROUP[$season]=$group
    SEASON_CXX[$season]=$cxx
    SEASON_PLATFORMS[$season]=${platforms//,/ }
    SEASON_LIMITS[$season]="GLIBCXX_$glibcxx CXXABI_$cxxabi GLIBC_$glibc"
    SEASON_JAVA[$season]=$java
    SEASON_YEAR_FIELD[$season]=${year%%:*}
    SEASON_YEAR[$season]=${year#*:}
  done <"$table"
  [ ${#SEASONS[@]} -gt 0 ] || die "$table lists no season"
  if [ -n "${TINCTA_VENDOR_SEASONS:-}" ]; then
    local chosen=()
    for season in ${TINCTA_VENDOR_SEASONS//,/ }; do
      [ -n "${SEASON_GROUP[$season]:-}" ] ||
        die "unknown season $season in TINCTA_VENDOR_SEASONS (known: ${SEASONS[*]})"
      chosen+=("$season")
    done
    SEASONS=("${chosen[@]}")
  fi
}

# group_seasons GROUP: the seasons of SEASONS in binary group GROUP.
group_seasons() {
  local season out=()
  for season in "${SEASONS[@]}"; do
    [ "${SEASON_GROUP[$season]}" = "$1" ] && out+=("$season")
  done
  echo "${out[*]}"
}

# The binary platforms the scripts know: the preset that builds each (with
# "-debug" for its debug build) and the folder in its zips where the
# platform's build tooling looks (native-utils' platformPath).
declare -A PLATFORM_PRESET=([linuxathena]=arm [linuxsystemcore]=systemcore [linuxarm64]=arm64
                            [linuxx86-64]=host [windowsx86-64]=windows)
declare -A PLATFORM_ZIP_DIR=([linuxathena]=linux/athena [linuxsystemcore]=linux/systemcore
                             [linuxarm64]=linux/arm64 [linuxx86-64]=linux/x86-64
                             [windowsx86-64]=windows/x86-64)
# The robot controllers: their libraries are held to the season's robot
# runtime (the table's symbol version limits).
ROBOT_PLATFORMS=(linuxathena linuxsystemcore)

# cached_season DIR: the season a configured build is of (2020 for one
# configured before seasons existed).
cached_season() {
  local s
  s="$(sed -n 's/^TINCTA_WPILIB_SEASON:[A-Z]*=//p' "$1/CMakeCache.txt")"
  echo "${s:-2020}"
}

# build_dir PRESET GROUP: the build folder of PRESET for binary group GROUP
# (relative to the repository's root): a test stage's build of that group
# when there is one (build/PRESET, or build/PRESET-SEASON for one of the
# group's seasons), else build/vendor-PRESET-GROUP.
build_dir() {
  local preset=$1 group=$2 dir season
  for dir in "build/$preset" $(for season in "${!SEASON_GROUP[@]}"; do
                                 [ "${SEASON_GROUP[$season]}" = "$group" ] && echo "build/$preset-$season"
                               done); do
    if [ -f "$dir/CMakeCache.txt" ] &&
       [ "${SEASON_GROUP[$(cached_season "$dir")]:-}" = "$group" ]; then
      echo "$dir"
      return
    fi
  done
  echo "build/vendor-$preset-$group"
}
