# Run at install time (install.cmake): writes the desktop entry with the installed game's full
# path, which only the install step knows. Needs BRAKMOOR_ID; CMAKE_INSTALL_PREFIX and DESTDIR
# are the install step's own.
set(game "${CMAKE_INSTALL_PREFIX}/games/brakmoor")
# TryExec is a plain string: only a backslash needs escaping. Exec is split like a command
# line: a path with a space or a reserved character goes in double quotes with ", `, $ and \
# escaped, and that escaping backslash is doubled again as a string; % is always doubled.
string(REPLACE "\\" "\\\\" BRAKMOOR_GAME_PATH "${game}")
string(REPLACE "%" "%%" exec "${game}")
if(exec MATCHES "[ \t\"'`$\\\\<>~|&;*?#()]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
set(BRAKMOOR_GAME_EXEC "${exec}")
set(entry "share/applications/${BRAKMOOR_ID}.desktop")
message(STATUS "Installing: $ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${entry}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/${BRAKMOOR_ID}.desktop.in"
               "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/${entry}")
