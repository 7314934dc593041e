#!/usr/bin/env bash
# Installs the built amd64 packages (build/pkg/amd64, from scripts/package),
# builds examples/host against them with CMake (find_package) and with
# pkg-config, runs both on the sample camera with the simulated ISP, and
# removes the packages again. libtorvane0 goes in first and alone: built with
# the host import model it needs no simulator (no needed library of the
# stand-ins, no dependency on torvane-sim), while torvane-tools depends on
# torvane-sim and examples/host links the stand-ins itself.
#
# The machine is never changed: everything happens in a private mount
# namespace whose root is a tmpfs holding overlay mounts of /usr, /etc and
# /var (their upper layers on another tmpfs), fresh /tmp, /run, /root, /mnt
# and /hd1, the kernel's /dev, /proc and /sys, and this checkout. dpkg writes
# only into the overlays, which vanish with the namespace. Installing needs
# root; as another user the test says so and skips (exit status 77).
#   tests/package/install_test.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
say() { echo "[install-test] $*"; }
fail() { echo "[install-test] FAILED: $*" >&2; exit 1; }

stage="$top/build/pkg/install-test"
arch=$(dpkg --print-architecture)

if [[ "${1:-}" != --inside ]]; then
  if [[ $(id -u) -ne 0 ]]; then
    say "skipped: installing packages (even into a throw-away overlay) needs root; run scripts/check as root"
    exit 77
  fi
  command -v unshare >/dev/null || fail "unshare (util-linux) is missing"
  shopt -s nullglob
  debs=()
  for d in "$top/build/pkg/$arch"/*_"$arch".deb; do [[ "$d" == *-dbgsym_* ]] || debs+=("$d"); done
  [[ ${#debs[@]} -eq 4 ]] || fail "expected the four packages in build/pkg/$arch (run scripts/package first), found ${#debs[@]}"
  installed_before=$(dpkg-query -W -f='${Status}\n' libtorvane0 2>/dev/null || true)
  rm -rf "$stage"
  mkdir -p "$stage/root" "$stage/layers"
  unshare -m --propagation private "$0" --inside "${debs[@]}"
  # Nothing of the installation may be left on the machine.
  installed_after=$(dpkg-query -W -f='${Status}\n' libtorvane0 2>/dev/null || true)
  [[ "$installed_after" == "$installed_before" ]] || fail "the package state of the machine changed"
  [[ -e "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/libtorvane.so.0" && -z "$installed_before" ]] &&
    fail "libtorvane.so.0 was left on the machine"
  say "passed; the machine is unchanged"
  exit 0
fi

# --- inside the private mount namespace ---
shift
root="$stage/root"
layers="$stage/layers"
mount -t tmpfs torvane-install-root "$root"
mount -t tmpfs torvane-install-layers "$layers"
for d in usr etc var; do
  mkdir -p "$root/$d" "$layers/$d/upper" "$layers/$d/work"
  mount -t overlay overlay -o "lowerdir=/$d,upperdir=$layers/$d/upper,workdir=$layers/$d/work" "$root/$d"
done
for l in bin sbin lib lib32 lib64 libx32; do
  if [[ -L "/$l" ]]; then ln -s "$(readlink "/$l")" "$root/$l"; fi
done
for d in dev proc sys; do mkdir -p "$root/$d"; mount --rbind "/$d" "$root/$d"; done
mkdir -p "$root/tmp" "$root/run" "$root/root" "$root/mnt" "$root/hd1" "$root$top"
chmod 1777 "$root/tmp"
mount --bind "$top" "$root$top"

version=$(sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p' "$top/debian/changelog")
say "installing ${*##*/} (version $version) into the overlay"
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  TOP="$top" STAGE="$stage" VERSION="$version" /bin/bash -euo pipefail -c '
say() { echo "[install-test] $*"; }
fail() { echo "[install-test] FAILED: $*" >&2; exit 1; }
library=""
others=()
for deb in "$@"; do
  case "${deb##*/}" in libtorvane0_*) library=$deb ;; *) others+=("$deb") ;; esac
done
say "libtorvane0 alone: the host import model, no simulator"
dpkg -i "$library" >/dev/null || fail "libtorvane0 does not install without the other packages"
so=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/libtorvane.so.0
needed=$(readelf -d "$so" | grep NEEDED)
if grep -Eq "libispsim|libhostsim" <<<"$needed"; then fail "libtorvane.so.0 needs a stand-in: $needed"; fi
# grep reads the whole list (no -q): under pipefail, a grep that stops at
# the first match can leave nm writing into a closed pipe (SIGPIPE, 141).
nm -D --undefined-only "$so" | grep -w ia_ioctrl_v2 >/dev/null || fail "libtorvane.so.0 does not leave ia_ioctrl_v2 to the host"
if dpkg-query -W -f="\${Depends}" libtorvane0 | grep -q torvane-sim; then fail "libtorvane0 depends on torvane-sim"; fi
dpkg -i "${others[@]}" >/dev/null
dpkg-query -W -f="\${Depends}" torvane-tools | grep -q "torvane-sim (= $VERSION)" ||
  fail "torvane-tools does not depend on torvane-sim $VERSION"
for p in libtorvane0 libtorvane-dev torvane-sim torvane-tools; do
  dpkg-query -W -f="\${Status}\n" "$p" | grep -qx "install ok installed" || fail "$p is not installed"
done

say "one version: package, pkg-config and torvane --version"
[[ "$(pkg-config --modversion torvane)" == "$VERSION" ]] || fail "pkg-config says $(pkg-config --modversion torvane)"
[[ "$(torvane --version)" == "torvane $VERSION" ]] || fail "torvane --version says $(torvane --version)"

out="$STAGE/out"
mkdir -p "$out/pkg-config"
say "building examples/host with find_package(torvane)"
cmake -S "$TOP/examples/host" -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out/cmake" -- -s >/dev/null
say "building examples/host with pkg-config"
make -s -C "$TOP/examples/host" OUT="$out/pkg-config" CXXFLAGS="-O2 -Wall -Wextra -Werror" >/dev/null

# Each run starts from the sample camera flash, at its device paths.
device=/usr/share/torvane/device/camera
for build in cmake pkg-config; do
  rm -rf /mnt/* /hd1/*
  cp -a "$device/mnt/." /mnt/
  cp -a "$device/hd1/." /hd1/
  # The folders a camera'"'"'s flash always has (empty ones are not in the tree).
  mkdir -p /mnt/mtd/code/config_file /mnt/mtd/log /mnt/mtd/sign
  say "running the $build build on channels 1 and 2"
  log="$out/run-$build.log"
  "$out/$build/torvane-example-host" 1 2 >"$log" 2>&1 || { cat "$log"; fail "the $build build failed"; }
  for ch in 1 2; do
    grep -q "^channel $ch: set brightness 50 (status 0), read 50$" "$log" || { cat "$log"; fail "channel $ch did not keep the value"; }
  done
  if grep -q "Assertion failed" "$log"; then cat "$log"; fail "the $build build reported assertions"; fi
done

say "removing the packages"
dpkg -r torvane-tools libtorvane-dev torvane-sim libtorvane0 >/dev/null
for p in libtorvane0 libtorvane-dev torvane-sim torvane-tools; do
  if dpkg-query -W -f="\${Status}\n" "$p" 2>/dev/null | grep -q "ok installed"; then fail "$p is still installed"; fi
done
[[ ! -e /usr/include/torvane && ! -e /usr/bin/torvane ]] || fail "files of the packages are left"
' install-test "$@"
