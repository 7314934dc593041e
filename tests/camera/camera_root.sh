# camera_root.sh: shell functions of the camera tests (sourced), which make
# a root holding only the C library beside chosen programs and run a program
# from it with the root's own loader.
#
#   root_add_c_library CXX ROOT FILE...
#       copies into ROOT/lib the C library's files that FILE... need (their
#       needed libraries and the loader), as CXX's sysroot has them; fails on
#       a needed library that is neither the C library's nor in ROOT/lib.
#   read_options NAME... -- ARG...
#       sets the shell variable NAME for each "--NAME VALUE" of ARG...; any
#       other argument fails the script.
#   root_run EMULATOR ROOT PROGRAM ARG...
#       runs ROOT's PROGRAM (under EMULATOR when it is not empty) with ROOT's
#       loader, which searches ROOT/lib alone besides its built-in folders
#       and takes the options in the array root_loader_options (--preload).

# The C library's shared objects; a needed library outside them fails.
c_library_names='^(libc\.so\.6|libm\.so\.6|libpthread\.so\.0|libdl\.so\.2|librt\.so\.1|ld-linux[-a-z0-9_]*\.so\.[0-9])$'

root_interpreter() {
  readelf -l "$1" | sed -n 's/.*Requesting program interpreter: \(.*\)\]/\1/p'
}

root_add_c_library() {
  local cxx=$1 root=$2; shift 2
  local names=() file name path
  for file in "$@"; do
    while read -r name; do names+=("$name"); done < <(
      readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    name=$(root_interpreter "$file")
    [[ -n "$name" ]] && names+=("$(basename "$name")")
  done
  mkdir -p "$root/lib"
  for name in $(printf '%s\n' "${names[@]}" | sort -u); do
    [[ -e "$root/lib/$name" && ! "$name" =~ $c_library_names ]] && continue  # the kit's own
    if ! [[ "$name" =~ $c_library_names ]]; then
      echo "FAIL: $name is needed and is not the C library's" >&2
      return 1
    fi
    path=$("$cxx" -print-file-name="$name")
    if [[ "$path" != /* ]]; then
      echo "FAIL: $cxx has no $name" >&2
      return 1
    fi
    cp -L "$path" "$root/lib/$name"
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
