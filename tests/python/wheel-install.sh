#!/bin/sh
# The package as a wheel that holds the library: built offline in a
# virtual environment made with --system-site-packages (Debian's
# setuptools, wheel and venv), installed into it with pip, and imported
# there from outside the source tree with no ORVANEL_LIBRARY, so that it
# loads the library it carries.
#
#   wheel-install.sh LIBRARY SOURCE_DIR PYTHON
set -eu
library=$1
source=$2
python=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanel-wheel-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$python" -m venv --system-site-packages "$scratch/venv"
"$source/python/build-wheel.sh" "$library" "$scratch/wheels" "$scratch/venv/bin/python"
wheel=$(ls "$scratch"/wheels/orvanel-*.whl)
case $wheel in
  *-linux_*.whl) ;;
  *) echo "the wheel is not tagged for this platform: $wheel" >&2; exit 1 ;;
esac
"$scratch/venv/bin/python" -m zipfile -l "$wheel" | grep -q 'orvanel/liborvanel.so.1' ||
  { echo "the wheel holds no library" >&2; exit 1; }
"$scratch/venv/bin/python" -m pip install --quiet --no-index --no-build-isolation "$wheel"
mkdir "$scratch/elsewhere" "$scratch/catalog"
cd "$scratch/elsewhere"
env -u ORVANEL_LIBRARY -u PYTHONPATH "$scratch/venv/bin/python" - "$scratch" <<'PYTHON'
import sys
import orvanel
scratch = sys.argv[1]
assert orvanel.__file__.startswith(scratch + "/venv/"), orvanel.__file__
from orvanel import _library
assert _library.library()._name.startswith(scratch + "/venv/"), _library.library()._name
with orvanel.create(scratch + "/catalog", server=3) as catalog:
    catalog.add(orvanel.Service(id=1, address="10.1.2.3", free=False))
with orvanel.open(scratch + "/catalog") as catalog:
    (service,) = catalog.services
assert str(service.address) == "10.1.2.3" and service.free is False
print("wheel ok", orvanel.library_version())
PYTHON
