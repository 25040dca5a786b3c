# brivok_library(<dir> [DEPS <public deps>...] [PRIVATE_DEPS <deps>...] [TEST_DEPS <deps>...]
#                [ALONE <sources>...] [PCH <headers>... | PCH_FROM <dir>])
#
# Builds every .cpp under the calling directory into the static library brivok_<dir>, except
# main.cpp and whatever lies in a tests/ folder at any depth (<dir>/tests/, and the tests kept
# beside their code such as engine/cmd/draw/tests/); those all go into the one test program
# brivok_<dir>_tests. Sources are globbed so that adding a file needs no edit here. ALONE names
# sources (relative to the calling directory) compiled on their own, outside the unity batches.
# The real files sit beside the repository (../shared/testdata); a worktree one level deeper finds
# them one folder further up. Tests skip what they cannot find.
# With BRIVOK_PCH, PCH precompiles the third-party headers and the named project headers (relative
# to the repository) for the library and for its test program; PCH_FROM uses those of the library
# <dir> instead, which must be compiled with the same flags.
set(_testdata "${PROJECT_SOURCE_DIR}/../shared/testdata")
if(NOT EXISTS "${_testdata}" AND EXISTS "${PROJECT_SOURCE_DIR}/../../shared/testdata")
  set(_testdata "${PROJECT_SOURCE_DIR}/../../shared/testdata")
endif()
if(DEFINED ENV{BRIVOK_TESTDATA})
  set(_testdata "$ENV{BRIVOK_TESTDATA}")
endif()
set(BRIVOK_TESTDATA "${_testdata}" CACHE PATH "Real DXF and DWG files used by integration tests")

function(brivok_library dir)
  cmake_parse_arguments(ARG "" "PCH_FROM" "DEPS;PRIVATE_DEPS;TEST_DEPS;ALONE;PCH" ${ARGN})
  if(ARG_ALONE)
    set_source_files_properties(${ARG_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  # Paths relative to the library's folder, so that the folders above it never match.
  file(GLOB_RECURSE all RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  set(srcs ${all})
  list(FILTER srcs EXCLUDE REGEX "(^|/)tests/")
  list(FILTER srcs EXCLUDE REGEX "(^|/)main\\.cpp$")
  set(tsrcs ${all})
  list(FILTER tsrcs INCLUDE REGEX "(^|/)tests/")
  add_library(brivok_${dir} STATIC ${srcs})
  target_include_directories(brivok_${dir} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(brivok_${dir} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  brivok_unity(brivok_${dir})
  if(BRIVOK_TESTS)
    if(tsrcs)
      brivok_test_program(brivok_${dir}_tests ${tsrcs})
      target_link_libraries(brivok_${dir}_tests PRIVATE brivok_${dir} ${ARG_TEST_DEPS})
    endif()
  endif()
  if(BRIVOK_PCH AND (ARG_PCH OR ARG_PCH_FROM))
    set(targets brivok_${dir})
    if(TARGET brivok_${dir}_tests)
      list(APPEND targets brivok_${dir}_tests)
    endif()
    foreach(t IN LISTS targets)
      if(ARG_PCH)
        set(own)
        foreach(h IN LISTS ARG_PCH)
          list(APPEND own "${PROJECT_SOURCE_DIR}/${h}")
        endforeach()
        set(kit ${BRIVOK_PCH_COMMON})
        if(t MATCHES "_tests$")
          list(APPEND kit ${BRIVOK_PCH_TEST})
        endif()
        target_precompile_headers(${t} PRIVATE ${kit} ${own})
      else()
        string(REPLACE "brivok_${dir}" "brivok_${ARG_PCH_FROM}" donor "${t}")
        if(TARGET ${donor})
          target_precompile_headers(${t} REUSE_FROM ${donor})
        endif()
      endif()
    endforeach()
  endif()
endfunction()

# A GoogleTest program whose cases CTest lists one by one. Its own code is compiled with little
# optimisation whatever the build type: the optimiser spends most of a test file's compile time
# inlining assertion and JSON templates, while the time a test runs goes to the optimised
# libraries it links.
function(brivok_test_program name)
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE ${BRIVOK_TEST_OPT})
  if(BRIVOK_UNITY_TESTS)
    brivok_unity(${name})
  endif()
  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_compile_definitions(${name} PRIVATE
    BRIVOK_TESTDATA="${BRIVOK_TESTDATA}"
    BRIVOK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    BRIVOK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()

# Unity batches: each folder's sources are compiled a few at a time as one translation unit, so
# the headers they share (the standard library, fmt, JSON, GoogleTest) are parsed and their
# templates optimised once per batch rather than once per file. Batches of a given size never
# cross a folder, so a new file reshuffles only its own folder's batches (whole-folder batches
# pool a library's smallest folders, see BRIVOK_UNITY_POOL). Every build uses them, CI's included,
# so a name that two files of one folder both define at file scope fails the build at once; give
# such names a file-specific spelling, or list the file under ALONE.
option(BRIVOK_UNITY "Compile each folder's sources in batches" ON)
option(BRIVOK_UNITY_TESTS "Compile the test programs in batches too" ${BRIVOK_UNITY})
set(BRIVOK_UNITY_BATCH 8 CACHE STRING "Sources per unity batch (0: a whole folder in one batch)")
# The optimiser's time grows faster than the size of its unit: a library folder much larger than
# the rest compiles at -O3 in less time as a few batches (18,000 lines: three batches cost a fifth
# less than one), even though each parses the shared headers again. At -O0 one batch stays cheaper.
# Each batch pays for parsing the shared headers again, so with whole-folder batches a library's
# folders of a few files are compiled together, as one more batch of the library. (Not the test
# programs: their small folders' support headers share helper names.)
set(BRIVOK_UNITY_POOL 3 CACHE STRING
    "With whole-folder batches, folders of at most this many sources share one batch (0: none)")
set(BRIVOK_UNITY_LINES 8000 CACHE STRING
    "With whole-folder batches, the most non-blank source lines of one library batch (0: no limit)")
set(BRIVOK_TEST_OPT -O0 CACHE STRING "Optimisation of the test programs' own code")
# Precompiled headers pay off in a one-off cold build with whole-folder batches (CI): the engine's
# batches otherwise parse the standard library, fmt, JSON and GoogleTest again each. They stay
# off for the everyday build, where the compiler cache would not store units that use them.
option(BRIVOK_PCH "Precompile the headers that most batches share" OFF)
set(BRIVOK_PCH_COMMON <algorithm> <array> <cmath> <cstddef> <cstdint> <expected> <filesystem>
    <functional> <limits> <map> <memory> <optional> <set> <span> <string> <string_view>
    <unordered_map> <unordered_set> <utility> <variant> <vector> <fmt/format.h>
    <nlohmann/json.hpp>)
set(BRIVOK_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)

function(brivok_unity target)
  if(NOT BRIVOK_UNITY)
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  get_target_property(type ${target} TYPE)
  set(dirs)
  foreach(src IN LISTS srcs)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    get_source_file_property(alone ${src} SKIP_UNITY_BUILD_INCLUSION)
    if(alone)
      continue()
    endif()
    get_filename_component(d "${src}" DIRECTORY)
    string(MAKE_C_IDENTIFIER "x${d}" key)
    if(NOT DEFINED members_${key})
      list(APPEND dirs ${key})
      set(members_${key})
    endif()
    list(APPEND members_${key} "${src}")
  endforeach()
  if(BRIVOK_UNITY_BATCH EQUAL 0 AND BRIVOK_UNITY_POOL GREATER 0 AND type STREQUAL "STATIC_LIBRARY")
    set(pooled)
    foreach(key IN LISTS dirs)
      list(LENGTH members_${key} n)
      if(n LESS_EQUAL BRIVOK_UNITY_POOL)
        list(APPEND pooled ${members_${key}})
        list(REMOVE_ITEM dirs ${key})
      endif()
    endforeach()
    if(pooled)
      set(members_pool ${pooled})
      list(APPEND dirs pool)
    endif()
  endif()
  foreach(key IN LISTS dirs)
    list(SORT members_${key})
    list(LENGTH members_${key} n)
    # Batches of even size: nine files make batches of five and four, not of eight and one.
    if(BRIVOK_UNITY_BATCH GREATER 0)
      math(EXPR batches "(${n} + ${BRIVOK_UNITY_BATCH} - 1) / ${BRIVOK_UNITY_BATCH}")
    else()
      set(batches 1)
      if(type STREQUAL "STATIC_LIBRARY" AND BRIVOK_UNITY_LINES GREATER 0)
        set(lines 0)
        foreach(src IN LISTS members_${key})
          file(STRINGS "${src}" text)
          list(LENGTH text k)
          math(EXPR lines "${lines} + ${k}")
        endforeach()
        math(EXPR batches "(${lines} + ${BRIVOK_UNITY_LINES} - 1) / ${BRIVOK_UNITY_LINES}")
      endif()
    endif()
    set(i 0)
    foreach(src IN LISTS members_${key})
      math(EXPR b "${i} * ${batches} / ${n}")
      set_source_files_properties(${src} PROPERTIES UNITY_GROUP "${key}_${b}")
      math(EXPR i "${i} + 1")
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
