"""Catalogs of a data-broadcasting service, from Python.

Reading a catalog that arrived::

    import orvanel
    with orvanel.open("incoming") as catalog:
        for service in catalog.services:
            print(service.id, service.address, service.free)

Writing one::

    with orvanel.create("outgoing", server=0x12) as catalog:
        catalog.add(orvanel.Broadcaster(id=1, acronym="NEWS"))
        catalog.add(orvanel.Service(id=7, address="239.192.0.10", free=False))

The package stands on the library's C interface (orvanel_c.h) and holds no
code of its own for the files: every row is written and read by the
library, which also converts texts between Python's str and the tables'
code page 1252 (a text 1252 cannot hold, or one too long for its field, is
refused, never cut). Failures raise OrvanelError with the library's code
and words. A catalog object is used by one thread at a time.
"""

from __future__ import annotations

import ctypes
import ipaddress
import os
from typing import Dict, Iterator, List, NamedTuple, Optional, Tuple, Union

from . import _library as _c

__all__ = [
    "Broadcaster", "DataPath", "Service", "Category", "CategoryNode", "Catalog",
    "OrvanelError", "open", "create", "encode", "decode", "library_version",
]

Address = Union[ipaddress.IPv4Address, int, str]
PathLike = Union[str, "os.PathLike[str]"]


class OrvanelError(Exception):
    """A failure the library reported: `code` is its result (negative: the
    library's own, ORV_E_... of orvanel_c.h; positive: a system error code),
    `words` the words of that code, and the message what it said of this
    failure."""

    def __init__(self, code: int, message: str = "") -> None:
        self.code = code
        self.words = _c.library().orv_result_text(code).decode()
        self.message = message or self.words
        super().__init__(f"{self.message} (orvanel result {code})")


class Broadcaster(NamedTuple):
    """A broadcaster: its identifier and an acronym of 1 to 8 characters."""
    id: int
    acronym: str


class DataPath(NamedTuple):
    """A data path of broadcaster `broadcaster`, with its data link type."""
    id: int
    broadcaster: int
    link_type: int = 1


class Service(NamedTuple):
    """A data service. Read from a catalog, `address` (an IPv4Address) and
    `free` are decoded from `encoded`, the 18-byte encoded protocol address
    the catalog stores; `address` is None when that text fails its check.
    When adding, `address` may be an IPv4Address, an int or a str, and
    `encoded` is ignored."""
    id: int
    address: Optional[ipaddress.IPv4Address]
    free: bool = True
    data_channel: int = 0
    type: int = 0
    data_paths: Tuple[int, ...] = ()
    encoded: bytes = b""


class Category(NamedTuple):
    """A category of the tree (`service` 0), or a service entry that places
    service `service` under category `parent` (all three identifiers set)."""
    id: int
    parent: int = 0
    name: str = ""
    service: int = 0
    info_file: str = ""

    @property
    def is_service_entry(self) -> bool:
        return self.id != 0 and self.parent != 0 and self.service != 0


class CategoryNode(NamedTuple):
    """A category with what stands under it: its sub-categories' nodes and
    its service entries, in table order."""
    category: Category
    children: List["CategoryNode"]
    services: List[Category]


def _check(result: int, handle: Optional[ctypes.c_void_p] = None) -> None:
    if result == _c.OK:
        return
    message = ""
    if handle is not None:
        buffer = ctypes.create_string_buffer(1024)
        _c.library().orv_last_error(handle, buffer, len(buffer))
        message = buffer.value.decode("utf-8", "replace")
    raise OrvanelError(result, message)


def _path(path: PathLike) -> bytes:
    return os.fsencode(path)


def _address(address: Address) -> int:
    return int(ipaddress.IPv4Address(address))


class _Table:
    """One table of an open catalog, walked row by row by the library each
    time it is iterated (the rows are not read ahead). One walk of a table
    at a time: starting another ends the one before."""

    def __init__(self, catalog: "Catalog", kind: str, row_type: type, make) -> None:
        self._catalog = catalog
        lib = _c.library()
        self._first = getattr(lib, f"orv_first_{kind}")
        self._next = getattr(lib, f"orv_next_{kind}")
        self._row_type = row_type
        self._make = make
        self._walks = 0

    def __iter__(self) -> Iterator:
        handle = self._catalog._live()
        self._walks += 1
        walk = self._walks
        row = self._row_type()
        row.size = ctypes.sizeof(row)
        ref = ctypes.byref(row)
        make = self._make
        step = self._first
        following = self._next
        while True:
            if walk != self._walks:
                raise RuntimeError("another walk of this table has begun")
            result = step(handle, ref)
            if result != 0:
                break
            yield make(row)
            step = following
        if result != _c.END:
            _check(result, handle)


def _broadcaster(row: _c.Broadcaster) -> Broadcaster:
    return Broadcaster(row.id, row.acronym.decode())


def _data_path(row: _c.DataPath) -> DataPath:
    return DataPath(row.id, row.broadcaster, row.link_type)


_IPv4 = ipaddress.IPv4Address
_new_service = Service.__new__


def _service(row: _c.Service) -> Service:
    count = row.data_path_count
    return _new_service(
        Service, row.id, _IPv4(row.address) if row.address_valid else None, row.free == 1,
        row.data_channel, row.type, tuple(row.data_paths[:count]) if count else (),
        row.encoded)


def _category(row: _c.Category) -> Category:
    return Category(row.id, row.parent, row.name.decode(), row.service, row.info_file.decode())


class Catalog:
    """A catalog opened for reading (orvanel.open) or created for writing
    (orvanel.create). A context manager: leaving it closes the catalog."""

    def __init__(self) -> None:
        lib = _c.library()
        handle = ctypes.c_void_p()
        _check(lib.orv_new(ctypes.byref(handle)))
        self._handle: Optional[ctypes.c_void_p] = handle
        self.broadcasters = _Table(self, "broadcaster", _c.Broadcaster, _broadcaster)
        self.data_paths = _Table(self, "data_path", _c.DataPath, _data_path)
        self.services = _Table(self, "service", _c.Service, _service)
        self.categories = _Table(self, "category", _c.Category, _category)

    def _live(self) -> ctypes.c_void_p:
        if self._handle is None:
            raise ValueError("the catalog is closed")
        return self._handle

    @property
    def server(self) -> int:
        """The server identifier of the catalog."""
        return _c.library().orv_server(self._live())

    def category_tree(self) -> List[CategoryNode]:
        """The categories as a tree, in table order: the nodes of the
        categories that stand under no other, each with what stands under
        it. A category whose parent is missing, or that would close a
        circle of parents, stands at the top; of two with one identifier
        the first counts. Service entries whose parent is no category are
        left out."""
        categories = list(self.categories)
        nodes: Dict[int, CategoryNode] = {}
        for category in categories:
            if not category.is_service_entry and category.id not in nodes:
                nodes[category.id] = CategoryNode(category, [], [])
        under: Dict[int, int] = {}  # a node's identifier -> its parent's, once attached

        def above(start: Optional[int], target: int) -> bool:
            while start is not None:
                if start == target:
                    return True
                start = under.get(start)
            return False

        roots: List[CategoryNode] = []
        for node in nodes.values():
            parent = nodes.get(node.category.parent)
            if parent is not None and not above(parent.category.id, node.category.id):
                parent.children.append(node)
                under[node.category.id] = parent.category.id
            else:
                roots.append(node)
        for category in categories:
            if category.is_service_entry and category.parent in nodes:
                nodes[category.parent].services.append(category)
        return roots

    def add(self, record: Union[Broadcaster, DataPath, Service, Category]) -> Optional[bytes]:
        """Appends one row to a created catalog. For a Service, returns its
        encoded protocol address, freshly made."""
        handle = self._live()
        lib = _c.library()
        if isinstance(record, Service):
            row = _c.Service()
            row.size = ctypes.sizeof(row)
            row.id = record.id
            row.address = _address(record.address)
            row.free = 1 if record.free else 0
            row.data_channel = _number(record.data_channel, "data_channel")
            row.type = _number(record.type, "type")
            paths = tuple(record.data_paths)
            if len(paths) > _c.DATA_PATHS_MAX:
                raise OrvanelError(-8, "a service lists at most 10 data paths")
            for i, path in enumerate(paths):
                row.data_paths[i] = path
            row.data_path_count = len(paths)
            _check(lib.orv_add_service(handle, ctypes.byref(row)), handle)
            return row.encoded
        if isinstance(record, Broadcaster):
            row = _c.Broadcaster()
            row.size = ctypes.sizeof(row)
            row.id = record.id
            row.acronym = _text(record.acronym, row, "acronym")
            _check(lib.orv_add_broadcaster(handle, ctypes.byref(row)), handle)
        elif isinstance(record, DataPath):
            row = _c.DataPath()
            row.size = ctypes.sizeof(row)
            row.id, row.broadcaster = record.id, record.broadcaster
            row.link_type = _number(record.link_type, "link_type")
            _check(lib.orv_add_data_path(handle, ctypes.byref(row)), handle)
        elif isinstance(record, Category):
            row = _c.Category()
            row.size = ctypes.sizeof(row)
            row.id, row.parent, row.service = record.id, record.parent, record.service
            row.name = _text(record.name, row, "name")
            row.info_file = _text(record.info_file, row, "info_file")
            _check(lib.orv_add_category(handle, ctypes.byref(row)), handle)
        else:
            raise TypeError(f"not a catalog record: {record!r}")
        return None

    def package(self) -> None:
        """Packages the catalog for broadcast (see orvanel.create for the
        paths it needs). The library does not sign: to broadcast a signed
        package, package the filled catalog with `orvanel package --sign`
        instead."""
        handle = self._live()
        _check(_c.library().orv_package(handle), handle)

    def destroy(self) -> None:
        """Deletes the table files of the opened catalog."""
        handle = self._live()
        _check(_c.library().orv_destroy(handle), handle)

    def close(self) -> None:
        """Closes the catalog's tables; further use raises ValueError."""
        if self._handle is not None:
            _c.library().orv_free(self._handle)
            self._handle = None

    def __enter__(self) -> "Catalog":
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    def __del__(self) -> None:
        try:
            self.close()
        except Exception:
            pass


def _number(value: int, what: str) -> int:
    if not 0 <= value <= _c.NUMBER_MAX:
        raise OrvanelError(-8, f"{what} {value} does not fit its field (0 to {_c.NUMBER_MAX})")
    return value


def _text(text: str, row: ctypes.Structure, member: str) -> bytes:
    if "\0" in text:
        raise OrvanelError(-2, f"the {member} holds a NUL character")
    data = text.encode("utf-8", "surrogatepass")
    # Longer than its member can hold is surely too long for its field;
    # the library judges the rest (and refuses what is not UTF-8).
    if len(data) >= getattr(type(row), member).size:
        raise OrvanelError(-4, f"the {member} is too long for its field")
    return data


def open(path: PathLike, server: Optional[int] = None) -> Catalog:
    """Opens the catalog in directory `path` for reading: with no server
    the only catalog there (OrvanelError when there are several, naming
    them), else that server's. Opening and reading change no file."""
    catalog = Catalog()
    handle = catalog._live()
    _check(_c.library().orv_open(handle, _path(path), server or 0), handle)
    return catalog


def create(path: PathLike, server: int, *, db_path: Optional[PathLike] = None,
           catalog_path: Optional[PathLike] = None,
           working_path: Optional[PathLike] = None) -> Catalog:
    """Creates the four empty tables of server `server` in directory `path`
    (which must exist) and returns the catalog to add rows to. For
    packaging: `db_path` (default `path`) holds the tables packaging takes
    and the lookup file, its parent directory (the catalog root) holds the
    packaging tools in "bin" and receives the program in "Catalog";
    `catalog_path` receives a second copy; `working_path` is scratch, made,
    emptied and removed (give it a directory of its own)."""
    catalog = Catalog()
    handle = catalog._live()
    lib = _c.library()
    _check(lib.orv_set_server(handle, server), handle)
    for setter, value in ((lib.orv_set_db_path, db_path),
                          (lib.orv_set_catalog_path, catalog_path),
                          (lib.orv_set_working_path, working_path)):
        if value is not None:
            _check(setter(handle, _path(os.path.abspath(value))), handle)
    _check(lib.orv_create(handle, _path(path)), handle)
    return catalog


def encode(address: Address, free: bool = False) -> bytes:
    """The 18-byte encoded protocol address of `address` and `free`; two
    encodings of the same values differ, and each decodes to them."""
    out = ctypes.create_string_buffer(19)
    _check(_c.library().orv_encode(_address(address), 1 if free else 0, out))
    return out.raw[:18]


def decode(encoded: Union[bytes, str]) -> Tuple[ipaddress.IPv4Address, bool]:
    """The address and free flag an encoded protocol address carries;
    OrvanelError when it fails its check."""
    if isinstance(encoded, str):
        encoded = encoded.encode("latin-1")
    address = ctypes.c_uint32()
    free = ctypes.c_int()
    text = bytes(encoded[:18]).ljust(18, b"\0") + b"\0"
    _check(_c.library().orv_decode(text, ctypes.byref(address), ctypes.byref(free)))
    return ipaddress.IPv4Address(address.value), bool(free.value)


def library_version() -> str:
    """The version of the library the package runs on."""
    return _c.library().orv_version().decode()
