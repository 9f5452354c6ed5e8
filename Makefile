# SPDX-License-Identifier: GPL-3.0-or-later
# Entry points for people: `make demo` and `make test` install what is missing,
# configure, build into build/ and run. Executables land in build/bin/. `make demo`
# installs only what building and running need; `make test` adds what the tests use.
BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
TSAN_DIR  ?= build-tsan
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
# The benchmarks are built by `make bench`, which installs what they need.
BENCHMARKS ?= OFF
CMAKE_FLAGS ?=

.PHONY: all deps test-deps translations configure build install package test test-asan test-tsan check-format tidy fuzz demo bench clean

all: build

deps:
	@bash scripts/install-deps.sh

test-deps:
	@bash scripts/install-deps.sh --test

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja "-DPROGRAMS=rsq;tiltor" -DBUILD_GUI=ON -DBUILD_BENCHMARKS=$(BENCHMARKS) -DSANITIZE=OFF $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Brings the windows' translation files (resources/*/translations/*.ts, for Qt Linguist) up to
# date with the texts in the sources; the build compiles them. RSQ's texts are written in Dutch,
# Tiltor's in English.
LUPDATE ?= /usr/lib/qt6/bin/lupdate
translations: deps
	@$(LUPDATE) -silent -locations none -source-language nl rsq/ui -ts resources/rsq/translations/*.ts
	@$(LUPDATE) -silent -locations none -source-language en tiltor/ui -ts resources/tiltor/translations/*.ts

# Installs both programs, their files, desktop entries and icons under PREFIX.
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# A Debian package of both programs (installing under /usr), written to $(BUILD_DIR):
# apt install ./$(BUILD_DIR)/phototools_*.deb
package: build
	@cd $(BUILD_DIR) && cpack -G DEB

test: test-deps build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The whole suite once more, windows included (offscreen), under AddressSanitizer and
# UndefinedBehaviorSanitizer.
test-asan: test-deps
	@cmake -S . -B $(ASAN_DIR) -G Ninja "-DPROGRAMS=rsq;tiltor" -DSANITIZE=ON -DBUILD_GUI=ON -DBUILD_BENCHMARKS=OFF \
	  -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	@cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The engine tests of both programs, which run work on several threads, under
# ThreadSanitizer. Only their executables are built.
TSAN_TESTS = rsq_engine_tests tiltor_engine_tests tiltor_imaging_tests
test-tsan: test-deps
	@cmake -S . -B $(TSAN_DIR) -G Ninja "-DPROGRAMS=rsq;tiltor" -DSANITIZE_THREAD=ON -DBUILD_GUI=OFF \
	  -DBUILD_BENCHMARKS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_TESTS)
	@cd $(TSAN_DIR) && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --output-on-failure -j $(JOBS) -L engine

# Every tracked C++ file is laid out as .clang-format says.
check-format: test-deps
	@git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

# The checks .clang-tidy lists, over every source file of the build (slow: several minutes).
tidy: test-deps build
	@run-clang-tidy -p $(BUILD_DIR) -quiet -j $(JOBS) '^$(CURDIR)/(rsq|tiltor|tests|bench)/'

# The fuzzers (clang, libFuzzer) of the picture files, the settings file and of the recovery engine's
# boot-sector parser, JPEG walker, picture end finders and file-system entry readers, each for
# FUZZ_SECONDS from its seeds.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 30
fuzz: test-deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  "-DPROGRAMS=rsq;tiltor" -DBUILD_GUI=OFF -DBUILD_BENCHMARKS=OFF -DBUILD_FUZZERS=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	@bash scripts/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

demo: build
	@bash scripts/demo.sh $(BUILD_DIR)

bench:
	@bash scripts/install-deps.sh --bench
	@$(MAKE) --no-print-directory build BENCHMARKS=ON
	@bash scripts/bench.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(TSAN_DIR) $(FUZZ_DIR) demo-output
