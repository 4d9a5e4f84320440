# User entry points (see README.md): `make run`, `make test`; `make bench` builds the benchmarks.

NPROC := $(shell nproc 2>/dev/null || echo 2)
# Build trees; override them to keep experiments apart (make test BUILD=build-x ASAN_BUILD=build-x-asan).
BUILD ?= build
ASAN_BUILD ?= build-asan
# Always Unix Makefiles, so that `-k` below keeps going past one broken file.
CMAKE_GEN := -G "Unix Makefiles"
RELEASE_FLAGS := -DCMAKE_BUILD_TYPE=Release
# Sanitized build, with Clang: -O1 keeps the run fast, -g1 gives file:line in the reports,
# asserts stay on; Clang also builds the fuzz target as a libFuzzer program.
ASAN_FLAGS := -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DQX_SANITIZE=ON -DQX_BUILD_BENCH=OFF

.PHONY: run test bench

# Builds only what the session runs: the debugger and the modules a script may import.
run:
	bash scripts/install-deps.sh
	cmake -S . -B $(BUILD) $(CMAKE_GEN) $(RELEASE_FLAGS)
	cmake --build $(BUILD) -j$(NPROC) --target qx_dbg qx_modules
	./$(BUILD)/qx_dbg examples/hello.qx

# Each stage builds with -k and runs ctest even when some target failed, so one broken
# target hides no other target's results (the unit tests are one program: -k still reports
# every file that does not compile); the stage still fails. The sanitized stage runs only
# after the release stage passed.
test:
	bash scripts/install-deps.sh
	cmake -S . -B $(BUILD) $(CMAKE_GEN) $(RELEASE_FLAGS)
	status=0; \
	cmake --build $(BUILD) -j$(NPROC) -- -k || status=1; \
	(cd $(BUILD) && ctest --output-on-failure -j$(NPROC)) || status=1; \
	exit $$status
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) $(ASAN_FLAGS)
	status=0; \
	cmake --build $(ASAN_BUILD) -j$(NPROC) -- -k || status=1; \
	(cd $(ASAN_BUILD) && UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j$(NPROC)) || status=1; \
	exit $$status

bench:
	bash scripts/install-deps.sh
	cmake -S . -B $(BUILD) $(CMAKE_GEN) $(RELEASE_FLAGS)
	cmake --build $(BUILD) -j$(NPROC) --target qx_benchmarks
	@ls $(BUILD)/qx_bench_* 2>/dev/null || echo "no benchmarks built"
