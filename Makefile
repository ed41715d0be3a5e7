BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all deps build run test bench screenshots install package clean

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

bench: build
	for b in $(BUILD)/bench/bench_*; do $$b; done

screenshots: build
	./$(BUILD)/tools/tovi_screenshots $(or $(OUT),$(BUILD)/screenshots)

install: build
	cmake --install $(BUILD) --prefix $(or $(PREFIX),/usr/local)

package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD)
