// A catalog's writer killed while it rebuilds a table's index: whatever the
// kill leaves, the next writer (or a repair) rebuilds the index with the
// tag CreateCatalog gives the table, never one named after its first
// field. Posix only: the children are killed with SIGKILL.

#ifndef _WIN32

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "catalog/catalog_layout.h"
#include "orvanel/CXCatalog.h"
#include "support/catalog_records.h"
#include "support/killed_child.h"
#include "support/test_support.h"
#include "xbase/cdx/index_file.h"
#include "xbase/table_check.h"
#include "xbase/table_repair.h"

namespace orvanel_test {
namespace {

const int kBroadcasters = 40000;
const size_t kBroadcasterTable = 2;  // in the order of catalog_layout.h

orvanel::TagDefinition LayoutTag() {
  orvanel::TagDefinition tag;
  tag.name = orvanel::CatalogTableLayout(kBroadcasterTable).tag;
  tag.key = orvanel::kCatalogTagKey;
  tag.filter = orvanel::kCatalogTagFilter;
  return tag;
}

// Opens the catalog and adds a broadcaster, whose table's index is
// missing: the Add rebuilds it first. Tells the parent before and after.
[[noreturn]] void AddOne(const std::string& dir, int fd) {
  CXCatalog catalog;
  catalog.SetCatalogPath(dir.c_str());
  catalog.SetDBPath(dir.c_str());
  if (catalog.OpenCatalog() != 1) _exit(2);
  TellStarting(fd);
  CXBroadcaster b = Broadcaster(65000, "LAST");
  if (catalog.Add(&b) != 1) _exit(3);
  TellDone(fd);
  _exit(0);
}

// Runs one writer, killed `delay` after it is about to add (never when
// negative); true when it was killed before it was done. *took: how long.
bool RunWriter(const std::string& dir, Clock::duration delay, Clock::duration* took) {
  const KilledChild out = RunAndKill([&](int fd) { AddOne(dir, fd); }, delay, "writer");
  *took = out.took;
  return out.killed;
}

TEST(CatalogRebuildKill, TheNextWriterOrRepairEndsInTheCatalogsOwnTag) {
  ScratchDir dir;
  {
    InDirectory here(dir.path());
    CXCatalog catalog;
    catalog.SetServerID(0x12);
    catalog.SetDBPath(dir.path().c_str());
    ASSERT_NE(0u, catalog.CreateCatalog());
    for (int id = 1; id <= kBroadcasters; ++id) {
      CXBroadcaster b = Broadcaster(static_cast<unsigned short>(id), "B");
      ASSERT_EQ(1u, catalog.Add(&b));
    }
    catalog.CloseCatalog();
  }
  const std::string table = dir / "BRDC0012";
  const std::string dbf = ReadFile(table + ".dbf");
  const orvanel::TagDefinition want = LayoutTag();

  Clock::duration whole{};
  std::remove((table + ".cdx").c_str());
  ASSERT_FALSE(RunWriter(dir.path(), Clock::duration(-1), &whole));
  const auto window = KillWindow(whole);

  std::mt19937 rng(35);
  int rounds = 0, killed = 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
  for (; rounds < 60 && (rounds < 12 || Clock::now() < deadline); ++rounds) {
    SCOPED_TRACE("round " + std::to_string(rounds));
    WriteFile(table + ".dbf", dbf);
    std::remove((table + ".cdx").c_str());
    Clock::duration took{};
    killed +=
        RunWriter(dir.path(), std::chrono::microseconds(rng() % window.count()), &took) ? 1 : 0;
    if (rounds % 2 == 0) {
      // The library's next writer.
      CXCatalog catalog;
      catalog.SetCatalogPath(dir.path().c_str());
      catalog.SetDBPath(dir.path().c_str());
      ASSERT_EQ(1u, catalog.OpenCatalog());
      CXBroadcaster b = Broadcaster(65001, "NEXT");
      ASSERT_EQ(1u, catalog.Add(&b));
      catalog.CloseCatalog();
    } else {
      ASSERT_EQ(0u, orvanel::RepairTable(table.c_str(), &want).error.code());
    }
    std::vector<orvanel::TableFinding> found;
    ASSERT_EQ(0u, orvanel::CheckTable(table.c_str(), &found, nullptr, &want).code());
    ASSERT_TRUE(found.empty()) << found[0].text;
  }
  EXPECT_GE(killed, 1) << "no kill landed inside a rebuild";
  std::printf(
      "catalog writer's rebuild of %d rows took %lld us; %d rounds, %d killed inside it\n",
      kBroadcasters,
      static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(whole).count()),
      rounds, killed);
}

}  // namespace
}  // namespace orvanel_test

#endif  // _WIN32
