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
# test binary (the framework's window tests and the wizard tests under xvfb-run). Not part of
# `test`: the instrumented build is a second build of everything.
# The leak stacks are unwound fully, so that the suppressions (tests/lsan.supp) find the GTK and
# GLib frames of the window tests, which are built without frame pointers. The end-to-end tests
# run the instrumented setup program itself, some hundred times and headless (no GTK); unwound
# fully at every allocation they outlast their time limit, so they run after the others with
# ASan's fast unwinding (four to six minutes), leaks still detected.
# The programs the tests start start others in turn (the uninstaller's temporary copy, the old
# version's uninstaller), whose standard error no test reads: every report goes to a file in
# $(SANITIZE_BUILD)/sanitizer-reports, and a report there fails the run.
SANITIZE_BUILD ?= build-sanitize
# The first run is every test but the end-to-end ones, so that a new test binary is not left out;
# SANITIZE_TESTS, when set, names the tests it runs instead.
SANITIZE_TESTS ?=
SANITIZE_E2E_TESTS ?= e2e_tests
SANITIZE_FIRST = $(if $(SANITIZE_TESTS),-R '^($(SANITIZE_TESTS))$$',-E '^($(SANITIZE_E2E_TESTS))$$')
SANITIZE_REPORTS = $(abspath $(SANITIZE_BUILD))/sanitizer-reports
SANITIZE_ENV = LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$(SANITIZE_REPORTS)/ubsan
SANITIZE_ASAN = detect_leaks=1:abort_on_error=0:log_path=$(SANITIZE_REPORTS)/asan
sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSETUP_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	rm -rf $(SANITIZE_REPORTS) && mkdir -p $(SANITIZE_REPORTS)
	cd $(SANITIZE_BUILD) && \
	  ASAN_OPTIONS=$(SANITIZE_ASAN):fast_unwind_on_malloc=0 $(SANITIZE_ENV) \
	  ctest --output-on-failure -j $(JOBS) $(SANITIZE_FIRST); \
	  first=$$?; \
	  ASAN_OPTIONS=$(SANITIZE_ASAN) $(SANITIZE_ENV) \
	  ctest --output-on-failure -j $(JOBS) -R '^($(SANITIZE_E2E_TESTS))$$'; \
	  second=$$?; \
	  if [ -n "$$(ls -A $(SANITIZE_REPORTS))" ]; then \
	    cat $(SANITIZE_REPORTS)/*; echo "Sanitizer reports: $(SANITIZE_REPORTS)"; exit 1; \
	  fi; \
	  [ $$first -eq 0 ] && [ $$second -eq 0 ]

clean:
	rm -rf $(BUILD)
