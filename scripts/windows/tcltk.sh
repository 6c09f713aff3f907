#!/usr/bin/env bash
# Tcl/Tk 8.6 for Windows, cross-built from Debian's source packages.
# Prints the install prefix (bin/tcl86.dll, bin/tk86.dll, bin/zlib1.dll,
# lib/libtcl86.dll.a, lib/libtk86.dll.a, lib/tcl8.6, lib/tk8.6, include).
. "$(dirname "$0")/lib.sh"
VERSION=8.6.13
DIR=$(cache_dir tcltk "$VERSION" "$0")

build() {
  local prefix=$1 src
  src="$prefix/.src"
  debian_source tcl8.6 "$src/tcl"
  debian_source tk8.6 "$src/tk"
  grep -q "^#define TCL_PATCH_LEVEL.*\"$VERSION\"" "$src/tcl/generic/tcl.h" || {
    echo "tcltk: Debian's tcl8.6 is not $VERSION" >&2; return 1; }
  # Tk's configure needs only Tcl's (tclConfig.sh): it runs while Tcl
  # compiles, and reuses Tcl's answers to the checks both make.
  local cache="$src/config.cache"
  (cd "$src/tcl/win" &&
    ./configure --host=$WIN_HOST --enable-64bit --prefix="$prefix" --cache-file="$cache" >"$src/tcl.log" 2>&1) ||
    { echo "tcltk: configuring Tcl failed; the end of its log:" >&2; tail -30 "$src/tcl.log" >&2; return 1; }
  (cd "$src/tcl/win" && make -j"$WIN_JOBS" binaries >>"$src/tcl.log" 2>&1) &
  local tcl_make=$!
  local rc=0
  (cd "$src/tk/win" &&
    ./configure --host=$WIN_HOST --enable-64bit --prefix="$prefix" --with-tcl="$src/tcl/win" \
      --cache-file="$cache" >"$src/tk.log" 2>&1) || rc=1
  wait $tcl_make || { echo "tcltk: building Tcl failed; the end of its log:" >&2; tail -30 "$src/tcl.log" >&2; return 1; }
  [ $rc -eq 0 ] || { echo "tcltk: configuring Tk failed; the end of its log:" >&2; tail -30 "$src/tk.log" >&2; return 1; }
  (cd "$src/tcl/win" && make install-binaries install-libraries >>"$src/tcl.log" 2>&1) ||
    { echo "tcltk: installing Tcl failed; the end of its log:" >&2; tail -30 "$src/tcl.log" >&2; return 1; }
  (cd "$src/tk/win" &&
    make -j"$WIN_JOBS" binaries >>"$src/tk.log" 2>&1 && make install-binaries install-libraries >>"$src/tk.log" 2>&1) ||
    { echo "tcltk: building and installing Tk failed; the end of its log:" >&2; tail -30 "$src/tk.log" >&2; return 1; }
  rm -rf "$src"
}

build_once "$DIR" build >&2
echo "$DIR"
