BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build test demo run run-uninstall sanitize clean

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

# The wizard in a fresh emulated host under $(BUILD)/run; needs a display (e.g. xvfb-run -a, or
# a desktop session).
run: build
	scripts/run.sh $(BUILD)

# The uninstaller that `make run` installed, in the same host: its wizard removes the product.
run-uninstall: build
	scripts/run.sh $(BUILD) uninstall

# The tests under AddressSanitizer and UndefinedBehaviorSanitizer, in a build of their own: every
# CTest test of `test` (the window and wizard tests under xvfb-run), each with the sanitizers'
# options that the build gives it (CMakeLists.txt), and a last test that fails on any report the
# programs the tests started left in $(SANITIZE_BUILD)/sanitizer-reports. Not part of `test`: the
# instrumented build is a second build of everything. SANITIZE_TESTS, when set, is a regular
# expression for the names of the tests to run instead (ctest -R), e.g. SANITIZE_TESTS=e2e_tests.
SANITIZE_BUILD ?= build-sanitize
SANITIZE_TESTS ?=
sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSETUP_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && \
	  ctest --output-on-failure -j $(JOBS) $(if $(SANITIZE_TESTS),-R '$(SANITIZE_TESTS)')

clean:
	rm -rf $(BUILD)
