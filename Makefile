# The two set-up commands: `make run` builds and starts the demo, `make test` builds and runs every
# test. Both first install whatever Debian packages are missing.
BUILD ?= build
JOBS ?= $(shell nproc)
ARGS ?=
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test clean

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

clean:
	rm -rf $(BUILD)
