BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build test demo clean

deps:
	scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# A silent installation of the sample product in a fresh emulated host under $(BUILD)/demo.
demo: build
	scripts/demo.sh $(BUILD)

clean:
	rm -rf $(BUILD)
