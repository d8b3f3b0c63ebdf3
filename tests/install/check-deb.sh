#!/bin/sh
# Usage: check-deb.sh DEB
# The Debian package as Debian's lintian judges it: no error, each error
# that is so by design overridden with its reason (cmake/debian/
# lintian-overrides, shipped in the package). Warnings are printed.
set -eu
deb=$1
out=$(lintian --allow-root --tag-display-limit 0 "$deb" 2>&1) || true
[ -z "$out" ] || printf '%s\n' "$out"
if printf '%s\n' "$out" | grep -q '^E: '; then
  echo "deb check: lintian finds errors in $deb" >&2
  exit 1
fi
echo "deb ok: no lintian error"
