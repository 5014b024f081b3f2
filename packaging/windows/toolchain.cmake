# Cross-building for 64-bit Windows with Debian's mingw-w64 (posix threads), for the game and for
# the libraries it is built on. Libraries, headers and CMake packages are looked for only in
# BRAKMOOR_WINDOWS_PREFIX, where thirdparty/build.sh windows installs them: installing wine
# brings prebuilt mingw libraries into /usr/x86_64-w64-mingw32 that must never be linked in.
# Programs (msgfmt, the compilers' tools) come from the machine itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT BRAKMOOR_WINDOWS_PREFIX)
  set(BRAKMOOR_WINDOWS_PREFIX "$ENV{BRAKMOOR_WINDOWS_PREFIX}")
endif()
if(NOT BRAKMOOR_WINDOWS_PREFIX)
  message(FATAL_ERROR "Set BRAKMOOR_WINDOWS_PREFIX to the folder the Windows libraries are installed in")
endif()
# Passed on to try_compile projects, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BRAKMOOR_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH ${BRAKMOOR_WINDOWS_PREFIX})
set(CMAKE_PREFIX_PATH ${BRAKMOOR_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config, where a library's build asks it, sees only the prefix too.
set(ENV{PKG_CONFIG_LIBDIR} ${BRAKMOOR_WINDOWS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
