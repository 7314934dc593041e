#!/usr/bin/env bash
# The load test of the camera build. Makes a root that holds only the C
# library and the C++ runtime (from the compiler's sysroot or a Debian root
# folder, --from), the library as lib/libtorvane.so.0,
# the test hosts in bin/ and the sample device's files in device/, and runs
# from it, with the root's own loader (under qemu-arm for a cross build):
#   - torvane-load-host: the camera-like host (its header says what it runs);
#   - torvane-refusing-host: the load refused, naming ia_ioctrl_v2.
# Fails on any FAIL line, an assertion report, or a host's exit status.
#   load_test.sh --from CXX|DIR [--emulator qemu-arm] --library LIB --host BIN
#                --refusing BIN --device DIR --work DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=camera_root.sh
. "$here/camera_root.sh"

emulator=""
read_options from emulator library host refusing device work -- "$@"

root="$work/root"
rm -rf "$work"
mkdir -p "$root/bin" "$root/lib" "$root/device/mnt"
cp -L "$library" "$root/lib/libtorvane.so.0"
cp "$host" "$refusing" "$root/bin/"
cp -r "$device/hd1" "$root/device/hd1"
cp -r "$device/mnt/mtd" "$root/device/mnt/mtd"
root_add_c_library "$from" "$root" "$root/lib/libtorvane.so.0" "$root/bin/"*
echo "root: $(cd "$root" && find bin lib -type f | sort | tr '\n' ' ')"

status=0
run() {
  local out rc
  set +e
  out=$(root_run "$emulator" "$root" "$@" 2>&1)
  rc=$?
  set -e
  printf '%s\n' "$out"
  if [[ $rc -ne 0 ]] || grep -q "^FAIL" <<<"$out" || grep -q "Assertion failed" <<<"$out"; then
    echo "FAIL: $1 (exit status $rc)"
    status=1
  fi
}
run bin/"$(basename "$host")" "$root"
run bin/"$(basename "$refusing")" "$root/lib/libtorvane.so.0"
exit $status
