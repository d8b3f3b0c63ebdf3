#!/bin/sh
# Usage: check-install.sh BUILD_DIR SOURCE_DIR native|windows
# Installs the build into a scratch prefix and checks what a caller gets:
# headers, the library (versioned soname / DLL + import library), the CMake
# package and the pkg-config file; natively it also builds and runs a
# program against the installed package both ways.
set -eu
build=$1
source=$2
kind=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanel-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install check: $*" >&2; exit 1; }
[ -f "$prefix/include/orvanel/Orvanel.h" ] || fail "headers not installed"
libdir=$(find "$prefix" -name OrvanelConfig.cmake -exec dirname {} \; | head -n 1)
[ -n "$libdir" ] || fail "CMake package not installed"
pc=$(find "$prefix" -name orvanel.pc | head -n 1)
[ -n "$pc" ] || fail "pkg-config file not installed"
for tool in pkzip.exe zip2exe.exe; do
  find "$prefix" -path "*/orvanel/bin/$tool" | grep -q . || fail "$tool not installed in orvanel/bin"
done

if [ "$kind" = windows ]; then
  [ -f "$prefix/bin/Orvanel.dll" ] || fail "Orvanel.dll not installed"
  [ -f "$prefix/bin/orvanel.exe" ] || fail "orvanel.exe not installed"
  find "$prefix" -name Orvanel.dll.a | grep -q . || fail "import library not installed"
  echo "install ok (windows)"
  exit 0
fi

find "$prefix" -name 'liborvanel.so.1' | grep -q . || fail "versioned soname missing"
cmake -S "$source/tests/install/consumer" -B "$scratch/consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null || fail "find_package(Orvanel) failed"
cmake --build "$scratch/consumer" >/dev/null || fail "consumer does not build"
LD_LIBRARY_PATH=$(dirname "$(find "$prefix" -name 'liborvanel.so' | head -n 1)") \
  "$scratch/consumer/consumer" || fail "consumer does not run"
flags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags --libs orvanel) || fail "pkg-config"
# shellcheck disable=SC2086
c++ -std=c++17 ${CXXFLAGS:-} "$source/tests/install/consumer/main.cc" $flags ${LDFLAGS:-} -o "$scratch/pc-consumer" ||
  fail "pkg-config flags do not build a program"
# The installed command finds the library and the installed tools.
"$prefix/bin/orvanel" demo "$scratch/demo" >"$scratch/demo.out" 2>&1 || fail "installed orvanel demo failed: $(tail -n 3 "$scratch/demo.out")"
tail -n 1 "$scratch/demo.out" | grep -q "equal" || fail "installed orvanel demo did not end equal"
echo "install ok (native)"
