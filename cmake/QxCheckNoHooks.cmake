# cmake -DLIBRARY=libqx_core_mod.a -DNM=nm -P QxCheckNoHooks.cmake
# The modules' core must not refer to a debugger hook: an object shared with qx_core_dbg
# (compiled with the hooks on) that calls one must be named in QxCore.cmake's split.

execute_process(COMMAND "${NM}" -A "${LIBRARY}"
                OUTPUT_VARIABLE nm_out RESULT_VARIABLE nm_rc)
if(NOT nm_rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]*qx_debugger_[^\n]*" found "${nm_out}")
if(found)
  list(JOIN found "\n" lines)
  message(FATAL_ERROR "the modules' core refers to debugger hooks; the files that call them "
                      "must name one of QX_CORE_HOOK_WORDS (cmake/QxCore.cmake):\n${lines}")
endif()
