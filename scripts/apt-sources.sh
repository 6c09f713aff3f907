# Sourced by scripts/windows-deps (and its test): the deb-src entries that
# `apt-get source` needs, mirrored from the deb entries for Debian's archive
# that the machine already has.
#
# apt_mirror_deb_src APT_DIR [SUDO]
#   APT_DIR is an etc/apt folder. Apt reads two layouts there, and a machine
#   may have either, both or neither: one-line entries in sources.list and
#   sources.list.d/*.list ("deb URI SUITE COMPONENT..."), and deb822 stanzas in
#   sources.list.d/*.sources ("Types: deb" with "URIs:", "Suites:", ...).
#   - A deb-src entry for Debian's archive in either layout: nothing to do.
#   - Otherwise every enabled deb entry whose URI names Debian is written
#     again as deb-src, in the same layout, to sources.list.d/orvanta-deb-src.list
#     and/or orvanta-deb-src.sources (with SUDO, e.g. "sudo", before the write).
#   - No such deb entry at all: a message on standard error that says so, and
#     status 1.
#   Sets APT_SOURCES_ADDED to 1 when it wrote an entry (apt must then read its
#   lists again), to 0 otherwise. Each failure says what failed; the function
#   checks every step itself, so it behaves the same with or without set -e.

# The one-line entries of the files given, as apt reads them: comments and
# blank lines left out, leading blanks removed.
_apt_one_line_entries() {
  local f
  for f in "$@"; do
    [ -f "$f" ] || continue
    sed -e 's/#.*//' -e 's/^[[:space:]]*//' -e '/^$/d' "$f" || return 1
  done
}

# The deb822 stanzas of the files given (blank-line separated, field names in
# any case, as apt reads them), filtered: with MODE "has-src", prints "yes"
# when one enabled stanza has the type deb-src and a Debian URI; with MODE
# "mirror", prints every enabled stanza of type deb with a Debian URI as a
# deb-src stanza.
_apt_deb822() {
  local mode=$1
  shift
  local f
  for f in "$@"; do
    [ -f "$f" ] || continue
    awk -v mode="$mode" '
      function flush(   n, i, t, is_deb, is_src) {
        if (nlines == 0) return
        n = split(fields["types"], t, /[[:space:]]+/)
        is_deb = 0; is_src = 0
        for (i = 1; i <= n; i++) { if (t[i] == "deb") is_deb = 1; if (t[i] == "deb-src") is_src = 1 }
        if (tolower(fields["enabled"]) != "no" && fields["uris"] ~ /debian/) {
          if (mode == "has-src" && is_src) found = 1
          if (mode == "mirror" && is_deb) {
            for (i = 1; i <= nlines; i++) print (i == types_line ? "Types: deb-src" : lines[i])
            print ""
          }
        }
        nlines = 0; types_line = 0; name = ""; split("", fields)
      }
      /^[[:space:]]*$/ { flush(); next }
      {
        lines[++nlines] = $0
        if ($0 ~ /^[A-Za-z-]+:/) {
          name = tolower(substr($0, 1, index($0, ":") - 1))
          value = substr($0, index($0, ":") + 1)
          gsub(/^[[:space:]]+|[[:space:]]+$/, "", value)
          fields[name] = value
          if (name == "types") types_line = nlines
        } else if ($0 ~ /^[[:space:]]/ && name != "") {
          fields[name] = fields[name] " " $0  # a continuation line
        }
      }
      END { flush(); if (mode == "has-src" && found) print "yes" }
    ' "$f" || return 1
  done
}

apt_mirror_deb_src() {
  local apt=${1:?usage: apt_mirror_deb_src APT_DIR [SUDO]} sudo=${2:-}
  local d="$apt/sources.list.d"
  APT_SOURCES_ADDED=0
  local one_line=("$apt/sources.list") deb822=()
  local f
  for f in "$d"/*.list; do [ -f "$f" ] && one_line+=("$f"); done
  for f in "$d"/*.sources; do [ -f "$f" ] && deb822+=("$f"); done

  local entries stanzas has_src
  entries=$(_apt_one_line_entries "${one_line[@]}") || {
    echo "apt sources: cannot read the one-line entries in $apt" >&2
    return 1
  }
  has_src=$(_apt_deb822 has-src "${deb822[@]}") || {
    echo "apt sources: cannot read the deb822 files in $d" >&2
    return 1
  }
  if [ -n "$has_src" ] || printf '%s\n' "$entries" | grep -q '^deb-src[[:space:]].*debian'; then
    return 0
  fi

  local lines
  # (grep finds nothing on a machine without one-line entries: not a failure)
  lines=$(printf '%s\n' "$entries" | sed -n 's/^deb[[:space:]]\(.*debian.*\)/deb-src \1/p')
  stanzas=$(_apt_deb822 mirror "${deb822[@]}") || {
    echo "apt sources: cannot read the deb822 files in $d" >&2
    return 1
  }
  if [ -z "$lines" ] && [ -z "$stanzas" ]; then
    echo "apt sources: found no deb entry for Debian's archive to mirror as deb-src in" \
      "$apt/sources.list or $d/*.list or *.sources; add the machine's Debian archive there" \
      "(or a deb-src entry for it) and run again" >&2
    return 1
  fi
  local out
  for out in list sources; do
    local text
    if [ $out = list ]; then text=$lines; else text=$stanzas; fi
    [ -n "$text" ] || continue
    printf '%s\n' "$text" | $sudo tee "$d/orvanta-deb-src.$out" >/dev/null || {
      echo "apt sources: cannot write $d/orvanta-deb-src.$out" >&2
      return 1
    }
  done
  APT_SOURCES_ADDED=1
}
