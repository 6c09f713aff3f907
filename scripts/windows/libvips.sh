#!/usr/bin/env bash
# libvips for Windows as the npm registry ships it for sharp: the DLL (its
# dependencies linked in) and import library from @img/sharp-libvips-win32-x64,
# the headers and C++ sources from @img/sharp-libvips-dev of the same version.
# Prints the folder: win/ (lib/libvips-42.dll, lib/libvips.lib, ...) and dev/.
. "$(dirname "$0")/lib.sh"
VERSION=1.3.3
DIR=$(cache_dir libvips "$VERSION" "$0")

fetch() {
  local dest=$1 dl
  dl=$(mktemp -d) || { echo "libvips: cannot make a temporary folder" >&2; return 1; }
  (cd "$dl" && npm pack --loglevel=error "@img/sharp-libvips-win32-x64@$VERSION" "@img/sharp-libvips-dev@$VERSION" >/dev/null) ||
    { echo "libvips: npm pack of @img/sharp-libvips-win32-x64 and -dev $VERSION failed" >&2; return 1; }
  local pkg
  for pkg in win32-x64:win dev:dev; do
    { mkdir -p "$dest/${pkg#*:}" &&
      tar -xzf "$dl/img-sharp-libvips-${pkg%:*}-$VERSION.tgz" -C "$dest/${pkg#*:}" --strip-components=1; } ||
      { echo "libvips: cannot unpack img-sharp-libvips-${pkg%:*}-$VERSION.tgz" >&2; return 1; }
  done
  rm -rf "$dl"
  test -f "$dest/win/lib/libvips-42.dll" ||
    { echo "libvips: the package holds no lib/libvips-42.dll" >&2; return 1; }
}

build_once "$DIR" fetch >&2
echo "$DIR"
