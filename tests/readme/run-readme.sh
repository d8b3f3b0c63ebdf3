#!/bin/sh
# The README runs as written. Installs the build into a scratch prefix and,
# in a directory that holds only a copy of examples/, runs the ```sh block
# of "The orvanel command" with the installed orvanel on PATH; creates and
# checks (strictly) the catalog of its JSON example; compares the output
# of "What `make demo` shows" with a run of the demo; and finds every line
# of its C++ blocks, in order, in examples/sender.cc or receiver.cc.
#
#   run-readme.sh BUILD_DIR SOURCE_DIR native|windows
set -eu
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
kind=$3
readme=$source/README.md
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanel-readme.XXXXXX")
[ -n "${KEEP:-}" ] || trap 'rm -rf "$scratch"' EXIT
fail() { echo "README check: $*" >&2; exit 1; }

# The text between a heading and the next of its level, then its first
# fenced block of the given kind.
block() {
  awk -v heading="$1" -v fence="$2" '
    $0 == heading { inside = 1; next }
    inside && /^#/ && index($0, " ") == index(heading, " ") { exit }
    inside && !open && $0 == "```" fence { open = 1; next }
    open && $0 == "```" { exit }
    open { print }
  ' "$readme"
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
if [ "$kind" = windows ]; then
  mkdir "$scratch/path"
  cat >"$scratch/path/orvanel" <<WRAPPER
#!/bin/sh
ORVANEL_WINE_BUILD_DIR="$build" exec "$source/cmake/wine-run" "$scratch/prefix/bin/orvanel.exe" "\$@"
WRAPPER
  chmod +x "$scratch/path/orvanel"
  PATH=$scratch/path:$PATH
else
  PATH=$scratch/prefix/bin:$PATH
fi
export PATH

mkdir "$scratch/run"
cp -R "$source/examples" "$scratch/run/examples"
block "## The orvanel command" sh >"$scratch/commands.sh"
[ -s "$scratch/commands.sh" ] || fail "no sh block under \"## The orvanel command\""
grep -q '^orvanel ' "$scratch/commands.sh" || fail "the block runs no orvanel command"
if grep -q '/srv\|/tmp\|\$HOME' "$scratch/commands.sh"; then fail "the block uses absolute paths"; fi
(cd "$scratch/run" && sh -eux "$scratch/commands.sh") >"$scratch/commands.out" 2>&1 ||
  fail "the command block fails: $(tail -n 5 "$scratch/commands.out")"
# Signing follows on from that block's catalog and package: every sh block
# of its section, in order, in the same directory.
awk '$0 == "### Signed packages" { inside = 1; next }
  inside && /^#/ { exit }
  inside && $0 == "```sh" { open = 1; next }
  open && $0 == "```" { open = 0; next }
  open { print }' "$readme" >"$scratch/signing.sh"
grep -q '^orvanel verify ' "$scratch/signing.sh" || fail "no verify under \"### Signed packages\""
if grep -q '/srv\|/tmp\|/etc\|\$HOME' "$scratch/signing.sh"; then fail "the signing blocks use absolute paths"; fi
(cd "$scratch/run" && sh -eux "$scratch/signing.sh") >"$scratch/signing.out" 2>&1 ||
  fail "the signing blocks fail: $(tail -n 5 "$scratch/signing.out")"
# What the comments of its last lines promise.
(cd "$scratch/run" && orvanel decode e11001054103810c010d81028105f108610c) | tr -d '\r' >"$scratch/decoded"
printf 'address 4022337546 0xefc0000a 239.192.0.10\nfree 0\n' | cmp -s - "$scratch/decoded" ||
  fail "decode printed $(cat "$scratch/decoded")"

block "### The catalog description (JSON)" json >"$scratch/run/readme.json"
(cd "$scratch/run" && orvanel create --strict --db readme-json readme.json &&
  orvanel check --strict readme-json) >"$scratch/json.out" 2>&1 ||
  fail "the JSON example is not a sound catalog: $(cat "$scratch/json.out")"
[ ! -s "$scratch/json.out" ] || fail "the JSON example warns: $(cat "$scratch/json.out")"

# The demo's output as the README shows it, line for line, but for what
# differs from run to run and from build to build: the scratch directory,
# where the tools were copied from, and the package program's size (its
# extractor is built with the rest).
mask() {
  tr -d '\r' | sed -e 's|^Orvanel demo in .*|Orvanel demo in DIR|' \
    -e 's|copied from .*|copied from TOOLS|' -e 's|CTLG0012\.exe ([0-9]* bytes)|CTLG0012.exe (N bytes)|'
}
block '### What `make demo` shows' "" | sed '1{/^\$ /d;}' | mask >"$scratch/demo.readme"
[ -s "$scratch/demo.readme" ] || fail "no output block under \"### What \`make demo\` shows\""
(cd "$scratch/run" && orvanel demo) 2>&1 | mask >"$scratch/demo.out" || fail "the demo fails"
diff -u "$scratch/demo.readme" "$scratch/demo.out" >"$scratch/demo.diff" ||
  fail "the demo's output is not the README's (update the block under \"What \`make demo\` shows\" from 'orvanel demo'):
$(cat "$scratch/demo.diff")"

/usr/bin/python3 - "$readme" "$source/examples/sender.cc" "$source/examples/receiver.cc" <<'PYTHON'
import sys
readme, programs = open(sys.argv[1]).read().split("\n"), sys.argv[2:]
blocks, current = [], None
for line in readme:
    if current is None and line == "```cpp":
        current = []
    elif current is not None and line == "```":
        blocks.append(current)
        current = None
    elif current is not None:
        current.append(line)
if not blocks:
    sys.exit("README check: no C++ block")
sources = [open(p).read().split("\n") for p in programs]
def within(block, source):
    at = 0
    for line in (l for l in block if l.strip()):
        while at < len(source) and source[at] != line:
            at += 1
        if at == len(source):
            return False
        at += 1
    return True
for number, block in enumerate(blocks, 1):
    if not any(within(block, source) for source in sources):
        sys.exit("README check: C++ block %d is not lines of examples/sender.cc or receiver.cc" % number)
PYTHON
echo "README ok ($kind)"
