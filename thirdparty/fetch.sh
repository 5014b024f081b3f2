#!/bin/sh
# Fetch and unpack the Debian source packages listed in packages.txt into a cache folder, for
# the cross builds (web, windows). Uses an apt configuration of its own inside the cache, so the
# machine's apt setup is never touched; a package already unpacked there is not fetched again.
#   thirdparty/fetch.sh CACHE      e.g. thirdparty/fetch.sh build-web/thirdparty
# Prints nothing but progress; each package ends up in CACHE/src/<package>.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 1 ] || { echo "usage: $0 CACHE" >&2; exit 2; }
mkdir -p "$1"
cache=$(cd "$1" && pwd)
apt="$cache/apt"
list="$here/packages.txt"

for tool in apt-get dpkg-source; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (apt-get install dpkg-dev)" >&2; exit 1; }
done

# The unpacked folder name for a package: its name and upstream version, as dpkg-source makes it.
unpacked() { # package version
  upstream=${2#*:}
  upstream=${upstream%-*}
  echo "$cache/src/$1-$upstream"
}

missing=""
while read -r pkg ver; do
  case "$pkg" in ''|'#'*) continue ;; esac
  [ -f "$(unpacked "$pkg" "$ver")/.unpacked" ] || missing="$missing $pkg=$ver"
done <"$list"
[ -n "$missing" ] || exit 0

mkdir -p "$apt/sources" "$apt/lists/partial" "$apt/cache/archives/partial" "$cache/dl" "$cache/src"
cat >"$apt/sources/bookworm.sources" <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
aptopts="-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=$apt/sources
  -o Dir::State::Lists=$apt/lists -o Dir::Cache=$apt/cache -o Debug::NoLocking=1
  -o APT::Sandbox::User=root"
# shellcheck disable=SC2086
apt-get $aptopts -qq update

for pinned in $missing; do
  pkg=${pinned%%=*}
  ver=${pinned#*=}
  dest=$(unpacked "$pkg" "$ver")
  echo "thirdparty: fetching $pkg $ver"
  # A point release can replace the pinned version in the archive; then take the newest one
  # the suite has rather than fail the build, and say so.
  # shellcheck disable=SC2086
  if ! apt-cache $aptopts showsrc "$pkg" | grep -qx "Version: $ver"; then
    ver=$(apt-cache $aptopts showsrc "$pkg" | sed -n 's/^Version: //p' | sort -V | tail -n 1)
    echo "thirdparty: $pkg ${pinned#*=} is no longer in the archive; using $ver" >&2
    dest=$(unpacked "$pkg" "$ver")
  fi
  # mpg123's signature file is missing on the server: apt-get exits non-zero although the
  # tarballs arrive, so success is judged by the .dsc being there.
  # shellcheck disable=SC2086
  (cd "$cache/dl" && apt-get $aptopts -qq source --download-only "$pkg=$ver" >/dev/null 2>&1) || true
  dsc=$(ls "$cache/dl/${pkg}_${ver#*:}.dsc" 2>/dev/null) || { echo "$0: could not fetch $pkg $ver" >&2; exit 1; }
  rm -rf "$dest"
  (cd "$cache/src" && dpkg-source --no-check -x "$dsc" "$dest" >/dev/null)
  touch "$dest/.unpacked"
done
