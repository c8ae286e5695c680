# The two set-up commands: `make run` and `make test`. Both install what is missing,
# configure and build; `run` then starts the game, `test` runs every test headless.
BUILD      ?= build
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local

.PHONY: all deps configure build run demo test bench docs fuzz install package clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/bin/zelvorin ]; then $(BUILD)/bin/zelvorin; else $(BUILD)/bin/kestrix-demo; fi

demo: build
	$(BUILD)/bin/kestrix-demo

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The game, its pack, desktop entry, icons and manual pages (and the engine's files) under
# PREFIX; the game then starts from any directory.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# Debian packages in $(BUILD)/: zelvorin_<version>_<arch>.deb (and the engine's -dev one).
package: build
	cmake --build $(BUILD) --target package

bench: build
	@set -e; for b in $(BUILD)/bin/bench_*; do echo "== $$b"; $$b; done

# The engine's HTML reference from its public headers, into $(BUILD)/docs.
docs: deps
	bash scripts/make-docs.sh $(BUILD)/docs

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKX_FUZZ=ON -DKX_TESTS=OFF -DKX_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
