# The build's conventions, one function per kind of target. A folder's
# sources are found by globbing, so a new file needs no edit of a list:
# every .cpp of a library's folders except *_test.cpp is the library, every
# *_test.cpp is its test program.
#
# A test source named *_linux_test.cpp needs a fixture only Linux has (the
# Linux model's TestMachine, fork or the seccomp kill harness, a Linux path,
# a .so loaded with dlopen): it is built for Linux only. Every other test
# source is built for Linux and Windows and passes on both.

option(PALIMAR_BATCH_TESTS "Compile test files in batches with a precompiled gtest.h" ON)

if(PALIMAR_TESTS AND WIN32)
  # No GoogleTest libraries for the Windows target ship with Debian: build
  # them from its sources (package googletest) with our toolchain, without
  # our warning flags (the code is not ours).
  set(PALIMAR_GTEST_SOURCE /usr/src/googletest CACHE PATH
      "GoogleTest sources for a cross build")
  if(NOT EXISTS ${PALIMAR_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "palimar: no GoogleTest sources in ${PALIMAR_GTEST_SOURCE} "
                        "(apt-get install googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${PALIMAR_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set_property(TARGET gtest gtest_main PROPERTY COMPILE_OPTIONS "")
elseif(PALIMAR_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(PALIMAR_BENCH)
  find_package(benchmark REQUIRED)
endif()
enable_testing()

# Drops the Linux-only test sources (*_linux_test.cpp) from the list
# `files` when building for Windows.
function(_palimar_drop_linux_tests files)
  set(kept ${${files}})
  if(WIN32)
    list(FILTER kept EXCLUDE REGEX "_linux_test\\.cpp$")
  endif()
  set(${files} ${kept} PARENT_SCOPE)
endfunction()

# The .cpp files of `dirs` (relative to the calling folder) in `out`,
# split into sources and tests. A folder that does not exist is an error:
# a typo must not silently drop code from the build.
function(_palimar_glob out_sources out_tests)
  set(sources)
  set(tests)
  foreach(dir ${ARGN})
    set(path ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    if(NOT IS_DIRECTORY ${path})
      message(FATAL_ERROR "palimar: no folder ${path}")
    endif()
    file(GLOB found CONFIGURE_DEPENDS ${path}/*.cpp)
    _palimar_drop_linux_tests(found)
    foreach(file ${found})
      if(file MATCHES "_test\\.cpp$")
        list(APPEND tests ${file})
      else()
        list(APPEND sources ${file})
      endif()
    endforeach()
  endforeach()
  set(${out_sources} ${sources} PARENT_SCOPE)
  set(${out_tests} ${tests} PARENT_SCOPE)
endfunction()

# palimar_library(<target> [TEST_SUPPORT] DIRS <dirs...> [EXCLUDE <names...>]
#                 [LIBS <libs...>] [TEST_LIBS <libs...>])
# A static library of the folders' sources (EXCLUDE names files that other
# targets build) and, when the folders hold tests, the test program
# <target>_tests. TEST_SUPPORT marks a library of test helpers, built only
# with the tests.
function(palimar_library name)
  cmake_parse_arguments(L "TEST_SUPPORT" "" "DIRS;EXCLUDE;LIBS;TEST_LIBS" ${ARGN})
  if(L_TEST_SUPPORT AND NOT PALIMAR_TESTS)
    return()
  endif()
  _palimar_glob(sources tests ${L_DIRS})
  foreach(excluded ${L_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "/${excluded}$")
    list(FILTER tests EXCLUDE REGEX "/${excluded}$")
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
  if(L_TEST_SUPPORT)
    target_link_libraries(${name} PUBLIC GTest::gtest)
  endif()
  if(tests)
    palimar_test(${name}_tests SOURCES ${tests} LIBS ${name} ${L_TEST_LIBS})
  endif()
endfunction()

# palimar_in_process_server(<target> <DLL name>)
# Gives an in-process server library its exports and its place beside the
# program: on Linux lib<target>.so exports what <target>.map lets out, on
# Windows <DLL name>.DLL exports what <target>.def lists, and nothing else
# (a .def turns the linker's export of every symbol off).
function(palimar_in_process_server target dllName)
  set(base ${CMAKE_CURRENT_SOURCE_DIR}/${target})
  if(WIN32)
    target_sources(${target} PRIVATE ${base}.def)
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${dllName} SUFFIX .DLL
      RUNTIME_OUTPUT_DIRECTORY ${PALIMAR_MODULE_DIR})
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      # 32-bit __stdcall names carry their argument bytes (_DllCanUnloadNow@0);
      # the .def exports them by their plain names.
      target_link_options(${target} PRIVATE -Wl,--enable-stdcall-fixup)
    endif()
  else()
    target_link_options(${target} PRIVATE -Wl,--version-script=${base}.map)
    set_target_properties(${target} PROPERTIES LINK_DEPENDS ${base}.map
      LIBRARY_OUTPUT_DIRECTORY ${PALIMAR_MODULE_DIR})
  endif()
endfunction()

# palimar_test(<name> SOURCES <files...> LIBS <libs...>)
# One GoogleTest program; each test case becomes its own CTest test. A
# program whose sources are all Linux-only is not built for Windows.
function(palimar_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  _palimar_drop_linux_tests(T_SOURCES)
  if(NOT PALIMAR_TESTS OR NOT T_SOURCES)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  # Test files are many and each parses the GoogleTest headers: compiling
  # them in batches with a precompiled gtest.h takes a fraction of the time.
  if(PALIMAR_BATCH_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
  endif()
  if(PALIMAR_GCC12)
    # The same libstdc++ false positives as -Wrestrict (GCC bug 105651),
    # which batched test files inline often enough to meet.
    target_compile_options(${name} PRIVATE -Wno-stringop-overflow -Wno-array-bounds)
  endif()
  if(CMAKE_CROSSCOMPILING)
    # One test a program: each start of an emulated program costs far more
    # than a test case. The run's environment (scratch folder and drives)
    # comes from the script that prepares the emulator.
    add_test(NAME ${name} COMMAND ${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "PALIMAR_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
  endif()
endfunction()

# palimar_fuzzer(<name> SOURCES <files...> LIBS <libs...>)
# A libFuzzer target, built only with PALIMAR_FUZZ under clang.
function(palimar_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT PALIMAR_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  # "fuzzers" builds the targets and what they link, and nothing else.
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${name})
endfunction()

# palimar_benchmark(<name> SOURCES <files...> LIBS <libs...>)
# A Google Benchmark program, built only with PALIMAR_BENCH; it is run by
# hand (see bench/README.md), never as a test: timings depend on the machine.
function(palimar_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT PALIMAR_BENCH)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()
