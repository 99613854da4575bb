# The two commands of the README (make demo, make test), plus make bench and make fuzz.
# Recipes run in bash, so that a recipe can make a pipeline fail with any of its commands.
SHELL := /bin/bash

BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

PREFIX ?= /usr/local

# The libFuzzer harnesses (fuzz/) build with clang, ASan and UBSan in a folder of their own;
# -O1 without NDEBUG keeps assertions. `make fuzz` runs each for FUZZ_SECONDS, growing its
# corpus and keeping its findings under FUZZ_WORK, never in the checked-in seeds.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 300
FUZZ_WORK ?= $(FUZZ_BUILD)/work

# The Windows build: cross-built with MinGW-w64 into WIN_BUILD, its tests run under Wine
# (headless, scratch prefixes) against this build's vantrel. WIN_ARCH=i686 (with a
# WIN_BUILD of its own, e.g. build-win32) makes and tests the 32-bit build instead.
WIN_BUILD ?= build-win
WIN_ARCH ?= x86_64

.PHONY: all deps configure demo test windows test-windows bench fuzz fuzz-build install clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) > /dev/null

# Only the program and the plug-ins: each part named as it is built, the compiler's messages
# kept in a log that is shown only when the build fails.
demo: configure
	@echo "make demo: building vantrel and the plug-ins (minutes the first time)"
	@set -o pipefail; cmake --build $(BUILD) -j $(JOBS) --target demo_programs 2>&1 | tee $(BUILD)/demo-build.log \
	  | sed -un 's/.*Built target \(.*\)/  built \1/p' || { cat $(BUILD)/demo-build.log; exit 1; }
	@echo "make demo: rendering the demo into demo-out/"
	@$(BUILD)/bin/vantrel demo demo-out

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE windows

windows:
	@scripts/install-deps $(if $(filter i686,$(WIN_ARCH)),windows-i686,windows)
	@cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DVT_WINDOWS_ARCH=$(WIN_ARCH) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
	cmake --build $(WIN_BUILD) -j $(JOBS)

test-windows: all windows
	ctest --test-dir $(WIN_BUILD) --output-on-failure -j $(JOBS)
	VT_WINDOWS_BUILD=$(abspath $(WIN_BUILD)) ctest --test-dir $(BUILD) --output-on-failure -L windows -j $(JOBS)

# The benchmarks also host other programs' LV2 plug-ins, so they install those first. The
# targets are judged over BENCH_RUNS whole runs: a peer's time shifts with what ran before.
BENCH_RUNS ?= 3
bench:
	@scripts/install-deps bench
	@$(MAKE) --no-print-directory all
	$(BUILD)/bin/vantrel_bench --whole-runs=$(BENCH_RUNS)

fuzz-build:
	@scripts/install-deps fuzz
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" "-DVT_SANITIZE=address;undefined" -DVT_FUZZ=ON > /dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target vt_fuzzers

fuzz: fuzz-build
	fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_WORK)

# The program, the plug-ins, the manual page and the shell completion under $(PREFIX).
install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
