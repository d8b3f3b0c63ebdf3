// The tables of a catalog, read by an independent xBase reader
// (python3-dbfread), hold the fields and values that were added.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "catalog_test_helper.h"
#include "orvanel/CXCatalog.h"
#include "support/child_process.h"

namespace orvanel_test {
namespace {

// Debian's Python modules are seen by this interpreter, not necessarily by
// the first python3 on PATH.
const char kPython[] = "/usr/bin/python3";

// Texts are read and printed as Latin-1, so that every byte of an encoded
// address comes back as itself.
const char kDumpScript[] =
    "import sys, dbfread\n"
    "def say(text):\n"
    "    sys.stdout.buffer.write((text + '\\n').encode('latin-1'))\n"
    "for name in sys.argv[2:]:\n"
    "    table = dbfread.DBF(sys.argv[1] + '/' + name + '.dbf', encoding='latin-1')\n"
    "    say('table ' + name)\n"
    "    for f in table.fields:\n"
    "        say('field %s %s %d %d' % (f.name, f.type, f.length, f.decimal_count))\n"
    "    for record in table:\n"
    "        say('row ' + '|'.join(str(v) for v in record.values()))\n";

bool HaveDbfread() {
#ifdef _WIN32
  return false;
#else
  const std::string command = std::string(kPython) + " -c 'import dbfread' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
#endif
}

TEST(CatalogInterop, AnIndependentReaderSeesTheFieldsAndValues) {
  if (OnWindows()) GTEST_SKIP() << "the reader runs natively only";
  if (!HaveDbfread()) GTEST_SKIP() << kPython << " has no dbfread";

  InScratchDir dir;
  std::string services_row;
  {
    CXCatalog catalog;
    catalog.SetServerID(0x01A2);
    catalog.SetDBPath(dir.path().c_str());
    ASSERT_NE(0u, catalog.CreateCatalog());
    CXCatalogSvc service = Service(65535, 0x0A000001ul, 1, 12, 3, {3, 17});
    CXCatalogCategory category = Category(2, 1, 65535, "Sports", "D:\\info\\sports.htm");
    CXCatalogCategory root = Category(1, 0, 0, "Root", "");
    CXBroadcaster broadcaster = Broadcaster(0, "ABCDEFGH");
    CXDataPath path = DataPath(4, 0, 99999);
    ASSERT_EQ(1u, catalog.Add(&service));
    ASSERT_EQ(1u, catalog.Add(&root));
    ASSERT_EQ(1u, catalog.Add(&category));
    ASSERT_EQ(1u, catalog.Add(&broadcaster));
    ASSERT_EQ(1u, catalog.Add(&path));
    services_row = "row 65535|12|" + std::string(service.GetEncodedProtocolAddress()) + "|3|3,17,";
  }
  // Written with a script file rather than quoted on a command line.
  WriteFile(dir / "dump.py", kDumpScript);
  std::string output;
  RunShellCommand(std::string(kPython) + " " + dir.path() + "/dump.py " + dir.path() +
                      " CAT_01a2 SVC_01a2 BRDC01a2 DPAT01a2",
                  &output);
  const std::string expected =
      "table CAT_01a2\n"
      "field ID N 5 0\n"
      "field PARENTID N 5 0\n"
      "field NAME C 30 0\n"
      "field SVCID N 5 0\n"
      "field INFOFILE C 254 0\n"
      "row 1|0|Root|0|\n"
      "row 2|1|Sports|65535|sports.htm\n"
      "table SVC_01a2\n"
      "field ID N 5 0\n"
      "field DATACHAN N 5 0\n"
      "field ADDRESS C 30 0\n"
      "field TYPE N 5 0\n"
      "field DATAPATHID C 254 0\n" +
      services_row +
      "\n"
      "table BRDC01a2\n"
      "field ID N 5 0\n"
      "field ACRONYM C 30 0\n"
      "row 0|ABCDEFGH\n"
      "table DPAT01a2\n"
      "field ID N 5 0\n"
      "field BROADID N 5 0\n"
      "field DATALINK N 5 0\n"
      "row 4|0|99999\n";
  EXPECT_EQ(expected, output);
}

}  // namespace
}  // namespace orvanel_test
