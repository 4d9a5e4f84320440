# The core is one source list built into two libraries:
#   qx_core_dbg  with the debugger hooks, for qx_dbg, the tests and the benchmarks;
#   qx_core_mod  without them, linked into every module.
# Only the few files that look at the hooks differ between the two. Every other file is
# compiled once, the way a module needs it (position independent, hidden visibility),
# and its object goes into both libraries: that nearly halves the core's build. In a
# program those flags make the same code as the default (position independent executables).

file(GLOB_RECURSE QX_CORE_SOURCES CONFIGURE_DEPENDS
     "${PROJECT_SOURCE_DIR}/core/*.cpp")

# A file that reads QX_DEBUGGER_HOOKS, calls a hook or defines one names one of these
# words; the headers only declare the hooks and define the inline debugger_step(). The
# files are read again whenever one of them changes, so the split is never out of date.
# The shared objects are compiled with the hooks on, as for qx_dbg: a hook that one of
# them reaches without naming it (through a new inline function) still works in qx_dbg,
# and the test core.modules_call_no_debugger_hook reports it in qx_core_mod.
set(QX_CORE_HOOK_WORDS "QX_DEBUGGER_HOOKS|debugger_step|qx_debugger_")
set(QX_CORE_HOOK_SOURCES "")
set(QX_CORE_SHARED_SOURCES "")
foreach(src IN LISTS QX_CORE_SOURCES)
  file(STRINGS "${src}" hook_lines REGEX "${QX_CORE_HOOK_WORDS}" LIMIT_COUNT 1)
  if(hook_lines)
    list(APPEND QX_CORE_HOOK_SOURCES "${src}")
  else()
    list(APPEND QX_CORE_SHARED_SOURCES "${src}")
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QX_CORE_SOURCES})

# Nearly every core file reaches the abseil hash containers through quenscript/any.h:
# parsing them once instead of once per file takes a third (sanitized) to two fifths
# (release) off the core's build. Project headers stay out of it, so that editing one
# rebuilds no precompiled header.
set(QX_CORE_PCH
    <absl/container/flat_hash_map.h> <absl/container/flat_hash_set.h>
    <deque> <functional> <list> <memory> <sstream> <string> <vector>)

set(QX_CORE_LINK_LIBS
    absl::flat_hash_map absl::flat_hash_set absl::hash
    Threads::Threads ${CMAKE_DL_LIBS})

function(qx_core_flags target)
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/core")
  target_link_libraries(${target} PUBLIC ${QX_CORE_LINK_LIBS})
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  qx_target_warnings(${target})
endfunction()

if(QX_CORE_SOURCES)
  add_library(qx_core_shared OBJECT ${QX_CORE_SHARED_SOURCES})
  qx_core_flags(qx_core_shared)
  target_compile_definitions(qx_core_shared PRIVATE QX_DEBUGGER_HOOKS=1)
  qx_target_precompile(qx_core_shared ${QX_CORE_PCH})

  add_library(qx_core_dbg STATIC ${QX_CORE_HOOK_SOURCES} $<TARGET_OBJECTS:qx_core_shared>)
  qx_core_flags(qx_core_dbg)
  # PUBLIC: headers that look at the flag must read the same in the library and its users.
  target_compile_definitions(qx_core_dbg PUBLIC QX_DEBUGGER_HOOKS=1)

  add_library(qx_core_mod STATIC ${QX_CORE_HOOK_SOURCES} $<TARGET_OBJECTS:qx_core_shared>)
  qx_core_flags(qx_core_mod)

  # The same flags, so the same precompiled header; the module flavour has its own.
  qx_target_precompile(qx_core_dbg REUSE_FROM qx_core_shared)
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
