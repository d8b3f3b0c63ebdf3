#!/bin/sh
# Usage: check-install.sh BUILD_DIR SOURCE_DIR native|windows [PREFIX]
# Installs the build into a scratch prefix (or takes PREFIX, a tree already
# installed, such as the Debian package unpacked) and checks what a caller
# gets: headers, the library (versioned soname / DLL + import library), the
# CMake package, the pkg-config file, the command, the packaging tools and
# the manual page; natively it also builds and runs a program against the
# installed package both ways, and the installed command's demo.
set -eu
# Both made absolute: the checks below run from other directories.
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
kind=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanel-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
if [ $# -ge 4 ]; then
  prefix=$4
else
  prefix=$scratch/prefix
  cmake --install "$build" --prefix "$prefix" >/dev/null
fi

fail() { echo "install check: $*" >&2; exit 1; }
[ -f "$prefix/include/orvanel/Orvanel.h" ] || fail "headers not installed"
libdir=$(find "$prefix" -name OrvanelConfig.cmake -exec dirname {} \; | head -n 1)
[ -n "$libdir" ] || fail "CMake package not installed"
pc=$(find "$prefix" -name orvanel.pc | head -n 1)
[ -n "$pc" ] || fail "pkg-config file not installed"
for tool in pkzip.exe zip2exe.exe; do
  find "$prefix" -path "*/orvanel/bin/$tool" | grep -q . || fail "$tool not installed in orvanel/bin"
done
[ -f "$prefix/share/man/man1/orvanel.1.gz" ] || fail "manual page not installed in share/man/man1"
gzip -dc "$prefix/share/man/man1/orvanel.1.gz" | cmp -s - "$source/doc/orvanel.1" ||
  fail "the installed manual page is not doc/orvanel.1"
for doc in copyright changelog.gz; do
  [ -f "$prefix/share/doc/orvanel/$doc" ] || fail "share/doc/orvanel/$doc not installed"
done

if [ "$kind" = windows ]; then
  [ -f "$prefix/bin/Orvanel.dll" ] || fail "Orvanel.dll not installed"
  [ -f "$prefix/bin/orvanel.exe" ] || fail "orvanel.exe not installed"
  find "$prefix" -name Orvanel.dll.a | grep -q . || fail "import library not installed"
  echo "install ok (windows)"
  exit 0
fi

find "$prefix" -name 'liborvanel.so.1' | grep -q . || fail "versioned soname missing"
# The Python package, where Debian's Python looks under the prefix, loads
# the library installed beside it.
python_init=$(find "$prefix" -path '*/dist-packages/orvanel/__init__.py' | head -n 1)
[ -n "$python_init" ] || fail "the Python package is not installed in a dist-packages directory"
# (A sanitizer build's library wants its runtimes first: ORVANEL_PYTHON_PRELOAD.)
(cd "$scratch" && env -u ORVANEL_LIBRARY PYTHONPATH="$(dirname "$(dirname "$python_init")")" \
  ${ORVANEL_PYTHON_PRELOAD:+LD_PRELOAD=$ORVANEL_PYTHON_PRELOAD ASAN_OPTIONS=detect_leaks=0} \
  /usr/bin/python3 -c 'import sys, orvanel
from orvanel import _library
orvanel.library_version()
sys.exit(0 if _library.library()._name.startswith(sys.argv[1]) else "loaded " + _library.library()._name)' \
  "$prefix") || fail "the installed Python package does not load the installed library"
# The zip2exe.exe that makes Windows package programs, where pkg-config says.
windows_tools=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --variable=windowstoolsdir orvanel)
[ -x "$windows_tools/zip2exe.exe" ] ||
  fail "the zip2exe.exe for Windows programs is not in windowstoolsdir ($windows_tools)"
cmake -S "$source/tests/install/consumer" -B "$scratch/consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null || fail "find_package(Orvanel) failed"
cmake --build "$scratch/consumer" >/dev/null || fail "consumer does not build"
installed_lib=$(dirname "$(find "$prefix" -name 'liborvanel.so' | head -n 1)")
LD_LIBRARY_PATH=$installed_lib "$scratch/consumer/consumer" || fail "consumer does not run"
# Installed with the README's CMake run path, it starts without help.
cmake --install "$scratch/consumer" --prefix "$scratch/app" >/dev/null || fail "consumer does not install"
env -u LD_LIBRARY_PATH "$scratch/app/bin/consumer" ||
  fail "the installed consumer does not start with INSTALL_RPATH_USE_LINK_PATH"
flags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags --libs orvanel) || fail "pkg-config"
# As the README says: the library's directory as the program's run path, so
# that it starts without LD_LIBRARY_PATH.
# shellcheck disable=SC2086
c++ -std=c++17 ${CXXFLAGS:-} "$source/tests/install/consumer/main.cc" $flags \
  -Wl,-rpath,"$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --variable=libdir orvanel)" \
  ${LDFLAGS:-} -o "$scratch/pc-consumer" ||
  fail "pkg-config flags do not build a program"
env -u LD_LIBRARY_PATH "$scratch/pc-consumer" || fail "the pkg-config program does not start with its run path"

# The example programs, against the installed tree both ways; each finds
# the installed packaging tools through the variable its build system
# exports, and what one sends the other receives.
pcdir=$(dirname "$pc")
tools_pc=$(PKG_CONFIG_PATH=$pcdir pkg-config --variable=toolsdir orvanel)
[ -f "$tools_pc/pkzip.exe" ] && [ -f "$tools_pc/zip2exe.exe" ] ||
  fail "pkg-config's toolsdir ($tools_pc) does not hold the tools"
cmake -S "$source/tests/install/examples" -B "$scratch/examples" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" -DEXAMPLES_DIR="$source/examples" \
  -DCMAKE_BUILD_RPATH="$installed_lib" >/dev/null || fail "find_package(Orvanel) for the examples failed"
cmake --build "$scratch/examples" >/dev/null || fail "the examples do not build with find_package"
tools_cmake=$(cat "$scratch/examples/tools-dir.txt")
[ "$(cd "$tools_cmake" && pwd -P)" = "$(cd "$tools_pc" && pwd -P)" ] ||
  fail "ORVANEL_TOOLS_DIR ($tools_cmake) and toolsdir ($tools_pc) differ"
for example in sender receiver; do
  # shellcheck disable=SC2086
  c++ -std=c++17 ${CXXFLAGS:-} "$source/examples/$example.cc" \
    $(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs orvanel) \
    -Wl,-rpath,"$(PKG_CONFIG_PATH=$pcdir pkg-config --variable=libdir orvanel)" \
    ${LDFLAGS:-} -o "$scratch/pc-$example" || fail "$example does not build with pkg-config"
done
mkdir "$scratch/run-cmake" "$scratch/run-pc"
(cd "$scratch/run-cmake" && env -u LD_LIBRARY_PATH "$scratch/examples/sender" "$tools_cmake" >/dev/null &&
  env -u LD_LIBRARY_PATH "$scratch/pc-receiver" >receiver.out) || fail "the examples do not run (find_package sender)"
(cd "$scratch/run-pc" && env -u LD_LIBRARY_PATH "$scratch/pc-sender" "$tools_pc" >/dev/null &&
  env -u LD_LIBRARY_PATH "$scratch/examples/receiver" >receiver.out) || fail "the examples do not run (pkg-config sender)"
for run in run-cmake run-pc; do
  grep -q "^service 101 at 239.192.0.10, free\$" "$scratch/$run/receiver.out" ||
    fail "the receiver of $run printed: $(cat "$scratch/$run/receiver.out")"
done
# The installed command links the installed shared library, which it finds
# from where it stands (its RUNPATH), not from the build.
resolved=$(env -u LD_LIBRARY_PATH ldd "$prefix/bin/orvanel" | sed -n 's/^[[:space:]]*liborvanel\.so\.1 => \([^ ]*\) .*/\1/p')
[ -n "$resolved" ] || fail "the installed orvanel does not link liborvanel.so.1: $(ldd "$prefix/bin/orvanel")"
[ "$(cd "$(dirname "$resolved")" && pwd -P)" = "$(cd "$installed_lib" && pwd -P)" ] ||
  fail "the installed orvanel takes $resolved, not the installed library in $installed_lib"
# It finds the installed tools, and says where the tools came from.
"$prefix/bin/orvanel" demo "$scratch/demo" >"$scratch/demo.out" 2>&1 || fail "installed orvanel demo failed: $(tail -n 3 "$scratch/demo.out")"
tail -n 1 "$scratch/demo.out" | grep -q "equal" || fail "installed orvanel demo did not end equal"
grep -q "copied from .*/orvanel/bin\$" "$scratch/demo.out" || fail "installed orvanel demo names the wrong tools directory: $(grep 'copied from' "$scratch/demo.out")"
echo "install ok (native)"
