# Compiler settings shared by all of our targets.

# Warnings apply to our own targets only, never to the dependencies.
# -Wno-psabi: the note on how long double unions are passed concerns only mixing with
# objects from GCC older than 4.4. -Wrestrict: GCC 12 reports false overlaps inside
# std::string concatenation at -O3 (GCC bug 105329).
function(qx_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-psabi)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# Thread-locals stay in the default model, so that every module loads beside every
# other (cmake/QxCheckNoStaticTls.cmake). GCC's TLS descriptors make that model cheap:
# the lookup keeps every register, and in the program the linker turns it into the
# direct read. Clang 14 has no such option on x86-64; its builds take the plain call.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  add_compile_options(-mtls-dialect=gnu2)
endif()

# The sanitizers instrument every object and every link, modules included, so that
# memory handed across the host/module boundary is tracked on both sides.
if(QX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # The instrumentation defeats GCC's flow analysis: std::regex alone gives a screenful of
  # false "may be used uninitialized" reports. The release build keeps the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
  # Sanitized programs are not position independent: the instrumentation gives a test
  # program a million relative relocations, and applying them took half of the start-up
  # of every test process (each test runs in one of its own).
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>")
endif()

# For a fuzzing campaign (Clang): every object reports its coverage to libFuzzer.
option(QX_FUZZ_COVERAGE "Instrument all code for coverage-guided fuzzing (Clang)" OFF)
if(QX_FUZZ_COVERAGE)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Environment for every test. LeakSanitizer runs in this sandbox (checked with a
# deliberately leaking program), so leaks fail the sanitizer run. Keep this to one
# variable: gtest_discover_tests (CMake 3.25) splits a list value of ENVIRONMENT.
# UBSan needs no options: -fno-sanitize-recover already makes every report fatal.
set(QX_TEST_ENVIRONMENT "")
if(QX_SANITIZE)
  set(QX_TEST_ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1")
endif()

# Precompiled headers for a target: qx_target_precompile(target header...), or
# qx_target_precompile(target REUSE_FROM other) for the header of a target with the same
# flags. -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without.
# GCC 12 optimizes std::string differently when <string> comes from a precompiled header:
# at -O2/-O3 it then reports false overflows (-Warray-bounds, -Wstringop-overflow) inside
# basic_string for "x" + std::string, the family of the -Wrestrict reports above. Those two
# are silenced only where that happens; the sanitized build (-O1) keeps them.
function(qx_target_precompile target)
  if(ARGV1 STREQUAL "REUSE_FROM")
    target_precompile_headers(${target} REUSE_FROM ${ARGV2})
  else()
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13
     AND NOT CMAKE_DISABLE_PRECOMPILE_HEADERS AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
  endif()
endfunction()

# lld links in half the time of the default linker, and nearly every program links the
# whole core (test programs, modules, fuzz targets, layer probes).
option(QX_LLD "Link with lld when it is installed" ON)
find_program(QX_LLD_PROGRAM ld.lld)
if(QX_LLD AND QX_LLD_PROGRAM)
  add_link_options(-fuse-ld=lld)
endif()

# Unity builds: the files of a target are compiled a batch at a time, so the standard and
# abseil headers are parsed (or a precompiled header loaded) once per batch, not once per
# file; this took about two thirds off the compile time of the core. File-local names must
# therefore differ between the files of one target. The unit tests are left out: nearly every
# file has helpers of the same names (tests/CMakeLists.txt). -DCMAKE_UNITY_BUILD=OFF builds
# file by file, which also checks that every source file includes what it uses. The
# release core is built file by file, but for the modules' copies of its hook files
# (cmake/QxCore.cmake).
if(NOT DEFINED CMAKE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
endif()
if(NOT DEFINED CMAKE_UNITY_BUILD_BATCH_SIZE)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
endif()

# ccache, when the machine has it, serves objects that another tree or an earlier build
# already compiled with the same text and flags. Paths inside the checkout are taken
# relative to it, so two checkouts share their hits; the precompiled headers need the
# sloppiness below to be cached at all.
# A miss costs more than compiling alone (ccache preprocesses and hashes every input, the
# precompiled header among them): a build with an empty cache took half as long again. So
# by default (AUTO) ccache is used only where its cache already holds objects, never on a
# fresh machine such as CI's; ON uses it anyway (and so fills an empty cache), OFF never.
set(QX_CCACHE AUTO CACHE STRING "Compile through ccache: AUTO (when its cache is not empty), ON or OFF")
set_property(CACHE QX_CCACHE PROPERTY STRINGS AUTO ON OFF)
find_program(QX_CCACHE_PROGRAM ccache)
set(qx_use_ccache OFF)
if(QX_CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  if(QX_CCACHE STREQUAL "AUTO")
    execute_process(COMMAND "${QX_CCACHE_PROGRAM}" --get-config cache_dir
                    OUTPUT_VARIABLE qx_ccache_dir OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE qx_ccache_result)
    if(qx_ccache_result EQUAL 0 AND qx_ccache_dir)
      # Objects live in the sixteen subfolders 0..f, made when the first one is stored.
      file(GLOB qx_ccache_parts LIST_DIRECTORIES true "${qx_ccache_dir}/[0-9a-f]")
      if(qx_ccache_parts)
        set(qx_use_ccache ON)
      endif()
    endif()
  elseif(QX_CCACHE)
    set(qx_use_ccache ON)
  endif()
endif()
if(qx_use_ccache)
  message(STATUS "Compiling through ${QX_CCACHE_PROGRAM}")
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}"
          "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
          "${QX_CCACHE_PROGRAM}")
endif()
