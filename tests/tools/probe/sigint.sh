#!/bin/sh
# torvane probe --write killed with SIGINT in the middle of its writes: a copy
# of the camera with a slow command, the signal after the first calls. The
# probe puts back what it touched, says so, and exits with 128 + 2.
#   sigint.sh TOOL SOURCE_DEVICE WORK
set -u
tool=$1 device=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cp -r "$device" "$work/camera" || exit 1
echo "slow 2353 400" >>"$work/camera/isp.conf"
"$tool" probe --device "$work/camera" --write >"$work/out" 2>&1 &
pid=$!
sleep 1
kill -INT "$pid"
wait "$pid"
status=$?
cat "$work/out"
echo "exit status $status"
