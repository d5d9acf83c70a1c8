# The only commands a newcomer needs: make run, make test (both install what they need first).
SHELL := /bin/bash
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: deps configure build run test bench package clean test-asan test-asan-core asan-configure fuzz fuzz-deps

deps:
	@bash scripts/install-deps.sh

configure:
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	  cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS); fi

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: deps build
	@bash scripts/run.sh

test: deps build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

# The .deb (build/kolvex-ipfs_<version>-<build>_<arch>.deb), from what the build made.
package: deps build
	@cd $(BUILD_DIR) && cpack -G DEB

# Every benchmark, then the goal lines ("[goal] what | figure | goal | met/MISSED") of all of them.
bench: deps build
	@set -eo pipefail; log=$(BUILD_DIR)/bench.log; : >"$$log"; \
	for b in $(BUILD_DIR)/bin/bench_*; do [ -x "$$b" ] || continue; \
	  echo "== $$(basename $$b)" | tee -a "$$log"; "$$b" 2>&1 | tee -a "$$log"; done; \
	echo "== goals"; grep -h '^\[goal\]' "$$log" | sed 's/^\[goal\] //' | \
	  awk -F' *[|] *' '{ printf "%-52s %-34s %-22s %s\n", $$1, $$2, $$3, $$4 }'

# The core, the peers and the tests without QML, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in their own directory; any finding fails its test.
ASAN_BUILD_DIR ?= build-asan
ASAN_ENV = ASAN_OPTIONS=detect_leaks=0:halt_on_error=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1 \
           UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
asan-configure: deps
	@if [ ! -f $(ASAN_BUILD_DIR)/build.ninja ]; then \
	  cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOLVEX_SANITIZE=ON -DKOLVEX_BUILD_UI=OFF $(CMAKE_ARGS); fi
test-asan: asan-configure
	@cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	@cd $(ASAN_BUILD_DIR) && $(ASAN_ENV) ctest --output-on-failure -j $(JOBS) -LE 'ui|e2e' $(CTEST_ARGS)
# What CI runs: the core tests (label core: unit and integration tests without a window, the
# independent node or an emulator), building only them and what they run.
test-asan-core: asan-configure
	@cmake --build $(ASAN_BUILD_DIR) --target core_tests -j $(JOBS)
	@cd $(ASAN_BUILD_DIR) && $(ASAN_ENV) ctest --output-on-failure -j $(JOBS) -L core $(CTEST_ARGS)

# libFuzzer targets (fuzz/), built with clang in their own directory; each runs FUZZ_SECONDS from
# its seed corpus in fuzz/corpus/<target>/ (new inputs go to a scratch copy, not the repository).
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz-deps:
	@bash scripts/install-fuzz-deps.sh
fuzz: deps fuzz-deps
	@if [ ! -f $(FUZZ_BUILD_DIR)/build.ninja ]; then \
	  CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DKOLVEX_FUZZ=ON -DKOLVEX_BUILD_UI=OFF $(CMAKE_ARGS); fi
	@cmake --build $(FUZZ_BUILD_DIR) --target fuzz_targets -j $(JOBS)
	@bash fuzz/run.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR)
