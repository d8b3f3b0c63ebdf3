// Our data files read by an independent reader (Python's dbfread), and
// tables written by an independent writer (Python's dbf) read by ours.
// Debian's Python modules are seen by /usr/bin/python3; without it or
// them the tests skip. Native only: the Windows build has no Python.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "xbase/table_check_helper.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

// Passes tables between the store and Python in both directions. One test creates a table with
// CXDataBaseL, dumps it with a script and compares each printed line with text kept beside the
// row. The other has a script write a table, walks it with the store and then tries to add a row.
// HavePythonModule decides whether a test is skipped, and RunPython hands scripts and output over
// through files in the test's ScratchDir.
const char kPython[] = "/usr/bin/python3";

// Finds out by really importing the module: exit status 0 means it loaded. The name goes into the
// shell command as it is, so it must be a plain module name.
bool HavePythonModule(const char* module) {
  if (OnWindows() || !FileExists(kPython)) return false;
  std::string cmd = std::string(kPython) + " -c 'import " + module + "' 2>/dev/null";
  return std::system(cmd.c_str()) == 0;
}

// Runs `script` with `args`; its standard output, or "" after a failure
// (which fails the test).
std::string RunPython(const ScratchDir& dir, const std::string& script, const std::string& args) {
  // Both file names are fixed, so a second run in the same directory replaces the first one's
  // script and output. The shell splits `args`, which is how one string carries several arguments.
  const std::string path = dir / "script.py";
  const std::string out = dir / "out.txt";
  WriteFile(path, script);
  std::string cmd = std::string(kPython) + " " + path + " " + args + " > " + out;
  int status = std::system(cmd.c_str());
  // EXPECT, since a fatal ASSERT cannot be used in a function that returns a value.
  EXPECT_EQ(0, status) << cmd;
  return status == 0 ? ReadFile(out) : "";
}

// Prints two heading lines, then one line for each row not marked deleted. repr puts quotes around
// texts but not numbers, so the type read shows as well as the value.
const char kDbfreadDump[] = R"(
import sys
from dbfread import DBF
t = DBF(sys.argv[1], encoding='cp1252')
print('version', t.header.dbversion, 'records', t.header.numrecords,
      'deleted', len(t.deleted))
print(','.join(f.name + ':' + f.type + str(f.length) for f in t.fields))
for rec in t:
    print('|'.join(repr(v) for v in rec.values()))
)";

TEST(InteropTest, OurDataFilesReadTheSameInDbfread) {
  if (!HavePythonModule("dbfread")) GTEST_SKIP() << "no python3-dbfread";
  ScratchDir dir;
  const std::string name = dir / "SVC_01a2";
  const struct {
    int id;
    int chan;
    const char* address;
    const char* price;
    std::string paths;
    // Leading blanks survive, padding at the end does not, and a blank number reads as None. The
    // cp1252 byte E9 comes out as the UTF-8 pair C3 A9.
    std::string want;
  } rows[] = {
      {1, 0, "ADDR1", "1.5", "1,2,", "1|0|'ADDR1'|1.5|'1,2,'"},
      {65535, 99999, "", "-0.25", "", "65535|99999|''|-0.25|''"},
      {-9999, -1, "  lead", "", std::string(254, 'p'),
       "-9999|-1|'  lead'|None|'" + std::string(254, 'p') + "'"},
      {4, 4, "\xe9t\xe9", "12345.67", "10,", "4|4|'\xc3\xa9t\xc3\xa9'|12345.67|'10,'"},
  };
  {
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    ASSERT_EQ(1u, db.AddField("ID", "N", 5, 0));
    ASSERT_EQ(1u, db.AddField("DataChan", "N", 5, 0));
    ASSERT_EQ(1u, db.AddField("Address", "C", 30, 0));
    ASSERT_EQ(1u, db.AddField("Price", "N", 8, 2));
    ASSERT_EQ(1u, db.AddField("DataPathID", "C", 254, 0));
    ASSERT_EQ(1u, db.AddTag("IdIdx", "ID", ".NOT. DELETED()", 0, 0));
    ASSERT_NE(0u, db.CreateTable());
    for (const auto& r : rows) {
      ASSERT_EQ(1u, db.AddRecord());
      ASSERT_EQ(1u, db.WriteField("ID", r.id));
      ASSERT_EQ(1u, db.WriteField("DataChan", r.chan));
      ASSERT_EQ(1u, db.WriteField("Address", r.address));
      ASSERT_EQ(1u, db.WriteField("Price", r.price));
      ASSERT_EQ(1u, db.WriteField("DataPathID", r.paths.c_str()));
      ASSERT_NE(0u, db.PerformChanges());
    }
  }
  std::vector<std::string> lines = Lines(RunPython(dir, kDbfreadDump, name + ".dbf"));
  // Two heading lines and four rows; checked first because the lines are indexed below.
  ASSERT_EQ(2u + 4u, lines.size());
  EXPECT_EQ("version 3 records 4 deleted 0", lines[0]);
  EXPECT_EQ("ID:N5,DATACHAN:N5,ADDRESS:C30,PRICE:N8,DATAPATHID:C254", lines[1]);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(rows[i].want, lines[2 + i]);
}

// Row i holds i * 1.25 as its price. t[1] counts from 0, so the row marked deleted is the one with
// ID 2.
const char kDbfWrite[] = R"(
import sys, dbf
path, kind = sys.argv[1], sys.argv[2]
spec = 'ID N(5,0); NAME C(30); PRICE N(8,2)'
if kind == 'fp':
    spec += '; NOTE M'  # the module writes FoxPro 2 tables only with a memo
t = dbf.Table(path, spec, dbf_type=kind, codepage='cp1252')
t.open(dbf.READ_WRITE)
for i in range(1, 6):
    values = (i, 'name%d' % i, i * 1.25)
    if kind == 'fp':
        values += ('memo %d' % i,)
    t.append(values)
dbf.delete(t[1])
t.close()
)";

TEST(InteropTest, TablesWrittenByPythonDbfOpenAndWalk) {
  if (!HavePythonModule("dbf")) GTEST_SKIP() << "no python3-dbf";
  const struct {
    const char* kind;
    bool writable;
  } cases[] = {{"db3", true}, {"fp", false}, {"vfp", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ScratchDir dir;
    const std::string name = dir / "PYTABLE";
    RunPython(dir, kDbfWrite, name + ".dbf " + c.kind);
    EXPECT_EQ(
        (std::vector<std::string>{"1|name1|1.25", "3|name3|3.75", "4|name4|5.00", "5|name5|6.25"}),
        WalkTable(name, {"ID", "NAME", "PRICE"}));
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    ASSERT_EQ(1u, db.OpenTable());
    // Every kind opens for reading; a table the store will not write is refused only here.
    ASSERT_EQ(c.writable ? 1u : 0u, db.AddRecord());
    if (!c.writable) continue;
    ASSERT_EQ(1u, db.WriteField("ID", 6));
    ASSERT_EQ(1u, db.WriteField("NAME", "ours"));
    ASSERT_EQ(1u, db.WriteField("PRICE", "7.5"));
    ASSERT_NE(0u, db.PerformChanges());
    db.CloseTable();
    // The script asks for no index, so the .cdx compared here is one the store made.
    EXPECT_TRUE(IndexMatchesData(name));
    if (HavePythonModule("dbfread")) {
      std::vector<std::string> lines = Lines(RunPython(dir, kDbfreadDump, name + ".dbf"));
      // Two heading lines plus five live rows: six are counted and one is deleted, which puts the
      // new row at lines[6].
      ASSERT_EQ(7u, lines.size());
      EXPECT_EQ("version 3 records 6 deleted 1", lines[0]);
      EXPECT_EQ("6|'ours'|7.5", lines[6]);
    }
  }
}

}  // namespace
}  // namespace orvanel_test
