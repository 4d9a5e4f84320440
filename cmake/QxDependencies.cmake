# Every dependency comes from Debian packages (scripts/install-deps.sh).

find_package(Threads REQUIRED)
find_package(absl CONFIG REQUIRED)

if(QX_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()

if(QX_BUILD_BENCH)
  find_package(benchmark CONFIG QUIET)
  if(NOT benchmark_FOUND)
    message(STATUS "Google Benchmark not found: benchmarks are skipped")
  endif()
endif()

# Only the modules need these; each module's CMakeLists requires what it uses
# (for example: if(NOT TARGET CURL::libcurl) ... endif()).
find_package(CURL QUIET)
find_package(jsoncpp CONFIG QUIET)
