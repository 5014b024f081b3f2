# The Windows build (configured with packaging/windows/toolchain.cmake): the kit's libraries from
# the build's own prefix, the programs linked statically but for mpg123's DLL, the game as a
# window program with its icon, and the zip a player unpacks.

# --- Libraries, as the Linux build's pkg-config targets ---
# Built static (SDL2's add-ons install no .pc files then), so every library and the Windows
# libraries SDL needs are listed here, in link order.
function(brakmoor_windows_library var)
  find_library(${var} NAMES ${ARGN} REQUIRED NO_DEFAULT_PATH PATHS ${BRAKMOOR_WINDOWS_PREFIX}/lib)
endfunction()
brakmoor_windows_library(WIN_SDL2_MIXER SDL2_mixer)
brakmoor_windows_library(WIN_SDL2_IMAGE SDL2_image)
brakmoor_windows_library(WIN_SDL2_TTF SDL2_ttf)
brakmoor_windows_library(WIN_SDL2 SDL2)
brakmoor_windows_library(WIN_FREETYPE freetype)
brakmoor_windows_library(WIN_PNG png16 png)
brakmoor_windows_library(WIN_Z z)
# mpg123 through its import library: the programs load libmpg123.dll from beside them.
brakmoor_windows_library(WIN_MPG123 libmpg123.dll.a mpg123.dll.a)
set(BRAKMOOR_WINDOWS_SYSTEM_LIBS
  kernel32 user32 gdi32 winmm imm32 ole32 oleaut32 version uuid advapi32 setupapi shell32 dinput8)

add_library(PkgConfig::SDL2 INTERFACE IMPORTED GLOBAL)
target_include_directories(PkgConfig::SDL2 INTERFACE ${BRAKMOOR_WINDOWS_PREFIX}/include/SDL2
                           ${BRAKMOOR_WINDOWS_PREFIX}/include)
target_link_libraries(PkgConfig::SDL2 INTERFACE ${WIN_SDL2_MIXER} ${WIN_SDL2_IMAGE} ${WIN_SDL2_TTF} ${WIN_SDL2}
                      ${WIN_FREETYPE} ${WIN_MPG123} ${WIN_PNG} ${WIN_Z} ${BRAKMOOR_WINDOWS_SYSTEM_LIBS})
target_compile_definitions(PkgConfig::SDL2 INTERFACE SDL_MAIN_HANDLED)
add_library(PkgConfig::KIT_CODECS INTERFACE IMPORTED GLOBAL)
target_link_libraries(PkgConfig::KIT_CODECS INTERFACE ${WIN_PNG} ${WIN_MPG123} ${WIN_Z})
target_include_directories(PkgConfig::KIT_CODECS INTERFACE ${BRAKMOOR_WINDOWS_PREFIX}/include)
# mpg123's DLL has 64-bit file offsets (thirdparty/build.sh builds every library so).
target_compile_definitions(PkgConfig::KIT_CODECS INTERFACE _FILE_OFFSET_BITS=64)
file(GLOB BRAKMOOR_MPG123_DLL ${BRAKMOOR_WINDOWS_PREFIX}/bin/*mpg123*.dll)
if(NOT BRAKMOOR_MPG123_DLL)
  message(FATAL_ERROR "No mpg123 DLL in ${BRAKMOOR_WINDOWS_PREFIX}/bin")
endif()

# The C and C++ runtimes and winpthreads go into every program: only Windows' own DLLs and
# mpg123's are needed beside them.
add_link_options(-static)
# printf and friends from mingw-w64's own C99 implementation, the same in every program.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1 UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
