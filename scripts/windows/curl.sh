#!/usr/bin/env bash
# libcurl for Windows, cross-built as a static library from Debian's source
# package: HTTP only (no TLS, no compression, no other protocols), with its
# threaded resolver, so the Windows program posts to LED displays with the
# same code and the same time-outs as the Linux one. Prints the prefix.
. "$(dirname "$0")/lib.sh"
VERSION=$(apt-cache show --no-all-versions curl 2>/dev/null | sed -n 's/^Version: \([0-9.]*\).*/\1/p' | head -1)
DIR=$(cache_dir curl "$VERSION" "$0")

build() {
  local prefix=$1 src
  src="$prefix/.src"
  debian_source curl "$src/curl"
  (cd "$src/curl" &&
    ./configure --host=$WIN_HOST --prefix="$prefix" --disable-shared --enable-static \
      --enable-threaded-resolver --without-ssl --without-zlib --without-brotli --without-zstd \
      --without-libidn2 --without-libpsl --without-nghttp2 --without-librtmp --without-libssh2 \
      --without-libgsasl --without-ca-bundle --without-ca-path \
      --disable-ftp --disable-file --disable-ldap --disable-ldaps --disable-rtsp --disable-dict \
      --disable-telnet --disable-tftp --disable-pop3 --disable-imap --disable-smb --disable-smtp \
      --disable-gopher --disable-mqtt --disable-manual --disable-ntlm-wb --disable-unix-sockets \
      --disable-alt-svc --disable-hsts --disable-cookies >"$src/curl.log" 2>&1 &&
    make -j"$WIN_JOBS" -C lib >>"$src/curl.log" 2>&1 &&
    make -C lib install >>"$src/curl.log" 2>&1 && make -C include install >>"$src/curl.log" 2>&1) ||
    { tail -30 "$src/curl.log" >&2; return 1; }
  rm -rf "$src"
}

build_once "$DIR" build >&2
echo "$DIR"
