#!/usr/bin/python3
"""The Python walk of a service table, ours against dbfread, one side a
process (bench/report runs them in turns):

    python_walk.py fill DIR N     a catalog of N services in DIR, by the package
    python_walk.py ours DIR       every service with every field and its
                                  address decoded, through the package
    python_walk.py dbfread DIR    the same table read by dbfread
                                  (char_decode_errors='surrogateescape', no
                                  decoding of the address)

The walks print "seconds S rows N": the time of opening and walking only,
not of starting Python or importing. ORVANEL_LIBRARY and PYTHONPATH say
which library and package."""

import sys
import time


def fill(directory: str, n: int) -> None:
    import orvanel
    with orvanel.create(directory, server=0x12) as catalog:
        for i in range(1, n + 1):
            catalog.add(orvanel.Service(id=i, address=(0xEFC00000 + i) & 0xFFFFFFFF,
                                        free=i % 3 == 0, data_channel=i % 1000,
                                        type=i % 7, data_paths=(1, 2, 3)))


def ours(directory: str) -> int:
    import orvanel
    rows = 0
    with orvanel.open(directory) as catalog:
        for service in catalog.services:
            rows += 1
    return rows


def theirs(directory: str) -> int:
    import os
    import dbfread
    rows = 0
    for record in dbfread.DBF(os.path.join(directory, "SVC_0012.dbf"),
                              char_decode_errors="surrogateescape"):
        rows += 1
    return rows


def main() -> int:
    mode, directory = sys.argv[1], sys.argv[2]
    if mode == "fill":
        fill(directory, int(sys.argv[3]))
        return 0
    walk = {"ours": ours, "dbfread": theirs}[mode]
    if mode == "ours":
        import orvanel  # noqa: F401  (imports are not timed)
    else:
        import dbfread  # noqa: F401
    start = time.perf_counter()
    rows = walk(directory)
    print("seconds %.6f rows %d" % (time.perf_counter() - start, rows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
