// The data path record: plain values that are never checked, and copies
// that take the last error.

#include <gtest/gtest.h>

#include "orvanel/CXDataPath.h"
#include "planted_error.h"

namespace {

using orvanel_test::LastMessage;
using orvanel_test::Planted;

TEST(DataPath, NewRecordHasDefaultLinkType) {
  CXDataPath record;
  EXPECT_EQ(0u, record.GetID());
  EXPECT_EQ(0u, record.GetBroadcasterID());
  // Together with the next check this ties the enumerator to the number 1, so renumbering it would
  // be noticed.
  EXPECT_EQ(1u, static_cast<unsigned>(record.GetDataLinkType()));
  EXPECT_EQ(CXDataPath::DLT_DEFAULT, record.GetDataLinkType());
  EXPECT_EQ(0u, record.GetLastError(nullptr, 0));
}

TEST(DataPath, SettersTakeEveryValue) {
  for (unsigned short id : {0, 1, 0x7FFF, 65535}) {
    CXDataPath record;
    EXPECT_EQ(1u, record.SetID(id));
    EXPECT_EQ(1u, record.SetBroadcasterID(static_cast<unsigned short>(~id)));
    EXPECT_EQ(id, record.GetID());
    EXPECT_EQ(static_cast<unsigned short>(~id), record.GetBroadcasterID());
  }
  // No enumerator names these: they pass through as plain numbers.
  for (unsigned type : {0u, 1u, 2u, 12345u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    CXDataPath record;
    EXPECT_EQ(1u, record.SetDataLinkType(static_cast<CXDataPath::DataLinkType_t>(type)));
    EXPECT_EQ(type, static_cast<unsigned>(record.GetDataLinkType()));
    EXPECT_EQ(0u, record.GetLastError(nullptr, 0));
  }
}

TEST(DataPath, CopiesTakeFieldsAndLastError) {
  Planted<CXDataPath> source;
  // Three different numbers, 10, 20 and 30, so that fields swapped in a copy would show.
  source.SetID(10);
  source.SetBroadcasterID(20);
  source.SetDataLinkType(static_cast<CXDataPath::DataLinkType_t>(30));
  source.PlantError(901);

  CXDataPath copy(source);
  CXDataPath assigned;
  CXDataPath& result = (assigned = source);
  EXPECT_EQ(&assigned, &result);
  for (CXDataPath* target : {&copy, &assigned}) {
    EXPECT_EQ(10u, target->GetID());
    EXPECT_EQ(20u, target->GetBroadcasterID());
    EXPECT_EQ(30u, static_cast<unsigned>(target->GetDataLinkType()));
    // Assignment takes the error over as well, unlike the category record, whose target keeps its
    // own.
    EXPECT_EQ(901u, target->GetLastError(nullptr, 0));
    EXPECT_EQ("planted 901", LastMessage(*target));
  }
  copy.SetID(11);
  EXPECT_EQ(10u, source.GetID());

  // Assigning a new record brings back the base's initial state.
  assigned = CXDataPath();
  // The new record's error 0 replaces the 901 taken over before, and the link type 30 goes back to
  // the default.
  EXPECT_EQ(0u, assigned.GetLastError(nullptr, 0));
  EXPECT_EQ(CXDataPath::DLT_DEFAULT, assigned.GetDataLinkType());
}

}  // namespace
