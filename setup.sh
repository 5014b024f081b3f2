#!/bin/sh
# Set up Brakmoor on a Debian machine: install what is missing, build, then play or test.
#   ./setup.sh play    install, build and start the game
#   ./setup.sh test    install, build and run every test
set -eu
cd "$(dirname "$0")"

mode=${1:-}
case "$mode" in
  play|test) ;;
  *) echo "usage: $0 play|test" >&2; exit 2 ;;
esac

packages="build-essential cmake pkg-config libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev
  libsdl2-ttf-dev libfontconfig-dev fonts-ipafont-gothic gettext libpng-dev libmpg123-dev"
if [ "$mode" = test ]; then
  packages="$packages googletest libgtest-dev lame imagemagick sox libsox-fmt-mp3 mpg123 xvfb xauth xdotool openbox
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
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"

if [ "$mode" = play ]; then
  exec ./build/brakmoor
fi
# Headless: no display and no sound card are needed.
SDL_AUDIODRIVER=dummy ctest --test-dir build --output-on-failure -j"$jobs"
