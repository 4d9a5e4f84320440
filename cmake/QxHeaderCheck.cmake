# Every core header must compile on its own, seeing only its own layer and the layers
# below: one generated file per header includes it and nothing else, and object
# libraries per layer (qx_header_check_<layer>) compile them as part of the default build.
# A header that leans on what its includer happened to include first, or that includes a
# higher layer, then fails the build, not a later, unrelated edit.
#
# Once per CI run is enough, in the Clang build (the sanitized stage of `make test`): both
# compilers read the same standard library headers, so a missing include shows in either,
# and Clang parses these files in a fraction of GCC's time, more so from a precompiled
# header, which it reads lazily. The checks only parse: no optimisation, debug
# information or instrumentation.
#
# Parsing the abseil hash containers was most of every check. A header whose own includes
# reach them (through quenscript/hash_map.h) gets them from a precompiled header instead:
# the header's text, after its includes, sees the same names either way, and every header
# it includes before them is checked on its own. Headers that do not reach them are
# checked without any precompiled header, so a missing include of abseil still fails.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(qx_header_check_default ON)
else()
  set(qx_header_check_default OFF)
endif()
option(QX_HEADER_CHECK "Compile every core header on its own (default: in a Clang build)"
       ${qx_header_check_default})

set(QX_HEADER_CHECK_DIR "${PROJECT_BINARY_DIR}/header_check")
set(QX_HEADER_CHECK_PCH <absl/container/flat_hash_map.h> <absl/container/flat_hash_set.h>)

# out := ON when the core header rel (relative to core/) includes abseil, directly or
# through the project headers it includes. Remembered per header for the whole configure.
function(qx_header_reaches_abseil rel out)
  string(MAKE_C_IDENTIFIER "${rel}" key)
  get_property(known GLOBAL PROPERTY QX_HC_ABSEIL_${key} SET)
  if(known)
    get_property(result GLOBAL PROPERTY QX_HC_ABSEIL_${key})
    set(${out} ${result} PARENT_SCOPE)
    return()
  endif()
  # An include cycle ends here.
  set_property(GLOBAL PROPERTY QX_HC_ABSEIL_${key} OFF)
  set(result OFF)
  file(STRINGS "${PROJECT_SOURCE_DIR}/core/${rel}" includes
       REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<absl/")
      set(result ON)
      break()
    endif()
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(included "${CMAKE_MATCH_1}")
      if(EXISTS "${PROJECT_SOURCE_DIR}/core/${included}")
        qx_header_reaches_abseil("${included}" sub)
        if(sub)
          set(result ON)
          break()
        endif()
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY QX_HC_ABSEIL_${key} ${result})
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(qx_header_check_library target sources)
  add_library(${target} OBJECT ${sources})
  # One header per file is the point of the check.
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  # The flags of the core as the debugger flavour compiles it, hooks on.
  qx_core_flags(${target})
  target_compile_definitions(${target} PRIVATE QX_DEBUGGER_HOOKS=1)
  target_link_libraries(${target} PRIVATE qx_${layer}_api)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -O0 -g0 -fno-sanitize=all)
  else()
    target_compile_options(${target} PRIVATE -O0 -g0)
  endif()
endfunction()

set(QX_HEADER_CHECK_SOURCES "")
set(QX_HEADER_CHECK_PCH_OWNER "")
foreach(layer IN LISTS QX_CORE_LAYERS)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS
       RELATIVE "${PROJECT_SOURCE_DIR}/core" "${PROJECT_SOURCE_DIR}/core/${layer}/*.h")
  set(plain_sources "")
  set(hashed_sources "")
  foreach(header IN LISTS headers)
    string(REGEX REPLACE "\\.h$" ".cpp" check_src "${QX_HEADER_CHECK_DIR}/${header}")
    # file(CONFIGURE) rewrites only a changed file, so reconfiguring recompiles nothing.
    file(CONFIGURE OUTPUT "${check_src}" CONTENT "#include \"${header}\"\n" @ONLY)
    list(APPEND QX_HEADER_CHECK_SOURCES "${check_src}")
    qx_header_reaches_abseil("${header}" hashed)
    if(hashed)
      list(APPEND hashed_sources "${check_src}")
    else()
      list(APPEND plain_sources "${check_src}")
    endif()
  endforeach()

  if(NOT QX_HEADER_CHECK)
    continue()
  endif()
  if(plain_sources)
    qx_header_check_library(qx_header_check_${layer} "${plain_sources}")
    # Nothing may supply the includes a header is missing.
    set_target_properties(qx_header_check_${layer} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
  endif()
  if(hashed_sources)
    qx_header_check_library(qx_header_check_${layer}_hashed "${hashed_sources}")
    # One precompiled header for every layer: the same flags, and it holds no project header.
    if(QX_HEADER_CHECK_PCH_OWNER)
      qx_target_precompile(qx_header_check_${layer}_hashed REUSE_FROM ${QX_HEADER_CHECK_PCH_OWNER})
    else()
      qx_target_precompile(qx_header_check_${layer}_hashed ${QX_HEADER_CHECK_PCH})
      set(QX_HEADER_CHECK_PCH_OWNER qx_header_check_${layer}_hashed)
    endif()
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
