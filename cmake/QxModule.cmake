# qx_add_module(NAME SOURCES src... [LIBS lib...])
#
# Builds the native module NAME.qxe in ${CMAKE_BINARY_DIR}/modules. A module carries
# its own copy of the core (qx_core_mod, static) and exports only the three entry
# symbols, so none of its core globals can bind to the host's or another module's.
# libstdc++ and glibc stay shared: exceptions and heap blocks cross the boundary.
# The exports themselves come from the core (core/type_ext/module/entry.cpp): the
# linker is told to need them, so it takes that member of the archive.
# Modules are instrumented like everything else in a sanitized build (QxOptions);
# the sanitizer runtime stays in the program that loads them.

set(QX_MODULE_OUTPUT_DIR "${CMAKE_BINARY_DIR}/modules")
set(QX_MODULE_VERSION_SCRIPT "${CMAKE_BINARY_DIR}/qx_module.map")
file(WRITE "${QX_MODULE_VERSION_SCRIPT}.in"
"{
  global:
    __QX_ABI_COMPATIBLE__;
    __QX_EXTENSION_MAIN__;
    extern \"C++\" {
      \"qx_extension_main(qx::name_space*)\";
    };
  local:
    *;
};
")
# configure_file only touches the map when its text changes, so modules relink only then.
configure_file("${QX_MODULE_VERSION_SCRIPT}.in" "${QX_MODULE_VERSION_SCRIPT}" COPYONLY)

# Builds every module; `cmake --build <dir> --target qx_modules`.
if(NOT TARGET qx_modules)
  add_custom_target(qx_modules)
endif()

function(qx_add_module name)
  cmake_parse_arguments(PARSE_ARGV 1 QXM "" "" "SOURCES;LIBS")
  if(NOT QXM_SOURCES)
    message(FATAL_ERROR "qx_add_module(${name}): no SOURCES given")
  endif()
  if(QXM_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qx_add_module(${name}): unknown arguments ${QXM_UNPARSED_ARGUMENTS}")
  endif()

  set(target "qx_module_${name}")
  add_library(${target} SHARED ${QXM_SOURCES})
  target_link_libraries(${target} PRIVATE qx_core_mod ${QXM_LIBS})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME "${name}"
    PREFIX ""
    SUFFIX ".qxe"
    LIBRARY_OUTPUT_DIRECTORY "${QX_MODULE_OUTPUT_DIR}"
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS "${QX_MODULE_VERSION_SCRIPT}")
  target_link_options(${target} PRIVATE
    "LINKER:--version-script=${QX_MODULE_VERSION_SCRIPT}"
    "LINKER:-Bsymbolic"
    "LINKER:--undefined=__QX_ABI_COMPATIBLE__"
    "LINKER:--undefined=__QX_EXTENSION_MAIN__")
  qx_target_warnings(${target})
  # Every module loads beside every other: none may need static thread-local storage.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DMODULE=$<TARGET_FILE:${target}>" "-DREADELF=${CMAKE_READELF}"
            -P "${PROJECT_SOURCE_DIR}/cmake/QxCheckNoStaticTls.cmake"
    VERBATIM)
  add_dependencies(qx_modules ${target})
endfunction()

# qx_add_module_tests(NAME [PROPERTIES prop value ...])
#
# The unit tests of a module's parts: every modules/NAME/tests/*_test.cpp in one
# program qx_NAME_tests, linked with qx_NAME_parts and GoogleTest, each test run by
# CTest as NAME.<suite> (a few cases of a suite per entry, cmake/QxGTestGroups.cmake), built with the modules. PROPERTIES are added to
# every test (a fixture, say). Returns nothing; the target is qx_NAME_tests.
function(qx_add_module_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 QXT "" "" "PROPERTIES")
  set(target qx_${name}_tests)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp")
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE qx_${name}_parts GTest::gtest_main)
  qx_target_warnings(${target})
  add_dependencies(qx_modules ${target})
  # An empty ENVIRONMENT would shift the pairs of PROPERTIES.
  set(properties TIMEOUT 120 ${QXT_PROPERTIES})
  if(QX_TEST_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${QX_TEST_ENVIRONMENT}")
  endif()
  qx_gtest_groups(${target} PREFIX "${name}." PROPERTIES ${properties})
endfunction()
