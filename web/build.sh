#!/bin/sh
# Builds the site in OUT/site (default build-web): the kit's libraries from Debian's sources
# (thirdparty/, kept in OUT and reused), then the game for the page with Debian's emscripten.
#   web/build.sh [OUT]
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$repo/build-web}
mkdir -p "$out"
out=$(cd "$out" && pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# Debian's emscripten runs its JS tools with the node on PATH, which may not see Debian's acorn.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

JOBS=$jobs "$repo/thirdparty/build.sh" web "$out/thirdparty" "$out/prefix"
emcmake cmake -S "$repo" -B "$out/game" -DCMAKE_BUILD_TYPE=Release \
  -DBRAKMOOR_WEB_PREFIX="$out/prefix" -DBRAKMOOR_SITE_DIR="$out/site" >"$out/configure.log" \
  || { cat "$out/configure.log"; exit 1; }
cmake --build "$out/game" -j"$jobs"
echo "The site is in $out/site/"
