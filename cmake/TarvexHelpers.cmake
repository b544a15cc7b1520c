# Small helpers shared by the CMakeLists of the sub-folders.
include(GoogleTest)

set(TARVEX_SKIP_FOLDERS "" CACHE STRING
  "Sub-folders of tests/, tools/, fuzz/ and bench/ to leave out of the build (a list such as tests/music;bench/music)")

# Adds every direct sub-folder of DIR that has a CMakeLists.txt, in name order.
function(tarvex_add_subfolders dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt
       AND NOT (dir STREQUAL "tests" AND child STREQUAL "support")
       AND NOT "${dir}/${child}" IN_LIST TARVEX_SKIP_FOLDERS)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# The tests labelled "thread" (those that run threads of ours and draw nothing), so a ThreadSanitizer
# build can make just them: `cmake --build build-tsan --target thread_tests`, then `ctest -L thread`.
add_custom_target(thread_tests)

# The drivers tests run on: SDL's offscreen video and dummy audio; the Windows build's tests run
# through Wine under Xvfb with SDL's own Windows video driver.
if(WIN32)
  set(TARVEX_TEST_DRIVERS "SDL_AUDIODRIVER=dummy")
else()
  set(TARVEX_TEST_DRIVERS "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
endif()

# tarvex_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib... [LABELS gl thread] [TIMEOUT seconds]
#                 [ENVIRONMENT NAME=value ...] [ENVIRONMENT_MODIFICATION NAME=op:value ...]
#                 [BOTH_RENDERERS])
# One GoogleTest program whose cases are each a CTest test, named Suite.Case, so that a failure names
# its case. The cases are listed when CTest starts (the program runs with --gtest_list_tests then),
# not at build time. Tests never need a display or a sound card: they run on SDL's offscreen video
# and dummy audio drivers.
# BOTH_RENDERERS: every case runs twice, as Suite.Case on the system's OpenGL 1.1 and as
# gles3/Suite.Case on our GL 1.1 over OpenGL ES 3.0 (tests/support/TestRenderer.cpp selects it from
# TARVEX_TEST_RENDERER before the cases start). Where the build has no ES renderer, only the first.
function(tarvex_add_test)
  cmake_parse_arguments(T "BOTH_RENDERERS" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT;ENVIRONMENT_MODIFICATION" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_BOTH_RENDERERS)
    target_sources(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TestRenderer.cpp)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  # Listing the cases of a program under a sanitizer on a busy machine can take longer than the
  # default five seconds.
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    TEST_LIST ${T_NAME}_TESTS)
  # The labels and the environment are lists, which the discovery's own property pass-through would
  # split apart: a file CTest reads after the discovery's sets them on every case of the program.
  set(environment ${TARVEX_TEST_DRIVERS} TARVEX_SOURCE_DIR=${PROJECT_SOURCE_DIR}
      TARVEX_REALDATA_DIR=${PROJECT_SOURCE_DIR}/../shared/realdata ${T_ENVIRONMENT})
  set(properties_file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_properties.cmake)
  file(WRITE ${properties_file}
    "if(${T_NAME}_TESTS)\n"
    "  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES\n"
    "    TIMEOUT ${T_TIMEOUT}\n"
    "    LABELS \"${T_LABELS}\"\n"
    "    ENVIRONMENT \"${environment}\"\n"
    "    ENVIRONMENT_MODIFICATION \"${T_ENVIRONMENT_MODIFICATION}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_file})
  if(T_BOTH_RENDERERS AND TARVEX_GLES3_RENDERER)
    gtest_discover_tests(${T_NAME}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      TEST_PREFIX "gles3/"
      TEST_LIST ${T_NAME}_GLES3_TESTS)
    set(gles3_properties_file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_gles3_properties.cmake)
    file(WRITE ${gles3_properties_file}
      "if(${T_NAME}_GLES3_TESTS)\n"
      "  set_tests_properties(\${${T_NAME}_GLES3_TESTS} PROPERTIES\n"
      "    TIMEOUT ${T_TIMEOUT}\n"
      "    LABELS \"${T_LABELS};gles3\"\n"
      "    ENVIRONMENT \"${environment};TARVEX_TEST_RENDERER=gles3\"\n"
      "    ENVIRONMENT_MODIFICATION \"${T_ENVIRONMENT_MODIFICATION}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${gles3_properties_file})
  endif()
  if("thread" IN_LIST T_LABELS)
    add_dependencies(thread_tests ${T_NAME})
  endif()
endfunction()

# tarvex_add_fuzz(NAME name SOURCE entry.cpp LIBS lib... CORPUS dir)
# Every fuzz entry point is built twice over: as a plain program that replays its corpus (a CTest
# test in every build), and, with TARVEX_FUZZ under clang, as a libFuzzer program.
function(tarvex_add_fuzz)
  cmake_parse_arguments(F "" "NAME;SOURCE;CORPUS" "LIBS" ${ARGN})
  add_executable(${F_NAME}_replay ${F_SOURCE} ${PROJECT_SOURCE_DIR}/fuzz/support/ReplayMain.cpp)
  target_link_libraries(${F_NAME}_replay PRIVATE ${F_LIBS})
  target_include_directories(${F_NAME}_replay PRIVATE ${PROJECT_SOURCE_DIR}/src)
  add_test(NAME ${F_NAME}_replay COMMAND ${F_NAME}_replay ${F_CORPUS})
  set_tests_properties(${F_NAME}_replay PROPERTIES TIMEOUT 300
    ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
  if(TARVEX_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(${F_NAME}_fuzzer ${F_SOURCE})
    target_compile_options(${F_NAME}_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${F_NAME}_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${F_NAME}_fuzzer PRIVATE ${F_LIBS})
    target_include_directories(${F_NAME}_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/src)
  endif()
endfunction()

# tarvex_add_tool(NAME name SOURCES ... LIBS ...): a command-line tool installed beside the demo.
function(tarvex_add_tool)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()
