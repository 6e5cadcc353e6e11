# Two commands: `make run` and `make test`. Both install missing packages
# (as root), configure and build first. `make test` runs the suite twice: the
# plain build, then the sanitizer build (ASan + UBSan, in $(ASAN_DIR)), which
# with clang also holds the fuzz targets and runs each for a short time.
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CTEST_ARGS ?=
FUZZ_SECONDS ?= 60
KILLS ?= 40
# The sanitizer build uses clang (and so gets the fuzz targets) when present.
ASAN_CONFIG = $(if $(shell command -v clang++ 2>/dev/null),CC=clang CXX=clang++ cmake -S . -B $(ASAN_DIR) -G Ninja -DWATERSORT_FUZZ=ON,cmake -S . -B $(ASAN_DIR) -G Ninja -DWATERSORT_SANITIZE=ON)
FUZZ_TARGETS = level level_play profile level_records resume resume_play script
# `make levels`: levels generated at once (0: one per core).
LEVEL_THREADS ?= 0

.PHONY: all deps configure build test test-plain test-sanitize fuzz killtest playpack run bench levels format clean web serve-web test-web

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD_DIR)/build.ninja:
	@$(MAKE) --no-print-directory deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: test-plain test-sanitize

test-plain: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

$(ASAN_DIR)/build.ninja:
	@$(MAKE) --no-print-directory deps
	$(ASAN_CONFIG)

# Every test under the sanitizers, plus the short fuzz runs (label "fuzz").
test-sanitize: deps $(ASAN_DIR)/build.ninja
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

# Each fuzz target for FUZZ_SECONDS (needs clang), JOBS at a time; the corpus
# grows in $(ASAN_DIR)/fuzz/corpus, findings land in $(ASAN_DIR)/fuzz/artifacts.
fuzz: deps $(ASAN_DIR)/build.ninja
	@test -e $(ASAN_DIR)/fuzz/run_level.sh || { echo "make fuzz: needs clang++ (libFuzzer)" >&2; exit 1; }
	cmake --build $(ASAN_DIR) --target fuzz_targets -j $(JOBS)
	@printf '%s\n' $(FUZZ_TARGETS) | xargs -P $(JOBS) -I{} sh -c \
	  'sh $(ASAN_DIR)/fuzz/run_{}.sh $(FUZZ_SECONDS) > $(ASAN_DIR)/fuzz/{}.log 2>&1; rc=$$?; \
	   runs=$$(sed -n "s/^stat::number_of_executed_units: *//p" $(ASAN_DIR)/fuzz/{}.log); \
	   echo "fuzz {}: exit $$rc, $$runs executions in $(FUZZ_SECONDS) s"; \
	   [ $$rc -eq 0 ] || { tail -40 $(ASAN_DIR)/fuzz/{}.log; exit 255; }'

# The headless game SIGKILLed KILLS times at random moments, the store checked after each.
killtest: build
	WATERSORT_KILLS=$(KILLS) $(BUILD_DIR)/tests/test_play --gtest_filter='KillTest.*'

# The whole level pack played through taps by the play bot (bench/bench_tools_playpack).
playpack: build
	cmake --build $(BUILD_DIR) --target bench_tools_playpack -j $(JOBS)
	$(BUILD_DIR)/bench/bench_tools_playpack

run: build
	$(BUILD_DIR)/app/watersort $(ARGS)

# The browser build (docs/decisions/web.md): the web libraries from Debian's
# sources into a cache outside the tree (scripts/build-web-deps.sh), the
# pictures baked by the native tools, then emscripten. WEB_JOBS bounds the jobs.
WEB_DIR ?= build-web
WEB_JOBS ?= $(JOBS)
WEB_PORT ?= 8080
web: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) --target watersort-tools -j $(WEB_JOBS)
	@set -e; prefix=$$(JOBS=$(WEB_JOBS) bash scripts/build-web-deps.sh | tail -1); \
	rm -rf $(WEB_DIR)/pictures_png; \
	$(BUILD_DIR)/app/watersort-tools bake-pictures --out $(WEB_DIR)/pictures_png; \
	$(BUILD_DIR)/app/watersort-tools bake-icons --svg web/icon.svg --maskable web/icon_maskable.svg \
	  --out $(WEB_DIR)/icons; \
	export NODE_PATH=/usr/share/nodejs; \
	emcmake cmake -S . -B $(WEB_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DWATERSORT_WEB_PREFIX=$$prefix -DWATERSORT_WEB_PICTURES=$(abspath $(WEB_DIR))/pictures_png \
	  -DWATERSORT_WEB_ICONS=$(abspath $(WEB_DIR))/icons \
	  $(if $(shell command -v ccache 2>/dev/null),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache) >/dev/null; \
	cmake --build $(WEB_DIR) -j $(WEB_JOBS)
	@echo "web build: $(WEB_DIR)/web (watersort.html); copy that folder to any static host"

# Serves the page on 127.0.0.1 for a browser.
serve-web: web
	python3 scripts/serve-web.py $(WEB_DIR)/web $(WEB_PORT)

# The game played in headless Chromium (tests/web/browser_test.py).
test-web: web
	/usr/bin/python3 tests/web/browser_test.py $(WEB_DIR)/web

bench: build
	cmake --build $(BUILD_DIR) --target benchmarks -j $(JOBS)
	@for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b"; $$b; done

levels: build
	$(BUILD_DIR)/app/watersort-tools generate --out assets/level --count 1900 --seed 20261222 \
		--threads $(LEVEL_THREADS)

format:
	find src app tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR)
