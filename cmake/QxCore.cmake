# The core is one static library per layer (cmake/QxLayers.cmake), each linking only the
# layers below it, in two flavours:
#   qx_core_dbg  with the debugger hooks, for qx_dbg, the tests and the benchmarks;
#   qx_core_mod  without them, linked into every module.
#
# A layer sees only its own folder and the folders below: its include root holds a link
# to its own folder alone, and it takes the roots of the layers below from their
# interface targets. An include that goes up the order finds no file and fails to build.
#
# Only the files that look at the hooks differ between the flavours. Every other file is
# compiled once, the way a module needs it (position independent, hidden visibility),
# and its object goes into both flavours: that nearly halves the core's build. In a
# program those flags make the same code as the default (position independent
# executables). Layers below the first file with hooks are one library for both
# flavours; from there up each layer is archived twice, over the flavour below it.

include(QxLayers)

# A file that reads QX_DEBUGGER_HOOKS, calls a hook or defines one names one of these
# words; the headers only declare the hooks and define the inline debugger_step(). The
# files are read again whenever one of them changes, so the split is never out of date.
# The shared objects are compiled with the hooks on, as for qx_dbg: a hook that one of
# them reaches without naming it (through a new inline function) still works in qx_dbg,
# and the test core.modules_call_no_debugger_hook reports it in the module flavour.
set(QX_CORE_HOOK_WORDS "QX_DEBUGGER_HOOKS|debugger_step|qx_debugger_")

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

set(QX_LAYER_ROOTS "${PROJECT_BINARY_DIR}/qx_layers")

# Compile settings of every core object, in both flavours.
function(qx_core_flags target)
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # A release core is compiled file by file: batched, GCC inlines differently and the
  # evaluator's hot paths came out up to a fifth slower (fib, measured).
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  endif()
  qx_target_warnings(${target})
endfunction()

# One precompiled header for every core target of both flavours, made by a target of its
# own compiled without QX_DEBUGGER_HOOKS: a header made with a macro defined is refused
# (GCC) where the macro is not, while one made without it serves both, since none of its
# headers reads the macro.
set(QX_CORE_PCH_MAIN "${PROJECT_BINARY_DIR}/qx_core_pch.cpp")
file(CONFIGURE OUTPUT "${QX_CORE_PCH_MAIN}" CONTENT "// Makes the core's precompiled header.\n" @ONLY)
add_library(qx_core_pch OBJECT "${QX_CORE_PCH_MAIN}")
qx_core_flags(qx_core_pch)
target_link_libraries(qx_core_pch PRIVATE ${QX_CORE_LINK_LIBS})
qx_target_precompile(qx_core_pch ${QX_CORE_PCH})
function(qx_core_precompile target)
  qx_target_precompile(${target} REUSE_FROM qx_core_pch)
endfunction()

# A module may define the entry itself (modules/regex): the member of the archive that
# holds the core's must then hold nothing else a module takes, or both would be linked.
set_source_files_properties("${PROJECT_SOURCE_DIR}/core/type_ext/module/entry.cpp"
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

set(below "")
set(flavoured OFF)
set(QX_CORE_MOD_ARCHIVES "")
foreach(layer IN LISTS QX_CORE_LAYERS)
  set(dir "${PROJECT_SOURCE_DIR}/core/${layer}")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${dir}/*.h")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources} ${headers})

  # Includes name the layer's folder ("runtime/domain.h"), never a path around it.
  foreach(file IN LISTS sources headers)
    file(STRINGS "${file}" escapes REGEX "^#include \"(\\.\\./|core/)")
    if(escapes)
      message(FATAL_ERROR "${file}: includes must name a layer folder: ${escapes}")
    endif()
  endforeach()

  # Include root: <build>/qx_layers/<layer>/<layer> links to core/<layer>.
  file(MAKE_DIRECTORY "${QX_LAYER_ROOTS}/${layer}")
  if(NOT EXISTS "${QX_LAYER_ROOTS}/${layer}/${layer}")
    file(CREATE_LINK "${dir}" "${QX_LAYER_ROOTS}/${layer}/${layer}" SYMBOLIC)
  endif()
  add_library(qx_${layer}_api INTERFACE)
  target_include_directories(qx_${layer}_api INTERFACE "${QX_LAYER_ROOTS}/${layer}")
  if(below)
    target_link_libraries(qx_${layer}_api INTERFACE qx_${below}_api)
  else()
    target_link_libraries(qx_${layer}_api INTERFACE ${QX_CORE_LINK_LIBS})
  endif()

  set(hook_sources "")
  set(shared_sources "")
  foreach(src IN LISTS sources)
    file(STRINGS "${src}" hook_lines REGEX "${QX_CORE_HOOK_WORDS}" LIMIT_COUNT 1)
    if(hook_lines)
      list(APPEND hook_sources "${src}")
    else()
      list(APPEND shared_sources "${src}")
    endif()
  endforeach()
  if(hook_sources)
    set(flavoured ON)
  endif()

  if(NOT flavoured)
    # One library for both flavours.
    add_library(qx_${layer} STATIC ${sources})
    qx_core_flags(qx_${layer})
    target_compile_definitions(qx_${layer} PRIVATE QX_DEBUGGER_HOOKS=1)
    target_link_libraries(qx_${layer} PUBLIC qx_${layer}_api)
    if(below)
      target_link_libraries(qx_${layer} PUBLIC qx_${below}_dbg)
    endif()
    qx_core_precompile(qx_${layer})
    add_library(qx_${layer}_dbg ALIAS qx_${layer})
    add_library(qx_${layer}_mod ALIAS qx_${layer})
    list(APPEND QX_CORE_MOD_ARCHIVES "$<TARGET_FILE:qx_${layer}>")
  else()
    set(objects "")
    if(shared_sources)
      add_library(qx_${layer}_shared OBJECT ${shared_sources})
      qx_core_flags(qx_${layer}_shared)
      target_compile_definitions(qx_${layer}_shared PRIVATE QX_DEBUGGER_HOOKS=1)
      target_link_libraries(qx_${layer}_shared PUBLIC qx_${layer}_api)
      qx_core_precompile(qx_${layer}_shared)
      set(objects "$<TARGET_OBJECTS:qx_${layer}_shared>")
    endif()

    add_library(qx_${layer}_dbg STATIC ${hook_sources} ${objects})
    qx_core_flags(qx_${layer}_dbg)
    target_link_libraries(qx_${layer}_dbg PUBLIC qx_${layer}_api qx_${below}_dbg)
    # PUBLIC: headers that look at the flag must read the same in the library and its users.
    target_compile_definitions(qx_${layer}_dbg PUBLIC QX_DEBUGGER_HOOKS=1)

    add_library(qx_${layer}_mod STATIC ${hook_sources} ${objects})
    qx_core_flags(qx_${layer}_mod)
    target_link_libraries(qx_${layer}_mod PUBLIC qx_${layer}_api qx_${below}_mod)
    list(APPEND QX_CORE_MOD_ARCHIVES "$<TARGET_FILE:qx_${layer}_mod>")

    if(hook_sources)
      qx_core_precompile(qx_${layer}_dbg)
      qx_core_precompile(qx_${layer}_mod)
      # The modules' copies of the hook files are batched in a release build too: no
      # module compiles a script, so its copy of the statements' code runs none, and the
      # evaluator's speed is that of the debugger flavour.
      if(CMAKE_BUILD_TYPE STREQUAL "Release" AND CMAKE_UNITY_BUILD)
        set_target_properties(qx_${layer}_mod PROPERTIES UNITY_BUILD ON)
      endif()
    endif()
  endif()
  set(below ${layer})
endforeach()

add_library(qx_core_dbg INTERFACE)
target_link_libraries(qx_core_dbg INTERFACE qx_${below}_dbg)
add_library(qx_core_mod INTERFACE)
target_link_libraries(qx_core_mod INTERFACE qx_${below}_mod)

# Every layer links on its own with only the layers below it: an object that needs a
# symbol defined in a higher layer fails here, though a whole program would link. One
# small program per layer below the top takes all of the layer's objects; the module
# flavour, so that no debugger hook is needed.
set(QX_LAYER_PROBE_MAIN "${PROJECT_BINARY_DIR}/qx_layer_probe.cpp")
file(CONFIGURE OUTPUT "${QX_LAYER_PROBE_MAIN}" CONTENT "int main() { return 0; }\n" @ONLY)
# Compiled once; every probe links the same object.
add_library(qx_layer_probe_main OBJECT "${QX_LAYER_PROBE_MAIN}")
list(LENGTH QX_CORE_LAYERS layer_count)
math(EXPR below_top "${layer_count} - 2")
foreach(index RANGE ${below_top})
  list(GET QX_CORE_LAYERS ${index} layer)
  add_executable(qx_layer_probe_${layer} $<TARGET_OBJECTS:qx_layer_probe_main>)
  target_link_libraries(qx_layer_probe_${layer} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,qx_${layer}_mod>")
endforeach()
