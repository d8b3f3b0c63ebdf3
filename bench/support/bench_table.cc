/*
 * Fills and walks one table through the table store's named-field calls. The fill declares the
 * fields and the tag, creates the table, then adds and commits one row at a time; the walk goes
 * through an open table and returns a row count that callers can compare with the number filled.
 */
#include "support/bench_table.h"

#include "xbase/table_store.h"

namespace orvanel_bench {

const char kRowAddress[] = "Q7XK2M9PLA0BR5TZ3W";
const char kRowPaths[] = "12,345,6789,";

bool FillServiceTable(const std::string& name, int rows) {
  CXDataBaseL db;
  db.SetTableName(name.c_str());
  db.Reset();
  db.AddField("ID", "N", 5, 0);
  db.AddField("DataChan", "N", 5, 0);
  db.AddField("Address", "C", 30, 0);
  db.AddField("Type", "N", 5, 0);
  db.AddField("DataPathID", "C", 254, 0);
  db.AddTag("IdIdx", "ID", ".NOT. DELETED()", 0, 0);
  if (db.CreateTable() == 0) return false;
  db.Zap();
  for (int i = 0; i < rows; ++i) {
    if (db.AddRecord() == 0) return false;
    db.WriteField("ID", i);
    db.WriteField("DataChan", static_cast<unsigned long>(i % 1000));
    db.WriteField("Address", kRowAddress);
    db.WriteField("Type", static_cast<unsigned long>(i % 4 + 1));
    db.WriteField("DataPathID", kRowPaths);
    if (db.PerformChanges() == 0) return false;
  }
  // A failed close makes the whole fill count as failed.
  return db.CloseTable() == 1;
}

int WalkServiceTable(CXDataBase* db, unsigned long* sum) {
  char text[254];
  unsigned long v = 0;
  int rows = 0;
  // The first result other than 1 ends the walk. *sum is never cleared here, so repeated walks
  // keep adding to it.
  for (unsigned long r = db->GoTop(); r == 1; r = db->GoNext(), ++rows) {
    db->ReadField("ID", &v);
    *sum += v;
    db->ReadField("DataChan", &v);
    *sum += v;
    db->ReadField("Address", text, sizeof(text));
    *sum += static_cast<unsigned char>(text[0]);
    db->ReadField("Type", &v);
    *sum += v;
    db->ReadField("DataPathID", text, sizeof(text));
    *sum += static_cast<unsigned char>(text[0]);
  }
  return rows;
}

}  // namespace orvanel_bench
