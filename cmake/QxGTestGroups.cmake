# qx_gtest_groups(TARGET PREFIX prefix [PROPERTIES prop value ...])
#
# Registers the GoogleTest cases of the program TARGET with CTest in small groups: each
# CTest entry runs up to QX_GTEST_GROUP_SIZE cases of one suite in one process,
# `<prefix><Suite>` (`<prefix><Suite>#2` and on when a suite takes several entries), with
# --gtest_filter naming each case. Every case still passes alone (run the program with
# --gtest_filter=Suite.Case), and a failing entry's output names the failing cases
# ("[  FAILED  ] Suite.Case"). One process per case made starting processes most of the
# unit tests' time in the sanitized build, where every start maps the shadow memory and
# every exit scans for leaks.
#
# Like gtest_discover_tests in PRE_TEST mode, the cases are listed when CTest runs, not
# during the build (a sanitized program must not run in the build), and listed again only
# after the program changed. PROPERTIES are set on every entry.

set(QX_GTEST_GROUP_SIZE 6 CACHE STRING "Most GoogleTest cases that one CTest entry runs")
set(QX_GTEST_GROUPS_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/QxGTestGroupsList.cmake")

function(qx_gtest_groups target)
  cmake_parse_arguments(PARSE_ARGV 1 QXG "" "PREFIX" "PROPERTIES")
  set(properties "WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]")
  # Quoted, so that an empty value (no ENVIRONMENT in a plain build) keeps its place.
  set(pairs "${QXG_PROPERTIES}")
  list(LENGTH pairs count)
  while(count GREATER 1)
    list(POP_FRONT pairs key value)
    if(NOT value STREQUAL "")
      string(APPEND properties " ${key} [==[${value}]==]")
    endif()
    math(EXPR count "${count} - 2")
  endwhile()
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(QXG_TARGET [==[${target}]==])
set(QXG_EXE [==[$<TARGET_FILE:${target}>]==])
set(QXG_PREFIX [==[${QXG_PREFIX}]==])
set(QXG_PROPERTIES [===[${properties}]===])
set(QXG_GROUP_SIZE [==[${QX_GTEST_GROUP_SIZE}]==])
set(QXG_CTEST_FILE [==[${ctest_file}]==])
include([==[${QX_GTEST_GROUPS_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
