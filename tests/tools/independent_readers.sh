#!/bin/sh
# Independent readers on what our tools make: Debian's Info-ZIP unzip and
# Python's zipfile must accept both the archive and the package program and
# list exactly the packed files, and the package program, run as a receiver
# would, must give back the same bytes (Info-ZIP's extraction too).
#
#   independent_readers.sh EMULATOR BIN_DIR TABLES_DIR
#
# EMULATOR is "" natively, or the Wine runner for the Windows build, in
# which case the Windows tools make the files and the Windows package
# program is run under Wine.
set -eu
emulator=$1
bin=$(cd "$2" && pwd)
tables=$3
python=/usr/bin/python3

work=$(mktemp -d "$bin/scratch-readers.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
run() { if [ -n "$emulator" ]; then "$emulator" "$@"; else "$@"; fi; }

mkdir "$work/pack" "$work/recv" "$work/recv-dir" "$work/unzip"
cp "$tables"/* "$work/pack/"
expected=$(cd "$tables" && ls | sort)

(cd "$work/pack" && run "$bin/pkzip.exe" -u CTLG01a2.zip '*.*') ||
  fail "pkzip.exe failed"
(cd "$work/pack" && run "$bin/zip2exe.exe" CTLG01a2) || fail "zip2exe.exe failed"

for f in CTLG01a2.zip CTLG01a2.exe; do
  unzip -tq "$work/pack/$f" >"$work/unzip.log" 2>&1 ||
    { cat "$work/unzip.log" >&2; fail "unzip -t rejects $f"; }
  # Info-ZIP warns (and exits 1) when offsets need adjusting: they must not.
  listed=$(unzip -Z1 "$work/pack/$f" | sort)
  [ "$listed" = "$expected" ] || fail "unzip lists other files in $f: $listed"
  "$python" - "$work/pack/$f" "$expected" <<'PY' || fail "zipfile rejects $f"
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    assert bad is None, "bad entry %s" % bad
    names = sorted(z.namelist())
    assert names == sys.argv[2].split("\n"), names
PY
done

(cd "$work/unzip" && unzip -q "$work/pack/CTLG01a2.exe") ||
  fail "unzip cannot extract CTLG01a2.exe"
(cd "$work/recv" && run "$work/pack/CTLG01a2.exe") ||
  fail "CTLG01a2.exe failed in an empty directory"
(cd "$work" && run "$work/pack/CTLG01a2.exe" recv-dir/sub) ||
  fail "CTLG01a2.exe failed with a directory argument"
for name in $expected; do
  for d in unzip recv recv-dir/sub; do
    cmp -s "$tables/$name" "$work/$d/$name" || fail "$d/$name differs"
  done
done
[ "$(cd "$work/recv" && ls | sort)" = "$expected" ] ||
  fail "CTLG01a2.exe extracted other files"
echo "independent readers: archive and package program accepted"
