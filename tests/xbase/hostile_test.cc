// Damaged and hostile files: each opens with a failure result or walks
// cleanly, whatever its bytes say. Run under the sanitizers too.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "xbase/dbf_builder_helper.h"
#include "xbase/table_check_helper.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

const char* const kFieldNames[] = {"ID", "DATACHAN", "ADDRESS", "TYPE", "DATAPATHID", "X", ""};

// Opens table `name` and, when it opens, walks it reading every field in
// both forms, and closes it with pack and flush on: reading leaves both
// files byte for byte as they were and no file comes or goes. Then a
// second object tries to write a row. The number of rows walked, or -1
// when it did not open.
long OpenAndWalk(const std::string& name) {
  const std::string dbf = ReadFile(name + ".dbf");
  const std::string cdx = ReadFile(name + ".cdx");
  const std::string dir = name.substr(0, name.find_last_of('/'));
  const std::vector<std::string> files = ListDir(dir);
  long rows = -1;
  {
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    if (db.OpenTable() == 1) {
      rows = 0;
      for (unsigned long r = db.GoTop(); r == 1; r = db.GoNext()) {
        for (const char* f : kFieldNames) {
          char buf[256];
          unsigned long v;
          db.ReadField(f, buf, sizeof(buf));
          db.ReadField(f, &v);
        }
        ++rows;
      }
    }
    db.SetPackOn();
    db.SetFlushOn();
    db.CloseTable();
  }
  EXPECT_EQ(dbf, ReadFile(name + ".dbf")) << "reading changed the data file";
  EXPECT_EQ(cdx, ReadFile(name + ".cdx")) << "reading changed the index";
  EXPECT_EQ(files, ListDir(dir)) << "reading made or removed a file";
  if (rows < 0) return rows;
  // A table that opened takes rows or refuses them; either is clean.
  CXDataBaseL db;
  db.SetTableName(name.c_str());
  EXPECT_EQ(1u, db.OpenTable());
  if (db.AddRecord() == 1) {
    db.WriteField("ID", 1);
    db.PerformChanges();
  }
  db.SetPackOn();
  db.CloseTable();
  return rows;
}

// A sound service table of five rows, its files' bytes.
void SoundTable(const ScratchDir& dir, std::string* dbf, std::string* cdx) {
  const std::string name = dir / "BASE";
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateTable(&db, name, kServiceFields));
    for (int id = 1; id <= 5; ++id) {
      ASSERT_EQ(1u, db.AddRecord());
      ASSERT_EQ(1u, db.WriteField("ID", id));
      ASSERT_EQ(1u, db.WriteField("Address", "address"));
      ASSERT_NE(0u, db.PerformChanges());
    }
  }
  *dbf = ReadFile(name + ".dbf");
  *cdx = ReadFile(name + ".cdx");
}

TEST(HostileTest, TruncatedDataFilesFailOrWalk) {
  ScratchDir dir;
  std::string dbf, cdx;
  SoundTable(dir, &dbf, &cdx);
  const std::string name = dir / "T";
  for (size_t n = 0; n <= dbf.size(); ++n) {
    SCOPED_TRACE(n);
    WriteFile(name + ".dbf", dbf.substr(0, n));
    WriteFile(name + ".cdx", cdx);
    long rows = OpenAndWalk(name);
    size_t header = 32 + 5 * 32 + 1;
    if (n < header) {
      EXPECT_EQ(-1, rows) << "a header cut short is no table";
    } else if (n < header + 5 * 300) {
      EXPECT_EQ(-1, rows) << "rows the header counts are lost";
    } else {
      EXPECT_EQ(5, rows) << "only the end mark is missing";
    }
  }
}

void PutLe(std::string* b, size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) (*b)[at + i] = static_cast<char>(v >> (8 * i));
}

TEST(HostileTest, LyingHeadersFailOrWalk) {
  ScratchDir dir;
  std::string dbf, cdx;
  SoundTable(dir, &dbf, &cdx);
  const struct {
    const char* what;
    size_t at;
    uint32_t value;
    int bytes;
    long rows;  // -1: must not open
  } cases[] = {
      // Rows counted and missing are lost rows: damage.
      {"count 4 billion", 4, 0xFFFFFFFFu, 4, -1},
      {"count 0", 4, 0, 4, 0},
      // A row past the count: an unfinished commit, not read.
      {"count 4", 4, 4, 4, 4},
      {"count 6", 4, 6, 4, -1},
      {"header length 0", 8, 0, 2, -1},
      {"header length 32", 8, 32, 2, -1},
      {"header length 63", 8, 63, 2, -1},
      // Read as another writer's longer header: the records shift, and
      // the last one the header counts is cut short.
      {"header length into the records", 8, 300, 2, -1},
      {"header length beyond the file", 8, 0xFFFF, 2, -1},
      {"header length cuts a descriptor", 8, 32 + 2 * 32 + 10, 2, -1},
      {"record length 0", 10, 0, 2, -1},
      {"record length 1", 10, 1, 2, -1},
      {"record length short", 10, 299, 2, -1},
      {"record length long", 10, 301, 2, -1},
      {"record length 65535", 10, 0xFFFF, 2, -1},
      {"version 0", 0, 0, 1, -1},
      {"version FoxBASE", 0, 0x02, 1, -1},
      {"version dBASE 7", 0, 0x04, 1, -1},
      {"field width 0", 32 + 16, 0, 1, -1},
      {"field width 255", 32 + 16, 255, 1, -1},  // record length disagrees
      {"field name empty", 32, 0, 1, -1},
      {"terminator missing", 32 + 5 * 32, 'X', 1, -1},
      {"field type binary", 32 + 11, 0x01, 1, 5},
      {"decimals 255", 32 + 17, 255, 1, 5},
      {"displacement wild", 32 + 12, 0xFFFFFFFFu, 4, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = dbf;
    PutLe(&bytes, c.at, c.value, c.bytes);
    const std::string name = dir / "T";
    WriteFile(name + ".dbf", bytes);
    WriteFile(name + ".cdx", cdx);
    EXPECT_EQ(c.rows, OpenAndWalk(name));
  }
}

TEST(HostileTest, ExtremeFieldsOpenAndWalk) {
  ScratchDir dir;
  const std::string name = dir / "T";
  // Widths 255 in every type, a long name without its NUL, odd types.
  std::vector<DbfFieldSpec> fields = {
      {"ID", 'N', 255, 0}, {"TEXTTEXTTEX", 'C', 255, 0}, {"DEC", 'N', 20, 200}, {"Q", 'Q', 3, 0}};
  std::string row = " " + std::string(254, ' ') + "7" + std::string(255, 'x') +
                    std::string(19, ' ') + "1" + "\x01\x02\x03";
  WriteFile(name + ".dbf", BuildDbf(DbfLayout(), fields, {row, row}));
  CXDataBaseL db;
  db.SetTableName(name.c_str());
  ASSERT_EQ(1u, db.OpenTable());
  ASSERT_EQ(1u, db.GoTop());
  unsigned long v = 0;
  EXPECT_EQ(1u, db.ReadField("ID", &v));
  EXPECT_EQ(7u, v);
  char buf[300];
  EXPECT_EQ(1u, db.ReadField("TEXTTEXTTE", buf, sizeof(buf)));
  EXPECT_EQ(std::string(255, 'x'), buf);
  EXPECT_EQ(0u, db.ReadField("Q", buf, sizeof(buf)));
  EXPECT_EQ(0u, db.AddRecord()) << "a table with a field type we cannot write";
  EXPECT_EQ(1u, db.GoNext());
  EXPECT_EQ(0u, db.GoNext());
}

TEST(HostileTest, GarbageFailsOrWalks) {
  ScratchDir dir;
  std::string dbf, cdx;
  SoundTable(dir, &dbf, &cdx);
  const std::string name = dir / "T";
  std::mt19937 rng(20240607);
  for (int round = 0; round < 600; ++round) {
    SCOPED_TRACE(round);
    std::string bytes;
    if (round % 3 == 0) {
      // Pure noise after a plausible version byte.
      bytes.resize(rng() % 2048);
      for (char& c : bytes) c = static_cast<char>(rng());
      if (!bytes.empty()) bytes[0] = 0x03;
    } else {
      // A sound file with a few bytes changed.
      bytes = dbf;
      int flips = 1 + static_cast<int>(rng() % 8);
      for (int i = 0; i < flips; ++i) {
        size_t at = rng() % (round % 3 == 1 ? 200 : bytes.size());
        bytes[at] = static_cast<char>(rng());
      }
    }
    WriteFile(name + ".dbf", bytes);
    WriteFile(name + ".cdx", cdx);
    long rows = OpenAndWalk(name);
    EXPECT_LE(rows, static_cast<long>(bytes.size()));
  }
}

// Damaged indexes of a sound data file are rebuilt: the table still opens
// and, once written, its index agrees with it. A damage that leaves a tag
// the store cannot evaluate (a changed key expression) makes the table
// read-only instead.
TEST(HostileTest, DamagedIndexesAreRebuilt) {
  ScratchDir dir;
  const std::string base = dir / "BIG";
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateTable(&db, base, {"ID:N:5", "NAME:C:30"}));
    for (int id = 1; id <= 500; ++id) {
      ASSERT_EQ(1u, db.AddRecord());
      ASSERT_EQ(1u, db.WriteField("ID", (id * 7919) % 1000));
      ASSERT_NE(0u, db.PerformChanges());
    }
  }
  const std::string dbf = ReadFile(base + ".dbf");
  const std::string cdx = ReadFile(base + ".cdx");
  std::mt19937 rng(4242);
  const std::string name = dir / "T";
  int writable = 0;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::string bytes = cdx;
    if (round % 4 == 0) {
      bytes.resize(rng() % cdx.size());
    } else {
      int flips = 1 + static_cast<int>(rng() % 6);
      for (int i = 0; i < flips; ++i) {
        size_t at = rng() % bytes.size();
        // Aim at page headers and pointers now and then.
        if (round % 4 == 1) at = (at / 512) * 512 + rng() % 24;
        bytes[at] = static_cast<char>(rng());
      }
    }
    WriteFile(name + ".dbf", dbf);
    WriteFile(name + ".cdx", bytes);
    {
      CXDataBaseL db;
      db.SetTableName(name.c_str());
      ASSERT_EQ(1u, db.OpenTable());
      if (db.AddRecord() != 1) {
        EXPECT_EQ(dbf, ReadFile(name + ".dbf"));
        continue;
      }
      ASSERT_EQ(1u, db.WriteField("ID", 5));
      ASSERT_NE(0u, db.PerformChanges());
    }
    ASSERT_TRUE(IndexMatchesData(name));
    ++writable;
  }
  EXPECT_GT(writable, 150) << "most damages are mended, not left read-only";
}

// Interior pages whose child pointers lead back up the tree, to another
// header or out of the file: the index is refused and rebuilt, never
// followed round and round.
TEST(HostileTest, IndexPointersInCyclesOrOutOfRangeAreRebuilt) {
  ScratchDir dir;
  const std::string base = dir / "BIG";
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateTable(&db, base, {"ID:N:5"}));
    for (int id = 1; id <= 500; ++id) {
      ASSERT_EQ(1u, db.AddRecord());
      ASSERT_EQ(1u, db.WriteField("ID", id));
      ASSERT_NE(0u, db.PerformChanges());
    }
  }
  const std::string dbf = ReadFile(base + ".dbf");
  const std::string cdx = ReadFile(base + ".cdx");
  // The tag's root: the one interior page marked root (attributes 1).
  size_t root = 0;
  for (size_t at = 0; at + 512 <= cdx.size(); at += 512) {
    if (cdx[at] == 1 && cdx[at + 1] == 0) root = at;
  }
  ASSERT_NE(0u, root) << "500 keys need an interior root";
  auto be32 = [](uint32_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (24 - 8 * i));
    return b;
  };
  auto le32 = [](uint32_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (8 * i));
    return b;
  };
  const size_t first_child = root + 12 + 8 + 4;  // key, record, child
  const size_t second_child = first_child + 16;
  const struct {
    const char* what;
    size_t at;
    std::string bytes;
  } cases[] = {
      {"child is the root", first_child, be32(static_cast<uint32_t>(root))},
      {"child is a later root entry's page", second_child, be32(static_cast<uint32_t>(root))},
      {"child is the directory header", first_child, be32(0)},
      {"child beyond the file", first_child, be32(0x7FFFFE00u)},
      {"child not on a page boundary", first_child, be32(static_cast<uint32_t>(root + 7))},
      {"sibling is itself", root + 8, le32(static_cast<uint32_t>(root))},
  };
  const std::string name = dir / "T";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = cdx;
    bytes.replace(c.at, c.bytes.size(), c.bytes);
    WriteFile(name + ".dbf", dbf);
    WriteFile(name + ".cdx", bytes);
    EXPECT_EQ(500, OpenAndWalk(name));
    EXPECT_TRUE(IndexMatchesData(name));
  }
}

}  // namespace
}  // namespace orvanel_test
