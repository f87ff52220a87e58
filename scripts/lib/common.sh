# Shared helpers for the project's scripts. Source, don't run.

# Repository root, whatever the caller's working directory.
TINCTA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export TINCTA_ROOT

log() { printf '\n==> %s\n' "$*"; }
die() { printf 'error: %s\n' "$*" >&2; exit 1; }

# ensure_packages PKG...: install the Debian packages that are missing. As
# root this runs apt-get; otherwise it prints the exact command and fails.
ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local cmd="apt-get install -y --no-install-recommends ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    die "missing Debian packages; run: sudo apt-get update && sudo $cmd"
  fi
  log "installing ${missing[*]}"
  if [ -z "${TINCTA_APT_UPDATED:-}" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get update -qq || die "apt-get update failed"
    export TINCTA_APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive $cmd -qq || die "could not install: ${missing[*]}"
}

# What the platform stand-in needs besides a compiler, in every build of it
# (native or cross): {fmt}'s headers, which it carries from the 2022 season
# (platform/GatherHeaders.cmake).
STANDIN_PACKAGES=(libfmt-dev)

# The packages every native build needs.
HOST_PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
               libcli11-dev nlohmann-json3-dev libxml2-utils python3 "${STANDIN_PACKAGES[@]}")

# pe_imports DLL: what a Windows DLL or program imports, one "DLL FUNCTION"
# line per function (llvm-objdump; Debian: llvm-14).
pe_imports() {
  llvm-objdump-14 -p "$1" |
    awk '/^Export Table:/ { dll = ""; done = 1 } !done && /DLL Name:/ { dll = $3; next }
         dll != "" && NF == 2 && $1 ~ /^[0-9]+$/ { print dll, $2 }'
}
