// What dump prints, byte for byte: every column of the four
// tables (a service's address as decimal, hexadecimal and dotted quad, or as
// failing its check), the alignment of each, texts by their characters and
// with their control characters escaped, and the category tree; and the
// same catalog as dump --json describes it.

#include <gtest/gtest.h>

#include <string>

#include "orvanel_run.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

// Compares the complete output of dump with a literal for two catalogs: one created here from a
// description, the other a fixture read where it lies. The first is built to reach the edges of
// the layout: widest values, omitted fields, an escaped character and nameless categories. It is
// then dumped again as JSON, so both forms are checked against the same stored records. Column
// widths follow the widest cell, so changing one value in the input can shift a whole table in the
// expected text.
TEST(DumpText, ShowsEveryColumnOfEveryTable) {
  ScratchDir scratch;
  // The accents are JSON escapes here and come back as plain characters, while U+0081, a control
  // character, is printed as an escape again. Identifier 65535 widens its column to five places.
  // Data path 4 leaves out its broadcaster, service 10 all but its address, and category 3 its
  // name, so their defaults show in the output.
  WriteFile(scratch / "in.json",
            "{\"server\": 4660,\n"
            " \"broadcasters\": [{\"id\": 7, \"acronym\": \"M\\u00c9T\\u00c9O\"},\n"
            "                  {\"id\": 65535, \"acronym\": \"X\"}],\n"
            " \"dataPaths\": [{\"id\": 3, \"broadcaster\": 7}, {\"id\": 4, \"linkType\": 99999}],\n"
            " \"services\": [{\"id\": 9, \"address\": \"0xEF000001\", \"free\": false,\n"
            "               \"dataChannel\": 99999, \"type\": 12, \"dataPaths\": [3, 4]},\n"
            "              {\"id\": 10, \"address\": 0}],\n"
            " \"categories\": [{\"id\": 1, \"name\": \"Wetter \\u0081 heute\", \"infoFile\": "
            "\"w.htm\"},\n"
            "                {\"id\": 2, \"parent\": 1, \"name\": \"Regen\", \"service\": 9},\n"
            "                {\"id\": 0, \"parent\": 1, \"name\": \"\", \"service\": 10},\n"
            "                {\"id\": 3, \"parent\": 1, \"service\": 10}]}\n");
  Outcome create = RunOrvanel({"create", "--db", scratch / "db", scratch / "in.json"});
  // Ends the test here if there is no catalog, with the reason from create, rather than with two
  // long comparisons against nothing.
  ASSERT_EQ(0, create.status) << create.err;
  Outcome dump = RunOrvanel({"dump", scratch / "db"});
  EXPECT_EQ(0, dump.status);
  EXPECT_EQ("", dump.err);
  // The address 0xef000001 is 239 * 16777216 + 1 = 4009754625, hence the three address columns.
  // The name column is 19 wide because the escape counts as the six characters it prints. Rows
  // whose last cell is empty end without trailing blanks. In the tree the arrows line up after the
  // longest name that has one, so the longer root name does not push them out. The category with
  // identifier 0 is "undefined" and gets no arrow, although it names service 10.
  EXPECT_EQ(
      "Server 4660 (0x1234)\n"
      "\n"
      "Broadcasters (2)\n"
      "     ID  Acronym\n"
      "  -----  -------\n"
      "      7  M\u00c9T\u00c9O\n"
      "  65535  X\n"
      "\n"
      "Data paths (2)\n"
      "  ID  Broadcaster  Link type\n"
      "  --  -----------  ---------\n"
      "   3            7          1\n"
      "   4            0      99999\n"
      "\n"
      "Services (2)\n"
      "  ID     Address  Hex         Dotted quad  Free  Channel  Type  Data paths\n"
      "  --  ----------  ----------  -----------  ----  -------  ----  ----------\n"
      "   9  4009754625  0xef000001  239.0.0.1    no      99999    12  3,4\n"
      "  10           0  0x00000000  0.0.0.0      yes         0     0\n"
      "\n"
      "Categories (4)\n"
      "  ID  Parent  Kind       Name                 Service  Info file\n"
      "  --  ------  ---------  -------------------  -------  ---------\n"
      "   1       0  category   Wetter \\u0081 heute        0  w.htm\n"
      "   2       1  service    Regen                      9\n"
      "   0       1  undefined                            10\n"
      "   3       1  service                              10\n"
      "\n"
      "Category tree\n"
      "  Wetter \\u0081 heute\n"
      "    Regen      -> service 9 at 239.0.0.1\n"
      "    (no name)\n"
      "    (no name)  -> service 10 at 0.0.0.0\n",
      dump.out);
  // The same catalog described, the defaults of what was left out filled in.
  Outcome json = RunOrvanel({"dump", "--json", scratch / "db"});
  EXPECT_EQ(0, json.status);
  // Addresses come out as dotted quads however they were written, here once as hexadecimal text
  // and once as the number 0. The kind of a category and the tree are left out, as they are no
  // fields of a description. Records keep the order of the input, so category 0 stays between 2
  // and 3.
  EXPECT_EQ(
      "{\n"
      "  \"server\": 4660,\n"
      "  \"broadcasters\": [\n"
      "    {\"id\": 7, \"acronym\": \"M\u00c9T\u00c9O\"},\n"
      "    {\"id\": 65535, \"acronym\": \"X\"}\n"
      "  ],\n"
      "  \"dataPaths\": [\n"
      "    {\"id\": 3, \"broadcaster\": 7, \"linkType\": 1},\n"
      "    {\"id\": 4, \"broadcaster\": 0, \"linkType\": 99999}\n"
      "  ],\n"
      "  \"services\": [\n"
      "    {\"id\": 9, \"address\": \"239.0.0.1\", \"free\": false, \"dataChannel\": 99999, "
      "\"type\": 12, \"dataPaths\": [3,4]},\n"
      "    {\"id\": 10, \"address\": \"0.0.0.0\", \"free\": true, \"dataChannel\": 0, \"type\": "
      "0, \"dataPaths\": []}\n"
      "  ],\n"
      "  \"categories\": [\n"
      "    {\"id\": 1, \"parent\": 0, \"name\": \"Wetter \\u0081 heute\", \"service\": 0, "
      "\"infoFile\": \"w.htm\"},\n"
      "    {\"id\": 2, \"parent\": 1, \"name\": \"Regen\", \"service\": 9, \"infoFile\": \"\"},\n"
      "    {\"id\": 0, \"parent\": 1, \"name\": \"\", \"service\": 10, \"infoFile\": \"\"},\n"
      "    {\"id\": 3, \"parent\": 1, \"name\": \"\", \"service\": 10, \"infoFile\": \"\"}\n"
      "  ]\n"
      "}\n",
      json.out);
}

// The fixture's other engine stored placeholder texts as the encoded
// addresses: each of the address's columns, and the free flag it carries,
// says so, and the tree names no address.
TEST(DumpText, AddressFailingItsCheckShowsInEachOfItsColumns) {
  Outcome dump = RunOrvanel({"dump", FixturesDir() + "/xbase/n10"});
  // Addresses that fail their check are shown, not treated as an error: the status stays 0 and
  // stderr empty.
  EXPECT_EQ(0, dump.status);
  EXPECT_EQ("", dump.err);
  // Rows appear as stored, with services running from 10 down to 1, and references are printed
  // even if nothing matches them, such as data path 11 or broadcaster 2. Categories 4 and 5 name
  // parent 2, which is not in the table, so the tree puts them at the top level instead of losing
  // them. Category 1 names service 10 but has parent 0: its kind is "category" and it gets no
  // arrow.
  EXPECT_EQ(
      "Server 18 (0x0012)\n"
      "\n"
      "Broadcasters (9)\n"
      "  ID  Acronym\n"
      "  --  -------\n"
      "   1  BR1\n"
      "   3  BR3\n"
      "   4  BR4\n"
      "   5  BR5\n"
      "   6  BR6\n"
      "   7  BR7\n"
      "   8  BR8\n"
      "   9  BR9\n"
      "  10  BR10\n"
      "\n"
      "Data paths (9)\n"
      "  ID  Broadcaster  Link type\n"
      "  --  -----------  ---------\n"
      "   1            1          2\n"
      "   3            3          6\n"
      "   4            1          8\n"
      "   5            2         10\n"
      "   6            3         12\n"
      "   7            1         14\n"
      "   8            2         16\n"
      "   9            3         18\n"
      "  10            1         20\n"
      "\n"
      "Services (9)\n"
      "  ID  Address  Hex          Dotted quad  Free  Channel  Type  Data paths\n"
      "  --  -------  -----------  -----------  ----  -------  ----  ----------\n"
      "  10        -  fails check  -            -           1     2  2,11\n"
      "   8        -  fails check  -            -           3     4  4,13\n"
      "   7        -  fails check  -            -           4     1  5,14\n"
      "   6        -  fails check  -            -           5     2  1,15\n"
      "   5        -  fails check  -            -           6     3  2,16\n"
      "   4        -  fails check  -            -           7     4  3,17\n"
      "   3        -  fails check  -            -           8     1  4,18\n"
      "   2        -  fails check  -            -           9     2  5,19\n"
      "   1        -  fails check  -            -          10     3  1,20\n"
      "\n"
      "Categories (9)\n"
      "  ID  Parent  Kind      Name    Service  Info file\n"
      "  --  ------  --------  ------  -------  ----------\n"
      "   1       0  category  Name1        10  info1.txt\n"
      "   3       1  service   Name3         8  info3.txt\n"
      "   4       2  service   Name4         7  info4.txt\n"
      "   5       2  service   Name5         6  info5.txt\n"
      "   6       3  service   Name6         5  info6.txt\n"
      "   7       3  service   Name7         4  info7.txt\n"
      "   8       4  service   Name8         3  info8.txt\n"
      "   9       4  service   Name9         2  info9.txt\n"
      "  10       5  service   Name10        1  info10.txt\n"
      "\n"
      "Category tree\n"
      "  Name1\n"
      "    Name3    -> service 8\n"
      "      Name6  -> service 5\n"
      "      Name7  -> service 4\n"
      "  Name4      -> service 7\n"
      "    Name8    -> service 3\n"
      "    Name9    -> service 2\n"
      "  Name5      -> service 6\n"
      "    Name10   -> service 1\n",
      dump.out);
}

}  // namespace
}  // namespace orvanel_test
