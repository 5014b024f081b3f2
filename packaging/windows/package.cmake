# The Windows programs as a player gets them: the game a window program with its icon, the
# files the programs need beside them in the build folder (so they run from there under wine),
# and the zip: target windows-zip writes brakmoor-<version>-windows-x64.zip.

# --- The icon, drawn by the same tool as the Linux icons, built for this machine ---
find_program(BRAKMOOR_HOST_CXX NAMES c++ g++ REQUIRED)
set(icon_tool ${CMAKE_BINARY_DIR}/host/brakmoor-make-icon)
add_custom_command(OUTPUT ${icon_tool}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND ${BRAKMOOR_HOST_CXX} -std=c++20 -O1 -o ${icon_tool} ${PROJECT_SOURCE_DIR}/packaging/make_icon.cpp
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/make_icon.cpp
  COMMENT "Icon tool for the build machine")
set(icon ${CMAKE_BINARY_DIR}/brakmoor.ico)
add_custom_command(OUTPUT ${icon}
  COMMAND ${icon_tool} ${PROJECT_SOURCE_DIR}/packaging/icon.txt 4 ${icon}
  DEPENDS ${icon_tool} ${PROJECT_SOURCE_DIR}/packaging/icon.txt)
set(BRAKMOOR_ICO ${icon})
configure_file(${CMAKE_CURRENT_LIST_DIR}/brakmoor.rc.in ${CMAKE_BINARY_DIR}/brakmoor.rc @ONLY)
target_sources(brakmoor PRIVATE ${CMAKE_BINARY_DIR}/brakmoor.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/brakmoor.rc PROPERTIES OBJECT_DEPENDS ${icon})
add_custom_target(brakmoor-icon DEPENDS ${icon})
add_dependencies(brakmoor brakmoor-icon)
# A window program: double-clicked, it opens no console.
set_target_properties(brakmoor PROPERTIES WIN32_EXECUTABLE ON)

# --- Beside the programs: mpg123's DLL, the font, (the catalogues are there already) ---
set(BRAKMOOR_FONT_FILE /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf CACHE FILEPATH
    "The IPA Gothic font the texts are drawn with (Debian's fonts-ipafont-gothic)")
if(NOT EXISTS ${BRAKMOOR_FONT_FILE})
  message(FATAL_ERROR "${BRAKMOOR_FONT_FILE} is missing: apt-get install fonts-ipafont-gothic")
endif()
get_filename_component(mpg123_dll_name ${BRAKMOOR_MPG123_DLL} NAME)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/font/ipag.ttf ${CMAKE_BINARY_DIR}/${mpg123_dll_name}
  COMMAND ${CMAKE_COMMAND} -E copy ${BRAKMOOR_FONT_FILE} ${CMAKE_BINARY_DIR}/font/ipag.ttf
  COMMAND ${CMAKE_COMMAND} -E copy ${BRAKMOOR_MPG123_DLL} ${CMAKE_BINARY_DIR}/${mpg123_dll_name}
  DEPENDS ${BRAKMOOR_FONT_FILE} ${BRAKMOOR_MPG123_DLL})
add_custom_target(brakmoor-beside ALL DEPENDS ${CMAKE_BINARY_DIR}/font/ipag.ttf ${CMAKE_BINARY_DIR}/${mpg123_dll_name})

# --- The zip ---
set(BRAKMOOR_ZIP_NAME brakmoor-${PROJECT_VERSION}-windows-x64)
set(BRAKMOOR_THIRDPARTY_SOURCES "" CACHE PATH
    "The unpacked Debian source packages (thirdparty/fetch.sh's CACHE/src), for the licences")
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt.in ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
add_custom_target(windows-zip
  COMMAND ${CMAKE_COMMAND} -DBINARY_DIR=${CMAKE_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DNAME=${BRAKMOOR_ZIP_NAME} -DSTRIP=${CMAKE_STRIP} -DMPG123_DLL=${mpg123_dll_name}
          -DTHIRDPARTY=${BRAKMOOR_THIRDPARTY_SOURCES} -DPREFIX=${BRAKMOOR_WINDOWS_PREFIX}
          -P ${CMAKE_CURRENT_LIST_DIR}/make_zip.cmake
  DEPENDS brakmoor brakmoor-replay brakmoor-stages brakmoor-beside brakmoor-translations
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Windows zip ${BRAKMOOR_ZIP_NAME}.zip")
