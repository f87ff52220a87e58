#!/usr/bin/env bash
# Build the wheel and the sdist of the Python package offline, reproducibly:
#   python/build-dist.sh OUTDIR
# Uses Debian's python3-build, python3-setuptools and python3-wheel (no
# network, no isolated environment). The sources are copied to a scratch
# folder with every time stamp at SOURCE_DATE_EPOCH (default: the last commit
# that touched python/), so the same sources give the same bytes.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$(mkdir -p "$1" && cd "$1" && pwd)"
python=/usr/bin/python3

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git -C "$here" log -1 --format=%ct -- . 2>/dev/null || true)"
  # Zip cannot store times before 1980.
  [ -n "$SOURCE_DATE_EPOCH" ] || SOURCE_DATE_EPOCH=315532800
fi
export SOURCE_DATE_EPOCH

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/pkg"
cp -r "$here/pyproject.toml" "$here/README.md" "$here/src" "$scratch/pkg/"
cp "$here/../LICENSE" "$scratch/pkg/LICENSE"
find "$scratch/pkg" -name __pycache__ -prune -exec rm -rf {} +
find "$scratch/pkg" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

# The sdist's tar records owners and the gzip header a time: normalise both.
export TZ=UTC
umask 022
"$python" -m build --no-isolation --outdir "$scratch/dist" "$scratch/pkg" >"$scratch/build.log" 2>&1 ||
  { cat "$scratch/build.log" >&2; exit 1; }
"$python" - "$scratch/dist" "$out" <<'PY'
import gzip, io, os, shutil, sys, tarfile
src, out = sys.argv[1], sys.argv[2]
epoch = int(os.environ["SOURCE_DATE_EPOCH"])
for name in sorted(os.listdir(src)):
    path = os.path.join(src, name)
    if not name.endswith(".tar.gz"):
        shutil.copy(path, os.path.join(out, name))
        continue
    with tarfile.open(path, "r:gz") as tin:
        members = sorted(tin.getmembers(), key=lambda m: m.name)
        buffer = io.BytesIO()
        with tarfile.open(fileobj=buffer, mode="w", format=tarfile.PAX_FORMAT) as tout:
            for m in members:
                data = tin.extractfile(m) if m.isfile() else None
                m.mtime = epoch
                m.uid = m.gid = 0
                m.uname = m.gname = ""
                m.mode = 0o755 if m.isdir() else 0o644
                m.pax_headers = {}
                tout.addfile(m, data)
    with open(os.path.join(out, name), "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=epoch) as gz:
            gz.write(buffer.getvalue())
PY
ls "$out"
