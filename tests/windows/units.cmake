# The unit suites that need nothing of Linux, built for Windows (with -DBRAKMOOR_WINDOWS_TESTS=ON)
# and run under wine by units.sh: the kit's files, drawing, pictures, text and headless run, the
# script and recording formats and the JSON writers, the stage checker on damaged stages. The
# suites that start programs (through fork and exec), call ImageMagick, lame or sox, or drive X11
# stay Linux-only.
option(BRAKMOOR_WINDOWS_TESTS "Build the unit suites that run under wine" OFF)
if(NOT BRAKMOOR_WINDOWS_TESTS)
  return()
endif()
find_package(GTest REQUIRED)
set(t ${PROJECT_SOURCE_DIR}/tests)
# The suites' helpers without the program runner (fork and exec); mkdtemp from a shim.
add_library(windows_test_common STATIC ${t}/common/json.cpp ${t}/common/temp_dir.cpp)
target_include_directories(windows_test_common PUBLIC ${t})
target_compile_options(windows_test_common PRIVATE -include ${CMAKE_CURRENT_SOURCE_DIR}/posix_shim.h)

function(windows_unit name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE windows_test_common GTest::gtest GTest::gtest_main)
  target_compile_options(${name} PRIVATE -include ${CMAKE_CURRENT_SOURCE_DIR}/posix_shim.h)
endfunction()

windows_unit(kit_tests ${t}/kit/alloc_count.cpp ${t}/kit/files_test.cpp ${t}/kit/headless_test.cpp
             ${t}/kit/images_test.cpp ${t}/kit/queued_draw_test.cpp ${t}/kit/raster_test.cpp)
target_include_directories(kit_tests PRIVATE ${PROJECT_SOURCE_DIR}/platform)
target_link_libraries(kit_tests PRIVATE brakmoor_kit PkgConfig::SDL2)

windows_unit(replay_unit_tests ${t}/replay/script_test.cpp ${t}/replay/pad_script_test.cpp
             ${t}/replay/options_test.cpp ${t}/replay/json_out_test.cpp)
target_link_libraries(replay_unit_tests PRIVATE brakmoor_runs brakmoor_runs_trace brakmoor_replay_options)

windows_unit(stages_robust_test ${t}/stages/robust_test.cpp)
target_compile_definitions(stages_robust_test PRIVATE BRAKMOOR_ROOT_DIR=".")
target_link_libraries(stages_robust_test PRIVATE brakmoor_stages_check)
