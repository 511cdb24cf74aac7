# make run:     install what popr and its companions need where that can be
#               done (tools/install-deps), build the programs (linked from
#               $(BUILD)/bin) and run popr on the example tables in examples/;
#               the record files land in $(BUILD)/examples.
# make test:    install what every test needs where that can be done, build
#               everything and run every test; fail when a part of the build
#               was left out for want of a package.
# make package: build the Debian package from the release build
#               (build-release/popr_VERSION_ARCH.deb).
# make fuzz:    build the libFuzzer harnesses of fuzz/ with clang into
#               build-fuzz/fuzz (fuzz/run.sh MINUTES runs a campaign).
# make bench:   build the programs as the release preset does, in $(BENCH_BUILD),
#               and time popr against its floor and each companion against popr
#               (bench/run.sh).
# make micro-bench: the same build, and the micro-benchmarks run.
#
# The builds are the presets of CMakePresets.json: PRESET=default (the plain
# build, in build/), release, debug, sanitize, clang or fuzz, each in build-PRESET.
# BUILD=dir and CMAKE_FLAGS=... still choose another folder or add settings.
PRESET ?= default
PRESET_BUILD = $(if $(filter default,$(PRESET)),build,build-$(PRESET))
BUILD ?= $(PRESET_BUILD)
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
OUT = $(abspath $(BUILD))/examples
POPR = $(abspath $(BUILD))/popr/popr
BENCH_BUILD ?= build-bench

# The test preset (its environment, such as the sanitizers' options) applies
# to the preset's own folder; another folder is tested as it is.
ifeq ($(BUILD),$(PRESET_BUILD))
CTEST = ctest --preset $(PRESET)
else
CTEST = ctest --test-dir $(BUILD) --output-on-failure
endif

.PHONY: all configure build deps-run deps-test test run package bench micro-bench fuzz clean

all: build

configure:
	cmake --preset $(PRESET) -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Without a package the build leaves out what needs it, and says so: popr
# needs nothing but a compiler.
deps-run:
	-tools/install-deps popr companions

deps-test:
	-tools/install-deps all

test: deps-test build
	$(CTEST) -j $(JOBS)
	@if [ -s $(BUILD)/left-out.txt ]; then \
	  echo "make test: these could not be built, for want of a package:"; \
	  sed 's/^/  /' $(BUILD)/left-out.txt; \
	  echo "  tools/install-deps all installs them"; \
	  exit 1; \
	fi

run: deps-run configure
	cmake --build $(BUILD) -j $(JOBS) --target programs
	mkdir -p $(OUT)
	cd $(OUT) && $(POPR) 1 $(CURDIR)/examples/zones_tmz $(CURDIR)/examples/summer
	cd $(OUT) && $(POPR) 2 $(CURDIR)/examples/zones_tzn.txt
	ls -l $(OUT)
	@echo "make run: the programs are in $(abspath $(BUILD))/bin: ls $(BUILD)/bin"

# The package holds the programs and their files only: nothing else is built.
package:
	cmake --preset release -DPOPR_TESTS=OFF -DPOPR_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build --preset release -j $(JOBS) --target package
	ls -l build-release/*.deb

fuzz:
	cmake --preset fuzz $(CMAKE_FLAGS)
	cmake --build --preset fuzz -j $(JOBS)

bench:
	bench/run.sh --build $(BENCH_BUILD) --jobs $(JOBS)

micro-bench:
	cmake --preset release -B $(BENCH_BUILD) -DPOPR_TESTS=OFF -DPOPR_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target popr-micro-bench
	$(BENCH_BUILD)/bench/popr-micro-bench

clean:
	rm -rf $(BUILD)
