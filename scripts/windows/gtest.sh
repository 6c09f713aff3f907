#!/usr/bin/env bash
# GoogleTest for the Windows test programs, built with the cross compiler from
# Debian's googletest sources. Prints the install prefix.
. "$(dirname "$0")/lib.sh"
SRC=/usr/src/googletest
VERSION=$(dpkg-query -W -f='${Version}' googletest 2>/dev/null) ||
  { echo "gtest: Debian's googletest is not installed (scripts/install-deps installs it)" >&2; exit 1; }
DIR=$(cache_dir gtest "$VERSION" "$0")

build() {
  local prefix=$1 b
  b="$prefix/.build"
  cmake -S "$SRC" -B "$b" -DCMAKE_SYSTEM_NAME=Windows \
    -DCMAKE_C_COMPILER=$WIN_HOST-gcc-posix -DCMAKE_CXX_COMPILER=$WIN_HOST-g++-posix \
    -DCMAKE_RC_COMPILER=$WIN_HOST-windres -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF >"$prefix/.build.log" 2>&1 &&
  cmake --build "$b" -j "$WIN_JOBS" >>"$prefix/.build.log" 2>&1 &&
  cmake --install "$b" >>"$prefix/.build.log" 2>&1 || { tail -30 "$prefix/.build.log" >&2; return 1; }
  rm -rf "$b" "$prefix/.build.log"
}

build_once "$DIR" build >&2
echo "$DIR"
