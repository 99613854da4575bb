# The two commands of the README (make demo, make test), plus make bench.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

PREFIX ?= /usr/local

.PHONY: all deps configure demo test bench install clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) > /dev/null

# Only the program and the plug-ins, quietly; the build's messages are shown only when it
# fails.
demo: configure
	@cmake --build $(BUILD) -j $(JOBS) --target demo_programs > $(BUILD)/demo-build.log 2>&1 \
	  || { cat $(BUILD)/demo-build.log; exit 1; }
	@$(BUILD)/bin/vantrel demo demo-out

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The benchmarks also host other programs' LV2 plug-ins, so they install those first.
bench:
	@scripts/install-deps bench
	@$(MAKE) --no-print-directory all
	$(BUILD)/bin/vantrel_bench

# The program, the plug-ins, the manual page and the shell completion under $(PREFIX).
install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
