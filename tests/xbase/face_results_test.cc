// The faces' results when the system refuses the table's files with a code
// of its own: each is a failure, and GetLastSystemError tells the code,
// even for a code (1) that the faces' own convention would read as
// success.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/env.h"
#include "support/test_support.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

// A seam that refuses every open with one code, as a system would.
class OpensRefused : public orvanel::EnvWrapper {
 public:
  explicit OpensRefused(unsigned long code) : EnvWrapper(orvanel::Env::Default()), code_(code) {}

  orvanel::Status OpenFile(const char*, orvanel::File::Mode,
                           std::unique_ptr<orvanel::File>* out) override {
    out->reset();
    return orvanel::Status::FromCode(code_);
  }
  orvanel::Status OpenExclusive(const char*, orvanel::File::Making, const orvanel::LockRange*,
                                size_t, std::unique_ptr<orvanel::File>* out) override {
    out->reset();
    return orvanel::Status::FromCode(code_);
  }

 private:
  unsigned long code_;
};

void Define(CXDataBase* db) {
  ASSERT_EQ(1u, db->AddField("ID", "N", 5, 0));
  ASSERT_EQ(1u, db->AddTag("ID", "ID", ".NOT. DELETED()", 0, 0));
}

// A table of one row, made before the seam refuses anything.
void MakeTable(const std::string& name) {
  CXDataBaseL db;
  db.SetTableName(name.c_str());
  Define(&db);
  ASSERT_NE(0u, db.CreateTable());
  ASSERT_EQ(1u, db.AddRecord());
  ASSERT_EQ(1u, db.WriteField("ID", 7));
  ASSERT_NE(0u, db.PerformChanges());
  ASSERT_EQ(1u, db.CloseTable());
}

TEST(FaceResults, EveryRefusalOfTheSystemIsAFailureWithItsCode) {
  const struct {
    unsigned long code;    // what the system says
    unsigned long opened;  // OpenTable's result and the last error after it
  } cases[] = {
      {1, 31},  // would read as success: a general failure instead
      {2, 2},  {5, 5}, {13, 13}, {32, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ScratchDir dir;
    const std::string name = dir / "T";
    MakeTable(name);

    CXDataBaseL db;
    db.SetTableName(name.c_str());
    Define(&db);
    {
      OpensRefused refused(c.code);
      orvanel::ScopedEnv scoped(&refused);
      EXPECT_EQ(c.opened, db.OpenTable());
      EXPECT_EQ(c.opened, db.GetLastSystemError());
      EXPECT_EQ(0u, db.CreateTable());
      EXPECT_EQ(c.code, db.GetLastSystemError());
    }
    // The table opens for reading; its writer is refused with the code.
    ASSERT_EQ(1u, db.OpenTable());
    {
      OpensRefused refused(c.code);
      orvanel::ScopedEnv scoped(&refused);
      EXPECT_EQ(0u, db.AddRecord());
      EXPECT_EQ(c.code, db.GetLastSystemError());
      EXPECT_EQ(0u, db.Zap());
      EXPECT_EQ(c.code, db.GetLastSystemError());
      EXPECT_EQ(0u, db.PerformChanges());
    }
    EXPECT_EQ(1u, db.GoTop()) << "the row is still there";
    unsigned long id = 0;
    EXPECT_EQ(1u, db.ReadField("ID", &id));
    EXPECT_EQ(7u, id);
    EXPECT_EQ(1u, db.CloseTable());
  }
}

}  // namespace
}  // namespace orvanel_test
