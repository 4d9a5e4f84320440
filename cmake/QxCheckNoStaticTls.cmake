# cmake -DMODULE=x.qxe -DREADELF=readelf -P QxCheckNoStaticTls.cmake
# A module is loaded after the program started, when the C library has only a small
# reserve of static thread-local storage left: a module that needs some (any
# thread_local read in the initial-exec model) loads only while the reserve lasts,
# and a script importing several modules fails at the third or fourth. The code that
# modules carry therefore keeps every thread_local in the default model.

execute_process(COMMAND "${READELF}" -d "${MODULE}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${MODULE}")
endif()
if(dynamic MATCHES "STATIC_TLS")
  message(FATAL_ERROR "${MODULE} needs static thread-local storage: a thread_local in the code "
                      "it carries is read in the initial-exec model (tls_model attribute or "
                      "-ftls-model); leave every thread_local in the default model")
endif()
