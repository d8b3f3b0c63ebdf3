// Filling a catalog: one row per Add, and a line of the service lookup file
// "svclut.txt" for each service entry.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalog/catalog_fields.h"
#include "catalog/catalog_state.h"
#include "catalog/data_path_list.h"
#include "catalog/info_file_name.h"
#include "orvanel/CXCatalog.h"
#include "platform/system_error.h"
#include "xbase/table_store.h"

namespace {

// Category texts are fetched into a buffer of this size, as the table
// fields they fill are at most this wide.
const unsigned short kFieldBuffer = 254;
// The widths of the "Name" and "InfoFile" fields.
const size_t kNameWidth = 30;
const size_t kInfoFileWidth = 254;
// A service entry's name is first fetched into this many bytes for its
// lookup line.
const unsigned short kLookupNameBuffer = 256;

typedef unsigned long (CXCatalogCategory::*TextGetter)(char*, unsigned short) const;

// Fetches a category text whole: first into `size` bytes, and when it does
// not fit, again into the largest buffer the getter takes. false only for a
// text too long for any buffer the getter accepts.
bool FetchWhole(const CXCatalogCategory& record, TextGetter getter, unsigned short size,
                std::string* text) {
  std::vector<char> buffer(size, '\0');
  if ((record.*getter)(buffer.data(), size) == 0) {
    const unsigned short largest = 0xFFFF;
    buffer.assign(largest, '\0');
    if ((record.*getter)(buffer.data(), largest) == 0) return false;
  }
  *text = buffer.data();
  return true;
}

// The lookup file is written as a text stream: every line feed, the one
// ending the line and any inside the name, reaches the file as CR LF.
std::string AsTextLine(const std::string& line) {
  std::string bytes;
  bytes.reserve(line.size() + 2);
  for (char c : line) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

// "name\t\t\tservice\t\t\tcombined\n", the combined identifier being the
// server identifier in the upper 16 bits and the service identifier in the
// lower, printed as a signed 32-bit number wherever long is wider.
std::string LookupLine(const std::string& name, unsigned short service,
                       const std::string& server_id_text) {
  const unsigned long server = std::strtoul(server_id_text.c_str(), nullptr, 16) & 0xFFFFu;
  const uint32_t combined = static_cast<uint32_t>(server << 16) | service;
  const int32_t printed = static_cast<int32_t>(combined);
  return AsTextLine(name + "\t\t\t" + std::to_string(service) + "\t\t\t" + std::to_string(printed) +
                    "\n");
}

// The lookup steps of adding a category, whatever became of its row: the
// file is opened (created or emptied) on first use and stays open, and a
// service entry gets its line. Failures to open or write are not reported
// to the caller; an open that failed is tried again on the next category,
// and a line that could not be handed over is counted as missing, so that
// packaging does not ship the file without it.
void AppendLookupLine(orvanel::CatalogState* state, CXCatalogCategory* record) {
  orvanel::LookupFile* lookup = state->lookup;
  unsigned long code = 0;
  if (!lookup->IsOpen()) code = lookup->Open(state->db_path + "\\svclut.txt");
  if (record->GetType() != CXCatalogCategory::CT_SERVICE) return;
  // A name longer than the first buffer is written whole; only a name no
  // getter buffer can hold has no line.
  std::string name;
  if (!FetchWhole(*record, &CXCatalogCategory::GetName, kLookupNameBuffer, &name)) return;
  if (!lookup->IsOpen()) {
    lookup->LoseLine(code);
    return;
  }
  lookup->AppendLine(LookupLine(name, record->GetSvcID(), state->server_id_text));
}

// AddRecord, then the fields, then the commit, each step only after the one
// before succeeded. 1 when all three did.
template <typename Record, typename WriteFn>
unsigned long AddRow(CXDataBaseL* table, Record* record, WriteFn write) {
  if (table->AddRecord() == 0) return 0;
  if (write(record) == 0) return 0;
  if (table->PerformChanges() == 0) return 0;
  return 1;
}

}  // namespace

unsigned long CXCatalog::Add(CXCatalogSvc* record) {
  if (record == nullptr) return 0;
  unsigned long result =
      AddRow(m_pState->service_table, record, [this](CXCatalogSvc* r) { return Write(r); });
  if (result == 0) SetLastError(CAT_UNABLE_TO_ADD_OBJECT);
  return result;
}

unsigned long CXCatalog::Add(CXCatalogCategory* record) {
  if (record == nullptr) return 0;
  CXDataBaseL* table = m_pState->category_table;
  unsigned long result = AddRow(table, record, [this](CXCatalogCategory* r) { return Write(r); });
  // The lookup file belongs to the category table's writer: while another
  // program holds that table, this object must not empty or write it.
  if (result == 0 && table->GetLastSystemError() == orvanel::system_error::kSharingViolation) {
    return result;
  }
  AppendLookupLine(m_pState, record);
  return result;
}

unsigned long CXCatalog::Add(CXBroadcaster* record) {
  if (record == nullptr) return 0;
  return AddRow(m_pState->broadcaster_table, record, [this](CXBroadcaster* r) { return Write(r); });
}

unsigned long CXCatalog::Add(CXDataPath* record) {
  if (record == nullptr) return 0;
  return AddRow(m_pState->data_path_table, record, [this](CXDataPath* r) { return Write(r); });
}

// Each Write stores its fields in order, by the positions the reads use
// (catalog_fields.h), and stops at the first WriteFieldAt that does not
// return 1, returning that result. A number too wide for its field is
// refused by the store, so such a record fails instead of being stored
// wrong.

unsigned long CXCatalog::Write(CXCatalogSvc* record) {
  CXDataBaseL* table = m_pState->service_table;
  const int* at = m_pState->service_fields.Find(table, orvanel::ServiceFieldNames());
  unsigned long result = table->WriteFieldAt(at[0], static_cast<int>(record->GetID()));
  if (result != 1) return result;
  // Encoded afresh on every add, so the caller's record leaves with the
  // text that was stored.
  record->EncodeProtocolAddress();
  result = table->WriteFieldAt(at[1], record->GetEncodedProtocolAddress());
  if (result != 1) return result;
  result = table->WriteFieldAt(at[2], record->GetDataChannel());
  if (result != 1) return result;
  result = table->WriteFieldAt(at[3], record->GetServiceType());
  if (result != 1) return result;
  unsigned short ids[orvanel::kDataPathListEntries] = {};
  record->GetDataPathID(ids, sizeof ids);
  char paths[orvanel::kDataPathListTextSize];
  orvanel::DataPathListText(ids, paths);
  return table->WriteFieldAt(at[4], paths);
}

unsigned long CXCatalog::Write(CXCatalogCategory* record) {
  CXDataBaseL* table = m_pState->category_table;
  const int* at = m_pState->category_fields.Find(table, orvanel::CategoryFieldNames());
  unsigned long result = table->WriteFieldAt(at[0], static_cast<int>(record->GetID()));
  if (result != 1) return result;
  result = table->WriteFieldAt(at[1], static_cast<unsigned long>(record->GetParentID()));
  if (result != 1) return result;
  // Fetched whole and then cut to the field, so that a long name keeps its
  // start instead of being refused by the getter's first buffer. A name
  // beyond what the getter can hand out leaves the field empty.
  std::string name;
  if (FetchWhole(*record, &CXCatalogCategory::GetName, kFieldBuffer, &name)) {
    name = orvanel::CutToWidth(name, kNameWidth);
  }
  result = table->WriteFieldAt(at[2], name.c_str());
  if (result != 1) return result;
  result = table->WriteFieldAt(at[3], static_cast<unsigned long>(record->GetSvcID()));
  if (result != 1) return result;
  // The file-name part is taken from the whole info file, so a long
  // directory does not cost the name, and then cut to the field. A text
  // beyond what the getter can hand out leaves the field empty.
  std::string info_file;
  if (FetchWhole(*record, &CXCatalogCategory::GetInfoFile, kFieldBuffer, &info_file)) {
    info_file = orvanel::CutToWidth(orvanel::InfoFileName(info_file), kInfoFileWidth);
  }
  return table->WriteFieldAt(at[4], info_file.c_str());
}

unsigned long CXCatalog::Write(CXBroadcaster* record) {
  CXDataBaseL* table = m_pState->broadcaster_table;
  const int* at = m_pState->broadcaster_fields.Find(table, orvanel::BroadcasterFieldNames());
  unsigned long result = table->WriteFieldAt(at[0], static_cast<int>(record->GetID()));
  if (result != 1) return result;
  return table->WriteFieldAt(at[1], record->GetAcronym());
}

unsigned long CXCatalog::Write(CXDataPath* record) {
  CXDataBaseL* table = m_pState->data_path_table;
  const int* at = m_pState->data_path_fields.Find(table, orvanel::DataPathFieldNames());
  unsigned long result = table->WriteFieldAt(at[0], static_cast<int>(record->GetID()));
  if (result != 1) return result;
  result = table->WriteFieldAt(at[1], static_cast<unsigned long>(record->GetBroadcasterID()));
  if (result != 1) return result;
  return table->WriteFieldAt(at[2], static_cast<unsigned long>(record->GetDataLinkType()));
}
