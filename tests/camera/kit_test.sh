#!/usr/bin/env bash
# The kit test of the camera build, for one toolchain:
#   1. clones the repository twice, into folders of different names and
#      depths, runs scripts/camera-kit in each and compares the two kits and
#      debug files byte for byte (the revision must be committed: a clone
#      holds what is), and checks that no folder of either build is in them;
#   2. unpacks the first kit into an empty root, adds the C library (from
#      the compiler's sysroot) and the stand-ins as one self-contained
#      library in place of the camera's ISP and framework, and runs the
#      kit's probe from it (under qemu-arm for a cross build) with the root's
#      own loader and the stand-ins preloaded: it must report every check and
#      name the stand-ins as the library that answers, and warn of a
#      diversity rule's condition found inside a longer detail field on
#      devices under folders of different lengths; without the stand-ins it
#      must be refused at once, naming a missing import;
#   3. builds a host from the unpacked kit alone by each route of its
#      INSTALL.md (the link line with -ltorvane and the stand-ins in place of
#      the ISP and framework library, and the dlopen route), with the
#      kit's string ABI, and runs both from the root.
#   kit_test.sh --source DIR --toolchain FILE --arch armhf|armel --cxx CXX
#               [--emulator qemu-arm] --standins SO --work DIR [--abi cxx11|gcc4]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=camera_root.sh
. "$here/camera_root.sh"

emulator="" abi=cxx11
read_options source toolchain arch cxx emulator standins work abi -- "$@"
suffix=""
[[ $abi == gcc4 ]] && suffix=-gcc4

rm -rf "$work"
mkdir -p "$work"
first="$work/a"
second="$work/second-clone/with/a/longer/path"
for clone in "$first" "$second"; do
  git clone -q --no-hardlinks "$source" "$clone"
  # The toolchain file as the clone has it.
  (cd "$clone" && scripts/camera-kit --arch "$arch" --abi "$abi" --toolchain "$clone/${toolchain#"$source"/}" \
     --out "$clone/build/kit" >"$work/$(basename "$clone").log" 2>&1) ||
    { tail -20 "$work/$(basename "$clone").log"; fail "scripts/camera-kit in $clone"; exit 1; }
done
revision=$(git -C "$first" rev-parse --short HEAD)
for file in "$first"/build/kit/libtorvane-*-"$arch$suffix".tar.gz "$first"/build/kit/libtorvane-*-"$arch$suffix".debug; do
  other="$second/build/kit/$(basename "$file")"
  if cmp -s "$file" "$other"; then
    echo "ok: $(basename "$file") of $revision is the same from both folders ($(sha256sum <"$file" | cut -c1-16))"
  else
    fail "$(basename "$file") differs between the two folders"
  fi
done
kit=$(ls "$first"/build/kit/libtorvane-*-"$arch$suffix".tar.gz)
for clone in "$first" "$second"; do
  if tar -xzOf "$kit" | grep -aqF "$clone"; then fail "the kit holds the folder $clone"; fi
done

root="$work/root"
mkdir -p "$root"
tar -xzf "$kit" -C "$root" --strip-components=1
echo "kit: $(cd "$root" && find . -type f | wc -l) files; $(tr '\n' ' ' < <(cd "$root" && ls))"
mkdir -p "$root/standins"
cp "$standins" "$root/standins/"
root_add_c_library "$cxx" "$root" "$root/lib/libtorvane.so.0" "$root/bin/torvane-probe" "$root/standins/$(basename "$standins")" || fail "C library"
preload="$root/standins/$(basename "$standins")"

probe() {
  local out rc
  set +e
  out=$(root_run "$emulator" "$root" bin/torvane-probe "$@" 2>&1)
  rc=$?
  set -e
  printf '%s\n' "$out" | sed 's/^/    /'
  echo "    (exit status $rc)"
  last_rc=$rc last_out=$out
}
# The stand-ins take the place of the camera's libraries: the root's loader
# preloads them.
root_loader_options=(--preload "$preload")
probe --root "$root/device/camera" --camera 1
[[ $last_rc -eq 0 || $last_rc -eq 1 ]] || fail "the probe could not run (exit status $last_rc)"
grep -q "^probe: [0-9]* ok, [0-9]* warn, [0-9]* FAIL" <<<"$last_out" || fail "no summary line"
grep -q "^ok   setup: ISP: ia_ioctrl_v2 of .*$(basename "$standins")" <<<"$last_out" ||
  fail "the setup line does not name the stand-ins"
grep -q "^ok   files.machine" <<<"$last_out" || fail "the machine information was not read"
# The style check reads the diversity document's fields (a condition found
# inside a longer field name is warned of), from devices under folders of
# different lengths: the probe's arguments, and so its stack, differ.
device_roots=("$work/d" "$work/device/copy/in/a/folder/with/a/rather/longer/name")
for device in "${device_roots[@]}"; do
  mkdir -p "$device"
  cp -r "$root/device/camera/." "$device"
  diversity="$device/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml"
  sed -i 's/<NoInfrared isInfrared="0">/<NoInfrared Infrared="0">/' "$diversity"
  probe --root "$device" --camera 1
  grep -q "^warn camera 1 files.style: .*condition Infrared of rule <NoInfrared> is found inside (isInfrared=1)" \
    <<<"$last_out" || fail "the probe did not read the diversity fields of the device in $device"
done
# Without them the probe is refused at start, naming what it lacks.
root_loader_options=()
probe --root "$root/device/camera" --camera 1
[[ $last_rc -ne 0 ]] && grep -q "undefined symbol" <<<"$last_out" ||
  fail "the probe ran without the ISP and framework libraries"

# The host by the routes of INSTALL.md, from the kit alone.
abi_flag=""
[[ $abi == gcc4 ]] && abi_flag=-D_GLIBCXX_USE_CXX11_ABI=0
mkdir -p "$root/host"
cp "$standins" "$root/lib/"
if "$cxx" -std=c++11 $abi_flag -c "$here/KitHost.cpp" -o "$work/host.o" -I"$root/include" -I"$root/include/torvane" &&
   "$cxx" -o "$root/host/torvane-kit-host" "$work/host.o" -L"$root/lib" -ltorvane "$root/lib/$(basename "$standins")" \
     -Wl,-z,now; then
  probe_out=$(root_run "$emulator" "$root" host/torvane-kit-host 2>&1) || true
  printf '%s\n' "$probe_out" | sed 's/^/    /'
  grep -q "^ok: link route" <<<"$probe_out" || fail "the host linked as INSTALL.md says did not run"
else
  fail "the host does not build with INSTALL.md's link line"
fi
if "$cxx" -std=c++11 $abi_flag -DTORVANE_KIT_DLOPEN=1 -o "$root/host/torvane-kit-dlopen-host" "$here/KitHost.cpp" \
     -I"$root/include" -I"$root/include/torvane" -ldl; then
  root_loader_options=(--preload "$root/lib/$(basename "$standins")")
  probe_out=$(root_run "$emulator" "$root" host/torvane-kit-dlopen-host 2>&1) || true
  root_loader_options=()
  printf '%s\n' "$probe_out" | sed 's/^/    /'
  grep -q "^ok: dlopen route" <<<"$probe_out" || fail "the host that follows INSTALL.md's dlopen route did not run"
else
  fail "the dlopen host does not build from the kit"
fi
exit $status
