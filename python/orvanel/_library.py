"""The library's C interface (orvanel_c.h) through ctypes: where the
library is found, the row structs, and the prototypes of its functions."""

from __future__ import annotations

import ctypes
import os
import sys
from pathlib import Path
from typing import Optional

# The sizes and widths of orvanel_c.h.
ACRONYM_MAX = 8
NAME_MAX = 30
INFO_FILE_MAX = 253
DATA_PATHS_MAX = 10
NUMBER_MAX = 99999
OK = 0
END = -1


class Broadcaster(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_uint32),
        ("id", ctypes.c_uint16),
        ("acronym", ctypes.c_char * (3 * ACRONYM_MAX + 1)),
    ]


class DataPath(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_uint32),
        ("id", ctypes.c_uint16),
        ("broadcaster", ctypes.c_uint16),
        ("link_type", ctypes.c_uint32),
    ]


class Service(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_uint32),
        ("id", ctypes.c_uint16),
        ("data_path_count", ctypes.c_uint16),
        ("address", ctypes.c_uint32),
        ("data_channel", ctypes.c_uint32),
        ("type", ctypes.c_uint32),
        ("data_paths", ctypes.c_uint16 * DATA_PATHS_MAX),
        ("free", ctypes.c_uint8),
        ("address_valid", ctypes.c_uint8),
        ("encoded", ctypes.c_char * 19),
    ]


class Category(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_uint32),
        ("id", ctypes.c_uint16),
        ("parent", ctypes.c_uint16),
        ("service", ctypes.c_uint16),
        ("kind", ctypes.c_uint16),
        ("name", ctypes.c_char * (3 * NAME_MAX + 1)),
        ("info_file", ctypes.c_char * (3 * INFO_FILE_MAX + 1)),
    ]


def _names() -> list:
    if sys.platform == "win32":
        return ["Orvanel.dll"]
    if sys.platform == "darwin":
        return ["liborvanel.1.dylib", "liborvanel.dylib"]
    return ["liborvanel.so.1", "liborvanel.so"]


def _candidates() -> list:
    """Where the library is looked for, in order: ORVANEL_LIBRARY, beside
    this package (a wheel carries it there), where an installation put it,
    then the system loader's own search."""
    found = []
    named = os.environ.get("ORVANEL_LIBRARY")
    if named:
        return [named]
    here = Path(__file__).resolve().parent
    found += [str(here / name) for name in _names() if (here / name).exists()]
    try:
        from . import _installed  # written by the installation

        found += [path for path in _installed.LIBRARIES if Path(path).exists()]
    except ImportError:
        pass
    return found + _names()


def load() -> ctypes.CDLL:
    errors = []
    for candidate in _candidates():
        try:
            return _declare(ctypes.CDLL(candidate))
        except OSError as error:
            errors.append(f"{candidate}: {error}")
    raise OSError("the orvanel library cannot be loaded (set ORVANEL_LIBRARY to its path): "
                  + "; ".join(errors))


def _declare(lib: ctypes.CDLL) -> ctypes.CDLL:
    c_int, c_char_p, c_void_p = ctypes.c_int, ctypes.c_char_p, ctypes.c_void_p
    handle = c_void_p
    prototypes = {
        "orv_result_text": (c_char_p, [c_int]),
        "orv_version": (c_char_p, []),
        "orv_new": (c_int, [ctypes.POINTER(c_void_p)]),
        "orv_free": (None, [handle]),
        "orv_set_server": (c_int, [handle, ctypes.c_uint16]),
        "orv_set_catalog_path": (c_int, [handle, c_char_p]),
        "orv_set_db_path": (c_int, [handle, c_char_p]),
        "orv_set_working_path": (c_int, [handle, c_char_p]),
        "orv_create": (c_int, [handle, c_char_p]),
        "orv_open": (c_int, [handle, c_char_p, ctypes.c_uint16]),
        "orv_server": (ctypes.c_uint16, [handle]),
        "orv_close": (c_int, [handle]),
        "orv_destroy": (c_int, [handle]),
        "orv_package": (c_int, [handle]),
        "orv_last_error": (c_int, [handle, ctypes.c_char_p, ctypes.c_size_t]),
        "orv_encode": (c_int, [ctypes.c_uint32, c_int, ctypes.c_char_p]),
        "orv_decode": (c_int, [ctypes.c_char_p, ctypes.POINTER(ctypes.c_uint32),
                               ctypes.POINTER(c_int)]),
    }
    for name, (restype, argtypes) in prototypes.items():
        function = getattr(lib, name)
        function.restype = restype
        function.argtypes = argtypes
    # The adding and walking functions take (handle, row*); they are called
    # once a row, with arguments already of the right kind, so they are
    # left without argtypes, which ctypes would check on every call.
    for kind in ("broadcaster", "data_path", "service", "category"):
        for verb in ("add", "first", "next"):
            getattr(lib, f"orv_{verb}_{kind}").restype = c_int
    return lib


_lib: Optional[ctypes.CDLL] = None


def library() -> ctypes.CDLL:
    global _lib
    if _lib is None:
        _lib = load()
    return _lib
