# Thin wrapper around CMake: `make`, `make run`, `make test`, `make bench`, `make fuzz`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
ARGS       ?=
SCRATCH    := scratch/drive

.PHONY: all build run test test-release test-asan bench fuzz clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j$(JOBS)

# Converts the bundled sample export on a scratch drive and leaves the import files there.
run: build
	rm -rf $(SCRATCH) && mkdir -p $(SCRATCH)/TEMP
	cp examples/sample-export $(SCRATCH)/TEMP/IMPORT
	cd $(SCRATCH) && KORVELT_DRIVE=. ../../$(BUILD)/korvelt $(ARGS); \
	  status=$$?; echo; echo "korvelt ended with status $$status; import files in $(SCRATCH)/TEMP/:"; \
	  ls -l TEMP; exit $$status

test: test-release test-asan

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKORVELT_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

bench: build
	bench/run

fuzz:
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DKORVELT_FUZZ=ON
	cmake --build build-fuzz -j$(JOBS) --target fuzz_targets

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz scratch
