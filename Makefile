# Quick start: `make run` builds and starts dbfedit on the demo tables; `make test` builds and runs every
# test, once as a normal build and once under AddressSanitizer + UndefinedBehaviorSanitizer.
# Both install what is missing on a fresh Debian machine first.

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
DEMO       ?= demo
JOBS       ?= $(shell nproc)

.PHONY: all deps build build-asan test test-fast run demo bench fuzz clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDBF_SANITIZE=ON -DDBF_BENCH=OFF

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

build-asan: $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)

test-fast: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test: build build-asan
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS)

# `make run` writes the demo folder only when it is missing, so edits made in it survive the next run;
# `make demo` writes it afresh. It is written beside its place and moved in whole, so a failed run leaves
# no half-written folder behind.
WRITE_DEMO = rm -rf $(DEMO).new && $(BUILD)/demogen $(DEMO).new && rm -rf $(DEMO) && mv $(DEMO).new $(DEMO)

demo: build
	$(WRITE_DEMO)

run: build
	@test -d $(DEMO) || { echo "Writing the demo folder $(DEMO)/"; $(WRITE_DEMO); }
	cd $(DEMO) && ../$(BUILD)/dbfedit

bench: build
	@for b in $(BUILD)/bench_*; do echo "== $$b"; $$b; done

fuzz: | deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDBF_FUZZ=ON \
		-DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
