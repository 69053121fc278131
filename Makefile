# Tollix: `make play` builds and starts the game, `make test` builds and runs every test.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
PORT       ?= 18765
STORAGE    ?= $(or $(XDG_DATA_HOME),$(HOME)/.local/share)/tollix
CMAKE_ARGS ?=

.PHONY: all deps build play test test-release test-asan bench soak fuzz clean

all: build

deps:
	@./scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# A local leaderboard and maker service on loopback, stopped when the game ends.
play: build
	@mkdir -p "$(STORAGE)"
	@$(BUILD)/server/tollix-server --host 127.0.0.1 --port $(PORT) --db "$(STORAGE)/local-service.db" \
	  --maker-file server/maker.ini >"$(STORAGE)/local-service.log" 2>&1 & echo $$! >"$(BUILD)/service.pid"
	@sleep 0.3
	-@$(BUILD)/tollix --leaderboard-url http://127.0.0.1:$(PORT) --maker-url http://127.0.0.1:$(PORT)/vorn/
	@kill `cat "$(BUILD)/service.pid"` 2>/dev/null || true
	@rm -f "$(BUILD)/service.pid"

test: test-release test-asan

test-release: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests with AddressSanitizer and UBSan.
test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTOLLIX_SANITIZE=ON -DTOLLIX_BENCH=OFF $(CMAKE_ARGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
