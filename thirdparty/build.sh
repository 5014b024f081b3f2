#!/bin/sh
# Build the kit's libraries (zlib, libpng, FreeType, mpg123, SDL2, SDL2_image, SDL2_ttf,
# SDL2_mixer) as static libraries for a cross target, from the Debian sources fetch.sh unpacks.
#   thirdparty/build.sh TARGET CACHE PREFIX     TARGET: web or windows
# CACHE holds the sources (see fetch.sh) and the build folders; PREFIX receives include/ and
# lib/. A library whose install stamp is in PREFIX is not built again.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 3 ] || { echo "usage: $0 TARGET CACHE PREFIX" >&2; exit 2; }
target=$1
mkdir -p "$2" "$3"
cache=$(cd "$2" && pwd)
prefix=$(cd "$3" && pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

"$here/fetch.sh" "$cache"

# Per target: how to run CMake and configure, and the flags every library shares.
case "$target" in
  web)
    command -v emcmake >/dev/null || { echo "$0: emscripten is missing (apt-get install emscripten)" >&2; exit 1; }
    # Debian's emscripten runs its JS tools with the node on PATH, which may not see Debian's acorn.
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
    cmake_run() { emcmake cmake "$@"; }
    configure_run() { emconfigure "$@"; }
    cflags="-O2"
    # The wasm target has 32-bit longs and 64-bit files; mpg123's probe misreads the latter.
    mpg123_opts="-DHAVE_SIZEOF_LONG=TRUE -DSIZEOF_LONG=4 -DHAVE_SIZEOF_OFF_T=TRUE -DSIZEOF_OFF_T=8"
    sdl2_opts="-DSDL_PTHREADS=OFF -DSDL_THREADS=OFF"
    image_opts="-DSDL2IMAGE_JPG=OFF"
    ;;
  windows)
    # Debian's mingw-w64 with posix threads; the toolchain file keeps every search in PREFIX.
    for tool in x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix; do
      command -v "$tool" >/dev/null || { echo "$0: $tool is missing (apt-get install mingw-w64)" >&2; exit 1; }
    done
    toolchain="$here/../packaging/windows/toolchain.cmake"
    cmake_run() { cmake -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DBRAKMOOR_WINDOWS_PREFIX="$prefix" "$@"; }
    configure_run() {
      CHOST=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar \
        RANLIB=x86_64-w64-mingw32-ranlib "$@"
    }
    # mpg123's DLL takes 64-bit file offsets (its functions end in _64): its callers agree.
    cflags="-O2 -D_FILE_OFFSET_BITS=64"
    # mpg123 is LGPL-2.1: a DLL beside the programs, which a player may replace.
    mpg123_opts="-DBUILD_SHARED_LIBS=ON"
    sdl2_opts=""
    image_opts="-DSDL2IMAGE_JPG=ON"
    ;;
  *) echo "$0: unknown target $target" >&2; exit 2 ;;
esac

src() { # package: its unpacked source folder
  ls -d "$cache/src/$1"-[0-9]* | head -n 1
}

# CMake build of one library: name, source folder, then its own options.
cmake_lib() {
  name=$1 dir=$2
  shift 2
  [ -f "$prefix/.built-$name" ] && return 0
  # ONLY=name builds that one library alone (its dependencies must be there already).
  [ -z "${ONLY:-}" ] || [ "$ONLY" = "$name" ] || return 0
  echo "thirdparty: building $name for $target"
  start=$(date +%s)
  b="$cache/build-$target/$name"
  rm -rf "$b"
  cmake_run -S "$dir" -B "$b" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cflags" "$@" >"$b.log" 2>&1 \
    || { tail -n 30 "$b.log" >&2; exit 1; }
  cmake --build "$b" -j"$jobs" >>"$b.log" 2>&1 && cmake --install "$b" >>"$b.log" 2>&1 \
    || { tail -n 30 "$b.log" >&2; exit 1; }
  touch "$prefix/.built-$name"
  echo "thirdparty: $name took $(( $(date +%s) - start )) s"
}

# zlib: its own configure script (its CMake build installs a shared library only under some names).
if [ ! -f "$prefix/.built-zlib" ]; then
  echo "thirdparty: building zlib for $target"
  b="$cache/build-$target/zlib"
  rm -rf "$b" && mkdir -p "$b" && cp -a "$(src zlib)/." "$b/"
  (cd "$b" && CFLAGS="$cflags" configure_run ./configure --static --prefix="$prefix" && make -j"$jobs" libz.a \
     && make install) >"$b.log" 2>&1 || { tail -n 30 "$b.log" >&2; exit 1; }
  touch "$prefix/.built-zlib"
fi
zlib="-DZLIB_INCLUDE_DIR=$prefix/include -DZLIB_LIBRARY=$prefix/lib/libz.a"

cmake_lib libpng "$(src libpng1.6)" $zlib -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF

# FreeType with the zlib above: its private zlib would clash with it at link time.
cmake_lib freetype "$(src freetype)" $zlib -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
  -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON

# mpg123's CMake uses check_type_size without including it, and the off_t probe misreads under
# emcc: the sizes are seeded for the 32-bit wasm target with 64-bit files.
mkdir -p "$cache/build-$target"
echo 'include(CheckTypeSize)' >"$cache/build-$target/check-type-size.cmake"
# shellcheck disable=SC2086
cmake_lib mpg123 "$(src mpg123)/ports/cmake" -DBUILD_LIBOUT123=OFF -DBUILD_PROGRAMS=OFF \
  -DNETWORK=OFF -DIPV6=OFF -DCMAKE_PROJECT_INCLUDE="$cache/build-$target/check-type-size.cmake" $mpg123_opts

# shellcheck disable=SC2086
cmake_lib sdl2 "$(src libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL2_DISABLE_SDL2MAIN=ON $sdl2_opts

# shellcheck disable=SC2086
cmake_lib sdl2_image "$(src libsdl2-image)" -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_VENDORED=OFF \
  -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
  -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_PNG=ON $image_opts

cmake_lib sdl2_ttf "$(src libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DSDL2TTF_SAMPLES=OFF -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2" \
  -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a"

cmake_lib sdl2_mixer "$(src libsdl2-mixer)" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_MPG123=ON \
  -DSDL2MIXER_MP3_MPG123_SHARED=OFF -DSDL2MIXER_MP3_DRMP3=OFF -DSDL2MIXER_CMD=OFF \
  -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
  -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON

# The unit suites that run under wine need GoogleTest for Windows too (Debian's googletest sources).
if [ "$target" = windows ]; then
  cmake_lib googletest /usr/src/googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
fi
