# Wraps the setup script and the CMake presets.
#   make setup   install what the build and the tests need (as root); the
#                targets below run it themselves when it hasn't succeeded yet
#   make build   both targets: build/linux/bin and build/win32/bin
#   make test    everything CI runs: the build, the tests, the asan suite
#   make wine    the wine cases alone: every scenario through xphost.exe and
#                ncxp.dll, and the check of the DLL as built
#   make asan    the test suite under AddressSanitizer and UBSan (build/asan)
#   make fuzz    the fuzz targets (build/fuzz), each for SECONDS seconds
#   make bench   the benchmarks
#   make screenshots  PNGs of the real dialogs under wine (build/screenshots),
#                copied to examples/screenshots for the README
#   make install PREFIX=/usr/local   the converter, its manual page and its
#                bash completion (DESTDIR is honoured); make uninstall
#                removes what the last install put there
#   make dist    the release in dist/: the Windows zip, the Linux tarball,
#                the Debian package and their SHA256SUMS (packaging/)
#   make check-dist  make dist from two clean checkouts in other folders,
#                at other times: the same bytes as each other and as dist/

JOBS ?= $(shell nproc)
SECONDS ?= 60
# Where tools/setup.sh puts dxflib's source and the win32 preset takes it from.
XP_DXFLIB_SOURCE ?= /usr/local/src/dxflib
export XP_DXFLIB_SOURCE

# Left by a setup that succeeded. The targets that need the setup depend on
# it, so they run the script only when it never succeeded here, when it has
# changed since, or when dxflib's source is gone; `make setup` always runs it.
SETUP_STAMP := build/.setup-stamp
# The same for the setup with node and npm, which the benchmarks need.
BENCH_STAMP := build/.bench-setup-stamp

.PHONY: setup build build-linux build-win32 test wine asan fuzz bench screenshots install uninstall dist check-dist test-dist FORCE

PREFIX ?= /usr/local

setup:
	@bash tools/setup.sh
	@mkdir -p $(dir $(SETUP_STAMP)) && touch $(SETUP_STAMP)

# The setup leaves a tiny i386 program; where it no longer runs (a kernel
# without IA-32 emulation, rebooted since qemu-i386 was registered for it),
# the setup runs again.
I386_RUNS := $(shell build/.i386-probe 2>/dev/null && echo yes)

$(SETUP_STAMP): tools/setup.sh $(if $(wildcard $(XP_DXFLIB_SOURCE)/src/dl_dxf.cpp),,FORCE) $(if $(I386_RUNS),,FORCE)
	@bash tools/setup.sh
	@mkdir -p $(@D) && touch $@

$(BENCH_STAMP): tools/setup.sh $(SETUP_STAMP)
	@bash tools/setup.sh --bench
	@touch $@

FORCE:

build: build-linux build-win32

build-linux: $(SETUP_STAMP)
	@cmake --preset linux >/dev/null
	@cmake --build --preset linux -j $(JOBS)

build-win32: $(SETUP_STAMP)
	@cmake --preset win32 >/dev/null
	@cmake --build --preset win32 -j $(JOBS)

# The pinned npm set of bench/package-lock.json: the page's linter and the
# tests' second reference reading, and the bench's comparison.
NODE_STAMP := bench/node_modules/.installed

$(NODE_STAMP): bench/package.json bench/package-lock.json $(wildcard bench/.npmrc) $(BENCH_STAMP)
	@cd bench && npm ci --no-progress --no-audit --no-fund >/dev/null
	@touch $@

test: build $(NODE_STAMP)
	@bash tools/setup_test.sh
	@ctest --preset linux -j $(JOBS)
	@$(MAKE) --no-print-directory test-dist
	@$(MAKE) --no-print-directory asan

wine: build
	@ctest --preset linux -R '^wine/'

install: build-linux
	@cmake --install build/linux --prefix $(PREFIX)

# The files the last install wrote, as CMake listed them.
uninstall:
	@test -f build/linux/install_manifest.txt || { echo "uninstall: nothing installed from here"; exit 1; }
	@while IFS= read -r file || [ -n "$$file" ]; do rm -fv "$$file"; done < build/linux/install_manifest.txt
	@rm -f build/linux/install_manifest.txt

bench: build-linux $(BENCH_STAMP)
	@bash bench/run.sh

# Where i386 programs run through qemu-i386 (tools/setup.sh), LeakSanitizer
# can't work: the cases run without it, and say so.
I386_EMULATED = sh tools/i386_emulated.sh

asan: $(SETUP_STAMP)
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@if $(I386_EMULATED); then \
	  echo "make asan: i386 programs run through qemu-i386 here, which LeakSanitizer can't stop: no leak check"; \
	  ctest --preset asan-emulated -j $(JOBS); \
	else \
	  ctest --preset asan -j $(JOBS); \
	fi

fuzz: $(SETUP_STAMP)
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@bash tests/fuzz/run_fuzz.sh $(SECONDS)

screenshots: build-win32
	@bash tests/dialogs_real/screenshots.sh build/win32/bin build/screenshots
	@mkdir -p examples/screenshots
	@cp build/screenshots/*.png examples/screenshots/

# ---- The release ---------------------------------------------------------
# Built in build/linux and build/win32 (only what the packages take), packed
# by packaging/make_dist.sh with the time of the last commit.
DIST_DIR := dist

dist: $(SETUP_STAMP)
	@bash packaging/build_dist.sh $(DIST_DIR) $(JOBS)

# The packages as a user meets them, and the same bytes again from one
# clean checkout in another folder (tests/dist/); check-dist builds from two.
test-dist: dist
	@bash tests/dist/check_packages.sh $(DIST_DIR)
	@bash tests/dist/same_bytes.sh $(DIST_DIR) 1 $(JOBS)

check-dist: dist
	@bash tests/dist/same_bytes.sh $(DIST_DIR) 2 $(JOBS)
