# Every core header must compile on its own: one generated file per header includes it
# and nothing else, and the object library qx_header_check compiles them all as part of
# the default build. A header that leans on what its includer happened to include first
# then fails the build, not a later, unrelated edit.

file(GLOB_RECURSE QX_CORE_HEADERS CONFIGURE_DEPENDS
     RELATIVE "${PROJECT_SOURCE_DIR}/core" "${PROJECT_SOURCE_DIR}/core/*.h")

set(QX_HEADER_CHECK_DIR "${PROJECT_BINARY_DIR}/header_check")
set(QX_HEADER_CHECK_SOURCES "")
foreach(header IN LISTS QX_CORE_HEADERS)
  string(REGEX REPLACE "\\.h$" ".cpp" check_src "${QX_HEADER_CHECK_DIR}/${header}")
  # file(CONFIGURE) rewrites only a changed file, so reconfiguring recompiles nothing.
  file(CONFIGURE OUTPUT "${check_src}" CONTENT "#include \"${header}\"\n" @ONLY)
  list(APPEND QX_HEADER_CHECK_SOURCES "${check_src}")
endforeach()

# Files left from headers that are gone would only confuse a reader of the build tree.
file(GLOB_RECURSE old_checks "${QX_HEADER_CHECK_DIR}/*.cpp")
if(QX_HEADER_CHECK_SOURCES)
  list(REMOVE_ITEM old_checks ${QX_HEADER_CHECK_SOURCES})
endif()
if(old_checks)
  file(REMOVE ${old_checks})
endif()

# Once per CI run is enough: the sanitized build would compile the same text again.
if(QX_HEADER_CHECK_SOURCES AND NOT QX_SANITIZE)
  add_library(qx_header_check OBJECT ${QX_HEADER_CHECK_SOURCES})
  # The flags of the core as qx_core_dbg compiles it, hooks on.
  qx_core_flags(qx_header_check)
  target_compile_definitions(qx_header_check PRIVATE QX_DEBUGGER_HOOKS=1)
  # A precompiled header would supply the very includes a header may be missing.
  set_target_properties(qx_header_check PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
endif()
