// The catalog object through the shared library, as a caller sees it:
// construction, configuration, copies and the last error.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "orvanel/Orvanel.h"

#ifdef _WIN32
// The DLL allocates with operators of its own, which a count in this
// program would not see.
#define ORVANEL_TEST_COUNTS_ALLOCATIONS 0
#endif
#include "support/live_allocations.h"

namespace {

TEST(CatalogObject, NewCatalogHasNoServerIdentifierAndNoError) {
  CXCatalog catalog;
  EXPECT_EQ(0u, catalog.GetServerID());
  unsigned short id = 77;
  EXPECT_EQ(1u, catalog.GetServerID(&id));
  EXPECT_EQ(0u, id);
  char message[64];
  std::memset(message, 'x', sizeof message);
  EXPECT_EQ(0u, catalog.GetLastError(message, sizeof message));
  EXPECT_STREQ("", message);
  EXPECT_EQ(0u, catalog.GetLastError(nullptr, 0));
}

TEST(CatalogObject, ConfigurationResults) {
  CXCatalog catalog;
  EXPECT_EQ(0u, catalog.Connect());
  EXPECT_EQ(0u, catalog.SetDBPath(nullptr));
  EXPECT_EQ(0u, catalog.SetWorkingPath(nullptr));
  EXPECT_EQ(1u, catalog.SetDBPath(""));
  EXPECT_EQ(1u, catalog.SetWorkingPath("work"));
  catalog.SetCatalogPath(nullptr);
  catalog.SetCatalogPath("");
  EXPECT_EQ(1u, catalog.SetComputerNameA("HOST-1"));
  EXPECT_EQ(1u, catalog.SetComputerNameA("HOST-2"));
  EXPECT_EQ(1u, catalog.SetComputerNameA(nullptr));
  catalog.SetServerID(0x1A2);
  catalog.SetServerID(0x12345);
  // Only opening a catalog gives the numeric identifier a value.
  EXPECT_EQ(0u, catalog.GetServerID());
}

// Destroys a family of copies in one of four orders (pattern 0 to 3).
void DestroyAFamilyOfCopies(int pattern) {
  std::vector<std::unique_ptr<CXCatalog>> family;
  family.emplace_back(new CXCatalog);
  family[0]->SetComputerNameA("HOST");
  family.emplace_back(new CXCatalog(*family[0]));
  family.emplace_back(new CXCatalog);
  *family[2] = *family[1];  // gives up its own objects, shares the source's
  family.emplace_back(new CXCatalog(*family[2]));
  *family[3] = *family[3];  // self-assignment keeps everything
  CXCatalog& alias = *family[3];
  alias = *family[0];  // assignment between copies of one family
  switch (pattern) {
    case 0:
      family.clear();
      break;
    case 1:
      while (!family.empty()) family.pop_back();
      break;
    case 2:
      family.erase(family.begin() + 1);
      family.erase(family.begin());
      family.clear();
      break;
    case 3:
      family[0].reset();
      family[3].reset();
      family.clear();
      break;
  }
}

TEST(CatalogObject, CopiesReleaseTheirSharedObjectsOnceInAnyOrder) {
  // Whatever the library allocates once and keeps comes first.
  DestroyAFamilyOfCopies(0);
  // Every order gives back each block the family took, once: a leak leaves
  // blocks live, a double release takes back more than were live (the
  // sanitizer build reports both itself).
  for (int pattern = 0; pattern < 4; ++pattern) {
    const int64_t before = orvanel_test::LiveAllocations();
    DestroyAFamilyOfCopies(pattern);
    if (orvanel_test::Counted()) {
      EXPECT_EQ(before, orvanel_test::LiveAllocations()) << pattern;
    }
  }
}

// A catalog deleted through a pointer to its base runs its own destructor.
static_assert(std::has_virtual_destructor<CXErrorManager>::value,
              "the error manager's destructor is virtual");

TEST(CatalogObject, DeletingThroughTheBasePointerReleasesEverything) {
  auto through_the_base = [] {
    CXErrorManager* base = new CXCatalog;
    static_cast<CXCatalog*>(base)->SetComputerNameA("HOST");
    delete base;
  };
  through_the_base();
  const int64_t before = orvanel_test::LiveAllocations();
  through_the_base();
  if (orvanel_test::Counted()) {
    EXPECT_EQ(before, orvanel_test::LiveAllocations());
  }
}

class RecordingErrors : public CXErrorManager {
 public:
  void Set(unsigned long code) { SetLastError(code, 800, kMessages); }
  static const char* const kMessages[3];
};
const char* const RecordingErrors::kMessages[3] = {"No error", "Insufficient buffer.",
                                                   "Buffer is to large."};

TEST(ErrorManager, GetLastErrorCopiesWhatFitsAndAlwaysTerminates) {
  RecordingErrors errors;
  errors.Set(801);
  struct Case {
    unsigned size;
    const char* expected;
  } cases[] = {{64, "Insufficient buffer."},
               {21, "Insufficient buffer."},
               {20, "Insufficient buffer"},
               {2, "I"},
               {1, ""}};
  for (const Case& c : cases) {
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(801u, errors.GetLastError(buffer, c.size)) << c.size;
    EXPECT_STREQ(c.expected, buffer) << c.size;
  }
  char untouched[4] = {'a', 'b', 'c', 0};
  EXPECT_EQ(801u, errors.GetLastError(untouched, 0));
  EXPECT_STREQ("abc", untouched);
}

TEST(ErrorManager, CopiesAndAssignmentTakeTheLastError) {
  RecordingErrors source;
  source.Set(802);
  RecordingErrors copy(source);
  RecordingErrors assigned;
  assigned = source;
  char message[32];
  EXPECT_EQ(802u, copy.GetLastError(message, sizeof message));
  EXPECT_STREQ("Buffer is to large.", message);
  EXPECT_EQ(802u, assigned.GetLastError(message, sizeof message));
  EXPECT_STREQ("Buffer is to large.", message);
}

}  // namespace
