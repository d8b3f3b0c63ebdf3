#!/bin/sh
# The README's sections for the C interface, Visual C++ and Python run as
# written, against the build installed into a scratch prefix:
#   native:  the C program built by its sh block (gcc -std=c99 -pedantic
#            -Werror, the prefix in place of /opt/orvanel) and run; the
#            Python program run with the installed package, and the wheel
#            built and installed by its sh block;
#   windows: the C program built by MinGW and run under Wine, then the
#            Visual C++ receiver built for Visual C++'s ABI (clang,
#            lld-link, the installed Orvanel.lib) and run on its catalog.
# What each program prints is what its section's "It prints" says.
#
#   run-readme-bindings.sh BUILD_DIR SOURCE_DIR native|windows [C_COMPILER CLANG LLD_LINK DLLTOOL]
set -eu
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
kind=$3
readme=$source/README.md
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanel-readme-bindings.XXXXXX")
[ -n "${KEEP:-}" ] || trap 'rm -rf "$scratch"' EXIT
fail() { echo "README check: $*" >&2; exit 1; }
# A Python that loads a sanitizer build's library, with the sanitizers'
# runtimes first (ORVANEL_PYTHON_PRELOAD, set by the test for that build).
py() {
  if [ -n "${ORVANEL_PYTHON_PRELOAD:-}" ]; then
    LD_PRELOAD=$ORVANEL_PYTHON_PRELOAD ASAN_OPTIONS=detect_leaks=0 "$@"
  else
    "$@"
  fi
}

# The text of a "## " section, and its Nth fenced block of a kind.
section() {
  awk -v heading="$1" '$0 == heading { inside = 1; next } inside && /^## / { exit } inside' "$readme"
}
block() {
  section "$1" | awk -v fence="$2" -v want="${3:-1}" '
    !open && $0 == "```" fence { n++; if (n == want) { open = 1; next } }
    open && $0 == "```" { exit }
    open { print }'
}
# Every `text` of the section's sentence that begins "It prints" (or
# "...it prints") must be a line of the output file.
expect() {
  section "$1" | tr '\n' ' ' | sed 's/\([Ii]t prints\)/\n\1/g' | grep -i '^it prints' | head -n "${3:-1}" |
    tail -n 1 | sed 's/\. .*//' | grep -o '`[^`]*`' | tr -d '`' >"$scratch/expected"
  [ -s "$scratch/expected" ] || fail "no \"It prints\" in $1"
  tr -d '\r' <"$2" >"$2.lf"
  while IFS= read -r line; do
    grep -qxF "$line" "$2.lf" || fail "$1: the output has no line \"$line\": $(cat "$2.lf")"
  done <"$scratch/expected"
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
prefix=$scratch/prefix
mkdir "$scratch/c"
block "## The C interface" c >"$scratch/c/catalog.c"
[ -s "$scratch/c/catalog.c" ] || fail "no C block under \"## The C interface\""

if [ "$kind" = native ]; then
  block "## The C interface" sh | sed "s|/opt/orvanel|$prefix|g" >"$scratch/c/build.sh"
  grep -q '^cc -std=c99' "$scratch/c/build.sh" || fail "the C section builds nothing with cc"
  # The README's line, held to -pedantic -Werror as well.
  sed -i 's|^cc -std=c99|cc -std=c99 -pedantic -Wall -Wextra -Werror ${CFLAGS:-} ${LDFLAGS:-}|' \
    "$scratch/c/build.sh"
  mkdir "$scratch/c/incoming"
  (cd "$scratch/c" && sh -eu build.sh) >"$scratch/c.out" 2>&1 ||
    fail "the C section fails: $(tail -n 5 "$scratch/c.out")"
  expect "## The C interface" "$scratch/c.out"

  python_dir=$(dirname "$(find "$prefix" -path '*dist-packages/orvanel/__init__.py' | head -n 1)")
  [ "$python_dir" != . ] || fail "the Python package is not installed"
  mkdir "$scratch/python"
  block "## Python" python >"$scratch/python/example.py"
  (cd "$scratch/python" && py env -u ORVANEL_LIBRARY PYTHONPATH="$(dirname "$python_dir")" \
    /usr/bin/python3 example.py) >"$scratch/python.out" 2>&1 ||
    fail "the Python example fails: $(tail -n 5 "$scratch/python.out")"
  expect "## Python" "$scratch/python.out"
  # The wheel's lines, from the source tree, with this build's library.
  mkdir -p "$scratch/wheel/python" "$scratch/wheel/build/release/bin"
  cp -R "$source/python/." "$scratch/wheel/python/"
  cp -L "$build/bin/liborvanel.so.1" "$scratch/wheel/build/release/bin/"
  block "## Python" sh >"$scratch/wheel/wheel.sh"
  (cd "$scratch/wheel" && sh -eu wheel.sh &&
    py env -u ORVANEL_LIBRARY -u PYTHONPATH venv/bin/python -c 'import orvanel; orvanel.library_version()') \
    >"$scratch/wheel.out" 2>&1 || fail "the wheel's lines fail: $(tail -n 5 "$scratch/wheel.out")"
  echo "README bindings ok (native)"
  exit 0
fi

# Windows: the C program with MinGW, under Wine; then the Visual C++ receiver.
cc=$4 clang=$5 lld_link=$6 dlltool=$7
run() { ORVANEL_WINE_BUILD_DIR="$build" "$source/cmake/wine-run" "$@"; }
cp "$prefix/bin/Orvanel.dll" "$scratch/c/"
"$cc" -std=c99 -pedantic -Wall -Wextra -Werror -I"$prefix/include" "$scratch/c/catalog.c" \
  "$(find "$prefix" -name Orvanel.dll.a | head -n 1)" -o "$scratch/c/catalog.exe" ||
  fail "the C program does not build with MinGW"
mkdir "$scratch/c/incoming"
(cd "$scratch/c" && run ./catalog.exe incoming) >"$scratch/c.out" 2>&1 ||
  fail "the C program fails under Wine: $(tail -n 5 "$scratch/c.out")"
expect "## The C interface" "$scratch/c.out"

crt=$source/tests/readme/msvc-crt
block "## Visual C++" c >"$scratch/c/receiver.c"
[ -s "$scratch/c/receiver.c" ] || fail "no C block under \"## Visual C++\""
lib=$(find "$prefix" -name Orvanel.lib | head -n 1)
[ -n "$lib" ] || fail "Orvanel.lib is not installed"
"$dlltool" -m i386:x86-64 -d "$crt/msvcrt.def" -l "$scratch/msvcrt.lib"
for unit in "$scratch/c/receiver.c" "$crt/crt0.c"; do
  "$clang" --target=x86_64-pc-windows-msvc -ffreestanding -fno-builtin -fno-stack-protector \
    -O1 -Wall -Wextra -Werror -isystem "$crt/include" -I"$prefix/include" -c "$unit" \
    -o "$scratch/$(basename "$unit" .c).obj" || fail "$(basename "$unit") does not build for Visual C++'s ABI"
done
"$lld_link" /nologo /nodefaultlib /entry:mainCRTStartup /subsystem:console \
  /out:"$scratch/c/receiver.exe" "$scratch/receiver.obj" "$scratch/crt0.obj" "$lib" \
  "$scratch/msvcrt.lib" || fail "lld-link does not link the receiver against Orvanel.lib"
(cd "$scratch/c" && run ./receiver.exe incoming) >"$scratch/receiver.out" 2>&1 ||
  fail "the Visual C++ receiver fails under Wine: $(tail -n 5 "$scratch/receiver.out")"
expect "## Visual C++" "$scratch/receiver.out"
echo "README bindings ok (windows)"
