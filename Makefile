# The two set-up commands: `make run` builds and starts the demo, `make test` builds and runs every
# test. Both first install whatever Debian packages are missing.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
WINDOWS_BUILD ?= build-windows
WEB_BUILD ?= build-web
WEB_PORT ?= 8000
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

.PHONY: all deps configure build run test test-sanitize test-tsan install package clean deps-windows windows test-windows deps-web web serve-web test-web bench-web

all: build

deps:
	scripts/install-deps

# The Windows and web builds configure this build again before they take its programs; CI runs them
# side by side, so two configure runs on one folder wait for each other.
configure: deps
	mkdir -p $(BUILD)
	flock $(BUILD)/.configure-lock cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# Started from the project's folder, so that paths in ARGS mean what they mean in the README's
# commands (--data $(BUILD)/content/, --timeline content/timeline); the program finds the build's
# data.plk beside its bin/ folder.
run: build
	$(BUILD)/bin/tarvex $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The whole suite, fuzz corpus replays included, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a folder of its own (no benchmarks: nothing runs them there); not the
# tests on a real X server (label x11), whose real-time waits a sanitizer build on a small machine
# cannot meet (the native suite runs them).
test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DTARVEX_SANITIZE=ON -DTARVEX_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD) -j$(JOBS)
	cd $(SANITIZE_BUILD) && $(SANITIZER_ENV) ctest -LE x11 --output-on-failure -j$(JOBS)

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

# The Windows build, cross-built with MinGW-w64 into $(WINDOWS_BUILD) (see the README's "Windows").
# scripts/install-deps-windows installs the toolchain and Wine and builds the libraries for Windows
# from Debian's sources once per machine, into a cache outside the clone (~/.cache/tarvex/windows-deps/,
# keyed by the source versions and the recipe), linked as $(WINDOWS_BUILD)/deps. The content generators run on this machine,
# so the native build makes them and the archive first.
WINDOWS_CMAKE = cmake -S . -B $(WINDOWS_BUILD) -G Ninja \
	-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	-DTARVEX_WINDOWS_PREFIX=$(CURDIR)/$(WINDOWS_BUILD)/deps/prefix \
	-DTARVEX_HOST_BUILD=$(abspath $(BUILD)) \
	-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
	-DCMAKE_CROSSCOMPILING_EMULATOR=$(CURDIR)/scripts/wine-run
WINDOWS_PROGRAMS = tarvex plk datdump datmake dmfplay texdump md3dump capture

deps-windows:
	JOBS=$(JOBS) scripts/install-deps-windows $(WINDOWS_BUILD)/deps

windows: configure deps-windows
	cmake --build $(BUILD) -j$(JOBS) --target meshgen data_archive
	$(WINDOWS_CMAKE)
	cmake --build $(WINDOWS_BUILD) -j$(JOBS) --target $(WINDOWS_PROGRAMS) windows_zip

# The Windows tests, run by CTest through Wine (scripts/wine-run) under Xvfb; the comparison with the
# Linux build's pictures, song and bad-input answers needs its capture, dmfplay and tarvex too.
# The suites of tests/engine and tests/music that need no POSIX process calls run too; the rest of
# the suite stays Linux-only (tests/windows/CMakeLists.txt lists what is built).
# engine_test's GL binding case counts what Mesa's libraries export; windows_platform_test counts
# opengl32.dll's and glu32.dll's instead.
WINDOWS_TEST_EXCLUDE = ^GLBinding\.BindsTheWhole11SetAndGLU$$

test-windows: windows
	cmake --build $(BUILD) -j$(JOBS) --target tarvex capture dmfplay
	cmake --build $(WINDOWS_BUILD) -j$(JOBS) --target windows_tests
	cd $(WINDOWS_BUILD) && \
	  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --no-tests=error -j$(JOBS) \
	  -E '$(WINDOWS_TEST_EXCLUDE)' 

# The browser build, with emscripten into $(WEB_BUILD) (see the README's "In a browser"): the page,
# the program as WebAssembly and data.plk in $(WEB_BUILD)/site, and dmfplay for Node in
# $(WEB_BUILD)/node. scripts/install-deps-web builds SDL2, zlib and libjpeg-turbo for the web from
# Debian's sources once per machine, into ~/.cache/tarvex/web-deps/ (keyed by the source versions,
# emscripten's and the recipe), linked as $(WEB_BUILD)/deps. The content and its archive come from
# the native build. emcc finds Debian's acorn through NODE_PATH.
WEB_ENV = NODE_PATH=/usr/share/nodejs
WEB_CMAKE = $(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	-DTARVEX_WEB_PREFIX=$(CURDIR)/$(WEB_BUILD)/deps/prefix \
	-DTARVEX_HOST_BUILD=$(abspath $(BUILD))

deps-web:
	JOBS=$(JOBS) scripts/install-deps-web $(WEB_BUILD)/deps

web: configure deps-web
	cmake --build $(BUILD) -j$(JOBS) --target meshgen data_archive
	$(WEB_CMAKE)
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j$(JOBS) --target tarvex_web web_site dmfplay_node

# Any plain static server will do; this is Python's, on this machine only.
serve-web: web
	@echo "The demo is at http://localhost:$(WEB_PORT)/ (Ctrl+C ends the server)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_BUILD)/site

# The web build's tests (tests/web/run.js): the site folder served on localhost and played in Debian's
# Chromium, headless on its software WebGL 2 (TARVEX_CHROMIUM may name another Chromium), driven by
# playwright-core; the capture mode's stills against the native capture's, the song rendered under Node
# against the native dmfplay's. The npm packages, pinned by tests/web/package-lock.json, are installed
# into $(WEB_BUILD)/test-npm once, and again only when the lock file changes.
WEB_TEST_NPM = $(WEB_BUILD)/test-npm
WEB_TEST_NODE = NODE_PATH=$(abspath $(WEB_TEST_NPM))/node_modules node

$(WEB_TEST_NPM)/installed: tests/web/package.json tests/web/package-lock.json
	mkdir -p $(WEB_TEST_NPM)
	cp tests/web/package.json tests/web/package-lock.json $(WEB_TEST_NPM)/
	cd $(WEB_TEST_NPM) && npm ci --ignore-scripts --no-audit --no-fund
	touch $@

test-web: web $(WEB_TEST_NPM)/installed
	cmake --build $(BUILD) -j$(JOBS) --target capture dmfplay
	$(WEB_TEST_NODE) --test tests/web/stills.test.js tests/web/serve.test.js
	$(WEB_TEST_NODE) tests/web/run.js --site $(WEB_BUILD)/site --bin $(BUILD)/bin \
	  --song $(BUILD)/content/DO6DAZO.DMF --node-dmfplay $(WEB_BUILD)/node/dmfplay.js --out $(WEB_BUILD)/test-out

# The page's frame rate in headless Chromium against demo_bench's at the same size, in one run
# (bench/web/page_bench.js; ARGS="--size 1280x720 --span 60" and the like).
bench-web: web $(WEB_TEST_NPM)/installed
	cmake --build $(BUILD) -j$(JOBS) --target demo_bench
	$(WEB_TEST_NODE) bench/web/page_bench.js --site $(WEB_BUILD)/site --bin $(BUILD)/bin $(ARGS)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(TSAN_BUILD) $(WINDOWS_BUILD) $(WEB_BUILD)
