# The everyday commands:
#   make run [ARGS='...']   build VORDEL and start it on the current directory
#   make test               build VORDEL and run every test
#   make test-asan          the same under AddressSanitizer and UBSan
#   make package            build the Debian package $(BUILD)/vordel_<version>_<arch>.deb
#   make fuzz               build the fuzz targets (clang 14) and run each a while
# CMAKE_FLAGS='-D...' passes options to CMake (e.g. -DVORDEL_WERROR=ON).
BUILD       ?= build
ASAN_BUILD  ?= build-asan
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
CTEST_FLAGS ?= --output-on-failure --no-tests=error

# Sanitizer reports must stop the run and show where they come from; the
# scenario harness hands these options on to the program it starts.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
                UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all build run test asan test-asan bench package clean fuzz

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
ifneq ($(strip $(CMAKE_FLAGS)),)
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
endif
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@./$(BUILD)/vordel $(ARGS)

test: build
	ctest --test-dir $(BUILD) $(CTEST_FLAGS) -j $(JOBS)

# The sanitizer build stays lean (-O1) so that it runs every test quickly;
# assertions stay on.
$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO='-O1 -g' -DVORDEL_SANITIZE=ON $(CMAKE_FLAGS)

asan: $(ASAN_BUILD)/CMakeCache.txt
ifneq ($(strip $(CMAKE_FLAGS)),)
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS)
endif
	cmake --build $(ASAN_BUILD) -j $(JOBS)

test-asan: asan
	$(SANITIZER_ENV) ctest --test-dir $(ASAN_BUILD) $(CTEST_FLAGS) -j $(JOBS)

# The optimised program and the benchmarks in $(BUILD), the peer tools
# installed when missing, then every benchmark and one table (also written
# to $(BUILD)/bench/results.md). The runner needs about 1.5 GB free in
# ${TMPDIR:-/tmp}. BENCH_ARGS passes options to it, e.g.
#   make bench BENCH_ARGS='--reps 3 --only copy --verbose'
BENCH_ARGS ?=
bench:
	@sh bench/install-peers.sh
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVORDEL_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	./$(BUILD)/bench/run_bench --vordel $(BUILD)/vordel --bench-dir $(BUILD)/bench \
	  --out $(BUILD)/bench/results.md $(BENCH_ARGS)

# The .deb of the optimised build (CPack; the program and its manual page
# under /usr). Install it with: dpkg -i build/vordel_*.deb
package: build
	cd $(BUILD) && cpack --config CPackConfig.cmake -G DEB

# The libFuzzer targets under fuzz/, in a clang build of their own: each
# runs FUZZ_SECONDS seconds (default 60), FUZZ_TARGETS='sq_file extract'
# picks some. Crashes and their inputs land in $(FUZZ_BUILD)/artifacts/.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=

fuzz:
	FUZZ_BUILD=$(FUZZ_BUILD) FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) bash fuzz/run.sh $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-bench
