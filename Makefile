# The two commands of the README are `make demo` and `make test`.
.PHONY: all deps debug release asan windows test test-native test-windows test-asan demo bench bench-results fuzz install package clean

JOBS ?= $(shell nproc 2>/dev/null || echo 2)

all: debug

deps:
	@scripts/install-deps

build/%/CMakeCache.txt: | deps
	cmake --preset $* >/dev/null

debug release asan windows fuzz: %: deps build/%/CMakeCache.txt
	cmake --build --preset $@ -j $(JOBS)

test-native: debug
	ctest --preset debug -j $(JOBS)

# The windows test preset gives a failed test one more run: now and then Wine
# fails to start a program at all (no output, exit in ~0.01 s). A fault of
# ours fails both runs.
test-windows: windows
	ctest --preset windows -j $(JOBS)

test-asan: asan
	ctest --preset asan -j $(JOBS)

# Both targets: natively, then the Windows build under Wine.
test: test-native test-windows

demo: debug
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
