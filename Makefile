# make run:  build popr and run it on the example tables in examples/; the
#            record files land in $(BUILD)/examples.
# make test: build everything and run every test.
# make fuzz: build the libFuzzer harnesses of fuzz/ with clang into
#            build-fuzz/fuzz (fuzz/run.sh MINUTES runs a campaign).
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
OUT = $(abspath $(BUILD))/examples
POPR = $(abspath $(BUILD))/popr/popr

.PHONY: all configure build test run fuzz clean

all: build

configure:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

run: configure
	cmake --build $(BUILD) -j $(JOBS) --target popr
	mkdir -p $(OUT)
	cd $(OUT) && $(POPR) 1 $(CURDIR)/examples/zones_tmz $(CURDIR)/examples/summer
	cd $(OUT) && $(POPR) 2 $(CURDIR)/examples/zones_tzn.txt
	ls -l $(OUT)

fuzz:
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DPOPR_FUZZ=ON -DPOPR_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS)

clean:
	rm -rf $(BUILD)
