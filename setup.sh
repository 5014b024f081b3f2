#!/bin/sh
# Set up Brakmoor on a Debian machine: install what is missing, build, then play or test.
#   ./setup.sh play    install, build and start the game
#   ./setup.sh test    install, build and run every test
#   ./setup.sh windows install, then cross-build build-windows/brakmoor-<version>-windows-x64.zip
#   ./setup.sh web     install, build the page into build-web/site/ and serve it on
#                      http://127.0.0.1:8000/ until stopped (--no-serve: only build)
set -eu
cd "$(dirname "$0")"

mode=${1:-}
case "$mode" in
  play|test|windows|web) ;;
  *) echo "usage: $0 play|test|windows|web [--no-serve]" >&2; exit 2 ;;
esac
serve=yes
if [ "$mode" = web ] && [ $# -gt 1 ]; then
  [ "$2" = --no-serve ] || { echo "usage: $0 web [--no-serve]" >&2; exit 2; }
  serve=no
fi

packages="build-essential cmake pkg-config libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev
  libsdl2-ttf-dev libfontconfig-dev fonts-ipafont-gothic gettext libpng-dev libmpg123-dev"
# The Windows build: Debian's mingw-w64 and the tools that fetch and unpack Debian's sources.
windows_packages="g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  dpkg-dev debian-archive-keyring bzip2 xz-utils"
if [ "$mode" = windows ]; then
  packages="build-essential cmake gettext fonts-ipafont-gothic $windows_packages"
fi
# The page: Debian's emscripten, the tools that fetch and unpack Debian's sources, the font
# subsetter; the site is served with Python's own server.
web_packages="build-essential cmake python3 gettext fonts-ipafont-gothic emscripten fonttools
  dpkg-dev debian-archive-keyring bzip2 xz-utils"
if [ "$mode" = web ]; then
  packages=$web_packages
fi
if [ "$mode" = test ]; then
  # The page's tests drive Debian's Chromium with puppeteer-core from npm (the machine's Node.js
  # and npm where it has them, Debian's otherwise).
  packages="$packages $web_packages chromium"
  command -v npm >/dev/null || packages="$packages nodejs npm"
  packages="$packages $windows_packages wine wine64 googletest libgtest-dev lame imagemagick sox libsox-fmt-mp3 mpg123 xvfb xauth xdotool openbox
    x11-utils clang libbenchmark-dev
    lintian appstream desktop-file-utils man-db"
fi

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
fi

jobs=$(nproc 2>/dev/null || echo 2)
if [ "$mode" = windows ]; then
  exec packaging/windows/build.sh build-windows
fi
if [ "$mode" = web ]; then
  web/build.sh build-web
  [ "$serve" = yes ] || exit 0
  echo "Brakmoor: http://127.0.0.1:8000/ (Ctrl+C stops the server)"
  cd build-web/site && exec python3 -m http.server 8000 --bind 127.0.0.1
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"

if [ "$mode" = play ]; then
  exec ./build/brakmoor
fi
# puppeteer-core for the page's tests, at the versions tests/web/package-lock.json names.
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
# Headless: no display and no sound card are needed.
SDL_AUDIODRIVER=dummy ctest --test-dir build --output-on-failure -j"$jobs"
