# cmake -DMODULE=qx_test_module.qxe -DNM=nm -DREADELF=readelf -P check_exports.cmake
# A module exports exactly the three entry symbols and uses libstdc++ as a shared library.

get_filename_component(file_name "${MODULE}" NAME)
if(NOT file_name STREQUAL "qx_test_module.qxe")
  message(FATAL_ERROR "module file is named ${file_name}, expected qx_test_module.qxe")
endif()

execute_process(COMMAND "${NM}" -D --defined-only "${MODULE}"
                OUTPUT_VARIABLE nm_out RESULT_VARIABLE nm_rc)
if(NOT nm_rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()

set(exported "")
string(REPLACE "\n" ";" lines "${nm_out}")
foreach(line IN LISTS lines)
  # "<address> <type> <name>"; skip the version definition entries (type A).
  if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) ([^ ]+)$" AND NOT CMAKE_MATCH_1 STREQUAL "A")
    list(APPEND exported "${CMAKE_MATCH_2}")
  endif()
endforeach()
list(SORT exported)

# qx_extension_main(qx::name_space*) keeps its C++ name.
set(expected __QX_ABI_COMPATIBLE__ __QX_EXTENSION_MAIN__ _Z17qx_extension_mainPN2qx10name_spaceE)
list(SORT expected)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "exported symbols: [${exported}]\nexpected: [${expected}]")
endif()

execute_process(COMMAND "${READELF}" -d "${MODULE}"
                OUTPUT_VARIABLE dyn_out RESULT_VARIABLE dyn_rc)
if(NOT dyn_rc EQUAL 0 OR NOT dyn_out MATCHES "NEEDED.*libstdc\\+\\+\\.so")
  message(FATAL_ERROR "module does not use the shared libstdc++:\n${dyn_out}")
endif()
message(STATUS "exports: ${exported}")
