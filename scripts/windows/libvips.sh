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
  dl=$(mktemp -d)
  (cd "$dl" && npm pack --loglevel=error "@img/sharp-libvips-win32-x64@$VERSION" "@img/sharp-libvips-dev@$VERSION" >/dev/null)
  mkdir -p "$dest/win" "$dest/dev"
  tar -xzf "$dl"/img-sharp-libvips-win32-x64-$VERSION.tgz -C "$dest/win" --strip-components=1
  tar -xzf "$dl"/img-sharp-libvips-dev-$VERSION.tgz -C "$dest/dev" --strip-components=1
  rm -rf "$dl"
  test -f "$dest/win/lib/libvips-42.dll"
}

build_once "$DIR" fetch >&2
echo "$DIR"
