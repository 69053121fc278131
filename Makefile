# Tollix: `make play` builds and starts the game, `make test` builds and runs every test.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
PORT       ?= 18765
STORAGE    ?= $(or $(XDG_DATA_HOME),$(HOME)/.local/share)/tollix
CMAKE_ARGS ?=

.PHONY: all deps build play web test test-release test-asan bench soak fuzz clean

all: build

deps:
	@./scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# A local leaderboard and maker service on loopback, stopped when the game ends; --dev lets it use the development
# check key the game is built with by default.
play: build
	@mkdir -p "$(STORAGE)"
	@$(BUILD)/server/tollix-server --host 127.0.0.1 --port $(PORT) --db "$(STORAGE)/local-service.db" --dev \
	  --maker-file server/maker.ini >"$(STORAGE)/local-service.log" 2>&1 & echo $$! >"$(BUILD)/service.pid"
	@sleep 0.3
	-@$(BUILD)/tollix --leaderboard-url http://127.0.0.1:$(PORT) --maker-url http://127.0.0.1:$(PORT)/vorn/
	@kill `cat "$(BUILD)/service.pid"` 2>/dev/null || true
	@rm -f "$(BUILD)/service.pid"

# The browser's game in $(WEB_BUILD)/ (see README): its libraries from Debian's sources (scripts/web-deps, built once
# into a cache), its sounds from the desktop build's synthesiser; then packed into $(WEB_BUILD)/site for the service to
# serve (scripts/web-package: names after content, compressed copies, manifest, icons, service worker).
WEB_BUILD ?= build-web
web: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target tollix_sounds
	@libs=$$(JOBS=$(JOBS) ./scripts/web-deps) && NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) \
	  -DCMAKE_BUILD_TYPE=Release -DTOLLIX_WEB_DEPS=$$libs -DTOLLIX_WEB_SOUNDS=$(abspath $(BUILD))/assets/sounds >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)
	@./scripts/web-package $(WEB_BUILD)/site web $(WEB_BUILD)/tollix.js $(WEB_BUILD)/tollix.wasm $(WEB_BUILD)/tollix.data

test: test-release test-asan

# The browser's game is built first, so the tests that compare it with the desktop's run (they skip without it).
test-release: deps web
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLLIX_WEB_BUILD=$(abspath $(WEB_BUILD)) $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests with AddressSanitizer and UBSan.
test-asan: deps web
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLLIX_SANITIZE=ON -DTOLLIX_BENCH=OFF \
	  -DTOLLIX_WEB_BUILD=$(abspath $(WEB_BUILD)) $(CMAKE_ARGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

# A million frames of seeded random play in the AddressSanitizer build, drawing every 10th frame, the invariants
# checked after every frame; prints the run's time and peak memory.
SOAK_FRAMES ?= 1000000
SOAK_SEED   ?= 1
soak: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLLIX_SANITIZE=ON -DTOLLIX_BENCH=OFF $(CMAKE_ARGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target tollix_soak
	@ASAN_OPTIONS=detect_leaks=1 /usr/bin/time -f 'soak: %e s, peak RSS %M KB' \
	  $(ASAN_BUILD)/tests/soak/tollix_soak --frames $(SOAK_FRAMES) --seed $(SOAK_SEED) --report-every 100000

# Every benchmark on Release binaries (build-release), one table of figures beside their targets.
bench: deps
	@./bench/run_all.sh

# Every fuzz target for FUZZ_SECONDS each (libFuzzer, clang), starting from a copy of the seed corpus.
FUZZ_SECONDS ?= 60
FUZZ_BUILD   ?= build-fuzz
fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DTOLLIX_FUZZ=ON -DTOLLIX_BENCH=OFF $(CMAKE_ARGS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all
	@for t in $(FUZZ_BUILD)/fuzz/fuzz_*; do \
	  n=$${t##*/fuzz_}; mkdir -p $(FUZZ_BUILD)/corpus/$$n; cp -n fuzz/corpus/$$n/* $(FUZZ_BUILD)/corpus/$$n/ 2>/dev/null || true; \
	  echo "== $$n"; $$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 $(FUZZ_BUILD)/corpus/$$n 2>&1 | tail -3 || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WEB_BUILD)
