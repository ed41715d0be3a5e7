BUILD ?= build
CMAKE_FLAGS ?=
# The tests of the plain fallbacks run in a second build without the optional highlighter and
# Markdown converter; only what they need is built there.
LEAN_BUILD ?= $(BUILD)-lean
LEAN_TESTS = highlighting cheatsheet_page viewed_code code_block_menu
# The sanitizer and fuzzing build: clang with ASan + UBSan, the tests and the fuzzers.
CHECK_BUILD ?= build-asan

.PHONY: all deps build run test check bench screenshots install package clean

all: build

deps:
	@sh scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD)

run: build
	./$(BUILD)/tovi/tovi

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure
	cmake -S . -B $(LEAN_BUILD) -G Ninja $(CMAKE_FLAGS) -DTOVI_BUILD_BENCH=OFF \
	  -DTOVI_WITH_SOURCE_HIGHLIGHT=OFF -DTOVI_WITH_CMARK_GFM=OFF
	cmake --build $(LEAN_BUILD) --target tovi $(addprefix tst_,$(LEAN_TESTS))
	cd $(LEAN_BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure \
	  -R '^($(subst $(eval) ,|,$(LEAN_TESTS)))$$'

$(CHECK_BUILD)/build.ninja:
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(CHECK_BUILD) -G Ninja -DTOVI_SANITIZE=ON \
	  -DTOVI_BUILD_FUZZERS=ON -DTOVI_BUILD_BENCH=OFF $(CMAKE_FLAGS)

check: deps $(CHECK_BUILD)/build.ninja
	cmake --build $(CHECK_BUILD)
	cd $(CHECK_BUILD) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure

bench: build
	for b in $(BUILD)/bench/bench_*; do $$b; done

screenshots: build
	./$(BUILD)/tools/tovi_screenshots $(or $(OUT),$(BUILD)/screenshots)

install: build
	cmake --install $(BUILD) --prefix $(or $(PREFIX),/usr/local)

package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD) $(LEAN_BUILD) $(CHECK_BUILD)
