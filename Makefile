# make run:  build popr and run it on the example tables in examples/; the
#            record files land in $(BUILD)/examples.
# make test: build everything and run every test.
# make bench: build a Release popr in $(BENCH_BUILD) and time it against its
#            floor (bench/run.sh).
# make micro-bench: build and run the micro-benchmarks, Release, in $(BENCH_BUILD).
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
OUT = $(abspath $(BUILD))/examples
POPR = $(abspath $(BUILD))/popr/popr
BENCH_BUILD ?= build-bench

.PHONY: all configure build test run bench micro-bench clean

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

bench:
	bench/run.sh --build $(BENCH_BUILD) --jobs $(JOBS)

micro-bench:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DPOPR_TESTS=OFF -DPOPR_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target popr-micro-bench
	$(BENCH_BUILD)/bench/popr-micro-bench

clean:
	rm -rf $(BUILD)
