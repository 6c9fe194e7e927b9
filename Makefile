# RiffBox: the two commands a user needs are `make run` and `make test`;
# both do every set-up step themselves on a fresh machine.

JOBS        ?= $(shell nproc)
ASAN_DIR    := build/asan
RELEASE_DIR := build/release
# Worktrees and fresh clones share one compiler cache.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

.PHONY: all deps build build-asan test run bench clean

all: build

deps:
	@bash scripts/deps.sh

$(RELEASE_DIR)/build.ninja:
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DRIFFBOX_BUILD_TESTS=OFF -DRIFFBOX_BUILD_BENCH=ON

$(ASAN_DIR)/build.ninja:
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DRIFFBOX_SANITIZE=ON -DRIFFBOX_WERROR=ON

build: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS)

build-asan: deps $(ASAN_DIR)/build.ninja
	cmake --build $(ASAN_DIR) -j $(JOBS)

test: build-asan
	cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600
	RIFFBOX_BUILD_DIR=$(CURDIR)/$(ASAN_DIR) node --test --test-concurrency=1 tests/e2e/

run: build
	@bash scripts/run.sh $(RELEASE_DIR)

bench: build
	@bash scripts/bench.sh $(RELEASE_DIR)

clean:
	rm -rf build
