// Filling a catalog: one row per Add, and a line of the service lookup file
// for each service entry.

#include <cstdlib>
#include <string>

#include "catalog/catalog_rows.h"
#include "catalog/catalog_state.h"
#include "catalog/lookup_line.h"
#include "orvanel/CXCatalog.h"
#include "platform/system_error.h"
#include "xbase/table_store.h"

namespace {

// A service entry's name is first fetched into this many bytes for its
// lookup line. A longer name is written whole; only a name no getter
// buffer can hold has no line.
const unsigned short kLookupNameBuffer = 256;

// Whether a service entry's line can be read back as one line of three
// fields: its name must hold no tab, carriage return or line feed. Entries
// of other kinds have no line.
bool LineFits(CXCatalogCategory& record) {
  if (record.GetType() != CXCatalogCategory::CT_SERVICE) return true;
  std::string name;
  if (!orvanel::FetchWhole(record, &CXCatalogCategory::GetName, kLookupNameBuffer, &name)) {
    return true;  // no line is written for it
  }
  return name.find_first_of("\t\r\n") == std::string::npos;
}

// The lookup steps of adding a category: the file is opened (created or
// emptied) on first use and stays open, and a service entry whose row was
// committed gets its line. Failures to open or write are not reported to
// the caller; an open that failed is tried again on the next category,
// and a line that could not be handed over is counted as missing, so that
// packaging does not ship the file without it.
void AppendLookupLine(orvanel::CatalogState* state, CXCatalogCategory* record, bool committed) {
  orvanel::LookupFile* lookup = state->lookup.get();
  unsigned long code = 0;
  if (!lookup->IsOpen()) {
    code = lookup->Open(state->db_path + "\\" + orvanel::kLookupFileName);
  }
  // A line for a row that is not in the table would name a service entry
  // no reader of the catalog finds.
  if (!committed || record->GetType() != CXCatalogCategory::CT_SERVICE) return;
  std::string name;
  if (!orvanel::FetchWhole(*record, &CXCatalogCategory::GetName, kLookupNameBuffer, &name)) {
    return;
  }
  if (!lookup->IsOpen()) {
    lookup->LoseLine(code);
    return;
  }
  // The server identifier wherever long is wider: its 16 bits.
  const auto server =
      static_cast<uint16_t>(std::strtoul(state->server_id_text.c_str(), nullptr, 16) & 0xFFFFu);
  std::string line;
  orvanel::LookupLine(name.data(), name.size(), record->GetSvcID(), server, &line);
  lookup->AppendLine(line);
}

}  // namespace

unsigned long CXCatalog::Add(CXCatalogSvc* record) {
  if (record == nullptr) return 0;
  unsigned long result = orvanel::AddRow(m_pState, record);
  if (result == 0) SetLastError(CAT_UNABLE_TO_ADD_OBJECT);
  return result;
}

unsigned long CXCatalog::Add(CXCatalogCategory* record) {
  if (record == nullptr) return 0;
  // Refused before anything is written: a row whose line would break.
  if (!LineFits(*record)) return 0;
  unsigned long result = orvanel::AddRow(m_pState, record);
  // The lookup file belongs to the category table's writer: while another
  // program holds that table, this object must not empty or write it.
  if (result == 0 && m_pState->table(orvanel::kCategoryTable)->GetLastSystemError() ==
                         orvanel::system_error::kSharingViolation) {
    return result;
  }
  AppendLookupLine(m_pState, record, result != 0);
  return result;
}

unsigned long CXCatalog::Add(CXBroadcaster* record) {
  if (record == nullptr) return 0;
  return orvanel::AddRow(m_pState, record);
}

unsigned long CXCatalog::Add(CXDataPath* record) {
  if (record == nullptr) return 0;
  return orvanel::AddRow(m_pState, record);
}
