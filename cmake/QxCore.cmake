# The core is one source list compiled twice:
#   qx_core_dbg  with the debugger hooks, for qx_dbg, the tests and the benchmarks;
#   qx_core_mod  position independent, hidden visibility, no hooks, linked into every module.

file(GLOB_RECURSE QX_CORE_SOURCES CONFIGURE_DEPENDS
     "${PROJECT_SOURCE_DIR}/core/*.cpp")

# Nearly every core file reaches the abseil hash containers through quenscript/any.h:
# parsing them once per library instead of once per file takes a third (sanitized) to
# two fifths (release) off the core's build. Project headers stay out of it, so that
# editing one rebuilds no precompiled header.
set(QX_CORE_PCH
    <absl/container/flat_hash_map.h> <absl/container/flat_hash_set.h>
    <deque> <functional> <list> <memory> <sstream> <string> <vector>)

set(QX_CORE_LINK_LIBS
    absl::flat_hash_map absl::flat_hash_set absl::hash
    Threads::Threads ${CMAKE_DL_LIBS})

if(QX_CORE_SOURCES)
  add_library(qx_core_dbg STATIC ${QX_CORE_SOURCES})
  target_include_directories(qx_core_dbg PUBLIC "${PROJECT_SOURCE_DIR}/core")
  # PUBLIC: headers that look at the flag must read the same in the library and its users.
  target_compile_definitions(qx_core_dbg PUBLIC QX_DEBUGGER_HOOKS=1)
  target_link_libraries(qx_core_dbg PUBLIC ${QX_CORE_LINK_LIBS})
  qx_target_warnings(qx_core_dbg)
  qx_target_precompile(qx_core_dbg ${QX_CORE_PCH})

  add_library(qx_core_mod STATIC ${QX_CORE_SOURCES})
  target_include_directories(qx_core_mod PUBLIC "${PROJECT_SOURCE_DIR}/core")
  target_link_libraries(qx_core_mod PUBLIC ${QX_CORE_LINK_LIBS})
  set_target_properties(qx_core_mod PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  qx_target_warnings(qx_core_mod)
  # Its own header: the flags differ (-fPIC, visibility, no hooks).
  qx_target_precompile(qx_core_mod ${QX_CORE_PCH})
else()
  # No core sources yet: keep the same target names so that everything else configures.
  message(STATUS "core/ has no .cpp files yet: core libraries are header-only")
  add_library(qx_core_dbg INTERFACE)
  target_include_directories(qx_core_dbg INTERFACE "${PROJECT_SOURCE_DIR}/core")
  target_compile_definitions(qx_core_dbg INTERFACE QX_DEBUGGER_HOOKS=1)
  target_link_libraries(qx_core_dbg INTERFACE ${QX_CORE_LINK_LIBS})

  add_library(qx_core_mod INTERFACE)
  target_include_directories(qx_core_mod INTERFACE "${PROJECT_SOURCE_DIR}/core")
  target_link_libraries(qx_core_mod INTERFACE ${QX_CORE_LINK_LIBS})
endif()
