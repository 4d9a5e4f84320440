# Run by CTest (see QxGTestGroups.cmake): lists the cases of QXG_EXE, writes the
# entries of their groups to QXG_CTEST_FILE unless that is newer than the program and
# this script, and reads it.

if(NOT EXISTS "${QXG_EXE}")
  # Reported as a failing entry, as gtest_discover_tests does.
  add_test("${QXG_TARGET}_NOT_BUILT" "${QXG_TARGET}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${QXG_CTEST_FILE}"
   OR "${QXG_EXE}" IS_NEWER_THAN "${QXG_CTEST_FILE}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${QXG_CTEST_FILE}"
   OR "${CMAKE_PARENT_LIST_FILE}" IS_NEWER_THAN "${QXG_CTEST_FILE}")
  execute_process(COMMAND "${QXG_EXE}" --gtest_list_tests
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors
                  RESULT_VARIABLE result TIMEOUT 120)
  if(NOT result EQUAL 0)
    # An entry that fails with the reason, rather than a silently empty program.
    file(WRITE "${QXG_CTEST_FILE}"
         "add_test([==[${QXG_TARGET}_NOT_LISTED]==] [==[${QXG_EXE}]==] --gtest_list_tests)\n")
    include("${QXG_CTEST_FILE}")
    return()
  endif()

  # The listing: "Suite." then "  Case" lines, either maybe followed by "  # comment"
  # (type or value parameters).
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "  #.*$" "" line "${line}")
    if(line MATCHES "^([^ ].*)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(cases_${suite} "")
    elseif(suite AND line MATCHES "^  ([^ ].*)$")
      set(case "${CMAKE_MATCH_1}")
      if(NOT suite MATCHES "(^|/)DISABLED_" AND NOT case MATCHES "^DISABLED_")
        list(APPEND cases_${suite} "${case}")
      endif()
    endif()
  endforeach()

  set(text "")
  foreach(suite IN LISTS suites)
    set(cases ${cases_${suite}})
    list(LENGTH cases count)
    if(count EQUAL 0)
      continue()
    endif()
    math(EXPR parts "(${count} + ${QXG_GROUP_SIZE} - 1) / ${QXG_GROUP_SIZE}")
    # Cases spread evenly over the parts.
    math(EXPR size "(${count} + ${parts} - 1) / ${parts}")
    set(part 1)
    set(first 0)
    while(first LESS count)
      list(SUBLIST cases ${first} ${size} taken)
      list(TRANSFORM taken PREPEND "${suite}.")
      list(JOIN taken ":" filter)
      math(EXPR first "${first} + ${size}")
      set(name "${QXG_PREFIX}${suite}")
      if(parts GREATER 1)
        string(APPEND name "#${part}")
      endif()
      string(APPEND text
        "add_test([==[${name}]==] [==[${QXG_EXE}]==] [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES ${QXG_PROPERTIES})\n")
      math(EXPR part "${part} + 1")
    endwhile()
  endforeach()
  file(WRITE "${QXG_CTEST_FILE}" "${text}")
endif()
include("${QXG_CTEST_FILE}")
