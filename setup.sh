#!/bin/sh
# Set up Brakmoor on a Debian machine: install what is missing, build, then play or test.
#   ./setup.sh play    install, build and start the game
#   ./setup.sh test    install, build and run every test
#   ./setup.sh windows install, then cross-build build-windows/brakmoor-<version>-windows-x64.zip
set -eu
cd "$(dirname "$0")"

mode=${1:-}
case "$mode" in
  play|test|windows) ;;
  *) echo "usage: $0 play|test|windows" >&2; exit 2 ;;
esac

packages="build-essential cmake pkg-config libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev
  libsdl2-ttf-dev libfontconfig-dev fonts-ipafont-gothic gettext libpng-dev libmpg123-dev"
# The Windows build: Debian's mingw-w64 and the tools that fetch and unpack Debian's sources.
windows_packages="g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  dpkg-dev debian-archive-keyring bzip2 xz-utils"
if [ "$mode" = windows ]; then
  packages="build-essential cmake gettext fonts-ipafont-gothic $windows_packages"
fi
if [ "$mode" = test ]; then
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
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"

if [ "$mode" = play ]; then
  exec ./build/brakmoor
fi
# Headless: no display and no sound card are needed.
SDL_AUDIODRIVER=dummy ctest --test-dir build --output-on-failure -j"$jobs"
