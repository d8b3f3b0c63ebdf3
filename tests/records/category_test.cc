// The category record: its kind, its two texts with their buffer rules,
// and copies that own their texts.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "orvanel/CXCatalogCategory.h"
#include "planted_error.h"
#include "support/live_allocations.h"

namespace {

using orvanel_test::LastMessage;
using orvanel_test::Planted;

// The two texts follow the same rules; every text test runs on both.
struct TextAccess {
  // Shown in the trace, so that a failure tells which of the two texts it came from.
  const char* name;
  // Pointers to the members let one test body drive either text; the call has the form
  // (record.*text.get)(buffer, size).
  unsigned long (CXCatalogCategory::*get)(char*, unsigned short) const;
  unsigned long (CXCatalogCategory::*set)(const char*);
};
const TextAccess kTexts[] = {
    {"Name", &CXCatalogCategory::GetName, &CXCatalogCategory::SetName},
    {"InfoFile", &CXCatalogCategory::GetInfoFile, &CXCatalogCategory::SetInfoFile},
};

// Reads a text back whole by offering 65535 bytes, the largest size an unsigned short can carry,
// so up to 65534 characters fit. A refused call gives "(refused)" and not an empty string, so it
// cannot pass for an empty text in a comparison.
std::string Get(const CXCatalogCategory& record, const TextAccess& text) {
  std::vector<char> buffer(65535);
  if ((record.*text.get)(buffer.data(), 65535) != 1) return "(refused)";
  return buffer.data();
}

TEST(Category, NewRecordIsUndefinedAndEmpty) {
  CXCatalogCategory record;
  EXPECT_EQ(0u, record.GetID());
  EXPECT_EQ(0u, record.GetParentID());
  EXPECT_EQ(0u, record.GetSvcID());
  EXPECT_EQ(CXCatalogCategory::CT_UNDEFINED, record.GetType());
  EXPECT_EQ(0u, record.GetLastError(nullptr, 0));
  for (const TextAccess& text : kTexts) {
    SCOPED_TRACE(text.name);
    char buffer[3] = {'x', 'x', 'x'};
    // As the text is empty, one byte is enough for its terminator; the byte after it must stay as
    // it was.
    EXPECT_EQ(1u, (record.*text.get)(buffer, 1));
    EXPECT_EQ('\0', buffer[0]);
    EXPECT_EQ('x', buffer[1]);
    // Puts back the 'x' that the accepted call overwrote, so that the refused call with size 0 can
    // be seen to write nothing.
    buffer[0] = 'x';
    EXPECT_EQ(0u, (record.*text.get)(buffer, 0));
    EXPECT_EQ('x', buffer[0]);
  }
}

TEST(Category, IdentifiersTakeEveryValue) {
  // 0x8000 and 65535 have the top bit set and would come back changed if a value went through a
  // signed 16-bit number and was widened.
  for (unsigned short id : {0, 1, 0x8000, 65535}) {
    CXCatalogCategory record;
    // The three identifiers share one number here; the copy tests use 5, 3 and 7, where a mix-up
    // between them would show.
    EXPECT_EQ(1u, record.SetID(id));
    EXPECT_EQ(1u, record.SetParentID(id));
    EXPECT_EQ(1u, record.SetSvcID(id));
    EXPECT_EQ(id, record.GetID());
    EXPECT_EQ(id, record.GetParentID());
    EXPECT_EQ(id, record.GetSvcID());
  }
}

TEST(Category, TypeFollowsTheThreeIdentifiers) {
  struct Case {
    unsigned short id, parent, service;
    CXCatalogCategory::CategoryType_t type;
  };
  const Case cases[] = {
      {0, 0, 0, CXCatalogCategory::CT_UNDEFINED},
      {0, 3, 0, CXCatalogCategory::CT_UNDEFINED},
      {0, 0, 7, CXCatalogCategory::CT_UNDEFINED},
      {0, 3, 7, CXCatalogCategory::CT_UNDEFINED},
      {5, 0, 0, CXCatalogCategory::CT_CATEGORY},
      {5, 3, 0, CXCatalogCategory::CT_CATEGORY},
      {5, 0, 7, CXCatalogCategory::CT_CATEGORY},
      {5, 3, 7, CXCatalogCategory::CT_SERVICE},
      {65535, 65535, 65535, CXCatalogCategory::CT_SERVICE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.id << "/" << c.parent << "/" << c.service);
    CXCatalogCategory record;
    record.SetID(c.id);
    record.SetParentID(c.parent);
    record.SetSvcID(c.service);
    EXPECT_EQ(c.type, record.GetType());
  }
}

TEST(Category, SetTextTakesAnyLengthButNotNull) {
  const std::string k255(255, 'n');
  const std::string kLong(5000, 'q');
  struct Case {
    const char* text;
    unsigned long result;
    std::string after;  // the record held "old"
  };
  const Case cases[] = {
      {"a", 1, "a"},       {"", 1, ""}, {k255.c_str(), 1, k255}, {kLong.c_str(), 1, kLong},
      {nullptr, 0, "old"},
  };
  for (const TextAccess& text : kTexts) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(text.name) + " " + std::to_string(c.after.size()));
      CXCatalogCategory record;
      ASSERT_EQ(1u, (record.*text.set)("old"));
      EXPECT_EQ(c.result, (record.*text.set)(c.text));
      EXPECT_EQ(c.after, Get(record, text));
    }
  }
}

TEST(Category, GetTextCopiesOnlyWhenShorterThanTheBuffer) {
  struct Case {
    size_t length;  // of the stored text
    unsigned short size;
    bool null_buffer;
    unsigned long result;
  };
  const Case cases[] = {
      {255, 256, false, 1},   {255, 255, false, 0},   {255, 300, false, 1}, {0, 1, false, 1},
      {0, 0, false, 0},       {3, 3, false, 0},       {3, 4, false, 1},     {3, 10, true, 0},
      {5000, 5001, false, 1}, {5000, 5000, false, 0},
  };
  for (const TextAccess& text : kTexts) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << text.name << " length " << c.length << " size " << c.size
                                        << (c.null_buffer ? " null" : ""));
      CXCatalogCategory record;
      const std::string stored(c.length, 't');
      ASSERT_EQ(1u, (record.*text.set)(stored.c_str()));
      std::vector<char> buffer(6000, 'x');
      EXPECT_EQ(c.result, (record.*text.get)(c.null_buffer ? nullptr : buffer.data(), c.size));
      std::vector<char> expected(6000, 'x');
      if (c.result == 1) {
        // The text and its NUL; the bytes after the NUL are the caller's.
        std::memcpy(expected.data(), stored.c_str(), stored.size() + 1);
      }
      EXPECT_TRUE(expected == buffer);
    }
  }
}

TEST(Category, CopyOwnsItsTextsAndTakesTheLastError) {
  // The source lives on the heap so that it can be destroyed while the copy is still in use.
  auto source = std::make_unique<Planted<CXCatalogCategory>>();
  source->SetID(5);
  source->SetParentID(3);
  source->SetSvcID(7);
  source->SetName("Weather");
  source->SetInfoFile("weather.htm");
  source->PlantError(901);

  CXCatalogCategory copy(*source);
  EXPECT_EQ(901u, copy.GetLastError(nullptr, 0));
  EXPECT_EQ("planted 901", LastMessage(copy));

  // Independence is tried both ways: a change to the source must not reach the copy, nor a change
  // to the copy the source.
  source->SetName("Changed");
  EXPECT_EQ("Weather", Get(copy, kTexts[0]));
  copy.SetInfoFile("copy.htm");
  EXPECT_EQ("weather.htm", Get(*source, kTexts[1]));

  // From here on the copy stands alone. Had it merely shared the source's texts, the reads below
  // would touch freed memory.
  source.reset();
  EXPECT_EQ(5u, copy.GetID());
  EXPECT_EQ(3u, copy.GetParentID());
  EXPECT_EQ(7u, copy.GetSvcID());
  EXPECT_EQ(CXCatalogCategory::CT_SERVICE, copy.GetType());
  EXPECT_EQ("Weather", Get(copy, kTexts[0]));
  EXPECT_EQ("copy.htm", Get(copy, kTexts[1]));
}

TEST(Category, AssignmentCopiesTextsButKeepsTheTargetsLastError) {
  Planted<CXCatalogCategory> source;
  source.SetID(5);
  source.SetParentID(3);
  source.SetSvcID(7);
  // Far longer than the "target name" it replaces, so the target cannot get by with the room its
  // old text needed.
  source.SetName(std::string(3000, 'N').c_str());
  source.SetInfoFile("info.txt");
  source.PlantError(901);

  Planted<CXCatalogCategory> target;
  target.SetName("target name");
  // Source and target carry different errors, 901 and 902, so the check below tells which one
  // survived.
  target.PlantError(902);
  CXCatalogCategory& result = (target = source);
  EXPECT_EQ(&target, &result);

  // This is where assignment parts from copy construction: the copy constructor takes the source's
  // error along, assignment leaves the target's.
  EXPECT_EQ(902u, target.GetLastError(nullptr, 0));
  EXPECT_EQ("planted 902", LastMessage(target));
  EXPECT_EQ(5u, target.GetID());
  EXPECT_EQ(3u, target.GetParentID());
  EXPECT_EQ(7u, target.GetSvcID());
  EXPECT_EQ(std::string(3000, 'N'), Get(target, kTexts[0]));
  EXPECT_EQ("info.txt", Get(target, kTexts[1]));

  // The target's own text objects received the copies.
  source.SetName("");
  source.SetInfoFile("other");
  EXPECT_EQ(std::string(3000, 'N'), Get(target, kTexts[0]));
  EXPECT_EQ("info.txt", Get(target, kTexts[1]));

  // A record of the base's initial state assigned over one with an error
  // leaves the error in place too.
  CXCatalogCategory fresh;
  // The cast selects the record's own assignment; the one of Planted hides it and takes another
  // Planted, which a plain record does not convert to.
  static_cast<CXCatalogCategory&>(target) = fresh;
  EXPECT_EQ(902u, target.GetLastError(nullptr, 0));
  EXPECT_EQ("", Get(target, kTexts[0]));
}

TEST(Category, SelfAssignmentKeepsTheRecord) {
  CXCatalogCategory record;
  record.SetID(2);
  record.SetName("self");
  record.SetInfoFile("self.txt");
  CXCatalogCategory& alias = record;
  // An assignment that released or emptied its texts before reading the source would lose both of
  // them here.
  record = alias;
  EXPECT_EQ(2u, record.GetID());
  EXPECT_EQ("self", Get(record, kTexts[0]));
  EXPECT_EQ("self.txt", Get(record, kTexts[1]));
}

static_assert(std::has_virtual_destructor<CXErrorManager>::value,
              "a record deleted through its base runs its own destructor");

TEST(Category, DeletedThroughTheBase) {
  // The destructor is virtual: the texts go with the record (a leak leaves
  // blocks live; the sanitizer build reports it itself).
  auto through_the_base = [] {
    CXErrorManager* record = new CXCatalogCategory;
    static_cast<CXCatalogCategory*>(record)->SetName(std::string(100, 'x').c_str());
    delete record;
  };
  through_the_base();  // whatever is allocated once and kept comes first
  const int64_t before = orvanel_test::LiveAllocations();
  through_the_base();
  if (orvanel_test::Counted()) {
    EXPECT_EQ(before, orvanel_test::LiveAllocations());
  }
}

}  // namespace
