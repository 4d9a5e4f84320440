# cmake -DLIBRARIES=a.a:b.a -DNM=nm -P QxCheckNoHooks.cmake
# The modules' core must not refer to a debugger hook: an object shared with the debugger
# flavour (compiled with the hooks on) that calls one must be named in QxCore.cmake's split.

string(REPLACE ":" ";" libraries "${LIBRARIES}")
foreach(library IN LISTS libraries)
  execute_process(COMMAND "${NM}" -A "${library}"
                  OUTPUT_VARIABLE nm_out RESULT_VARIABLE nm_rc)
  if(NOT nm_rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${library}")
  endif()
  string(REGEX MATCHALL "[^\n]*qx_debugger_[^\n]*" found "${nm_out}")
  if(found)
    list(JOIN found "\n" lines)
    message(FATAL_ERROR "the modules' core refers to debugger hooks; the files that call them "
                        "must name one of QX_CORE_HOOK_WORDS (cmake/QxCore.cmake):\n${lines}")
  endif()
endforeach()
