/*
 * Makes a service table, adds rows and checks them by reading them back. AddRow derives a row's
 * values from its id, and HoldsRows calls the same AddressOf and PathsOf to compare. It expects
 * each row's id to equal its position in the walk, so the rows it meets must run 1, 2, 3 and so
 * on.
 */
#include "crash/service_table_helper.h"

#include "crash/catalog_check_helper.h"

namespace orvanel_test {

bool CreateServiceTable(CXDataBaseL* db, const std::string& name) {
  db->SetTableName(name.c_str());
  db->Reset();
  db->AddField("ID", "N", 5, 0);
  db->AddField("DataChan", "N", 5, 0);
  db->AddField("Address", "C", 30, 0);
  db->AddField("Type", "N", 5, 0);
  db->AddField("DataPathID", "C", 254, 0);
  db->AddTag("IdIdx", "ID", ".NOT. DELETED()", 0, 0);
  if (db->CreateTable() == 0) return false;
  db->Zap();
  return true;
}

namespace {

// For id 15 the address is "A118785" and the paths are "15,2,", closing comma included.
std::string AddressOf(int id) { return "A" + std::to_string(id * 7919); }
std::string PathsOf(int id) { return std::to_string(id) + "," + std::to_string(id % 13) + ","; }

}  // namespace

bool AddRow(CXDataBaseL* db, int id) {
  // The chain stops at the first failing step, so PerformChanges commits only a row whose fields
  // were all written.
  return db->AddRecord() != 0 && db->WriteField("ID", id) == 1 &&
         db->WriteField("DataChan", static_cast<unsigned long>(id % 1000)) == 1 &&
         db->WriteField("Address", AddressOf(id).c_str()) == 1 &&
         db->WriteField("Type", static_cast<unsigned long>(id % 5)) == 1 &&
         db->WriteField("DataPathID", PathsOf(id).c_str()) == 1 && db->PerformChanges() != 0;
}

::testing::AssertionResult HoldsRows(const std::string& name, int rows) {
  CXDataBaseL db;
  db.SetTableName(name.c_str());
  unsigned long opened = db.OpenTable();
  // A failed open can give a nonzero system code, so only 1 counts as opened.
  if (opened != 1) return ::testing::AssertionFailure() << "OpenTable gave " << opened;
  int seen = 0;
  for (unsigned long r = db.GoTop(); r == 1; r = db.GoNext()) {
    ++seen;
    unsigned long id = 0, chan = 0;
    char address[40], paths[260];
    if (db.ReadField("ID", &id) != 1 || db.ReadField("DataChan", &chan) != 1 ||
        db.ReadField("Address", address, sizeof address) != 1 ||
        db.ReadField("DataPathID", paths, sizeof paths) != 1) {
      return ::testing::AssertionFailure() << "row " << seen << " does not read";
    }
    int want = seen;
    if (id != static_cast<unsigned long>(want) || chan != static_cast<unsigned long>(want % 1000) ||
        AddressOf(want) != address || PathsOf(want) != paths) {
      return ::testing::AssertionFailure()
             << "row " << seen << " holds id " << id << ", " << address << ", " << paths;
    }
  }
  db.CloseTable();
  // The walk ends on any result but 1, so one that stops early shows here as too few rows.
  if (seen != rows) return ::testing::AssertionFailure() << seen << " rows, expected " << rows;
  return IndexAgreesWithData(name);
}

}  // namespace orvanel_test
