#!/usr/bin/env bash
# The gcc4 ABI test of the camera build, for one toolchain: the camera build
# configured with TORVANE_CXX_ABI=gcc4 (_GLIBCXX_USE_CXX11_ABI=0 for the
# library, TinyXML built from its Debian source, the stand-ins and the test
# hosts), its load test run in its roots (load_test.sh: the host built with
# the old string ABI), its library held to the gcc4 floors and its kit test
# (kit_test.sh --abi gcc4: the gcc4 kit made twice and compared, its probe
# run from an empty root, hosts of the old string ABI built from it); then
# the gcc4 kit made from the same source (scripts/camera-kit --abi gcc4,
# which refuses a library or probe above its floors).
#   gcc4_test.sh --source DIR --toolchain FILE --arch armhf|armel --work DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=camera_root.sh
. "$here/camera_root.sh"
read_options source toolchain arch work -- "$@"

rm -rf "$work"
mkdir -p "$work"
build="$work/build"
cmake -S "$source" -B "$build" -DTORVANE_CAMERA=ON -DCMAKE_BUILD_TYPE=Release -DTORVANE_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTORVANE_CXX_ABI=gcc4 -DTORVANE_CAMERA_CHECKS=ON >"$work/configure.log" 2>&1 ||
  { tail -20 "$work/configure.log"; fail "configuring with the gcc4 ABI"; exit 1; }
cmake --build "$build" -j4 >"$work/build.log" 2>&1 || { tail -20 "$work/build.log"; fail "building with the gcc4 ABI"; exit 1; }
(cd "$build" && ctest -R '^camera_(load.*|floors|kit)$' --output-on-failure) ||
  fail "the gcc4 build's load test, floors or kit test"
if "$source/scripts/camera-kit" --arch "$arch" --abi gcc4 --toolchain "$toolchain" --out "$work/kit" >"$work/kit.log" 2>&1; then
  echo "ok: $(cd "$work/kit" && ls libtorvane-*-gcc4.tar.gz)"
  tar -xzOf "$work"/kit/libtorvane-*-gcc4.tar.gz --wildcards '*/MANIFEST' | grep -E "^C\+\+ ABI|^floors|highest" | sed 's/^ */    /'
else
  tail -20 "$work/kit.log"
  fail "scripts/camera-kit --abi gcc4"
fi
exit $status
