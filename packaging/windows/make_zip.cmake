# Stages the Windows zip's folder and zips it (cmake -P; the variables come from windows-zip).
set(stage ${BINARY_DIR}/zip/${NAME})
file(REMOVE_RECURSE ${BINARY_DIR}/zip)
file(MAKE_DIRECTORY ${stage}/licences ${stage}/font)

foreach(program brakmoor brakmoor-replay brakmoor-stages)
  execute_process(COMMAND ${STRIP} -o ${stage}/${program}.exe ${BINARY_DIR}/${program}.exe
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(COPY ${BINARY_DIR}/${MPG123_DLL} DESTINATION ${stage})
foreach(folder data graphic music)
  file(COPY ${SOURCE_DIR}/${folder} DESTINATION ${stage})
endforeach()
file(COPY ${BINARY_DIR}/font/ipag.ttf DESTINATION ${stage}/font)
file(COPY ${BINARY_DIR}/locale DESTINATION ${stage} FILES_MATCHING PATTERN "*.mo")
file(COPY ${BINARY_DIR}/README.txt DESTINATION ${stage})

# Licences: the game's own, then every library and runtime inside the programs, from Debian's
# copyright files of the very sources they were built from.
set(l ${stage}/licences)
file(COPY_FILE ${SOURCE_DIR}/packaging/copyright ${l}/brakmoor.txt)
file(COPY_FILE ${SOURCE_DIR}/packaging/windows/mpg123-dll.txt ${l}/mpg123-dll.txt)
if(NOT THIRDPARTY OR NOT IS_DIRECTORY ${THIRDPARTY})
  message(FATAL_ERROR "THIRDPARTY must name the unpacked Debian sources (thirdparty/fetch.sh CACHE/src)")
endif()
foreach(package libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer freetype libpng1.6 zlib mpg123)
  file(GLOB dirs LIST_DIRECTORIES true ${THIRDPARTY}/${package}-[0-9]*)
  list(GET dirs 0 dir)
  if(NOT EXISTS ${dir}/debian/copyright)
    message(FATAL_ERROR "No debian/copyright in ${dir}")
  endif()
  file(COPY_FILE ${dir}/debian/copyright ${l}/${package}.txt)
endforeach()
file(COPY_FILE /usr/share/common-licenses/LGPL-2.1 ${l}/LGPL-2.1.txt)
file(COPY_FILE /usr/share/doc/fonts-ipafont-gothic/copyright ${l}/fonts-ipafont-gothic.txt)
# The C, C++ and thread runtimes linked into the programs.
file(COPY_FILE /usr/share/doc/mingw-w64-common/copyright ${l}/mingw-w64-runtime.txt)
file(COPY_FILE /usr/share/doc/gcc-mingw-w64-base/copyright ${l}/gcc-runtime.txt)

# The same bytes from the same files: entries dated by the last commit (or SOURCE_DATE_EPOCH).
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct OUTPUT_VARIABLE epoch
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR NOT epoch)
    set(epoch 0)
  endif()
endif()
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
string(TIMESTAMP stamp "%Y-%m-%d %H:%M:%S UTC" UTC)
file(REMOVE ${BINARY_DIR}/${NAME}.zip)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${BINARY_DIR}/${NAME}.zip --format=zip "--mtime=${stamp}" ${NAME}
                WORKING_DIRECTORY ${BINARY_DIR}/zip COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Wrote ${BINARY_DIR}/${NAME}.zip")
