# The two commands of the README are `make demo` and `make test`.
.PHONY: all deps debug release asan windows test test-native test-windows test-asan demo bench bench-results fuzz install package clean

JOBS ?= $(shell nproc 2>/dev/null || echo 2)

all: debug

deps:
	@scripts/install-deps

# A build is configured again whenever what a configure reads changed: the
# presets (whose settings a build alone never applies again) and every
# CMakeLists.txt and .cmake file. Configure's output goes to the build's
# configure.log, and to the terminal when it fails; the stamp is written
# only when it succeeds, so a failed configure is run again next time.
configure_inputs := CMakePresets.json $(shell find . -name build -prune -o \
  \( -name CMakeLists.txt -o -name '*.cmake' \) -print)

build/%/configured: $(configure_inputs) | deps
	@echo "cmake --preset $*"
	@mkdir -p build/$*
	@cmake --preset $* >build/$*/configure.log 2>&1 || \
	  { cat build/$*/configure.log >&2; exit 1; }
	@touch $@

debug release asan windows fuzz: %: deps build/%/configured
	cmake --build --preset $@ -j $(JOBS)

# Each test run ends with the tests it skipped and the reason each gave, and
# the tests that passed only when run again (scripts/test-summary).
test-native: debug
	@status=0; ctest --preset debug -j $(JOBS) || status=$$?; \
	  scripts/test-summary build/debug; exit $$status

# The windows test preset gives a failed test one more run: now and then
# Wine fails to start a program at all (the test fails at once, with no
# output from the program). A fault of ours fails both runs; a test saved
# by its second run is named, with what its first run said, at the end.
test-windows: windows
	@status=0; ctest --preset windows -j $(JOBS) || status=$$?; \
	  scripts/test-summary build/windows; exit $$status

test-asan: asan
	@status=0; ctest --preset asan -j $(JOBS) || status=$$?; \
	  scripts/test-summary build/asan; exit $$status

# Both targets: natively, then the Windows build under Wine (also when the
# native suite failed); the skipped tests of both, with their reasons, and
# the tests run again end the run.
test: debug windows
	@status=0; ctest --preset debug -j $(JOBS) || status=$$?; \
	  ctest --preset windows -j $(JOBS) || status=$$?; \
	  scripts/test-summary build/debug build/windows; exit $$status

# Only what the demo runs: the command and the two packaging tools (the
# extractor is built into zip2exe), not the tests.
demo: deps build/debug/configured
	cmake --build --preset debug -j $(JOBS) --target orvanel_cli pkzip zip2exe
	@build/debug/bin/orvanel demo

# One report of every figure beside its target, written to
# build/release/bench-report.md. `make bench-results` writes it to the
# tracked bench/results.md as well, to commit with the change it measures.
bench: release
	@bench/report build/release

bench-results: release
	@bench/report --update-results build/release

install: release
	cmake --install build/release --prefix $(or $(PREFIX),/usr/local)

# A Debian package of the release build, in build/release/package/.
package: release
	cmake --build --preset release --target package

clean:
	rm -rf build
