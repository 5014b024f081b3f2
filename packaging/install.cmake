# Installation (cmake --install) and the Debian package (cpack -G DEB).
# Layout under the prefix: games/brakmoor (Debian keeps games' programs in /usr/games, and the
# level designers' tools, which run the game's own code, go with it), share/brakmoor/{data,
# graphic,music}. The program finds share/brakmoor from its own location
# (app/game_folder.cpp), so games/ and share/ must stay siblings: the paths below are fixed
# on purpose rather than taken from GNUInstallDirs.

# --- What names the package and its maker ---
# One reverse-DNS id for the desktop entry, the AppStream file and the icons. The project has
# no domain of its own; io.github.brakmoor is where such a project would live, and the id
# must not change once software centres know it. Lower case, as AppStream recommends.
set(BRAKMOOR_ID io.github.brakmoor.brakmoor)
set(BRAKMOOR_MAINTAINER "Brakmoor placeholder maintainer <maintainer@brakmoor.invalid>"
    CACHE STRING "Name and address of whoever builds and answers for the Debian package")
# The screenshots in docs/ as published on the web (AppStream accepts only URLs). The
# default is a placeholder under the reserved .invalid domain: set it to where they are.
set(BRAKMOOR_SCREENSHOT_URL "https://brakmoor.invalid/screenshots"
    CACHE STRING "Web folder holding title.png, play.png, flood.png, timeout.png, ending.png")
string(REGEX REPLACE "/+$" "" BRAKMOOR_SCREENSHOT_URL "${BRAKMOOR_SCREENSHOT_URL}")
# The release date: SOURCE_DATE_EPOCH when set, else the last commit's date, so that the same
# commit gives the same package; the configure date only outside a git checkout.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE commitTime
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
if(commitTime)
  set(ENV{SOURCE_DATE_EPOCH} ${commitTime})
endif()
string(TIMESTAMP BRAKMOOR_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP BRAKMOOR_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP BRAKMOOR_SOURCE_DATE_EPOCH "%s" UTC)
if(commitTime)
  unset(ENV{SOURCE_DATE_EPOCH})
endif()
# cpack stamps the files in the package with SOURCE_DATE_EPOCH when it is set: the same time,
# so the same bytes, whenever and by whomever the package is made.
configure_file(${PROJECT_SOURCE_DIR}/packaging/cpack_options.cmake.in ${CMAKE_BINARY_DIR}/packaging/cpack_options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/cpack_options.cmake)
# Folders made by the install step get these whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# --- Icon, drawn as text in packaging/icon.txt and scaled here to each size ---
add_executable(brakmoor-make-icon ${PROJECT_SOURCE_DIR}/packaging/make_icon.cpp)
set(BRAKMOOR_ICON_MAP ${PROJECT_SOURCE_DIR}/packaging/icon.txt)
set(BRAKMOOR_ICONS)
foreach(size 32 64 128 256)
  math(EXPR scale "${size} / 32")
  set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${BRAKMOOR_ID}.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND brakmoor-make-icon ${BRAKMOOR_ICON_MAP} ${scale} ${icon}
    DEPENDS brakmoor-make-icon ${BRAKMOOR_ICON_MAP}
    COMMENT "Icon ${size}x${size}")
  list(APPEND BRAKMOOR_ICONS ${icon})
  install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(brakmoor-icons ALL DEPENDS ${BRAKMOOR_ICONS})

# --- Manual pages and the changelog, compressed as Debian keeps them ---
# gzip -9n: the smallest file, and no time stamp in it, so the same sources give the same bytes.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
find_program(BRAKMOOR_GZIP gzip)
set(BRAKMOOR_GZIPPED)
function(brakmoor_install_compressed source name destination)
  if(NOT BRAKMOOR_GZIP)
    install(FILES ${source} DESTINATION ${destination} RENAME ${name})
    return()
  endif()
  set(gz ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ${BRAKMOOR_GZIP} -9 -n -c ${source} > ${gz}
    DEPENDS ${source})
  set(BRAKMOOR_GZIPPED ${BRAKMOOR_GZIPPED} ${gz} PARENT_SCOPE)
  install(FILES ${gz} DESTINATION ${destination})
endfunction()
foreach(page brakmoor.6 brakmoor-replay.6 brakmoor-stages.6 brakmoor-edit.6)
  brakmoor_install_compressed(${PROJECT_SOURCE_DIR}/packaging/${page} ${page} share/man/man6)
endforeach()
brakmoor_install_compressed(${CMAKE_BINARY_DIR}/packaging/changelog changelog share/doc/brakmoor)
add_custom_target(brakmoor-man ALL DEPENDS ${BRAKMOOR_GZIPPED})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/brakmoor)

# --- The program, its files, and the desktop's view of it ---
install(TARGETS brakmoor RUNTIME DESTINATION games)
# Level designers' tools run in their own working folder; they go along for them. The editor has
# no menu entry: it is started on a folder of stages from a terminal.
# brakmoor-package-files builds all the package holds and nothing else (no tests), for packing
# with CMAKE_SKIP_INSTALL_ALL_DEPENDENCY as tests/e2e/package.sh does.
add_custom_target(brakmoor-package-files)
add_dependencies(brakmoor-package-files brakmoor brakmoor-icons brakmoor-man)
if(TARGET brakmoor-translations)
  add_dependencies(brakmoor-package-files brakmoor-translations)
endif()
foreach(tool brakmoor-replay brakmoor-stages brakmoor-edit)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION games)
    add_dependencies(brakmoor-package-files ${tool})
  endif()
endforeach()
# A stripped install (cpack, cmake --install --strip) also drops the compilers' .comment and
# .note sections, as Debian's own packages do.
if(CMAKE_STRIP)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(program brakmoor brakmoor-replay brakmoor-stages brakmoor-edit)
        set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games/\${program}\")
        if(EXISTS \"\${file}\")
          execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                  \"\${file}\" COMMAND_ERROR_IS_FATAL ANY)
        endif()
      endforeach()
    endif()")
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION share/brakmoor/data
        FILES_MATCHING PATTERN "*.csv")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/graphic/ DESTINATION share/brakmoor/graphic
        FILES_MATCHING PATTERN "*.bmp" PATTERN "*.png")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/music/ DESTINATION share/brakmoor/music
        FILES_MATCHING PATTERN "*.mp3")
# The desktop entry starts the game by its full path: games/ is on the PATH of Debian's
# desktop sessions but not under every prefix (~/.local/games is on nobody's). The path is
# known only when installing, as cpack installs under its own prefix.
install(CODE "
  set(BRAKMOOR_ID ${BRAKMOOR_ID})
  include(${PROJECT_SOURCE_DIR}/packaging/desktop_entry.cmake)")
configure_file(${PROJECT_SOURCE_DIR}/packaging/${BRAKMOOR_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${BRAKMOOR_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${BRAKMOOR_ID}.metainfo.xml DESTINATION share/metainfo)

# --- Debian package ---
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brakmoor)
set(CPACK_PACKAGE_VENDOR "Brakmoor")
set(CPACK_PACKAGE_CONTACT "${BRAKMOOR_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "maze game aboard a capsizing ship")
set(CPACK_PACKAGE_DESCRIPTION
  "Guide a survivor through twelve stages of a capsizing ship towards the\n\
deck. Each stage lies in darkness except for a small light around the\n\
player; one time limit runs over the whole game and the ship floods as it\n\
runs down. Played with the keyboard or a gamepad in an 800x600 window.")
# Installed with DESTDIR under the prefix /usr, so that the install step sees the prefix the
# package will have (the desktop entry names the game's full path).
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The font is found through fontconfig at run time, so no linker sees it: it is named here.
# dpkg-shlibdeps names the libraries with the least versions this build needs; where it is
# missing, they are named plainly.
find_program(BRAKMOOR_SHLIBDEPS dpkg-shlibdeps)
if(BRAKMOOR_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libsdl2-2.0-0, libsdl2-image-2.0-0, libsdl2-mixer-2.0-0, libsdl2-ttf-2.0-0, libfontconfig1, libpng16-16, libmpg123-0, fonts-ipafont-gothic")
endif()
include(CPack)
