# The only commands a newcomer needs: make run, make test (both install what they need first).
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: deps configure build run test bench package clean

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

bench: deps build
	@set -e; for b in $(BUILD_DIR)/bin/bench_*; do [ -x "$$b" ] || continue; echo "== $$(basename $$b)"; "$$b"; done

clean:
	rm -rf $(BUILD_DIR)
