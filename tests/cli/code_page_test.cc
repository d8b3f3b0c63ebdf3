// Texts are UTF-8 in a description and code page 1252 in the tables, as
// the tables' header says: create converts them, dump and check convert
// them back, and a dump creates the same catalog again.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "orvanel_run.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

struct Text {
  const char* name;
  const char* field;   // "name", "acronym" or "infoFile"
  std::string utf8;    // as the description gives it
  std::string cp1252;  // as the table holds it
  std::string json;    // as dump --json writes it, between the quotes
};

void PrintTo(const Text& t, std::ostream* os) { *os << t.name; }

std::string Times(const std::string& text, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += text;
  return out;
}

const std::string kUndefinedUtf8 = "\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d";

const std::vector<Text>& Texts() {
  static const std::vector<Text> texts = {
      {"Ascii", "name", "News", "News", "News"},
      {"AccentedLatin", "name",
       "Nachrichten \xe2\x80\x93 \xc3\x9c"
       "bersicht",
       "Nachrichten \x96 \xdc"
       "bersicht",
       "Nachrichten \xe2\x80\x93 \xc3\x9c"
       "bersicht"},
      {"EuroSign", "acronym",
       "\xe2\x82\xac"
       "URO",
       "\x80"
       "URO",
       "\xe2\x82\xac"
       "URO"},
      {"EightEuroSigns", "acronym", Times("\xe2\x82\xac", 8), Times("\x80", 8),
       Times("\xe2\x82\xac", 8)},
      {"TheFiveUndefinedBytes", "name", "x" + kUndefinedUtf8, "x\x81\x8d\x8f\x90\x9d",
       "x\\u0081\\u008d\\u008f\\u0090\\u009d"},
      {"ThirtyAccentedLetters", "name", Times("\xc3\xa9", 30), Times("\xe9", 30),
       Times("\xc3\xa9", 30)},
      {"TheOtherCharactersOf0x80To0x9F", "name",
       "\xe2\x80\x9eZitat\xe2\x80\x9c \xe2\x80\xb9\xe2\x80\xba\xe2\x80\x94\xe2\x84\xa2 \xc5\x92"
       "uvre \xc6\x92",
       "\x84Zitat\x93 \x8b\x9b\x97\x99 \x8c"
       "uvre \x83",
       "\xe2\x80\x9eZitat\xe2\x80\x9c \xe2\x80\xb9\xe2\x80\xba\xe2\x80\x94\xe2\x84\xa2 \xc5\x92"
       "uvre \xc6\x92"},
      {"InfoFileWithAccents", "infoFile",
       "\xc3\x9c"
       "bersicht.htm",
       "\xdc"
       "bersicht.htm",
       "\xc3\x9c"
       "bersicht.htm"},
  };
  return texts;
}

// One record for each text: a broadcaster for an acronym, a category for
// a name or an info file.
std::string Description(const std::vector<Text>& texts) {
  std::string broadcasters, categories;
  for (size_t i = 0; i < texts.size(); ++i) {
    const Text& t = texts[i];
    const std::string id = std::to_string(i + 1);
    if (std::string(t.field) == "acronym") {
      broadcasters += std::string(broadcasters.empty() ? "" : ", ") + "{\"id\": " + id +
                      ", \"acronym\": \"" + t.utf8 + "\"}";
    } else {
      categories += std::string(categories.empty() ? "" : ", ") + "{\"id\": " + id + ", \"" +
                    t.field + "\": \"" + t.utf8 + "\"}";
    }
  }
  return "{\"server\": 33, \"broadcasters\": [" + broadcasters + "], \"categories\": [" +
         categories + "]}";
}

class CodePage : public ::testing::TestWithParam<Text> {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new ScratchDir;
    CreateFrom(Description(Texts()), *scratch_ / "db", scratch_->path());
    tables_ = new std::string(ReadFile(*scratch_ / "db/CAT_0021.dbf") +
                              ReadFile(*scratch_ / "db/BRDC0021.dbf"));
    dump_ = new Outcome(RunOrvanel({"dump", "--json", *scratch_ / "db"}));
  }
  static void TearDownTestSuite() {
    delete dump_;
    delete tables_;
    delete scratch_;
  }

  static ScratchDir* scratch_;
  static std::string* tables_;
  static Outcome* dump_;
};

ScratchDir* CodePage::scratch_ = nullptr;
std::string* CodePage::tables_ = nullptr;
Outcome* CodePage::dump_ = nullptr;

TEST_P(CodePage, TheTableHoldsTheTextIn1252) {
  EXPECT_NE(std::string::npos, tables_->find(GetParam().cp1252)) << GetParam().name;
}

TEST_P(CodePage, DumpJsonGivesTheTextBack) {
  ASSERT_EQ(0, dump_->status) << dump_->err;
  EXPECT_NE(std::string::npos, dump_->out.find("\"" + std::string(GetParam().field) + "\": \"" +
                                               GetParam().json + "\""))
      << dump_->out;
}

INSTANTIATE_TEST_SUITE_P(Texts, CodePage, ::testing::ValuesIn(Texts()),
                         [](const ::testing::TestParamInfo<Text>& info) {
                           return std::string(info.param.name);
                         });

// What dump --json wrote creates the same tables, byte for byte in every
// text, and dumps the same again: whatever bytes the tables hold.
TEST(CodePageRoundTrip, DumpThenCreateGivesTheSameCatalog) {
  ScratchDir scratch;
  CreateFrom(Description(Texts()), scratch / "a", scratch.path());
  Outcome first = RunOrvanel({"dump", "--json", scratch / "a"});
  ASSERT_EQ(0, first.status) << first.err;
  CreateFrom(first.out, scratch / "b", scratch.path());
  Outcome second = RunOrvanel({"dump", "--json", scratch / "b"});
  EXPECT_EQ(first.out, second.out);
  for (const char* table : {"CAT_0021.dbf", "BRDC0021.dbf"}) {
    // The header's date may differ; the rows may not.
    const std::string a = ReadFile(scratch / ("a/" + std::string(table)));
    const std::string b = ReadFile(scratch / ("b/" + std::string(table)));
    ASSERT_EQ(a.size(), b.size()) << table;
    const size_t header = LittleEndian(a, 8, 2);
    EXPECT_EQ(a.substr(header), b.substr(header)) << table;
  }
  EXPECT_EQ(0, RunOrvanel({"diff", scratch / "a", scratch / "b"}).status);
}

// The five bytes 1252 leaves undefined, put in by another writer, still
// come out and go back as themselves.
TEST(CodePageRoundTrip, EveryByteOfATableComesBackAsItself) {
  ScratchDir scratch;
  std::string all;
  for (int byte = 0x20; byte < 0x100; ++byte) {
    if (byte != 0x7F && byte != '"' && byte != '\\') all += static_cast<char>(byte);
  }
  // Written as the tables would hold them: every byte as its character.
  std::string utf8;
  for (unsigned char c : all) {
    static const char* const kHigh[32] = {
        "\xe2\x82\xac", "\xc2\x81",     "\xe2\x80\x9a", "\xc6\x92",     "\xe2\x80\x9e",
        "\xe2\x80\xa6", "\xe2\x80\xa0", "\xe2\x80\xa1", "\xcb\x86",     "\xe2\x80\xb0",
        "\xc5\xa0",     "\xe2\x80\xb9", "\xc5\x92",     "\xc2\x8d",     "\xc5\xbd",
        "\xc2\x8f",     "\xc2\x90",     "\xe2\x80\x98", "\xe2\x80\x99", "\xe2\x80\x9c",
        "\xe2\x80\x9d", "\xe2\x80\xa2", "\xe2\x80\x93", "\xe2\x80\x94", "\xcb\x9c",
        "\xe2\x84\xa2", "\xc5\xa1",     "\xe2\x80\xba", "\xc5\x93",     "\xc2\x9d",
        "\xc5\xbe",     "\xc5\xb8"};
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0xA0) {
      utf8 += kHigh[c - 0x80];
    } else {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  // Names of at most 30 characters; a category without a service, so
  // that each is stored whole.
  std::string categories;
  std::vector<std::string> stored;
  for (size_t at = 0, id = 1; at < all.size(); at += 30, ++id) {
    stored.push_back(all.substr(at, 30));
    std::string name;
    size_t characters = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
      const bool starts = (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
      if (starts) ++characters;
      if (characters > at && characters <= at + 30) name += utf8[i];
    }
    categories += std::string(categories.empty() ? "" : ", ") + "{\"id\": " + std::to_string(id) +
                  ", \"name\": \"" + name + "\"}";
  }
  CreateFrom("{\"server\": 33, \"categories\": [" + categories + "]}", scratch / "a",
             scratch.path());
  Outcome dump = RunOrvanel({"dump", "--json", scratch / "a"});
  ASSERT_EQ(0, dump.status) << dump.err;
  CreateFrom(dump.out, scratch / "b", scratch.path());
  for (const char* copy : {"a/CAT_0021.dbf", "b/CAT_0021.dbf"}) {
    const std::string table = ReadFile(scratch / copy);
    for (const std::string& bytes : stored) {
      EXPECT_NE(std::string::npos, table.find(bytes)) << copy;
    }
  }
}

// The conversion is the command's own: under Wine the locale sets the
// system's ANSI code page (ru_RU 1251, ja_JP 932, el_GR 1253), and the
// tables and the dump come out the same under each.
TEST(CodePageRoundTrip, TheSameWhateverTheSystemCodePage) {
  ScratchDir scratch;
  std::string first_dump, first_rows;
  for (const char* locale : {"C.UTF-8", "ru_RU.UTF-8", "ja_JP.UTF-8", "el_GR.UTF-8"}) {
    SetEnvironment("LC_ALL", locale);
    const std::string db = scratch / locale;
    CreateFrom(Description(Texts()), db, scratch.path());
    Outcome dump = RunOrvanel({"dump", "--json", db});
    ASSERT_EQ(0, dump.status) << locale << ": " << dump.err;
    const std::string table = ReadFile(db + "/CAT_0021.dbf");
    const std::string rows = table.substr(LittleEndian(table, 8, 2));
    if (first_dump.empty()) {
      first_dump = dump.out;
      first_rows = rows;
    }
    EXPECT_EQ(first_dump, dump.out) << locale;
    EXPECT_EQ(first_rows, rows) << locale;
  }
  SetEnvironment("LC_ALL", "");
}

// Columns line up by characters: a name of accented letters takes as many
// places as one of plain letters.
TEST(CodePageDump, ColumnsAlignByCharacters) {
  ScratchDir scratch;
  CreateFrom(
      "{\"server\": 33, \"categories\": [{\"id\": 1, \"name\": \"\xc3\x9c\xc3\x9c\xc3\x9c\", "
      "\"service\": 7}, {\"id\": 2, \"name\": \"UUU\", \"service\": 7}]}",
      scratch / "db", scratch.path());
  Outcome dump = RunOrvanel({"dump", scratch / "db"});
  ASSERT_EQ(0, dump.status) << dump.err;
  const size_t accented = dump.out.find("\xc3\x9c\xc3\x9c\xc3\x9c ");
  const size_t plain = dump.out.find("UUU ");
  ASSERT_NE(std::string::npos, accented) << dump.out;
  ASSERT_NE(std::string::npos, plain) << dump.out;
  auto rest = [&](size_t at) { return dump.out.substr(at, dump.out.find('\n', at) - at); };
  // The same number of blanks and the same service column follow each.
  EXPECT_EQ(rest(accented).substr(6), rest(plain).substr(3)) << dump.out;
}

// Check quotes what it finds in a table as UTF-8 too.
TEST(CodePageCheck, FindingsQuoteTextsInUtf8) {
  ScratchDir scratch;
  CreateFrom(
      "{\"server\": 33, \"services\": [{\"id\": 7, \"address\": 1}], \"categories\": [{\"id\": 1, "
      "\"parent\": 2, \"name\": \"\xc3\x9c"
      "bersicht\", \"service\": 7}, {\"id\": 2}]}",
      scratch / "db", scratch.path());
  WriteFile(scratch / "db/svclut.txt", "something else\n");
  Outcome check = RunOrvanel({"check", scratch / "db"});
  EXPECT_NE(std::string::npos, check.out.find("\xc3\x9c"
                                              "bersicht"))
      << check.out;
  EXPECT_EQ(std::string::npos, check.out.find("\\xdc")) << check.out;
}

// Catalogs made before held the UTF-8 bytes themselves: read as 1252 they
// show each byte as a character, and --legacy-utf8 reads them as they were
// meant, which 'create --force' then stores in 1252.
TEST(CodePageLegacy, Utf8BytesAreReadBackWithLegacyUtf8) {
  ScratchDir scratch;
  // "Ü" as UTF-8 (C3 9C) stored byte for byte, as the command used to.
  CreateFrom(
      "{\"server\": 33, \"categories\": [{\"id\": 1, \"name\": \"\xc3\x83\xc5\x93"
      "ber\"}]}",
      scratch / "db", scratch.path());
  ASSERT_NE(std::string::npos, ReadFile(scratch / "db/CAT_0021.dbf")
                                   .find("\xc3\x9c"
                                         "ber "));
  Outcome plain = RunOrvanel({"dump", scratch / "db"});
  EXPECT_NE(std::string::npos, plain.out.find("\xc3\x83\xc5\x93"
                                              "ber"))
      << plain.out;
  Outcome legacy = RunOrvanel({"dump", "--json", "--legacy-utf8", scratch / "db"});
  ASSERT_EQ(0, legacy.status) << legacy.err;
  EXPECT_NE(std::string::npos, legacy.out.find("\"\xc3\x9c"
                                               "ber\""))
      << legacy.out;
  CreateFrom(legacy.out, scratch / "db", scratch.path());
  EXPECT_NE(std::string::npos, ReadFile(scratch / "db/CAT_0021.dbf")
                                   .find("\xdc"
                                         "ber "));
}

// An xBase reader that honours the tables' code page mark, python's
// dbfread with its cp1252 codec, reads what the operator typed. Its codec
// has no character for the five undefined bytes; they are read as the
// characters of the same number, as Windows reads them.
TEST(CodePageInterop, DbfreadWith1252ReadsTheTexts) {
  if (OnWindows()) GTEST_SKIP() << "the reader runs natively only";
  const char kPython[] = "/usr/bin/python3";
  if (std::system((std::string(kPython) + " -c 'import dbfread' >/dev/null 2>&1").c_str()) != 0) {
    GTEST_SKIP() << kPython << " has no dbfread";
  }
  ScratchDir scratch;
  CreateFrom(Description(Texts()), scratch / "db", scratch.path());
  WriteFile(scratch / "read.py",
            "import codecs, sys, dbfread\n"
            "codecs.register_error('same', lambda e: (chr(e.object[e.start]), e.start + 1))\n"
            "for name in sys.argv[2:]:\n"
            "    table = dbfread.DBF(sys.argv[1] + '/' + name, encoding='cp1252',\n"
            "                        char_decode_errors='same')\n"
            "    for record in table:\n"
            "        for value in record.values():\n"
            "            if isinstance(value, str):\n"
            "                sys.stdout.buffer.write((value + '\\n').encode('utf-8'))\n");
  const std::string out = scratch / "out.txt";
  const std::string command = std::string(kPython) + " " + scratch / "read.py" + " " +
                              scratch / "db" + " CAT_0021.dbf BRDC0021.dbf > " + out;
  ASSERT_EQ(0, std::system(command.c_str()));
  const std::string read = "\n" + ReadFile(out);
  for (const Text& t : Texts()) {
    // The description's "\\\\" is one backslash in the text.
    std::string text = t.utf8;
    for (size_t at; (at = text.find("\\\\")) != std::string::npos;) text.replace(at, 2, "\\");
    EXPECT_NE(std::string::npos, read.find("\n" + text + "\n")) << t.name << "\n" << read;
  }
}

}  // namespace
}  // namespace orvanel_test
