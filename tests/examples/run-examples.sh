#!/bin/sh
# The example programs as a user runs them: sender TOOLS_DIR in an empty
# directory, then receiver there, which must print the one service sent
# with its decoded address.
#
#   run-examples.sh EMULATOR BIN_DIR TOOLS_DIR
#
# EMULATOR is "" natively, or the Wine runner for the Windows build.
set -eu
emulator=$1
bin=$(cd "$2" && pwd)
tools=$3
suffix=
[ -n "$emulator" ] && suffix=.exe
work=$(mktemp -d "$bin/scratch-examples.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$work"
# shellcheck disable=SC2086
$emulator "$bin/sender$suffix" "$tools" >sender.out 2>&1 || fail "sender: $(cat sender.out)"
grep -q "^sent .*CTLG0012.exe" sender.out || fail "sender said: $(cat sender.out)"
for file in cat/Catalog/CTLG0012.exe cat/Catalog/svclut.txt cat/out/CTLG0012.exe; do
  [ -f "$file" ] || fail "sender left no $file"
done
# shellcheck disable=SC2086
$emulator "$bin/receiver$suffix" >receiver.out 2>&1 || fail "receiver: $(cat receiver.out)"
tr -d '\r' <receiver.out >receiver.txt
expected='catalog of server 0x0012
service 101 at 239.192.0.10, free'
[ "$(grep -v '^$' receiver.txt || true)" = "$expected" ] ||
  fail "receiver printed: $(cat receiver.txt)"
echo "examples ok"
