#!/usr/bin/env bash
# The driver and the stand-in's i2c-dev transport against a real Linux kernel:
# boots Debian's stock kernel under qemu (no KVM needed) with the kernel's
# SMBus chip stub, i2c-stub, at 0x52, runs tests/kernel/kernel_probe through
# /dev/i2c-N, and checks what it printed. The kernel is unpacked once into
# ${XDG_CACHE_HOME:-~/.cache}/tincta-kernel, outside the source tree.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"

BUILD="$TINCTA_ROOT/build/kernel"
CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/tincta-kernel"

# Without a machine to boot there is nothing to prove: say so, and fail in CI
# so that a lost stage never passes unseen.
skip() {
  printf 'kernel stage SKIPPED: %s\n' "$*" >&2
  if [ "${CI:-}" = true ]; then exit 1; fi
  exit 0
}

[ "$(uname -s)" = Linux ] || skip "needs a Linux host"
[ "$(dpkg --print-architecture 2>/dev/null)" = amd64 ] || skip "needs an amd64 Debian host for the stock amd64 kernel"

ensure_packages cmake ninja-build g++ "${STANDIN_PACKAGES[@]}"
(ensure_packages qemu-system-x86 qemu-system-data busybox-static cpio xz-utils) ||
  skip "qemu, busybox-static or cpio missing and not installable here"
qemu-system-x86_64 --version >/dev/null 2>&1 || skip "qemu-system-x86_64 does not run here"

# --- The kernel: the package linux-image-amd64 points at, unpacked, not installed.
kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ { print $2; exit }'
}
package=$(kernel_package)
if [ -z "$package" ] && [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq >/dev/null 2>&1 || true
  package=$(kernel_package)
fi
[ -n "$package" ] || skip "apt-cache knows no linux-image-amd64 (run apt-get update)"
KDIR="$CACHE/$package"

# vmlinux ELF inside the bzImage: booted directly (PVH) it skips the
# in-guest decompression, which costs seconds without KVM.
extract_vmlinux() {
  local image=$1 out=$2 offset
  for offset in $(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "$image" | cut -d: -f1); do
    # Not a pipe: xz stops at the stream's end, and tail's SIGPIPE would fail it.
    if xz -dc --single-stream <(tail -c +$((offset + 1)) "$image") >"$out.tmp" 2>/dev/null &&
       [ "$(head -c 4 "$out.tmp" | od -An -tx1 | tr -d ' ')" = 7f454c46 ]; then
      mv "$out.tmp" "$out"
      return 0
    fi
  done
  rm -f "$out.tmp"
  return 1
}

# A module as a plain .ko: busybox insmod takes no compressed ones.
copy_module() {
  local tree=$1 name=$2 found
  found=$(find "$tree/lib/modules" -name "$name.ko*" | head -n1)
  [ -n "$found" ] || return 1
  case "$found" in
    *.ko) cp "$found" "$KDIR/$name.ko" ;;
    *.ko.xz) xz -dc "$found" >"$KDIR/$name.ko" ;;
    *.ko.gz) gzip -dc "$found" >"$KDIR/$name.ko" ;;
    *.ko.zst) zstd -dqc "$found" >"$KDIR/$name.ko" ;;
    *) return 1 ;;
  esac
}

if [ ! -f "$KDIR/ready" ]; then
  log "fetching $package into $KDIR"
  rm -rf "$KDIR" && mkdir -p "$KDIR"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && apt-get download "$package" >/dev/null 2>&1) ||
    { rm -rf "$KDIR"; skip "apt-get download $package failed"; }
  dpkg-deb -x "$work"/*.deb "$work/tree"
  cp "$work"/tree/boot/vmlinuz-* "$KDIR/vmlinuz"
  copy_module "$work/tree" i2c-dev && copy_module "$work/tree" i2c-stub ||
    die "i2c-dev or i2c-stub module missing from $package"
  extract_vmlinux "$KDIR/vmlinuz" "$KDIR/vmlinux" || log "no vmlinux inside the image; booting the compressed one"
  rm -rf "$work"
  touch "$KDIR/ready"
  # Kernels that Debian has since replaced are of no further use.
  find "$CACHE" -mindepth 1 -maxdepth 1 ! -name "$package" -exec rm -rf {} +
fi

# --- The program, statically linked: the initramfs has no loader or libraries.
log "building kernel_probe"
cmake -S "$TINCTA_ROOT/tests/kernel" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j2

# --- The initramfs: busybox, the two modules, the program, the init script.
root="$BUILD/initramfs"
rm -rf "$root"
mkdir -p "$root"/{bin,dev,proc,sys,lib/modules}
cp "$(command -v busybox)" "$root/bin/busybox"
readelf -l "$root/bin/busybox" | grep -q 'interpreter' &&
  die "busybox is dynamically linked; the busybox-static package provides a static one"
cp "$BUILD/kernel_probe" "$root/bin/"
cp "$KDIR/i2c-dev.ko" "$KDIR/i2c-stub.ko" "$root/lib/modules/"
install -m 755 "$TINCTA_ROOT/tests/kernel/init" "$root/init"
# Uncompressed: unpacking gzip in the guest is slow without KVM.
(cd "$root" && find . | cpio -o -H newc --quiet) >"$BUILD/initramfs.cpio"

# --- Boot. qboot with the bare vmlinux is quickest; SeaBIOS with the bzImage
# is the fallback.
if [ -f "$KDIR/vmlinux" ] && [ -f /usr/share/qemu/qboot.rom ]; then
  boot=(-bios qboot.rom -kernel "$KDIR/vmlinux")
else
  boot=(-kernel "$KDIR/vmlinuz")
fi
console="$BUILD/console.log"
log "booting $package under qemu"
start=$(date +%s%N)
status=0
timeout 120 qemu-system-x86_64 "${boot[@]}" -initrd "$BUILD/initramfs.cpio" \
  -m 256 -nographic -no-reboot -nic none \
  -append "console=ttyS0 quiet panic=-1 mitigations=off" </dev/null 2>&1 |
  tr -d '\r' >"$console" || status=$?
elapsed=$((($(date +%s%N) - start) / 1000000))
printf 'boot to power-off: %d.%03d s\n' $((elapsed / 1000)) $((elapsed % 1000))
if [ "$status" -ne 0 ]; then
  tail -n 40 "$console"
  [ "$status" -eq 124 ] && die "the virtual machine did not power off within 120 s"
  # qemu that refuses to start at all (no memory, a sandbox) says so first.
  if head -n1 "$console" | grep -q '^qemu-system-x86_64: '; then
    skip "qemu cannot run here: $(head -n1 "$console")"
  fi
  die "qemu failed (exit $status); console in $console"
fi

# --- The host's verdict: every line below must appear exactly.
# Registers 0x40 + n hold (3 + 7 n) mod 256; bytes FIRST..LAST of that pattern.
pattern() {
  local n out=""
  for ((n = $1; n <= $2; n++)); do out+=$(printf ' %02x' $(((3 + 7 * n) % 256))); done
  printf '%s' "$out"
}
# registers LABEL FIRST LAST: one line with the stub's registers FIRST..LAST
# (hex) from the i2cdump table the guest printed under LABEL.
registers() {
  awk -v label="$1:" -v first=$((16#$2)) -v last=$((16#$3)) -v name="$1" '
    $1 == label && $2 ~ /^[0-9a-f]0:$/ {
      row = 0
      for (i = 1; i <= 2; i++) row = row * 16 + index("0123456789abcdef", substr($2, i, 1)) - 1
      for (i = 0; i < 16; i++) byte[row + i] = $(3 + i)
    }
    END {
      out = name ": registers " sprintf("%02x-%02x", first, last)
      for (r = first; r <= last; r++) out = out " " byte[r]
      print out
    }' "$console"
}
checked="$BUILD/checked.log"
{
  cat "$console"
  registers ours 00 05
  registers foreign 00 05
  registers chunks 40 80
  registers plain 30 31
} >"$checked"

expected=$(cat <<EOF
nochip: report Could not find ZOVEN color sensor
nochip: reports 1
nochip: open-error 0
nochip: transfer-error 19 (no device answering)
nofile: report Could not find ZOVEN color sensor
nofile: reports 1
ours: reports 0
ours: open-error 0
ours: transfer-error 0 (none)
ours: registers 00-05 07 1e 20 1c 12 01
reading: reports 0
reading: raw red=789258 green=918788 blue=854023 ir=983553
reading: ir 983553.0
reading: proximity 564
reading: snapshot red=789258 green=918788 blue=854023 ir=983553 proximity=564
reading: reset 1
reading: transfer-error 0 (none)
foreign: report Unknown device found with same I2C address as ZOVEN color sensor
foreign: reports 1
foreign: registers 00-05 ee ee ee ee ee ee
chunk40: failed 0
chunk40: bytes$(pattern 0 39)
chunk33: failed 0
chunk33: bytes$(pattern 1 33)
chunk64: failed 0
chunk64: bytes$(pattern 0 63)
chunks: registers 40-80$(pattern 0 64)
chunk255: failed 0
chunk255: bytes $(registers chunks 00 fe | cut -d" " -f4-)
chunkend: failed 1
plain: send 0
plain: receive 0 5a a5
plain: write 0
plain: long-read 1
plain: registers 30-31 11 22
init: done
EOF
)
missing=0
while IFS= read -r line; do
  if ! grep -qxF -- "$line" "$checked"; then
    printf 'missing: %s\n' "$line"
    missing=$((missing + 1))
  fi
done <<<"$expected"
# An open that fails names its reason.
grep -qE '^nofile: open-error 2 .+' "$checked" || { echo 'missing: nofile: open-error 2 <reason>'; missing=$((missing + 1)); }

if [ "$missing" -ne 0 ]; then
  echo "--- console ($console):"
  cat "$console"
  die "$missing expected line(s) missing from the virtual machine's output"
fi
grep -E '^[a-z0-9]+: [a-z-]+ ' "$checked"
log "kernel: all cases passed"
