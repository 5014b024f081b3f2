#!/bin/sh
# Builds the Windows programs and zip in OUT (default build-windows): the kit's libraries from
# Debian's sources (thirdparty/, kept in OUT and reused), then the game cross-built with Debian's
# mingw-w64, then OUT/brakmoor-<version>-windows-x64.zip.
#   packaging/windows/build.sh [OUT]
set -eu
repo=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$repo/build-windows}
mkdir -p "$out"
out=$(cd "$out" && pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

JOBS=$jobs "$repo/thirdparty/build.sh" windows "$out/thirdparty" "$out/prefix"
cmake -S "$repo" -B "$out/game" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$repo/packaging/windows/toolchain.cmake" -DBRAKMOOR_WINDOWS_PREFIX="$out/prefix" \
  -DBRAKMOOR_THIRDPARTY_SOURCES="$out/thirdparty/src" ${BRAKMOOR_WINDOWS_CMAKE_ARGS:-} >"$out/configure.log" \
  || { cat "$out/configure.log"; exit 1; }
cmake --build "$out/game" -j"$jobs" --target all windows-zip
cp "$out/game/"brakmoor-*-windows-x64.zip "$out/"
ls -l "$out/"brakmoor-*-windows-x64.zip
