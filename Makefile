# Wraps the setup script and the CMake presets.
#   make setup   install what the build and the tests need (as root)
#   make build   both targets: build/linux/bin and build/win32/bin
#   make test    everything CI runs: the build, the tests, the asan suite
#   make wine    the wine cases alone: every scenario through xphost.exe and
#                ncxp.dll, and the check of the DLL as built
#   make asan    the test suite under AddressSanitizer and UBSan (build/asan)
#   make fuzz    the fuzz targets (build/fuzz), each for SECONDS seconds
#   make bench   the benchmarks
#   make screenshots  PNGs of the real dialogs under wine (build/screenshots),
#                copied to examples/screenshots for the README

JOBS ?= $(shell nproc)
SECONDS ?= 60

.PHONY: setup build build-linux build-win32 test wine asan fuzz bench screenshots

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
	@$(MAKE) --no-print-directory asan

wine: build
	@ctest --preset linux -R '^wine/'

bench: build-linux
	@bash bench/run.sh

asan: setup
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

fuzz: setup
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@bash tests/fuzz/run_fuzz.sh $(SECONDS)

screenshots: build-win32
	@bash tests/dialogs_real/screenshots.sh build/win32/bin build/screenshots
	@mkdir -p examples/screenshots
	@cp build/screenshots/*.png examples/screenshots/
