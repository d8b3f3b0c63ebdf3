// Add over a seam whose n-th write fails, once or from then on, as a full
// disk (112) or a failed device (1117): each Add that fails says so, every
// row added before stays, and the catalog takes rows again once the fault
// is gone. The faulty seam never maps (see fault_env_helper.h); the real
// small disk of catalog_disk_full_test.cc covers the mapped path.

#include <gtest/gtest.h>

#include <string>

#include "crash/catalog_rows_helper.h"
#include "crash/fault_env_helper.h"
#include "orvanel/Orvanel.h"
#include "platform/env.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

class CatalogAddFault : public ::testing::TestWithParam<WriteFault> {};

// Each round adds one row of every kind: a service writes its table and
// the lookup file, so the n-th write falls on each step of each kind.
TEST_P(CatalogAddFault, AFailedWriteFailsThatAddAndLosesNoRowAddedBefore) {
  const WriteFault fault = GetParam();
  for (size_t nth = 1; nth <= 30; ++nth) {
    SCOPED_TRACE("write " + std::to_string(nth));
    ScratchDir scratch;
    const std::string dir = scratch.path();
    Committed committed;
    {
      // The catalog's files are opened through the seam in place when it
      // is made; the writes are counted from the first Add on.
      FaultEnv env;
      orvanel::ScopedEnv scoped(&env);
      InDirectory in(dir);
      CXCatalog catalog;
      catalog.SetServerID(0x12);
      catalog.SetDBPath(dir.c_str());
      ASSERT_NE(catalog.CreateCatalog(), 0u);
      env.FailWrites(env.writes() + nth, fault.code, fault.sticky);
      for (unsigned n = 1; n <= 4; ++n) AddRound(&catalog, n, &committed);
      ASSERT_GT(env.failed_writes(), 0u) << "four rounds wrote fewer times";
    }
    if (!fault.sticky) {
      ExpectHolds(dir, committed);
    }
    // A writer after the fault settles what a disk that stayed full kept it
    // from settling, and takes rows.
    ASSERT_NO_FATAL_FAILURE(ReopenAndAddRound(dir, 100, &committed));
    ExpectHolds(dir, committed);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, CatalogAddFault, ::testing::ValuesIn(kWriteFaults),
                         WriteFaultName);

}  // namespace
}  // namespace orvanel_test
