# Installation (cmake --install) and the Debian package (cpack -G DEB).
# Layout under the prefix: bin/brakmoor, share/brakmoor/{data,graphic,music}. The program
# finds share/brakmoor from its own location (app/game_folder.cpp), so bin/ and share/
# must stay siblings: the paths below are fixed on purpose rather than taken from
# GNUInstallDirs.

# --- Icon, drawn as text in packaging/icon.txt and scaled here to each size ---
add_executable(brakmoor-make-icon ${PROJECT_SOURCE_DIR}/packaging/make_icon.cpp)
set(BRAKMOOR_ICON_MAP ${PROJECT_SOURCE_DIR}/packaging/icon.txt)
set(BRAKMOOR_ICONS)
foreach(size 32 64 128 256)
  math(EXPR scale "${size} / 32")
  set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/brakmoor.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND brakmoor-make-icon ${BRAKMOOR_ICON_MAP} ${scale} ${icon}
    DEPENDS brakmoor-make-icon ${BRAKMOOR_ICON_MAP}
    COMMENT "Icon ${size}x${size}")
  list(APPEND BRAKMOOR_ICONS ${icon})
  install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(brakmoor-icons ALL DEPENDS ${BRAKMOOR_ICONS})

# --- Manual page, compressed as Debian keeps them ---
find_program(BRAKMOOR_GZIP gzip)
if(BRAKMOOR_GZIP)
  set(BRAKMOOR_MAN ${CMAKE_BINARY_DIR}/man/brakmoor.6.gz)
  add_custom_command(OUTPUT ${BRAKMOOR_MAN}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${BRAKMOOR_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/brakmoor.6 > ${BRAKMOOR_MAN}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/brakmoor.6)
  add_custom_target(brakmoor-man ALL DEPENDS ${BRAKMOOR_MAN})
else()
  set(BRAKMOOR_MAN ${PROJECT_SOURCE_DIR}/packaging/brakmoor.6)
endif()
install(FILES ${BRAKMOOR_MAN} DESTINATION share/man/man6)

# --- The program, its files, and the desktop's view of it ---
install(TARGETS brakmoor RUNTIME DESTINATION bin)
# Level designers' tools run in their own working folder; they go along for them.
foreach(tool brakmoor-replay brakmoor-stages)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION bin)
  endif()
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION share/brakmoor/data
        FILES_MATCHING PATTERN "*.csv")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/graphic/ DESTINATION share/brakmoor/graphic
        FILES_MATCHING PATTERN "*.bmp" PATTERN "*.png")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/music/ DESTINATION share/brakmoor/music
        FILES_MATCHING PATTERN "*.mp3")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/brakmoor.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/brakmoor.metainfo.xml DESTINATION share/metainfo)

# --- Debian package ---
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brakmoor)
set(CPACK_PACKAGE_VENDOR "Brakmoor")
set(CPACK_PACKAGE_CONTACT "Brakmoor developers <brakmoor@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "maze game aboard a capsizing ship")
set(CPACK_PACKAGE_DESCRIPTION
  "Guide a survivor through twelve stages of a capsizing ship towards the deck.\n\
Each stage lies in darkness except for a small light around the player; one time\n\
limit runs over the whole game and the ship floods as it runs down. Played with\n\
the keyboard in an 800x600 window.")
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
    "libsdl2-2.0-0, libsdl2-image-2.0-0, libsdl2-mixer-2.0-0, libsdl2-ttf-2.0-0, libfontconfig1, fonts-ipafont-gothic")
endif()
include(CPack)
