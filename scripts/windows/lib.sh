# Shared by the scripts that build the third-party parts of the Windows build.
# Each part goes once into a cache outside the checkout, in a folder named for
# the part, its version and a hash of the script that builds it, so a changed
# script builds anew and an unchanged one is skipped.
set -euo pipefail

WIN_CACHE=${ORVANTA_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orvanta/windows}
WIN_HOST=x86_64-w64-mingw32
WIN_JOBS=${JOBS:-$(nproc)}
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

# cache_dir NAME VERSION SCRIPT: the folder that part lives in.
cache_dir() {
  local hash
  hash=$(cat "$3" "$(dirname "$3")/lib.sh" | sha256sum | cut -c1-12)
  echo "$WIN_CACHE/$1-$2-$hash"
}

# build_once DIR FUNCTION: runs FUNCTION with a fresh staging folder as its one
# argument unless DIR exists; the staging folder becomes DIR only when FUNCTION
# succeeds, so an interrupted build leaves nothing half-made behind.
build_once() {
  local dir=$1 fn=$2
  [ -d "$dir" ] && return 0
  local stage="$dir.tmp.$$"
  { mkdir -p "$(dirname "$dir")" && rm -rf "$stage" && mkdir -p "$stage"; } ||
    { echo "windows-deps: cannot make $stage" >&2; return 1; }
  local start=$SECONDS
  echo "windows-deps: building $(basename "$dir") ..."
  local rc
  set +e
  (set -e; "$fn" "$stage")
  rc=$?
  set -e
  if [ $rc -ne 0 ]; then
    echo "windows-deps: $(basename "$dir") failed" >&2
    rm -rf "$stage"
    return 1
  fi
  mv "$stage" "$dir" || { echo "windows-deps: cannot move $stage to $dir" >&2; return 1; }
  echo "windows-deps: $(basename "$dir") took $((SECONDS - start)) s"
}

# debian_source PACKAGE DEST: the upstream tarball of Debian's source package
# PACKAGE, unpacked into DEST (one folder). Needs the deb-src entry that
# windows-deps adds.
debian_source() {
  local pkg=$1 dest=$2 dl
  dl=$(mktemp -d) || { echo "windows-deps: cannot make a temporary folder" >&2; return 1; }
  # A deb-src entry added by hand may not have been read yet: update once
  # (parts made side by side take turns at it). The second try's errors are
  # shown: they say what is missing.
  (cd "$dl" && apt-get source --download-only -qq "$pkg" >/dev/null 2>&1) || {
    flock "$WIN_CACHE/.apt-update.lock" $SUDO apt-get update -qq ||
      echo "windows-deps: apt-get update failed" >&2
    (cd "$dl" && apt-get source --download-only -qq "$pkg" >/dev/null)
  } || {
    echo "windows-deps: apt-get source $pkg failed (is there a deb-src entry for Debian's archive?)" >&2
    rm -rf "$dl"
    return 1
  }
  local tarball
  tarball=$(find "$dl" -maxdepth 1 -name '*.orig.tar.*' ! -name '*.asc' | head -1)
  [ -n "$tarball" ] || {
    echo "windows-deps: apt-get source $pkg gave no upstream tarball" >&2; rm -rf "$dl"; return 1; }
  { mkdir -p "$dest" && tar -xf "$tarball" -C "$dest" --strip-components=1; } || {
    echo "windows-deps: cannot unpack $(basename "$tarball") into $dest" >&2; rm -rf "$dl"; return 1; }
  rm -rf "$dl"
}
