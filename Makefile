# Thin wrapper around CMake: `make`, `make run`, `make test`, `make install`, `make deb`,
# `make cross-test`, `make windows`, `make windows-zip`, `make windows-test`, `make bench`,
# `make fuzz`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
PORTABLE_BUILD ?= build-portable
WINDOWS_BUILD ?= build-windows
JOBS       ?= $(shell nproc)
ARGS       ?=
PREFIX     ?= /usr/local
DESTDIR    ?=
SCRATCH    := scratch/drive

# The build's own sub-makes would otherwise tell every directory they enter and leave.
MAKEFLAGS += --no-print-directory

.PHONY: all build run test test-release test-asan test-portable install deb cross-test windows \
  windows-zip windows-test bench fuzz clean

all: build

# The program alone: cmake, make and g++ are all it needs.
build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j$(JOBS) --target korvelt korvelt_manual

# Converts the bundled sample export on a scratch drive and leaves the import files there.
run: build
	rm -rf $(SCRATCH) && mkdir -p $(SCRATCH)/TEMP
	cp examples/sample-export $(SCRATCH)/TEMP/IMPORT
	cd $(SCRATCH) && KORVELT_DRIVE=. ../../$(BUILD)/korvelt $(ARGS); \
	  status=$$?; echo; echo "korvelt ended with status $$status; import files in $(SCRATCH)/TEMP/:"; \
	  ls -l TEMP; exit $$status

test: test-release test-asan test-portable

test-release:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKORVELT_TESTS=ON
	cmake --build $(BUILD) -j$(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKORVELT_SANITIZE=ON -DKORVELT_TESTS=ON
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

# The binary in $(PREFIX)/bin, the manual page in $(PREFIX)/share/man/man1, below $(DESTDIR).
install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

# korvelt_<version>_<arch>.deb in the project's root, for `apt install ./korvelt_*.deb`.
deb: build
	cpack --config $(BUILD)/CPackConfig.cmake -B $(BUILD)/package
	cp $(BUILD)/package/korvelt_*.deb .

# The whole suite once more with the byte scans' portable code alone, which x86-64 never runs.
test-portable:
	cmake -S . -B $(PORTABLE_BUILD) -DCMAKE_BUILD_TYPE=Release -DKORVELT_PORTABLE_LANES=ON -DKORVELT_TESTS=ON
	cmake --build $(PORTABLE_BUILD) -j$(JOBS)
	ctest --test-dir $(PORTABLE_BUILD) --output-on-failure -j$(JOBS)

# The whole test suite built for 64-bit and 32-bit ARM with Debian's cross compilers and run
# under qemu-user (packages g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user googletest).
CROSS_ARCHS ?= aarch64 armhf

# Then the import files of the sample export and of a generated 50 MB export, made by this
# machine's build and by each cross build, are held to be the same bytes.
cross-test: $(addprefix cross-test-,$(CROSS_ARCHS)) build
	cmake --build $(BUILD) -j$(JOBS) --target korvelt_generate_export
	cross/same_imports.sh $(BUILD) 50000000 $(addprefix build-cross-,$(CROSS_ARCHS))

cross-test-%:
	cmake -S . -B build-cross-$* -DCMAKE_TOOLCHAIN_FILE=cross/$*.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DKORVELT_TESTS=ON -DKORVELT_GTEST_SOURCE=/usr/src/googletest
	cmake --build build-cross-$* -j$(JOBS)
	ctest --test-dir build-cross-$* --output-on-failure -j$(JOBS)

# korvelt.exe for 64-bit Windows, static and stripped, with Debian's mingw-w64 (package
# g++-mingw-w64-x86-64-posix), and the zip for Windows users beside it.
windows:
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cross/windows.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WINDOWS_BUILD) -j$(JOBS) --target korvelt korvelt_zip

# korvelt-<version>-win64.zip in the project's root: the exe, README.txt and the licence.
windows-zip: windows
	cp $(WINDOWS_BUILD)/korvelt-*-win64.zip .

# The Windows build's own tests under wine (packages g++-mingw-w64-x86-64-posix wine wine64
# googletest tmux): its unit tests and console screen test, in a wine prefix of the build's
# own; the end-to-end tests of a host build that start korvelt.exe through wine, those that a
# Windows program can pass (WINDOWS_E2E_TESTS); and the import files of the sample export and of
# a generated 50 MB export, the same bytes as this machine's build makes.
WINDOWS_E2E_BUILD ?= build-windows-e2e
WINDOWS_E2E_TESTS ?= ^(BidTest|CommandLineEndToEndTest|SampleExportTest|HandOverScriptTest|ConversionTest\.(ThreeBulletinsInOneFile|BatchesOfTwo|OneBulletinPerFileStopsAfterFile99|EndsOfTheExport)$$|FaultsTest\.(LineTooLongInABody|FreeSpaceIsWhereTheImportFilesAre)$$)
windows-test: build
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cross/windows.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DKORVELT_TESTS=ON -DKORVELT_GTEST_SOURCE=/usr/src/googletest
	cmake --build $(WINDOWS_BUILD) -j$(JOBS)
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j$(JOBS)
	cmake -S . -B $(WINDOWS_E2E_BUILD) -DCMAKE_BUILD_TYPE=Release -DKORVELT_TESTS=ON \
	  -DKORVELT_E2E_PROGRAM=$(abspath $(WINDOWS_BUILD))/emulated/korvelt
	cmake --build $(WINDOWS_E2E_BUILD) -j$(JOBS) --target e2e_tests
	ctest --test-dir $(WINDOWS_E2E_BUILD) -R '$(WINDOWS_E2E_TESTS)' --output-on-failure -j$(JOBS)
	cmake --build $(BUILD) -j$(JOBS) --target korvelt_generate_export
	cross/same_imports.sh $(BUILD) 50000000 $(WINDOWS_BUILD)
	WINEPREFIX=$(abspath $(WINDOWS_BUILD))/wine wineserver -k

bench: build
	cmake --build $(BUILD) -j$(JOBS)
	bench/run

fuzz:
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DKORVELT_FUZZ=ON
	cmake --build build-fuzz -j$(JOBS) --target fuzz_targets

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(PORTABLE_BUILD) $(WINDOWS_BUILD) $(WINDOWS_E2E_BUILD) build-fuzz \
	  build-cross-* scratch \
	  korvelt_*.deb korvelt-*-win64.zip
