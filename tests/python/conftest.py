"""The Python package against the built library: ORVANEL_LIBRARY names it
and the package comes from the source tree (ctest sets both)."""

import os
from pathlib import Path

import pytest


@pytest.fixture
def tools_dir() -> Path:
    tools = os.environ.get("ORVANEL_TEST_TOOLS_DIR")
    if not tools:
        pytest.skip("ORVANEL_TEST_TOOLS_DIR names no directory of packaging tools")
    return Path(tools)
