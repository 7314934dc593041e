#!/bin/sh
# torvane probe on a copy of the camera with a slow command and a failing
# command list: a whole read-only run, then --write killed with SIGINT after
# the first calls. The probe puts back what it touched, says so, exits with
# 128 + 2, and neither run has written a file of the device.
#   sigint.sh TOOL SOURCE_DEVICE WORK
set -u
tool=$1 device=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cp -r "$device" "$work/camera" || exit 1
# The failing command list makes the library report assertions, which it
# would append to its error log on the flash (its folder is there).
printf "slow 2353 400\nfail 4112 -3\n" >>"$work/camera/isp.conf"
mkdir -p "$work/camera/mnt/mtd/log"
sums() { (cd "$work/camera" && find . -type f | sort | xargs md5sum); }
sums >"$work/before"
"$tool" probe --device "$work/camera" >"$work/whole" 2>&1
"$tool" probe --device "$work/camera" --write >"$work/out" 2>&1 &
pid=$!
sleep 1
kill -INT "$pid"
wait "$pid"
status=$?
cat "$work/out"
sums | cmp -s - "$work/before" && echo "device files unchanged"
echo "exit status $status"
