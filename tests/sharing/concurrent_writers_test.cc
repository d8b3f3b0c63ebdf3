// Two programs filling one catalog at once: every Add that returned 1 is
// in the table once with its values, every refused one left nothing, and
// the index agrees with the data; a third program reading all the while
// sees whole rows only, each walk a prefix of the final table.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "orvanel/Orvanel.h"
#include "sharing/sharing_helper.h"
#include "support/paused_clock.h"
#include "support/test_support.h"
#include "xbase/table_check.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

// What the child stores for service `id` (sharing_child.cc).
struct Expected {
  unsigned long channel, type;
  std::string paths;  // how the data path list begins
};
Expected ExpectedRow(unsigned long id) {
  return {id % 100, id % 5, std::to_string(id % 7 + 1) + ","};
}

// id -> result of its Add, from a child's report.
std::map<unsigned long, unsigned long> ReadReport(const std::string& text) {
  std::map<unsigned long, unsigned long> results;
  std::istringstream in(text);
  unsigned long id, result;
  while (in >> id >> result) results[id] = result;
  return results;
}

TEST(ConcurrentWriters, EveryAcceptedAddIsThereOnceAndEveryRefusedOneLeftNothing) {
  const unsigned kPerWriter = 1500;
  // All in one open catalog each, and in batches (open, add, close, again);
  // with the writer's usual wait, and with none, so that many adds are
  // refused.
  const struct {
    unsigned batch;
    const char* wait_ms;
  } cases[] = {{kPerWriter, "2000"}, {40, "2000"}, {40, "0"}};
  for (const auto& [batch, wait_ms] : cases) {
    SCOPED_TRACE("batch " + std::to_string(batch) + ", wait " + wait_ms);
    ScratchDir dir;
    ASSERT_EQ(0, RunChild({"create", dir.path()}).exit_code);
    const std::string table = dir / "SVC_0012";
    std::map<unsigned long, unsigned long> results;
    std::vector<std::string> walks;
    {
      Child walker({"walk", table, dir / "until", dir / "walks"});
      {
        Child first({"add", dir.path(), "1", std::to_string(kPerWriter), std::to_string(batch),
                     wait_ms, dir / "report1"});
        Child second({"add", dir.path(), std::to_string(kPerWriter + 1), std::to_string(kPerWriter),
                      std::to_string(batch), wait_ms, dir / "report2"});
        ASSERT_EQ(0, first.Join().exit_code);
        ASSERT_EQ(0, second.Join().exit_code);
      }
      WriteFile(dir / "until", "");
      ASSERT_EQ(0, walker.Join().exit_code);
      for (const char* report : {"report1", "report2"}) {
        for (const auto& [id, result] : ReadReport(ReadFile(dir / report))) results[id] = result;
      }
      walks = Lines(ReadFile(dir / "walks"));
    }
    ASSERT_EQ(2 * kPerWriter, results.size());

    CXDataBaseL db;
    db.SetTableName(table.c_str());
    ASSERT_EQ(1u, db.OpenTable());
    std::map<unsigned long, int> seen;
    std::string order;
    for (unsigned long r = db.GoTop(); r == 1; r = db.GoNext()) {
      unsigned long id = 0, channel = 0, type = 0;
      char paths[256];
      ASSERT_EQ(1u, db.ReadField("ID", &id));
      ASSERT_EQ(1u, db.ReadField("DataChan", &channel));
      ASSERT_EQ(1u, db.ReadField("Type", &type));
      ASSERT_EQ(1u, db.ReadField("DataPathID", paths, sizeof paths));
      const Expected want = ExpectedRow(id);
      EXPECT_EQ(want.channel, channel) << id;
      EXPECT_EQ(want.type, type) << id;
      EXPECT_EQ(0u, std::string(paths).rfind(want.paths, 0)) << id << ": " << paths;
      ++seen[id];
      order += std::to_string(id) + " ";
    }
    db.CloseTable();
    unsigned accepted = 0;
    for (const auto& [id, result] : results) {
      if (result == 1) {
        ++accepted;
        EXPECT_EQ(1, seen[id]) << "service " << id << " was accepted";
      } else {
        EXPECT_EQ(0, seen.count(id)) << "service " << id << " was refused";
      }
    }
    EXPECT_EQ(seen.size(), accepted) << "rows nobody added";
    if (std::string(wait_ms) != "0") {
      EXPECT_EQ(2 * kPerWriter, accepted) << "each waited for the other";
    }

    std::vector<orvanel::TableFinding> findings;
    ASSERT_EQ(0u, orvanel::CheckTable(table.c_str(), &findings).code());
    for (const auto& f : findings) ADD_FAILURE() << f.file << ": " << f.text;

    std::printf("batch %u, wait %s ms: %u of %u adds accepted, %zu walks\n", batch, wait_ms,
                accepted, 2 * kPerWriter, walks.size());
    ASSERT_FALSE(walks.empty());
    for (const std::string& walk : walks) {
      ASSERT_NE("bad", walk) << "a reader met a row it could not read";
      ASSERT_EQ(0u, order.compare(0, walk.size(), walk)) << "a walk that is no prefix";
    }
  }
}

// Two catalog objects of one process on the same tables: the second
// cannot wait for the first, which cannot let go while it waits.
TEST(ConcurrentWriters, ASecondCatalogObjectInOneProcessFailsAtOnce) {
  ScratchDir dir;
  ASSERT_EQ(0, RunChild({"create", dir.path()}).exit_code);
  CXCatalog first, second;
  for (CXCatalog* c : {&first, &second}) {
    c->SetCatalogPath(dir.path().c_str());
    c->SetDBPath(dir.path().c_str());
    ASSERT_EQ(1u, c->OpenCatalog());
  }
  CXCatalogSvc svc;
  svc.SetID(1);
  ASSERT_EQ(1u, first.Add(&svc));
  svc.SetID(2);
  {
    // The seam's clock moves only by the writer's pauses: none at all.
    orvanel_test::PausedClockEnv clock;
    orvanel::ScopedEnv on_paused_clock(&clock);
    const uint64_t start = clock.MonotonicMilliseconds();
    EXPECT_EQ(0u, second.Add(&svc));
    EXPECT_EQ(start, clock.MonotonicMilliseconds()) << "waited for a holder in its own process";
  }
  first.CloseCatalog();
  EXPECT_EQ(1u, second.Add(&svc)) << "each attempt tries again";
  second.CloseCatalog();

  CXCatalog reader;
  reader.SetCatalogPath(dir.path().c_str());
  ASSERT_EQ(1u, reader.OpenCatalog());
  std::vector<unsigned short> ids;
  for (unsigned long r = reader.GetFirst(&svc); r == 1; r = reader.GetNext(&svc)) {
    ids.push_back(svc.GetID());
  }
  EXPECT_EQ((std::vector<unsigned short>{1, 2}), ids);
}

}  // namespace
}  // namespace orvanel_test
