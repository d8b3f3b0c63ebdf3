#!/bin/sh
# Signatures and keys pass between orvanel and Debian's minisign both ways:
# minisign verifies what package --sign made with either's key, and
# orvanel verifies what minisign signed; minisign's legacy signatures are
# refused. Every path is relative, so the Windows build under Wine reads
# the same files.
# Usage: minisign-interop.sh BIN_DIR SOURCE_DIR SCRATCH_PARENT [EMULATOR]
set -eu
bin=$1
source=$2
parent=$3
emulator=${4:-}
if [ -x "$bin/orvanel.exe" ] && [ -n "$emulator" ]; then
  orvanel() { "$emulator" "$bin/orvanel.exe" "$@"; }
else
  orvanel() { "$bin/orvanel" "$@"; }
fi
command -v minisign >/dev/null || { echo "minisign is not installed (scripts/install-deps)" >&2; exit 1; }

mkdir -p "$parent"
work=$(mktemp -d "$parent/interop.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p root/bin
cp "$bin/pkzip.exe" "$bin/zip2exe.exe" root/bin/
cp "$source/examples/catalog.json" .

fail() { echo "FAIL: $*" >&2; exit 1; }

orvanel create --db root/db catalog.json >/dev/null

# A key minisign makes (no password) signs with orvanel; minisign checks it.
minisign -G -W -p m.pub -s m.key >/dev/null
orvanel package --sign m.key --server 0x12 --db root/db --catalog out --work root/work
minisign -V -p m.pub -m out/CTLG0012.exe >/dev/null || fail "minisign refused our signature with its key"
minisign -V -p m.pub -m root/Catalog/CTLG0012.exe >/dev/null || fail "minisign refused the root's copy"

# An expiring signature and the lookup file's are minisign's too.
orvanel package --sign m.key --expires 30d --server 0x12 --db root/db --catalog out --work root/work
minisign -V -p m.pub -m out/CTLG0012.exe >/dev/null || fail "minisign refused an expiring signature"
minisign -V -p m.pub -m root/Catalog/svclut.txt >/dev/null || fail "minisign refused svclut.txt's signature"
orvanel verify --key m.pub root/Catalog/svclut.txt >/dev/null || fail "we refused svclut.txt's signature"

# A key orvanel makes is minisign's too: it verifies with it and signs with it.
orvanel keygen k >/dev/null
orvanel package --sign k.key --server 0x12 --db root/db --catalog out --work root/work
minisign -V -p k.pub -m out/CTLG0012.exe >/dev/null || fail "minisign refused our key's signature"
cp out/CTLG0012.exe own.exe
minisign -S -s k.key -m own.exe </dev/null >/dev/null || fail "minisign cannot sign with our key"
orvanel verify --key k.pub own.exe >/dev/null || fail "we refused minisign's signature by our key"

# What minisign signs, orvanel verifies; a tampered byte it refuses. A
# trusted comment of the signer's own that names no file is refused: it
# binds the signature to no name.
cp out/CTLG0012.exe theirs.exe
minisign -S -s m.key -m theirs.exe -t "from minisign" </dev/null >/dev/null
status=0
orvanel verify --key m.pub theirs.exe >/dev/null 2>err.txt || status=$?
[ "$status" = 1 ] || fail "a signature naming no file gave exit $status"
grep -q "names no file" err.txt || fail "no reason given: $(cat err.txt)"
rm -f theirs.exe.minisig
minisign -S -s m.key -m theirs.exe </dev/null >/dev/null
orvanel verify --key m.pub theirs.exe >out.txt || fail "we refused minisign's signature"
grep -q "Trusted comment: timestamp:" out.txt || fail "no trusted comment shown: $(cat out.txt)"
printf 'x' >>theirs.exe
status=0
orvanel verify --key m.pub theirs.exe >/dev/null 2>&1 || status=$?
[ "$status" = 1 ] || fail "a tampered package gave exit $status"

# A signature whose trusted comment expired is refused, whoever made it.
cp out/CTLG0012.exe expired.exe
minisign -S -s m.key -m expired.exe -t "timestamp:1000	file:expired.exe	expires:2000" \
  </dev/null >/dev/null
status=0
orvanel verify --key m.pub expired.exe >/dev/null 2>err.txt || status=$?
[ "$status" = 1 ] || fail "an expired signature gave exit $status"
grep -q "expired at 1970-01-01 00:33:20 UTC" err.txt || fail "no expiry named: $(cat err.txt)"

# A package minisign signed (no server named) is unpacked and recorded; a
# signature that names another server than the package's catalog is
# refused.
cp out/CTLG0012.exe CTLG0012.exe
minisign -S -s m.key -m CTLG0012.exe </dev/null >/dev/null
orvanel unpack --key m.pub CTLG0012.exe in >/dev/null || fail "we refused to unpack minisign's package"
[ -f in/.orvanel-accepted-0012 ] || fail "no record of the accepted signature"
rm -f CTLG0012.exe.minisig
minisign -S -s m.key -m CTLG0012.exe -t "timestamp:9999999999	file:CTLG0012.exe	server:0x0013" \
  </dev/null >/dev/null
status=0
orvanel unpack --key m.pub CTLG0012.exe in2 >/dev/null 2>err.txt || status=$?
[ "$status" = 1 ] || fail "a signature for another server gave exit $status"
grep -q "is for server 0x0013, but it holds the catalog of server 0x0012" err.txt ||
  fail "no server named: $(cat err.txt)"
[ ! -e in2 ] || fail "a refused package made its target"

# A legacy signature is refused, saying so.
cp out/CTLG0012.exe legacy.exe
minisign -S -l -s m.key -m legacy.exe </dev/null >/dev/null
status=0
orvanel verify --key m.pub legacy.exe >/dev/null 2>err.txt || status=$?
[ "$status" = 1 ] || fail "a legacy signature gave exit $status"
grep -q "legacy signature" err.txt || fail "legacy refusal without its reason: $(cat err.txt)"

# An encrypted minisign key is refused with what to do instead.
printf 'pw\npw\n' | minisign -G -p e.pub -s e.key >/dev/null 2>&1
status=0
orvanel package --sign e.key --server 0x12 --db root/db --catalog out2 --work root/work \
  >/dev/null 2>err.txt || status=$?
[ "$status" = 1 ] || fail "an encrypted key gave exit $status"
grep -q -- "-W" err.txt || fail "encrypted key refusal does not mention -W: $(cat err.txt)"
[ ! -e out2 ] || fail "a refused key made the catalog path"
echo "minisign interoperates both ways"
