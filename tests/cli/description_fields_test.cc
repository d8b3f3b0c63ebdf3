// What create says of each kind of field a description holds when its value
// is wrong, word for word: identifiers, numbers, texts, flags, the address
// and the identifier list, required and optional, in each table. The whole
// message is the command's promise, so it is compared whole; nothing is
// written.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "orvanel_run.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

// Runs create on a small JSON description with one fault in it and checks the refusal it prints.
// Each FieldCase carries the description and the expected end of stderr; the
// INSTANTIATE_TEST_SUITE_P groups feed the cases to the one TEST_P body, which writes the file,
// runs the command and compares. The messages carry line and column, so the spacing of each JSON
// text is part of its case: a space added before a field shifts the expected column. Every case
// has a scratch directory of its own, so the cases share no state and run in any order.
struct FieldCase {
  const char* name;
  std::string json;
  std::string message;  // stderr after the description's name
};

// GoogleTest finds this overload through the namespace of FieldCase, so a failing case is printed
// by its short name. Without it the parameter would be shown as a dump of the object's bytes.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

// Empty because all that varies is in the parameter. The groups below instantiate this one suite,
// so each needs a prefix of its own, while a case name such as AsText may come back under another
// prefix.
class DescriptionField : public ::testing::TestWithParam<FieldCase> {};

// The message is checked from both ends, because the path of the scratch directory stands between
// them and differs from run to run. The start is fixed by the command's name, the end by the
// file's name and the case's message.
TEST_P(DescriptionField, IsRefusedInTheseWords) {
  ScratchDir scratch;
  WriteFile(scratch / "in.json", GetParam().json);
  Outcome run = RunOrvanel({"create", "--db", scratch / "db", scratch / "in.json"});
  EXPECT_EQ(2, run.status);
  EXPECT_EQ("", run.out);
  const std::string start = "orvanel create: ";
  // Beginning with the file's name pins the message directly behind it: nothing can slip in
  // between "in.json" and ":1:19:" unnoticed.
  const std::string end = "in.json" + GetParam().message + "\n";
  EXPECT_EQ(0u, run.err.rfind(start, 0)) << run.err;
  // Must be an ASSERT: the sizes are unsigned, so with a shorter stderr the subtraction in the
  // next line would wrap to a huge position and substr would throw instead of reporting what was
  // printed.
  ASSERT_GE(run.err.size(), end.size()) << run.err;
  EXPECT_EQ(end, run.err.substr(run.err.size() - end.size()));
  // The first newline has to be the last character, so a second line before or after the message
  // fails here.
  EXPECT_EQ(run.err.size() - 1, run.err.find('\n')) << run.err;  // one line
  // The input file is the only entry left, so the refusal came without leaving a "db" directory or
  // a temporary file beside it.
  EXPECT_EQ(std::vector<std::string>{"in.json"}, ListDir(scratch.path()));
}

// Puts the field under test into a service that is otherwise complete, with its required id and
// address. The text before it is 38 characters long, so the field's name starts at column 39, the
// column these cases expect. A change to this prefix, even to the digits of the id, moves all of
// them.
std::string Service(const std::string& fields) {
  return "{\"services\": [{\"id\": 5, \"address\": 1, " + fields + "}]}";
}

// Shows where a message points. A missing field has no place of its own, so the record's opening
// brace is given: column 19 in Missing. A wrong value is reported at its field's name: column 20
// in AsText. The record is called "(id 1)" only once its identifier has been read, so a fault in
// the id itself leaves just the index, as in dataPaths[0]. The last function names the tests;
// GoogleTest wants those names unique within a group and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, DescriptionField,
    ::testing::Values(
        FieldCase{"Missing", "{\"broadcasters\": [{\"acronym\": \"A\"}]}",
                  ":1:19: broadcasters[0]: field \"id\" is missing"},
        FieldCase{"AsText", "{\"broadcasters\": [{\"id\": \"1\", \"acronym\": \"A\"}]}",
                  ":1:20: broadcasters[0]: field \"id\": expected a number, found a string"},
        FieldCase{"Negative", "{\"dataPaths\": [{\"id\": -1}]}",
                  ":1:17: dataPaths[0]: field \"id\": -1 does not fit (0 to 65535)"},
        FieldCase{"WithAFraction", "{\"categories\": [{\"id\": 1.5}]}",
                  ":1:18: categories[0]: field \"id\": 1.5 is not a whole number (0 to 65535)"},
        FieldCase{"OptionalAboveItsRange", "{\"dataPaths\": [{\"id\": 1, \"broadcaster\": 65536}]}",
                  ":1:26: dataPaths[0] (id 1): field \"broadcaster\": 65536 does not fit (0 to "
                  "65535)"},
        FieldCase{"OptionalAsFlag", "{\"categories\": [{\"id\": 1, \"parent\": true}]}",
                  ":1:27: categories[0] (id 1): field \"parent\": expected a number, found a "
                  "boolean"},
        FieldCase{"OptionalAsNull", "{\"categories\": [{\"id\": 1, \"service\": null}]}",
                  ":1:27: categories[0] (id 1): field \"service\": expected a number, found null"},
        FieldCase{"ServerAsText", "{\"server\": \"18\"}",
                  ":1:2: field \"server\": expected a number, found a string"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

// These fields take 0 to 99999, not the 0 to 65535 of identifiers, so 100000 is the first value
// too high. A text is refused for its kind even when it spells a number that would fit, as "2"
// does.
INSTANTIATE_TEST_SUITE_P(
    Numbers, DescriptionField,
    ::testing::Values(
        FieldCase{"AsText", "{\"dataPaths\": [{\"id\": 1, \"linkType\": \"2\"}]}",
                  ":1:26: dataPaths[0] (id 1): field \"linkType\": expected a number, found a "
                  "string"},
        FieldCase{"WithAFraction", Service("\"dataChannel\": 0.5"),
                  ":1:39: services[0] (id 5): field \"dataChannel\": 0.5 is not a whole number (0 "
                  "to 99999)"},
        FieldCase{"AboveItsRange", Service("\"type\": 100000"),
                  ":1:39: services[0] (id 5): field \"type\": 100000 does not fit (0 to 99999)"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

// Lengths are counted in characters, and the cases sit just past the limits: 0 and 9 for an
// acronym of 1 to 8, 254 for an infoFile of at most 253. The snowman is written with one
// backslash, so the description holds the character itself, which takes three bytes in UTF-8 but
// is reported as character 1. The control character has two backslashes, so it reaches the command
// as a JSON escape and is found only after decoding.
INSTANTIATE_TEST_SUITE_P(
    Texts, DescriptionField,
    ::testing::Values(
        FieldCase{"Missing", "{\"broadcasters\": [{\"id\": 1}]}",
                  ":1:19: broadcasters[0] (id 1): field \"acronym\" is missing"},
        FieldCase{"AsNumber", "{\"broadcasters\": [{\"id\": 1, \"acronym\": 7}]}",
                  ":1:29: broadcasters[0] (id 1): field \"acronym\": expected a string, found a "
                  "number"},
        FieldCase{"Empty", "{\"broadcasters\": [{\"id\": 1, \"acronym\": \"\"}]}",
                  ":1:29: broadcasters[0] (id 1): field \"acronym\": \"\" has 0 characters (1 to "
                  "8)"},
        FieldCase{"TooLong", "{\"broadcasters\": [{\"id\": 1, \"acronym\": \"ABCDEFGHI\"}]}",
                  ":1:29: broadcasters[0] (id 1): field \"acronym\": \"ABCDEFGHI\" has 9 "
                  "characters (1 to 8)"},
        FieldCase{"OutsideTheCodePage",
                  "{\"broadcasters\": [{\"id\": 1, \"acronym\": \"\u2603\"}]}",
                  ":1:29: broadcasters[0] (id 1): field \"acronym\": \"\u2603\" holds \u2603 "
                  "(U+2603, character 1), which code page 1252, the tables' code page, cannot "
                  "hold"},
        FieldCase{"OptionalAsArray", "{\"categories\": [{\"id\": 1, \"name\": [\"a\"]}]}",
                  ":1:27: categories[0] (id 1): field \"name\": expected a string, found an "
                  "array"},
        FieldCase{
            "OptionalTooLong",
            "{\"categories\": [{\"id\": 1, \"infoFile\": \"" + std::string(254, 'x') + "\"}]}",
            ":1:27: categories[0] (id 1): field \"infoFile\": \"" + std::string(254, 'x') +
                "\" has 254 characters (at most 253)"},
        FieldCase{"WithAControlCharacter",
                  "{\"categories\": [{\"id\": 1, \"infoFile\": \"a\\u007fb\"}]}",
                  ":1:27: categories[0] (id 1): field \"infoFile\": contains a control "
                  "character"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

// A flag has one wording for whatever is wrong, and it quotes the value found rather than naming
// its kind: "yes" and not "a string". So 0.5 is not told that it is no whole number, as it would
// be in a number field.
INSTANTIATE_TEST_SUITE_P(
    Flags, DescriptionField,
    ::testing::Values(FieldCase{"AsText", Service("\"free\": \"yes\""),
                                ":1:39: services[0] (id 5): field \"free\": expected true, false, "
                                "0 or 1, found \"yes\""},
                      FieldCase{"AsNull", Service("\"free\": null"),
                                ":1:39: services[0] (id 5): field \"free\": expected true, false, "
                                "0 or 1, found null"},
                      FieldCase{"AsTwo", Service("\"free\": 2"),
                                ":1:39: services[0] (id 5): field \"free\": expected true, false, "
                                "0 or 1, found 2"},
                      FieldCase{"AsAFraction", Service("\"free\": 0.5"),
                                ":1:39: services[0] (id 5): field \"free\": expected true, false, "
                                "0 or 1, found 0.5"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Addresses, DescriptionField,
    ::testing::Values(
        FieldCase{"Missing", "{\"services\": [{\"id\": 5}]}",
                  ":1:15: services[0] (id 5): field \"address\" is missing"},
        FieldCase{"AsFlag", "{\"services\": [{\"id\": 5, \"address\": false}]}",
                  ":1:25: services[0] (id 5): field \"address\": expected a number or a dotted "
                  "quad, found a boolean"},
        FieldCase{"AsText", "{\"services\": [{\"id\": 5, \"address\": \"239.1.2.256\"}]}",
                  ":1:25: services[0] (id 5): field \"address\": \"239.1.2.256\" is neither a "
                  "dotted quad (such as 239.1.2.3) nor 0x and up to 8 hexadecimal digits (such "
                  "as 0xEF010203)"},
        FieldCase{"AboveItsRange", "{\"services\": [{\"id\": 5, \"address\": 4294967296}]}",
                  ":1:25: services[0] (id 5): field \"address\": 4294967296 does not fit (0 to "
                  "4294967295)"},
        FieldCase{"WithAFraction", "{\"services\": [{\"id\": 5, \"address\": 1.25}]}",
                  ":1:25: services[0] (id 5): field \"address\": 1.25 is not a whole number (0 "
                  "to 4294967295)"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

// A fault of the list as a whole is reported at the field's name, column 39; a fault of one entry
// at that entry, with its index from 0. In [3, 0] the first entry stands at column 53 and the
// second at 56. Zero gets a message of its own, since it fits the number range of 0 to 65535 but
// identifies no data path.
INSTANTIATE_TEST_SUITE_P(
    IdentifierLists, DescriptionField,
    ::testing::Values(
        FieldCase{"AsNumber", Service("\"dataPaths\": 3"),
                  ":1:39: services[0] (id 5): field \"dataPaths\": expected an array, found a "
                  "number"},
        FieldCase{"TooLong", Service("\"dataPaths\": [1,2,3,4,5,6,7,8,9,10,11]"),
                  ":1:39: services[0] (id 5): field \"dataPaths\": 11 entries, at most 10"},
        FieldCase{"EntryAsText", Service("\"dataPaths\": [\"3\"]"),
                  ":1:53: services[0] (id 5): field \"dataPaths\"[0]: expected a number, found a "
                  "string"},
        FieldCase{"EntryZero", Service("\"dataPaths\": [3, 0]"),
                  ":1:56: services[0] (id 5): field \"dataPaths\"[1]: 0 is not a data path "
                  "identifier (1 to 65535)"},
        FieldCase{"EntryAboveItsRange", Service("\"dataPaths\": [65536]"),
                  ":1:53: services[0] (id 5): field \"dataPaths\"[0]: 65536 does not fit (0 to "
                  "65535)"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

// The fields each table knows, as the unknown ones are told.
INSTANTIATE_TEST_SUITE_P(
    Records, DescriptionField,
    ::testing::Values(
        FieldCase{"NotAnObject", "{\"services\": [5]}",
                  ":1:15: services[0]: expected an object, found a number"},
        FieldCase{"TableNotAList", "{\"dataPaths\": 1}",
                  ":1:2: \"dataPaths\": expected an array, found a number"},
        FieldCase{"UnknownAtTheTop", "{\"catgories\": []}",
                  ":1:2: unknown field \"catgories\"; did you mean \"categories\"?"},
        FieldCase{"UnknownInABroadcaster", "{\"broadcasters\": [{\"id\": 1, \"acronyme\": \"A\"}]}",
                  ":1:29: broadcasters[0]: unknown field \"acronyme\"; did you mean \"acronym\"?"},
        FieldCase{"UnknownInADataPath", "{\"dataPaths\": [{\"id\": 1, \"link\": 1}]}",
                  ":1:26: dataPaths[0]: unknown field \"link\""},
        FieldCase{"UnknownInAService", "{\"services\": [{\"id\": 1, \"dataChanel\": 1}]}",
                  ":1:25: services[0]: unknown field \"dataChanel\"; did you mean "
                  "\"dataChannel\"?"},
        FieldCase{"UnknownInACategory", "{\"categories\": [{\"id\": 1, \"infofile\": \"x\"}]}",
                  ":1:27: categories[0]: unknown field \"infofile\"; did you mean \"infoFile\"?"},
        // A field the records compare but a description does not hold.
        FieldCase{"AddressCheckIsNoField", "{\"services\": [{\"id\": 1, \"address check\": 1}]}",
                  ":1:25: services[0]: unknown field \"address check\""}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

}  // namespace
}  // namespace orvanel_test
