// A table's header records the local date of its last change, as the
// seam's clock gives it.

#include <gtest/gtest.h>

#include <string>

#include "platform/env.h"
#include "support/test_support.h"
#include "xbase/table_store.h"

namespace orvanel {
namespace {

// Hands the default Env to EnvWrapper and overrides just the date, so the table code still works
// on real files.
class FixedDateEnv : public EnvWrapper {
 public:
  explicit FixedDateEnv(CivilDate date) : EnvWrapper(Env::Default()), date_(date) {}
  CivilDate LocalDate() override { return date_; }

 private:
  CivilDate date_;
};

// Byte 0 is the version; year, month and day follow. A file too short for them gives "", which
// fails the comparison instead of making substr throw.
std::string HeaderDate(const std::string& dbf) {
  const std::string bytes = orvanel_test::ReadFile(dbf);
  return bytes.size() < 4 ? "" : bytes.substr(1, 3);
}

TEST(TableDateTest, CreateAndEachCommitStampTheClocksDate) {
  orvanel_test::ScratchDir dir;
  const std::string name = dir / "SVC_0001";
  {
    FixedDateEnv env(CivilDate{2031, 7, 4});
    // Declared after env and before db, so it is destroyed after the table and before the clock it
    // points to.
    ScopedEnv scoped(&env);
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    db.Reset();
    db.AddField("ID", "N", 5, 0);
    db.AddTag("IdIdx", "ID", ".NOT. DELETED()", 0, 0);
    ASSERT_NE(0u, db.CreateTable());
    db.CloseTable();
  }
  EXPECT_EQ(std::string("\x83\x07\x04", 3), HeaderDate(name + ".dbf"));  // 1900 + 131
  {
    FixedDateEnv env(CivilDate{2032, 12, 31});
    ScopedEnv scoped(&env);
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    ASSERT_EQ(1u, db.OpenTable());
    ASSERT_NE(0u, db.AddRecord());
    ASSERT_EQ(1u, db.WriteField("ID", 7ul));
    ASSERT_NE(0u, db.PerformChanges());
    db.CloseTable();
  }
  // 2032 - 1900 = 132 is 0x84, 12 is 0x0C and 31 is 0x1F.
  EXPECT_EQ(std::string("\x84\x0C\x1F", 3), HeaderDate(name + ".dbf"));
}

}  // namespace
}  // namespace orvanel
