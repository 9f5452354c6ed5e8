# Entry points for people: `make demo` and `make test` install what is missing,
# configure, build into build/ and run. Executables land in build/bin/.
BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure build install package test test-asan fuzz demo bench clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja "-DPROGRAMS=rsq;tiltor" -DBUILD_GUI=ON -DBUILD_BENCHMARKS=ON -DSANITIZE=OFF $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Installs both programs, their files, desktop entries and icons under PREFIX.
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# A Debian package of both programs (installing under /usr), written to $(BUILD_DIR):
# apt install ./$(BUILD_DIR)/phototools_*.deb
package: build
	@cd $(BUILD_DIR) && cpack -G DEB

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The whole suite once more, windows included (offscreen), under AddressSanitizer and
# UndefinedBehaviorSanitizer.
test-asan: deps
	@cmake -S . -B $(ASAN_DIR) -G Ninja "-DPROGRAMS=rsq;tiltor" -DSANITIZE=ON -DBUILD_GUI=ON -DBUILD_BENCHMARKS=OFF \
	  -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	@cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The fuzzers (clang, libFuzzer) of the picture files, the settings file and of the recovery engine's
# boot-sector parser, JPEG walker, picture end finders and file-system entry readers, each for
# FUZZ_SECONDS from its seeds.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 30
fuzz: deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  "-DPROGRAMS=rsq;tiltor" -DBUILD_GUI=OFF -DBUILD_BENCHMARKS=OFF -DBUILD_FUZZERS=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target exif_reader_fuzzer bmp_reader_fuzzer \
	  tiltor_imaging_fuzz_seeds tiltor_bmp_fuzz_seeds settings_reader_fuzzer tiltor_settings_fuzz_seeds \
	  png_reader_fuzzer tiltor_png_fuzz_seeds heif_reader_fuzzer tiltor_heif_fuzz_seeds \
	  boot_sector_fuzzer jpeg_walker_fuzzer rsq_boot_sector_fuzz_seeds rsq_jpeg_fuzz_seeds \
	  picture_end_fuzzer rsq_picture_fuzz_seeds fs_entries_fuzzer rsq_fs_entries_fuzz_seeds fat_entries_fuzzer
	@bash scripts/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

demo: build
	@bash scripts/demo.sh $(BUILD_DIR)

bench: build
	@bash scripts/install-deps.sh --bench
	@bash scripts/bench.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR) demo-output
