# Counts the includes in core/ that go from a folder to a folder above it in the layer
# order, prints each one as file:line, and fails when there are more than MAX_UPWARD.
# Run by CTest as core.layer_includes:
#   cmake -DCORE_DIR=<core> -DMAX_UPWARD=<n> -P QxLayerEdges.cmake
# Includes are spelled from core/ ("runtime/domain.h"); the folder is the first
# component. An include naming no layer folder (a system header) is no edge.

include("${CMAKE_CURRENT_LIST_DIR}/QxLayers.cmake")

if(NOT DEFINED CORE_DIR OR NOT DEFINED MAX_UPWARD)
  message(FATAL_ERROR "usage: cmake -DCORE_DIR=<core> -DMAX_UPWARD=<n> -P QxLayerEdges.cmake")
endif()

file(GLOB_RECURSE sources RELATIVE "${CORE_DIR}" "${CORE_DIR}/*.h" "${CORE_DIR}/*.cpp")
list(SORT sources)

set(upward 0)
foreach(src IN LISTS sources)
  string(REGEX MATCH "^[^/]+" from "${src}")
  list(FIND QX_CORE_LAYERS "${from}" from_rank)
  if(from_rank LESS 0)
    message(FATAL_ERROR "${src}: folder ${from} is in no layer; add it to QX_CORE_LAYERS")
  endif()
  file(STRINGS "${CORE_DIR}/${src}" lines)
  set(line_no 0)
  foreach(line IN LISTS lines)
    math(EXPR line_no "${line_no} + 1")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^/\"]+)/[^\"]*\"")
      list(FIND QX_CORE_LAYERS "${CMAKE_MATCH_1}" to_rank)
      if(to_rank GREATER from_rank)
        math(EXPR upward "${upward} + 1")
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" target "${line}")
        message("core/${src}:${line_no}: ${from} -> ${target}")
      endif()
    endif()
  endforeach()
endforeach()

message("${upward} upward includes in core/ (allowed: ${MAX_UPWARD})")
if(upward GREATER MAX_UPWARD)
  message(FATAL_ERROR "An include goes up the layer order; include downward only, "
                      "or move the code it needs into a lower folder.")
endif()
