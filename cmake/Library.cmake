# Standard headers nearly every source reads: parsed once per target instead of once per
# source when VELMORA_PCH is on. Not <filesystem>: it brings std::quoted and other names
# that argument-dependent lookup would then prefer to a source's own helpers.
set(VELMORA_STD_HEADERS
  <algorithm> <array> <cmath> <cstddef> <cstdint> <cstring> <functional> <limits> <map>
  <memory> <optional> <span> <string> <string_view> <unordered_map> <utility> <variant>
  <vector>)
# The tests read the test framework, which brings the stream headers anyway.
set(VELMORA_TEST_HEADERS ${VELMORA_STD_HEADERS} <filesystem> <gtest/gtest.h>)

# Precompiles the given headers for a target, with clang only: GCC spends about as long
# loading its large precompiled headers as it saves parsing. clang must leave the timestamp
# out of the precompiled header, or ccache could never reuse what was compiled against it.
function(velmora_precompile target)
  if(NOT VELMORA_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${ARGN})
  target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
endfunction()

# One static library per layout folder. Sources are picked up from the folder, so adding a
# component is adding its header/source pair. In a fuzzing build the libraries carry
# libFuzzer's coverage instrumentation: the fuzz targets steer by it.
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    if(VELMORA_FUZZ)
      target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    velmora_precompile(${name} ${VELMORA_STD_HEADERS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# In a sanitized build the tests' own code is compiled without optimisation: it is a list
# of checks run once, and optimising the expanded assertion macros costs far more time than
# the checks ever take. The code under test keeps the build's optimisation.
function(velmora_test_code target)
  if(VELMORA_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# Window tests run each test process on a virtual display of its own where Xvfb and xauth
# are installed (scripts/own_display.sh); elsewhere they use the display they are given.
find_program(VELMORA_XVFB Xvfb)
find_program(VELMORA_XAUTH xauth)
if(VELMORA_XVFB AND VELMORA_XAUTH)
  set(VELMORA_OWN_DISPLAY bash ${PROJECT_SOURCE_DIR}/scripts/own_display.sh)
else()
  set(VELMORA_OWN_DISPLAY "")
  message(STATUS "Xvfb or xauth not found: window tests share the display they are given")
endif()

# Tests that start Mesa's software Vulkan or talk to an X server run without leak reports in
# a sanitized build, however CTest is started: those libraries keep allocations alive until
# exit, and the report fails a test that passed, after minutes of reading their stacks.
# Prepended, so that options the environment gives (scripts/test.sh sets the same) come
# later and win.
if(VELMORA_SANITIZE)
  set(VELMORA_DISPLAY_TEST_ENV "ASAN_OPTIONS=string_prepend:detect_leaks=0:")
else()
  set(VELMORA_DISPLAY_TEST_ENV "")
endif()

# A test executable built from every source of a tests/ folder. CTest runs it in shards of
# about 40 cases (GoogleTest's own sharding): a sanitized process costs more to start than
# most cases take to run, so one process per case would spend most of the time starting.
# With VELMORA_CTEST_PER_CASE each case is its own CTest test instead.
function(velmora_test_folder name)
  # WINDOWS: the cases open windows or GPU devices. Each test process then gets a virtual
  # display of its own, so that no window of a test running beside it can take the focus
  # or the key presses, and every case a time limit that ends a hung case naming it.
  # SERIAL: a GoogleTest filter of cases that must not run beside any other test on a shared
  # display (they press keys, which go to whichever window has the focus); where the tests
  # cannot have displays of their own they run as one test of their own, alone.
  cmake_parse_arguments(ARG "WINDOWS" "SERIAL" "DEPS;LABELS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE velmora_testkit GTest::gtest_main GTest::gmock ${ARG_DEPS})
  # Every skipped case is listed for CI (VELMORA_SKIP_LOG).
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/skip_log.cpp)
  set(launcher "")
  if(ARG_WINDOWS)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/test_time_limit.cpp)
    set(launcher ${VELMORA_OWN_DISPLAY})
  endif()
  velmora_test_code(${name})
  velmora_precompile(${name} ${VELMORA_TEST_HEADERS})
  set(props "")
  if(ARG_LABELS)
    set(props LABELS "${ARG_LABELS}")
  endif()
  if(ARG_WINDOWS AND VELMORA_DISPLAY_TEST_ENV)
    list(APPEND props ENVIRONMENT_MODIFICATION "${VELMORA_DISPLAY_TEST_ENV}")
  endif()
  if(VELMORA_CTEST_PER_CASE)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
    return()
  endif()
  set(cases 0)
  foreach(src ${sources})
    file(STRINGS ${src} lines REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(")
    list(LENGTH lines count)
    math(EXPR cases "${cases} + ${count}")
  endforeach()
  math(EXPR shards "(${cases} + 39) / 40")
  if(shards LESS 1)
    set(shards 1)
  elseif(shards GREATER 8)
    set(shards 8)
  endif()
  math(EXPR last "${shards} - 1")
  set(filter "")
  if(ARG_SERIAL AND NOT launcher)
    set(filter "--gtest_filter=-${ARG_SERIAL}")
    add_test(NAME ${name}.serial COMMAND ${name} --gtest_brief=1 "--gtest_filter=${ARG_SERIAL}")
    set_tests_properties(${name}.serial PROPERTIES RUN_SERIAL TRUE ${props})
  endif()
  foreach(index RANGE ${last})
    add_test(NAME ${name}.shard${index} COMMAND ${launcher} $<TARGET_FILE:${name}> --gtest_brief=1 ${filter})
    set_tests_properties(${name}.shard${index} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}" ${props})
  endforeach()
endfunction()

# The game folders call each other (the world routes to the scene slots, the scene graph
# to the characters, ...): their static libraries link one another, which CMake allows for
# static libraries, and every one of them links the audio library.
function(velmora_link_game_libraries)
  set(game_libs "")
  foreach(folder ${VELMORA_GAME_FOLDERS})
    get_target_property(type velmora_game_${folder} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND game_libs velmora_game_${folder})
    endif()
  endforeach()
  get_target_property(audio_type velmora_audio TYPE)
  foreach(lib ${game_libs})
    foreach(other ${game_libs})
      if(NOT other STREQUAL lib)
        target_link_libraries(${lib} PUBLIC ${other})
      endif()
    endforeach()
    target_link_libraries(${lib} PUBLIC velmora_audio)
  endforeach()
  set(VELMORA_GAME_LIBRARIES ${game_libs} velmora_audio PARENT_SCOPE)
endfunction()
