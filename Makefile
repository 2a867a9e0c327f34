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

# The tests under AddressSanitizer and UndefinedBehaviorSanitizer, in a build of their own: the
# platform's, the base library's and the framework's tests (its window tests under xvfb-run) and
# the wizard tests. Not part of `test`: the instrumented build is a second build of everything.
SANITIZE_BUILD ?= build-sanitize
SANITIZE_TESTS ?= platform_tests|base_tests|framework_tests|framework_gui_tests|wizard_tests
sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSETUP_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && \
	  ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:abort_on_error=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) -R '^($(SANITIZE_TESTS))$$'

clean:
	rm -rf $(BUILD)
