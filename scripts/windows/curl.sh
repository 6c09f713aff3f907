#!/usr/bin/env bash
# libcurl for Windows, cross-built as a static library from Debian's source
# package: HTTP only (no TLS, no compression, no other protocols), with its
# threaded resolver, so the Windows program posts to LED displays with the
# same code and the same time-outs as the Linux one. Prints the prefix.
#
# Built with curl's CMake files, which know most of Windows' answers without
# testing for them, and as a unity build of the library alone: a cold build
# is a few minutes rather than the half hour of configure + make on a busy
# machine.
. "$(dirname "$0")/lib.sh"
VERSION=$(apt-cache show --no-all-versions curl 2>/dev/null | sed -n 's/^Version: \([0-9.]*\).*/\1/p' | head -1) || true
[ -n "$VERSION" ] || { echo "curl: apt-cache knows no version of Debian's curl" >&2; exit 1; }
DIR=$(cache_dir curl "$VERSION" "$0")

build() {
  local prefix=$1 src b
  src="$prefix/.src"
  b="$prefix/.build"
  debian_source curl "$src"
  # Two files of the library each have a static array named `protocols`: one
  # of them is renamed so that both fit in one unity source.
  sed -i 's/\bprotocols\b\(\[\]\| *,\)/supported_protocols\1/' "$src/lib/version.c"
  cmake -S "$src" -B "$b" -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64 \
    -DCMAKE_C_COMPILER=$WIN_HOST-gcc-posix -DCMAKE_RC_COMPILER=$WIN_HOST-windres -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_FIND_ROOT_PATH=/usr/$WIN_HOST -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER \
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY \
    -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=50 \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DPICKY_COMPILER=OFF \
    -DCURL_ENABLE_EXPORT_TARGET=OFF -DHTTP_ONLY=ON -DENABLE_THREADED_RESOLVER=ON -DCURL_ENABLE_SSL=OFF \
    -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBPSL=OFF \
    -DCURL_USE_LIBSSH2=OFF -DENABLE_UNIX_SOCKETS=OFF -DCURL_DISABLE_COOKIES=ON -DCURL_DISABLE_ALTSVC=ON \
    -DCURL_DISABLE_HSTS=ON -DCURL_DISABLE_NTLM=ON -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
    >"$prefix/.build.log" 2>&1 &&
    cmake --build "$b" -j "$WIN_JOBS" --target libcurl >>"$prefix/.build.log" 2>&1 ||
    { tail -30 "$prefix/.build.log" >&2; return 1; }
  mkdir -p "$prefix/lib" "$prefix/include/curl"
  { cp "$b/lib/libcurl.a" "$prefix/lib/" && cp "$src"/include/curl/*.h "$prefix/include/curl/"; } ||
    { echo "curl: cannot copy the library and its headers to $prefix" >&2; return 1; }
  rm -rf "$src" "$b" "$prefix/.build.log"
}

build_once "$DIR" build >&2
echo "$DIR"
