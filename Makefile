# make run:  build popr and run it on the example tables in examples/; the
#            record files land in $(BUILD)/examples.
# make test: build everything and run every test.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
OUT = $(abspath $(BUILD))/examples
POPR = $(abspath $(BUILD))/popr/popr

.PHONY: all configure build test run clean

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

clean:
	rm -rf $(BUILD)
