#!/bin/sh
# Builds the wheel of the orvanel package with the library inside it,
# offline, with the setuptools and wheel of the interpreter's environment:
#
#   python/build-wheel.sh LIBRARY OUT_DIR [PYTHON]
#
# LIBRARY is the built liborvanel.so.1 (or Orvanel.dll); PYTHON a Python
# with pip (a virtual environment made with --system-site-packages has
# Debian's setuptools and wheel), default python3. The wheel is left in
# OUT_DIR.
set -eu
library=$1
out=$2
python=${3:-python3}
here=$(cd "$(dirname "$0")" && pwd)
stage=$(mktemp -d "${TMPDIR:-/tmp}/orvanel-wheel.XXXXXX")
trap 'rm -rf "$stage"' EXIT
cp -R "$here/pyproject.toml" "$here/setup.py" "$here/README.md" "$here/orvanel" "$stage/"
rm -rf "$stage/orvanel/__pycache__"
case $library in
  *.dll) cp "$library" "$stage/orvanel/Orvanel.dll" ;;
  *)     cp -L "$library" "$stage/orvanel/liborvanel.so.1" ;;
esac
mkdir -p "$out"
"$python" -m pip wheel --quiet --no-build-isolation --no-deps --no-index "$stage" -w "$out"
