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

# The core headers a module includes (README, Layout): values and their types,
# native functions, registering names and namespaces, and the module's root
# namespace. A module source or a header in its folder that includes another
# header of a core folder is refused when the build is configured, as an
# include up the core's layers is; the tests of a module's parts (its tests/
# folder) include what they need. The test module (tests/test_module), which
# tests what a module's copy of the core sees of the host, is a test too.
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()
include("${CMAKE_CURRENT_LIST_DIR}/QxLayers.cmake")
set(QX_MODULE_CORE_HEADERS
    quenscript/value.h quenscript/cni.h runtime/name_space.h type_ext/registry.h type_ext/module/module.h)

# Fails naming each include of a core header outside the list in files.
function(qx_check_module_includes)
  string(JOIN "|" layers ${QX_CORE_LAYERS})
  set(refused "")
  foreach(file IN LISTS ARGN)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${layers})/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" header "${line}")
      if(NOT header IN_LIST QX_MODULE_CORE_HEADERS)
        list(APPEND refused "${file}: ${header}")
      endif()
    endforeach()
  endforeach()
  if(refused)
    list(JOIN QX_MODULE_CORE_HEADERS ", " allowed)
    list(JOIN refused "\n  " refused)
    message(FATAL_ERROR "A module includes only these headers of the core: ${allowed}. Refused:\n  ${refused}")
  endif()
endfunction()

# cmake -DFILES=a.cpp;b.h -P QxModule.cmake: the include check alone (its test).
if(CMAKE_SCRIPT_MODE_FILE)
  qx_check_module_includes(${FILES})
  return()
endif()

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

  # Its sources and the headers in its folder, its tests aside; read again
  # whenever one changes.
  if(NOT CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/tests(/|$)")
    file(GLOB_RECURSE own CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    list(FILTER own EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/tests/")
    set(checked "")
    foreach(src IN LISTS QXM_SOURCES own)
      get_filename_component(src "${src}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
      list(APPEND checked "${src}")
    endforeach()
    list(REMOVE_DUPLICATES checked)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${checked})
    qx_check_module_includes(${checked})
  endif()
  # The check's own tests, with the first module: a file within the list passes,
  # one beyond it is refused by name.
  get_property(check_tested GLOBAL PROPERTY QX_MODULE_INCLUDE_CHECK_TESTED)
  if(QX_BUILD_TESTS AND NOT check_tested)
    set_property(GLOBAL PROPERTY QX_MODULE_INCLUDE_CHECK_TESTED ON)
    set(fixture "${CMAKE_BINARY_DIR}/module_include_check")
    file(WRITE "${fixture}/allowed.cpp"
         "#include <regex>\n#include \"quenscript/value.h\"\n#include \"type_ext/module/module.h\"\n"
         "#include \"register/own_types.h\"\n")
    file(WRITE "${fixture}/refused.cpp"
         "#include \"quenscript/cni.h\"\n  #  include \"quenscript/process.h\"\n#include <runtime/scope.h>\n")
    foreach(kind allowed refused)
      add_test(NAME modules.includes_${kind}
               COMMAND "${CMAKE_COMMAND}" "-DFILES=${fixture}/${kind}.cpp" -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
    endforeach()
    set_tests_properties(modules.includes_refused PROPERTIES
      PASS_REGULAR_EXPRESSION "refused.cpp: quenscript/process.h\n.*refused.cpp: runtime/scope.h")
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
