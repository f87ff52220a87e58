#!/usr/bin/env bash
# The pure-Python library for RobotPy: its pytest suites against the stand-in
# of RobotPy's wpilib, wpiutil and hal (every season's API), the transfer logs
# compared line by line with the C++ library's, the game-piece example on the
# C++ sensor emulator's traffic (through a pipe), the wheel and sdist built
# offline twice to the same bytes, and the wheel installed into a fresh
# virtual environment where the suites, the game-piece example among them,
# run against it. The season-specific tests cover every season each time;
# the rest run over RobotPy 2026 from the sources and over RobotPy 2027
# (snake_case) from the installed wheel.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
ensure_packages "${HOST_PACKAGES[@]}" python3 python3-pytest python3-hypothesis python3-build \
  python3-venv python3-setuptools python3-wheel python3-pip
cd "$TINCTA_ROOT"
# Debian's own Python, whatever else comes first on PATH.
python=/usr/bin/python3
export PYTHONDONTWRITEBYTECODE=1

cmake --preset host
cmake --build --preset host --target tincta_transfer_log tincta_emulator_pipe
export TINCTA_CPP_TRANSFER_LOG="$TINCTA_ROOT/build/host/tests/vectors/tincta_transfer_log"
export TINCTA_EMULATOR_PIPE="$TINCTA_ROOT/build/host/tests/vectors/tincta_emulator_pipe"

log "pytest (sources)"
"$python" -m pytest -q -p no:cacheprovider python/tests

out="$TINCTA_ROOT/build/python"
rm -rf "$out"
log "wheel and sdist, built twice"
python/build-dist.sh "$out/dist"
python/build-dist.sh "$out/again"
for f in "$out"/dist/*; do
  cmp "$f" "$out/again/$(basename "$f")" || die "$(basename "$f") differs between two builds"
done
ls -l "$out/dist"

log "the wheel in a fresh virtual environment"
"$python" -m venv --system-site-packages "$out/venv"
"$out/venv/bin/python" -m pip install -q --no-index --no-deps "$out"/dist/tincta-*-py3-none-any.whl
cd "$out"  # away from the sources, so that only the installed package can be imported
installed="$(PYTHONPATH="$TINCTA_ROOT/python/standin" "$out/venv/bin/python" -c 'import tincta, os; print(os.path.dirname(tincta.__file__))')"
case "$installed" in
  "$out/venv/"*) ;;
  *) die "the venv imports tincta from $installed" ;;
esac
TINCTA_USE_INSTALLED=1 TINCTA_SEASON=2027 "$out/venv/bin/python" -m pytest -q -p no:cacheprovider \
  "$TINCTA_ROOT/python/tests"
