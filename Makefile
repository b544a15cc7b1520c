# The two set-up commands: `make run` builds and starts the demo, `make test` builds and runs every
# test. Both first install whatever Debian packages are missing.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
JOBS ?= $(shell nproc)
ARGS ?=
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

# Every sanitizer stops the test at its first report, so a finding fails the suite. Leak detection
# is off: every test that opens a window or a GL context ends with leak reports from Mesa's driver
# (unloaded by then, so its frames cannot even be named in a suppression) and from SDL, none of them
# ours; the bounds, lifetime and undefined-behaviour checks stay on.
SANITIZER_ENV = ASAN_OPTIONS=halt_on_error=1:detect_leaks=0:detect_stack_use_after_return=1 \
                UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
                TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

.PHONY: all deps configure build run test test-sanitize test-tsan install package clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# The demo reads data.plk from its working directory: the build leaves it in $(BUILD).
run: build
	cd $(BUILD) && ./bin/tarvex $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The whole suite, fuzz corpus replays included, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a folder of its own (no benchmarks: nothing runs them there).
test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DTARVEX_SANITIZE=ON -DTARVEX_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD) -j$(JOBS)
	cd $(SANITIZE_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j$(JOBS)

# The tests labelled "thread" under ThreadSanitizer: only they are built.
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DTARVEX_SANITIZE=thread -DTARVEX_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD) -j$(JOBS) --target thread_tests
	cd $(TSAN_BUILD) && $(SANITIZER_ENV) ctest -L thread --output-on-failure -j$(JOBS)

# Installs the demo, its tools, data, manual pages and desktop entry under PREFIX.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package of the same, in $(BUILD).
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(TSAN_BUILD)
