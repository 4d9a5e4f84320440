# Every core header must compile on its own, seeing only its own layer and the layers
# below: one generated file per header includes it and nothing else, and one object
# library per layer (qx_header_check_<layer>) compiles them as part of the default build.
# A header that leans on what its includer happened to include first, or that includes a
# higher layer, then fails the build, not a later, unrelated edit.

set(QX_HEADER_CHECK_DIR "${PROJECT_BINARY_DIR}/header_check")
set(QX_HEADER_CHECK_SOURCES "")
foreach(layer IN LISTS QX_CORE_LAYERS)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS
       RELATIVE "${PROJECT_SOURCE_DIR}/core" "${PROJECT_SOURCE_DIR}/core/${layer}/*.h")
  set(layer_sources "")
  foreach(header IN LISTS headers)
    string(REGEX REPLACE "\\.h$" ".cpp" check_src "${QX_HEADER_CHECK_DIR}/${header}")
    # file(CONFIGURE) rewrites only a changed file, so reconfiguring recompiles nothing.
    file(CONFIGURE OUTPUT "${check_src}" CONTENT "#include \"${header}\"\n" @ONLY)
    list(APPEND layer_sources "${check_src}")
  endforeach()
  list(APPEND QX_HEADER_CHECK_SOURCES ${layer_sources})

  # Once per CI run is enough: the sanitized build would compile the same text again.
  if(layer_sources AND NOT QX_SANITIZE)
    add_library(qx_header_check_${layer} OBJECT ${layer_sources})
    # The flags of the core as the debugger flavour compiles it, hooks on.
    qx_core_flags(qx_header_check_${layer})
    target_compile_definitions(qx_header_check_${layer} PRIVATE QX_DEBUGGER_HOOKS=1)
    target_link_libraries(qx_header_check_${layer} PRIVATE qx_${layer}_api)
    # A precompiled header would supply the very includes a header may be missing.
    set_target_properties(qx_header_check_${layer} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
  endif()
endforeach()

# Files left from headers that are gone would only confuse a reader of the build tree.
file(GLOB_RECURSE old_checks "${QX_HEADER_CHECK_DIR}/*.cpp")
if(QX_HEADER_CHECK_SOURCES)
  list(REMOVE_ITEM old_checks ${QX_HEADER_CHECK_SOURCES})
endif()
if(old_checks)
  file(REMOVE ${old_checks})
endif()
