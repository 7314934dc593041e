#!/usr/bin/env bash
# The SDK sysroot test of the camera build: a Debian 11 armhf root (glibc
# 2.31, GCC 10's headers and runtime; scripts/deps makes it) stands for a
# camera SDK's sysroot.
#   1. copies the root into two folders of different names and depths, runs
#      scripts/camera-kit --sysroot with each (from this source folder, into
#      folders of its own) and compares the two libraries, debug files and
#      probes byte for byte; neither folder may be in them, and the kit's
#      floors hold (scripts/camera-kit checks them);
#   2. builds the camera build with that sysroot and its load test, and runs
#      the load test in the same root.
#   sysroot_test.sh --source DIR --toolchain FILE --root DIR --work DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=camera_root.sh
. "$here/camera_root.sh"
read_options source toolchain root work -- "$@"

rm -rf "$work"
mkdir -p "$work"
first="$work/sysroot"
second="$work/another/folder/for/the/sdk"
for sysroot in "$first" "$second"; do
  mkdir -p "$(dirname "$sysroot")"
  cp -a "$root" "$sysroot"
  out="$work/kit-$(basename "$sysroot")"
  "$source/scripts/camera-kit" --arch armhf --toolchain "$toolchain" --sysroot "$sysroot" --out "$out" \
    >"$out.log" 2>&1 || { tail -20 "$out.log"; fail "scripts/camera-kit --sysroot $sysroot"; exit 1; }
  mkdir -p "$out/kit"
  tar -xzf "$out"/libtorvane-*-armhf.tar.gz -C "$out/kit" --strip-components=1
done
a="$work/kit-sysroot" b="$work/kit-sdk"
for file in kit/lib/libtorvane.so.0 kit/bin/torvane-probe kit/MANIFEST; do
  if cmp -s "$a/$file" "$b/$file"; then echo "ok: ${file#kit/} is the same from both sysroot folders"
  else fail "${file#kit/} differs between the two sysroot folders"; fi
done
if cmp -s "$a"/libtorvane-*-armhf.debug "$b"/libtorvane-*-armhf.debug; then
  echo "ok: the debug file is the same from both sysroot folders"
else
  fail "the debug file differs between the two sysroot folders"
fi
for sysroot in "$first" "$second"; do
  for file in "$a"/kit/lib/libtorvane.so.0 "$a"/kit/bin/torvane-probe "$a"/libtorvane-*-armhf.debug; do
    if grep -aqF "$sysroot" "$file"; then fail "$(basename "$file") holds the folder $sysroot"; fi
  done
done
grep "highest versions" "$a/kit/MANIFEST" | sed 's/^ */ok: /'

# The load test, built with the sysroot and run in it.
build="$work/build"
cmake -S "$source" -B "$build" -DTORVANE_CAMERA=ON -DCMAKE_BUILD_TYPE=Release -DTORVANE_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_SYSROOT="$first" -DTORVANE_OLD_ROOT= >"$work/configure.log" 2>&1 ||
  { tail -20 "$work/configure.log"; fail "configuring with the sysroot"; exit 1; }
cmake --build "$build" -j4 >"$work/build.log" 2>&1 || { tail -20 "$work/build.log"; fail "building with the sysroot"; exit 1; }
(cd "$build" && ctest -R '^camera_load$' --output-on-failure) || fail "the load test built with the sysroot"
exit $status
