// A second process for the sharing tests, driven by its arguments:
//
//   create DIR                  create catalog 0012 in DIR
//   hold TABLE READY RELEASE    become TABLE's writer and commit a row of
//                               ID 1, write READY ("1" or "0 CODE"), keep
//                               the table until RELEASE exists
//   die TABLE                   become TABLE's writer, commit a row and end
//                               at once with status 7, letting go of nothing
//   add DIR FIRST COUNT BATCH WAIT_MS REPORT
//                               add services FIRST.. to the catalog in DIR,
//                               BATCH adds per open catalog, the writer's
//                               wait set to WAIT_MS; REPORT gets
//                               "ID RESULT" for each Add
//   walk TABLE UNTIL OUT        walk TABLE again and again until UNTIL
//                               exists; OUT gets one line of IDs per walk,
//                               or "bad" when a row could not be read
//   try TABLE WAIT_MS add|zap|create
//                               one attempt to write with the writer's wait
//                               set to WAIT_MS; prints "RESULT CODE MS",
//                               MS on a clock of its own that only the
//                               writer's pauses move, so that it tells the
//                               wait the store kept, whatever the load

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "orvanel/Orvanel.h"
#include "platform/env.h"
#include "platform/file.h"
#include "support/paused_clock.h"
#include "xbase/table_store.h"

namespace {

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Waits up to a minute for `path`: a test that died leaves no child behind
// for long.
void AwaitFile(const std::string& path) {
  for (int i = 0; i < 6000 && !Exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Whole or not at all: the test reads the file as soon as it appears.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path + ".part", std::ios::binary) << text;
  std::filesystem::rename(path + ".part", path);
}

int Create(const std::string& dir) {
  // The catalog names its tables without a directory.
  std::filesystem::current_path(dir);
  CXCatalog catalog;
  catalog.SetServerID(0x12);
  catalog.SetDBPath(dir.c_str());
  return catalog.CreateCatalog() == 1 ? 0 : 3;
}

int Hold(const std::string& table, const std::string& ready, const std::string& release) {
  CXDataBaseL db;
  db.SetTableName(table.c_str());
  unsigned long result = db.OpenTable() == 1 ? db.AddRecord() : 0;
  if (result == 1 && (db.WriteField("ID", 1) != 1 || db.PerformChanges() == 0)) result = 0;
  WriteText(ready, result == 1 ? "1" : "0 " + std::to_string(db.GetLastSystemError()));
  AwaitFile(release);
  db.CloseTable();
  return 0;
}

[[noreturn]] void Die(const std::string& table) {
  // Never destroyed: what the process held is left to the system.
  CXDataBaseL* db = new CXDataBaseL;
  db->SetTableName(table.c_str());
  if (db->OpenTable() != 1 || db->AddRecord() != 1 || db->WriteField("ID", 2) != 1 ||
      db->PerformChanges() == 0) {
    std::_Exit(3);
  }
  std::_Exit(7);
}

CXCatalogSvc ServiceFor(unsigned id) {
  CXCatalogSvc svc;
  svc.SetID(static_cast<unsigned short>(id));
  svc.SetProtocolAddress(id * 7);
  svc.SetFree(id % 2);
  svc.SetDataChannel(id % 100);
  svc.SetServiceType(id % 5);
  unsigned short paths[10] = {static_cast<unsigned short>(id % 7 + 1)};
  svc.SetDataPathID(paths, sizeof paths);
  return svc;
}

int Add(const std::string& dir, unsigned first, unsigned count, unsigned batch, unsigned wait_ms,
        const std::string& report) {
  orvanel::File::SetExclusiveWait(wait_ms);
  std::string lines;
  CXCatalog catalog;
  catalog.SetCatalogPath(dir.c_str());
  catalog.SetDBPath(dir.c_str());
  for (unsigned n = 0; n < count;) {
    if (catalog.OpenCatalog() != 1) return 3;
    for (unsigned k = 0; k < batch && n < count; ++k, ++n) {
      CXCatalogSvc svc = ServiceFor(first + n);
      lines += std::to_string(first + n) + " " + std::to_string(catalog.Add(&svc)) + "\n";
    }
    catalog.CloseCatalog();
  }
  WriteText(report, lines);
  return 0;
}

int Walk(const std::string& table, const std::string& until, const std::string& out) {
  std::string lines;
  for (bool last = false; !last;) {
    last = Exists(until);
    CXDataBaseL db;
    db.SetTableName(table.c_str());
    if (db.OpenTable() != 1) return 3;
    std::string line;
    for (unsigned long r = db.GoTop(); r == 1; r = db.GoNext()) {
      unsigned long id = 0;
      char address[32];
      if (db.ReadField("ID", &id) != 1 || db.ReadField("Address", address, sizeof address) != 1 ||
          std::string(address).size() != 18) {
        line = "bad";
        break;
      }
      line += std::to_string(id) + " ";
    }
    db.CloseTable();
    lines += line + "\n";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  WriteText(out, lines);
  return 0;
}

int Try(const std::string& table, unsigned wait_ms, const std::string& what) {
  orvanel::File::SetExclusiveWait(wait_ms);
  orvanel_test::PausedClockEnv clock;
  orvanel::ScopedEnv on_paused_clock(&clock);
  CXDataBaseL db;
  db.SetTableName(table.c_str());
  if (what != "create" && db.OpenTable() != 1) return 3;
  const uint64_t start = clock.MonotonicMilliseconds();
  unsigned long result = 0;
  if (what == "add") {
    result = db.AddRecord();
  } else if (what == "zap") {
    result = db.Zap();
  } else {
    db.Reset();
    db.AddField("ID", "N", 5, 0);
    db.AddTag("ID", "ID", ".NOT. DELETED()", 0, 0);
    result = db.CreateTable();
  }
  const uint64_t ms = clock.MonotonicMilliseconds() - start;
  std::printf("%lu %lu %lld\n", result, db.GetLastSystemError(), static_cast<long long>(ms));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 2 && a[0] == "create") return Create(a[1]);
  if (a.size() == 4 && a[0] == "hold") return Hold(a[1], a[2], a[3]);
  if (a.size() == 2 && a[0] == "die") Die(a[1]);
  if (a.size() == 7 && a[0] == "add") {
    auto number = [&](size_t i) { return static_cast<unsigned>(std::stoul(a[i])); };
    return Add(a[1], number(2), number(3), number(4), number(5), a[6]);
  }
  if (a.size() == 4 && a[0] == "walk") return Walk(a[1], a[2], a[3]);
  if (a.size() == 4 && a[0] == "try") {
    return Try(a[1], static_cast<unsigned>(std::stoul(a[2])), a[3]);
  }
  std::fprintf(stderr, "usage: see the opening comment of sharing_child.cc\n");
  return 2;
}
