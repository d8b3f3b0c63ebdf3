// The broadcaster record: defaults, the acronym's limits and buffer rules,
// and what copies take over.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "orvanel/CXBroadcaster.h"
#include "planted_error.h"

namespace {

using orvanel_test::LastMessage;
using orvanel_test::Planted;

TEST(Broadcaster, NewRecordIsEmpty) {
  CXBroadcaster record;
  EXPECT_EQ(0u, record.GetID());
  const char* acronym = record.GetAcronym();
  // Nine bytes are looked at, indexes 0 to 8: room for eight characters and the terminator,
  // cleared from the start.
  for (int i = 0; i < 9; ++i) EXPECT_EQ('\0', acronym[i]) << i;
  EXPECT_EQ(0u, record.GetLastError(nullptr, 0));

  char buffer[4] = {'x', 'x', 'x', 'x'};
  // The empty text has length 0, so a size of 1 just holds its terminator. The 'x' left in the
  // second byte shows that the given size is respected.
  EXPECT_EQ(1u, record.GetAcronym(buffer, 1));
  EXPECT_EQ('\0', buffer[0]);
  EXPECT_EQ('x', buffer[1]);
  std::memset(buffer, 'x', sizeof buffer);
  // With size 0 there is no room even for a terminator: the call is refused. The refill just
  // before makes a stray write visible.
  EXPECT_EQ(0u, record.GetAcronym(buffer, 0));
  EXPECT_EQ('x', buffer[0]);
}

TEST(Broadcaster, IdentifierTakesEveryValue) {
  for (unsigned short id : {0, 1, 0x1234, 65535}) {
    CXBroadcaster record;
    // The record holds 7 first, so that storing 0 has to replace something and cannot pass on the
    // default.
    record.SetID(7);
    EXPECT_EQ(1u, record.SetID(id));
    EXPECT_EQ(id, record.GetID());
  }
}

TEST(Broadcaster, SetAcronymAcceptsOneToEightCharacters) {
  const std::string kLong(1000, 'L');
  struct Case {
    const char* text;
    unsigned long result;
    const char* acronym;  // afterwards; the record held "OLD"
  };
  const Case cases[] = {
      {"A", 1, "A"},           {"BBC", 1, "BBC"},         {"ABCDEFGH", 1, "ABCDEFGH"},
      {"ABCDEFGHI", 0, "OLD"}, {kLong.c_str(), 0, "OLD"}, {"", 0, "OLD"},
      {nullptr, 0, "OLD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    CXBroadcaster record;
    ASSERT_EQ(1u, record.SetAcronym("OLD"));
    EXPECT_EQ(c.result, record.SetAcronym(c.text));
    EXPECT_STREQ(c.acronym, record.GetAcronym());
    EXPECT_EQ(0u, record.GetLastError(nullptr, 0));
  }
}

TEST(Broadcaster, ShorterAcronymClearsTheWholeArray) {
  CXBroadcaster record;
  ASSERT_EQ(1u, record.SetAcronym("ABCDEFGH"));
  ASSERT_EQ(1u, record.SetAcronym("AB"));
  const char* acronym = record.GetAcronym();
  EXPECT_STREQ("AB", acronym);
  // The string comparison stops at the first terminator, so the bytes behind it are checked one by
  // one: a 'C' left over from "ABCDEFGH" at index 2 would fail here.
  for (int i = 2; i < 9; ++i) EXPECT_EQ('\0', acronym[i]) << i;
}

TEST(Broadcaster, AcronymPointerFollowsTheRecord) {
  CXBroadcaster record;
  // The pointer is taken once, before any text is set. Setting, refusing and assigning must all
  // work on the same array in place, since callers may hold on to this address.
  const char* acronym = record.GetAcronym();
  record.SetAcronym("ONE");
  EXPECT_STREQ("ONE", acronym);
  record.SetAcronym("TOOLONGTEXT");
  EXPECT_STREQ("ONE", acronym);
  CXBroadcaster other;
  other.SetAcronym("TWO");
  record = other;
  EXPECT_STREQ("TWO", acronym);
  EXPECT_EQ(acronym, record.GetAcronym());
}

TEST(Broadcaster, GetAcronymCopiesOnlyWhenShorterThanTheBuffer) {
  struct Case {
    const char* acronym;  // nullptr: a new record
    unsigned short size;
    bool null_buffer;
    unsigned long result;
  };
  const Case cases[] = {
      {"ABCDEFGH", 9, false, 1}, {"ABCDEFGH", 8, false, 0}, {"ABCDEFGH", 100, false, 1},
      {"ABC", 100, false, 1},    {"ABC", 4, false, 1},      {"ABC", 3, false, 0},
      {"ABC", 1, false, 0},      {"ABC", 0, false, 0},      {nullptr, 1, false, 1},
      {nullptr, 0, false, 0},    {"ABC", 100, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.acronym ? c.acronym : "(new)") + " size " + std::to_string(c.size) +
                 (c.null_buffer ? " null" : ""));
    CXBroadcaster record;
    if (c.acronym) {
      ASSERT_EQ(1u, record.SetAcronym(c.acronym));
    }
    std::vector<char> buffer(100, 'x');
    EXPECT_EQ(c.result, record.GetAcronym(c.null_buffer ? nullptr : buffer.data(), c.size));
    if (c.result == 1) {
      const std::string expected = c.acronym ? c.acronym : "";
      EXPECT_EQ(expected, std::string(buffer.data()));
      // Every byte of the given size is cleared behind the text; none beyond.
      for (size_t i = expected.size(); i < c.size; ++i) ASSERT_EQ('\0', buffer[i]) << i;
      for (size_t i = c.size; i < buffer.size(); ++i) ASSERT_EQ('x', buffer[i]) << i;
    } else {
      EXPECT_EQ(std::vector<char>(100, 'x'), buffer);
    }
  }
}

TEST(Broadcaster, CopiesTakeFieldsAndLastError) {
  Planted<CXBroadcaster> source;
  source.SetID(4321);
  source.SetAcronym("SRC");
  source.PlantError(902);

  CXBroadcaster copy(source);
  CXBroadcaster assigned;
  // The target holds another acronym beforehand, so the assignment must replace it.
  assigned.SetAcronym("OTHER");
  CXBroadcaster& result = (assigned = source);
  EXPECT_EQ(&assigned, &result);

  // Copy construction and assignment are held to the same result here: both bring the source's
  // last error along.
  for (CXBroadcaster* target : {&copy, &assigned}) {
    EXPECT_EQ(4321u, target->GetID());
    EXPECT_STREQ("SRC", target->GetAcronym());
    // Different addresses show that the array is part of each record and not shared.
    EXPECT_NE(source.GetAcronym(), target->GetAcronym());
    EXPECT_EQ(902u, target->GetLastError(nullptr, 0));
    EXPECT_EQ("planted 902", LastMessage(*target));
  }

  // Each is a value of its own.
  copy.SetAcronym("COPY");
  assigned.SetID(1);
  EXPECT_STREQ("SRC", source.GetAcronym());
  EXPECT_EQ(4321u, source.GetID());
}

TEST(Broadcaster, SelfAssignmentKeepsTheRecord) {
  CXBroadcaster record;
  record.SetID(9);
  record.SetAcronym("SELF");
  // The reference puts the same object on both sides without writing record = record, which
  // compilers may warn about.
  CXBroadcaster& alias = record;
  record = alias;
  EXPECT_EQ(9u, record.GetID());
  EXPECT_STREQ("SELF", record.GetAcronym());
}

}  // namespace
