"""A catalog written and read through the package: every record kind and
field, the texts' conversion and its refusals, the choice among several
catalogs, and the errors."""

import ipaddress
import os
import subprocess
import sys
import zipfile
from pathlib import Path

import dbfread
import pytest

import orvanel
from orvanel import Broadcaster, Category, DataPath, Service


def fill(directory: Path, server: int = 0x12, address: str = "239.192.0.10") -> None:
    with orvanel.create(directory, server=server) as catalog:
        catalog.add(Broadcaster(id=5, acronym="ÉTÉ"))
        catalog.add(DataPath(id=1, broadcaster=5, link_type=4))
        catalog.add(DataPath(id=2, broadcaster=5))
        encoded = catalog.add(Service(id=9, address=address, free=False, data_channel=7,
                                      type=3, data_paths=(1, 2)))
        assert isinstance(encoded, bytes) and len(encoded) == 18
        catalog.add(Service(id=10, address=ipaddress.IPv4Address("10.0.0.1")))
        catalog.add(Category(id=1, name="Café € \u0081", info_file="cafe.htm"))
        catalog.add(Category(id=2, parent=1, name="Sport"))
        catalog.add(Category(id=3, parent=2, name="Scores", service=9, info_file="s.htm"))


def test_every_record_reads_back_with_its_fields(tmp_path: Path) -> None:
    fill(tmp_path)
    with orvanel.open(tmp_path) as catalog:
        assert catalog.server == 0x12
        assert list(catalog.broadcasters) == [Broadcaster(id=5, acronym="ÉTÉ")]
        assert list(catalog.data_paths) == [DataPath(1, 5, 4), DataPath(2, 5, 1)]
        first, second = catalog.services
        assert first.id == 9 and first.address == ipaddress.IPv4Address("239.192.0.10")
        assert first.free is False and first.data_channel == 7 and first.type == 3
        assert first.data_paths == (1, 2) and len(first.encoded) == 18
        assert orvanel.decode(first.encoded) == (first.address, False)
        assert second.free is True and second.data_paths == ()
        names = [(c.id, c.parent, c.name, c.service, c.info_file) for c in catalog.categories]
        assert names == [(1, 0, "Café € \u0081", 0, "cafe.htm"), (2, 1, "Sport", 0, ""),
                         (3, 2, "Scores", 9, "s.htm")]
        (root,) = catalog.category_tree()
        assert root.category.name.startswith("Café")
        (sport,) = root.children
        assert [entry.service for entry in sport.services] == [9]


def test_the_tree_keeps_every_category_even_in_a_circle_of_parents(tmp_path: Path) -> None:
    with orvanel.create(tmp_path, server=1) as catalog:
        for id, parent in ((1, 2), (2, 1), (3, 3), (4, 9), (5, 4)):
            catalog.add(Category(id=id, parent=parent, name="c%d" % id))
        catalog.add(Category(id=6, parent=5, name="entry", service=1))
    with orvanel.open(tmp_path) as catalog:
        roots = catalog.category_tree()

    def ids(node):
        return [node.category.id] + [i for child in node.children for i in ids(child)]
    assert sorted(i for root in roots for i in ids(root)) == [1, 2, 3, 4, 5]
    (four,) = [root for root in roots if root.category.id == 4]
    assert [entry.id for entry in four.children[0].services] == [6]


def test_the_tables_hold_code_page_1252(tmp_path: Path) -> None:
    fill(tmp_path)
    table = dbfread.DBF(str(tmp_path / "CAT_0012.dbf"), encoding="cp1252",
                        char_decode_errors="surrogateescape")
    first = next(iter(table))
    assert first["NAME"].startswith("Café €")
    raw = dbfread.DBF(str(tmp_path / "CAT_0012.dbf"), raw=True)
    assert next(iter(raw))["NAME"].rstrip() == b"Caf\xe9 \x80 \x81"


def test_a_walk_reads_row_by_row_and_a_second_walk_ends_the_first(tmp_path: Path) -> None:
    fill(tmp_path)
    with orvanel.open(tmp_path) as catalog:
        walk = iter(catalog.services)
        assert next(walk).id == 9
        assert [s.id for s in catalog.services] == [9, 10]
        with pytest.raises(RuntimeError):
            next(walk)


@pytest.mark.parametrize("record, code", [
    (Broadcaster(id=1, acronym="NINECHARS"), -4),
    (Broadcaster(id=1, acronym="☃"), -5),
    (Broadcaster(id=1, acronym="\udc81"), -6),
    (Broadcaster(id=1, acronym=""), -2),
    (Broadcaster(id=1, acronym="A\0B"), -2),
    (Category(id=1, name="n" * 31), -4),
    (Category(id=1, info_file="i" * 254), -4),
    (Service(id=1, address="1.2.3.4", data_channel=100000), -8),
    (Service(id=1, address="1.2.3.4", data_paths=tuple(range(1, 12))), -8),
    (Service(id=1, address="1.2.3.4", data_paths=(1, 0, 2)), -2),
    (DataPath(id=1, broadcaster=1, link_type=100000), -8),
])
def test_a_refused_record_raises_its_code_and_adds_nothing(tmp_path: Path, record, code) -> None:
    with orvanel.create(tmp_path, server=1) as catalog:
        with pytest.raises(orvanel.OrvanelError) as raised:
            catalog.add(record)
        assert raised.value.code == code and raised.value.words
    with orvanel.open(tmp_path) as catalog:
        assert list(catalog.broadcasters) + list(catalog.services) + \
            list(catalog.categories) + list(catalog.data_paths) == []


def test_widths_count_code_page_bytes(tmp_path: Path) -> None:
    with orvanel.create(tmp_path, server=1) as catalog:
        catalog.add(Broadcaster(id=1, acronym="é" * 8))
        catalog.add(Category(id=1, name="€" * 30))
    with orvanel.open(tmp_path) as catalog:
        assert [b.acronym for b in catalog.broadcasters] == ["é" * 8]
        assert [c.name for c in catalog.categories] == ["€" * 30]


def test_several_catalogs_need_a_server(tmp_path: Path) -> None:
    fill(tmp_path, 0x12, "1.1.1.1")
    fill(tmp_path, 0x34, "2.2.2.2")
    with pytest.raises(orvanel.OrvanelError) as raised:
        orvanel.open(tmp_path)
    assert raised.value.code == -10 and "0x0012 and 0x0034" in str(raised.value)
    for server, address in ((0x34, "2.2.2.2"), (0x12, "1.1.1.1")):
        with orvanel.open(tmp_path, server=server) as catalog:
            assert catalog.server == server
            assert str(next(iter(catalog.services)).address) == address
    with pytest.raises(orvanel.OrvanelError) as raised:
        orvanel.open(tmp_path, server=0x99)
    assert raised.value.code == -9


def test_opening_changes_no_file(tmp_path: Path) -> None:
    fill(tmp_path, 0x12)
    fill(tmp_path, 0x34)
    before = {p.name: p.read_bytes() for p in tmp_path.iterdir()}
    for server in (0x12, 0x34):
        with orvanel.open(tmp_path, server=server) as catalog:
            list(catalog.services), list(catalog.categories)
    assert {p.name: p.read_bytes() for p in tmp_path.iterdir()} == before


def test_errors_raise_with_code_and_words(tmp_path: Path) -> None:
    with pytest.raises(orvanel.OrvanelError) as raised:
        orvanel.open(tmp_path / "missing")
    assert raised.value.code == -20
    with pytest.raises(orvanel.OrvanelError) as raised:
        orvanel.open(tmp_path)
    assert raised.value.code == -9 and "no catalog" in raised.value.message
    fill(tmp_path)
    catalog = orvanel.open(tmp_path)
    with pytest.raises(orvanel.OrvanelError) as raised:
        catalog.add(Broadcaster(id=1, acronym="X"))
    assert raised.value.code == -11
    catalog.close()
    with pytest.raises(ValueError):
        list(catalog.services)


def test_a_damaged_table_raises_and_the_walk_stops(tmp_path: Path) -> None:
    fill(tmp_path)
    data = tmp_path / "SVC_0012.dbf"
    raw = bytearray(data.read_bytes())
    header = int.from_bytes(raw[8:10], "little")
    raw[header + 1:header + 6] = b"ab#de"  # the first row's identifier
    data.write_bytes(bytes(raw))
    with orvanel.open(tmp_path) as catalog:
        with pytest.raises(orvanel.OrvanelError) as raised:
            list(catalog.services)
        assert raised.value.code == 13


def test_destroy_removes_the_tables(tmp_path: Path) -> None:
    fill(tmp_path)
    with orvanel.open(tmp_path) as catalog:
        catalog.destroy()
    assert not [p for p in tmp_path.iterdir() if p.suffix in (".dbf", ".cdx")]


def test_the_codec_both_ways() -> None:
    encoded = orvanel.encode("239.192.0.10", free=True)
    assert len(encoded) == 18 and b"\0" not in encoded
    assert orvanel.decode(encoded) == (ipaddress.IPv4Address("239.192.0.10"), True)
    broken = bytes([encoded[0]]) + bytes([encoded[1] ^ 1]) + encoded[2:]
    with pytest.raises(orvanel.OrvanelError) as raised:
        orvanel.decode(broken)
    assert raised.value.code == -19
    with pytest.raises(orvanel.OrvanelError):
        orvanel.decode(b"short")


def test_a_package_is_made_and_the_current_directory_stays(tmp_path: Path, tools_dir: Path) -> None:
    root = tmp_path / "root"
    for sub in ("bin", "db", "Catalog", "out"):
        (root / sub).mkdir(parents=True)
    for tool in ("pkzip.exe", "zip2exe.exe"):
        (root / "bin" / tool).write_bytes((tools_dir / tool).read_bytes())
        (root / "bin" / tool).chmod(0o755)
    here = os.getcwd()
    catalog = orvanel.create(root / "db", server=0x12, catalog_path=root / "out",
                             working_path=root / "work")
    catalog.add(Broadcaster(id=1, acronym="NEWS"))
    catalog.add(Category(id=1, name="All"))
    catalog.add(Category(id=2, parent=1, name="News", service=7))
    catalog.package()
    catalog.close()
    assert os.getcwd() == here
    for where in ("Catalog", "out"):
        with zipfile.ZipFile(root / where / "CTLG0012.exe") as program:
            assert "CAT_0012.dbf" in program.namelist()


def test_packaging_without_its_tools_raises(tmp_path: Path) -> None:
    (tmp_path / "db").mkdir()
    (tmp_path / "out").mkdir()
    here = os.getcwd()
    with orvanel.create(tmp_path / "db", server=1, catalog_path=tmp_path / "out",
                        working_path=tmp_path / "work") as catalog:
        catalog.add(Category(id=2, parent=1, name="News", service=7))
        with pytest.raises(orvanel.OrvanelError) as raised:
            catalog.package()
        assert raised.value.code in (-16, -17, -18) and raised.value.message
    assert os.getcwd() == here


def test_the_library_is_found_where_orvanel_library_says(tmp_path: Path) -> None:
    env = dict(os.environ, ORVANEL_LIBRARY=str(tmp_path / "nothing.so"))
    run = subprocess.run([sys.executable, "-c", "import orvanel; orvanel.library_version()"],
                         env=env, capture_output=True, text=True)
    assert run.returncode != 0 and "ORVANEL_LIBRARY" in run.stderr
