#!/usr/bin/env bash
# A trace made by the camera build, retraced on the PC: the load test's host
# (tests/camera) runs a controller's whole life from a root that holds only
# the C library, the camera build of the library and the host, with the
# trace switch file among the device's files naming a folder of the root;
# the PC build's torvane retrace then retraces the trace against the PC
# library and must find it identical. Under qemu-arm for a cross build.
#   camera_trace_test.sh --cxx CXX [--emulator qemu-arm] --library LIB
#                        --host BIN --device DIR --torvane BIN --work DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../camera/camera_root.sh
. "$here/../camera/camera_root.sh"

emulator=""
read_options cxx emulator library host device torvane work -- "$@"

root="$work/root"
rm -rf "$work"
mkdir -p "$root/bin" "$root/lib" "$root/device/mnt" "$root/trace"
cp -L "$library" "$root/lib/libtorvane.so.0"
cp "$host" "$root/bin/"
cp -r "$device/hd1" "$root/device/hd1"
cp -r "$device/mnt/mtd" "$root/device/mnt/mtd"
# The switch: the host's /mnt/mtd is a fresh copy of device/mnt/mtd, and
# /trace a folder of the root that outlives the host's private mounts.
mkdir -p "$root/device/mnt/mtd/sign"
printf '/trace\n' > "$root/device/mnt/mtd/sign/Trace.sign"
root_add_c_library "$cxx" "$root" "$root/lib/libtorvane.so.0" "$root/bin/"*

set +e
out=$(root_run "$emulator" "$root" bin/"$(basename "$host")" "$root" 2>&1)
rc=$?
set -e
printf '%s\n' "$out"
if [[ $rc -ne 0 ]] || grep -q "^FAIL" <<<"$out"; then
  echo "FAIL: the load host with the trace on (exit status $rc)"
  exit 1
fi
traces=("$root"/trace/torvane-*.trace)
if [[ ${#traces[@]} -ne 1 || ! -f "${traces[0]}" ]]; then
  echo "FAIL: the load host left no trace in $root/trace"
  exit 1
fi
echo "trace: ${traces[0]} ($(grep -c '^call ' "${traces[0]}") host calls, $(grep -c '^pass ' "${traces[0]}") passes)"
"$torvane" retrace "${traces[0]}"
