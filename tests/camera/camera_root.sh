# camera_root.sh: shell functions of the camera tests (sourced), which make
# a root holding only the C library and the C++ runtime beside chosen
# programs and run a program from it with the root's own loader.
#
#   root_add_c_library FROM ROOT FILE...
#       copies into ROOT/lib the files of the C library and the C++ runtime
#       (libstdc++.so.6, libgcc_s.so.1) that FILE... need, and what those
#       need in turn (needed libraries and the loader), taken from FROM: a
#       compiler (as its sysroot has them) or a root folder (a Debian
#       userland: its usr/lib/TRIPLET); fails on a needed library that is
#       neither of those nor in ROOT/lib.
#   fail MESSAGE...
#       prints "FAIL: MESSAGE" and sets status (0 until then) to 1, the
#       script's exit status.
#   read_options NAME... -- ARG...
#       sets the shell variable NAME for each "--NAME VALUE" of ARG...; any
#       other argument fails the script.
#   root_run EMULATOR ROOT PROGRAM ARG...
#       runs ROOT's PROGRAM (under EMULATOR when it is not empty) with ROOT's
#       loader, which searches ROOT/lib alone besides its built-in folders
#       and takes the options in the array root_loader_options (--preload).

# The C library's and the C++ runtime's shared objects; a needed library
# outside them fails.
c_library_names='^(libc\.so\.6|libm\.so\.6|libpthread\.so\.0|libdl\.so\.2|librt\.so\.1|ld-linux[-a-z0-9_]*\.so\.[0-9]|libstdc\+\+\.so\.6|libgcc_s\.so\.1)$'

root_interpreter() {
  readelf -l "$1" | sed -n 's/.*Requesting program interpreter: \(.*\)\]/\1/p'
}

root_add_c_library() {
  local from=$1 root=$2; shift 2
  local pending=("$@") names file name path
  mkdir -p "$root/lib"
  while [[ ${#pending[@]} -gt 0 ]]; do
    names=()
    for file in "${pending[@]}"; do
      while read -r name; do names+=("$name"); done < <(
        readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
      name=$(root_interpreter "$file")
      [[ -n "$name" ]] && names+=("$(basename "$name")")
    done
    pending=()
    for name in $(printf '%s\n' ${names[@]+"${names[@]}"} | sort -u); do
      [[ -e "$root/lib/$name" ]] && continue  # the kit's own, or copied already
      if ! [[ "$name" =~ $c_library_names ]]; then
        echo "FAIL: $name is needed and is neither the C library's nor the C++ runtime's" >&2
        return 1
      fi
      if [[ -d "$from" ]]; then
        path=$(ls "$from"/usr/lib/*/"$name" "$from/usr/lib/$name" 2>/dev/null | head -n1 || true)
      else
        path=$("$from" -print-file-name="$name")
      fi
      if [[ "$path" != /* || ! -e "$path" ]]; then
        echo "FAIL: $from has no $name" >&2
        return 1
      fi
      cp -L "$path" "$root/lib/$name"
      pending+=("$root/lib/$name")
    done
  done
}

root_run() {
  local emulator=$1 root=$2 program=$3; shift 3
  local loader
  loader=$(basename "$(root_interpreter "$root/$program")")
  # shellcheck disable=SC2086
  $emulator "$root/lib/$loader" --inhibit-cache --library-path "$root/lib" \
    ${root_loader_options[@]+"${root_loader_options[@]}"} "$root/$program" "$@"
}

status=0
fail() { echo "FAIL: $*"; status=1; }

read_options() {
  local known=()
  while [[ $1 != -- ]]; do known+=("$1"); shift; done
  shift
  while [[ $# -gt 0 ]]; do
    local name=${1#--}
    if [[ $1 != --* || $# -lt 2 || " ${known[*]} " != *" $name "* ]]; then
      echo "$(basename "$0"): unknown argument $1" >&2
      exit 2
    fi
    printf -v "$name" '%s' "$2"
    shift 2
  done
}
