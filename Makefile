# Wraps the setup script and the CMake presets.
#   make setup   install what the build and the tests need (as root)
#   make build   both targets: build/linux/bin and build/win32/bin
#   make test    everything CI runs
#   make asan    the test suite under AddressSanitizer and UBSan (build/asan)
#   make bench   the benchmarks

JOBS ?= $(shell nproc)

.PHONY: setup build build-linux build-win32 test asan bench

setup:
	@bash tools/setup.sh

build: build-linux build-win32

build-linux: setup
	@cmake --preset linux >/dev/null
	@cmake --build --preset linux -j $(JOBS)

build-win32: setup
	@cmake --preset win32 >/dev/null
	@cmake --build --preset win32 -j $(JOBS)

test: build
	@ctest --preset linux -j $(JOBS)

bench: build-linux
	@bash bench/run.sh

asan: setup
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)
