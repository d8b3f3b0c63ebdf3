// Opening a catalog that arrived, walking its tables, closing it.

#include <cstdio>
#include <string>

#include "catalog/catalog_fields.h"
#include "catalog/catalog_state.h"
#include "catalog/data_path_list.h"
#include "orvanel/CXCatalog.h"
#include "platform/env.h"
#include "catalog/catalog_layout.h"
#include "xbase/table_layout_tag.h"
#include "xbase/table_store.h"

namespace {

// Texts arrive through one buffer of this size: at most 253 characters and
// the NUL.
const unsigned short kReadBuffer = 254;
// The server identifier is the hexadecimal number in the (at most) four
// characters after the category table's prefix.
const size_t kServerIdDigits = 4;

// Identifiers are kept to their 16 bits; the other numbers to 32.
unsigned short Identifier(unsigned long number) {
  return static_cast<unsigned short>(number & 0xFFFFu);
}
unsigned long Number32(unsigned long number) { return number & 0xFFFFFFFFul; }

}  // namespace

unsigned long CXCatalog::OpenCatalog() {
  orvanel::CatalogState* state = m_pState;
  // Any file of the category table, in whatever case the system wrote it,
  // names the catalog; of several, the first in name order, so that the
  // catalog opened does not depend on how the system lists the directory.
  const std::string pattern =
      state->catalog_path + "\\" + m_cszCatalogCategoryDBName + "*.*";
  std::string entry;
  if (!orvanel::Env::Current()->FindFirstMatch(pattern.c_str(), &entry).ok()) return 0;

  // The name itself must carry the prefix as written: "cat_01a2.dbf"
  // matched the search but names no catalog.
  unsigned long result = 0;
  const size_t at = entry.find(m_cszCatalogCategoryDBName);
  if (at != std::string::npos) {
    const size_t prefix = std::char_traits<char>::length(m_cszCatalogCategoryDBName);
    const std::string digits = entry.substr(at + prefix, kServerIdDigits);
    unsigned int number = 0;
    if (std::sscanf(digits.c_str(), "%x", &number) == 1) {
      m_usServerID = static_cast<unsigned short>(number & 0xFFFFu);
    }
    SetServerID(m_usServerID);
    // The tables are renamed from here on, away from where CreateCatalog
    // put them.
    state->created_category_table.clear();
    state->created_service_table.clear();
    state->created_broadcaster_table.clear();
    state->created_data_path_table.clear();
    result = 1;
  }
  if (result != 1) return result;

  state->ForgetFieldPositions();
  // Opened in this order, each table's name recorded as it is reached, so
  // that DestroyCatalog later removes what was opened. The first table that
  // does not open ends the sequence.
  struct Step {
    CXDataBaseL* table;
    const char* prefix;
    std::string* name;
  };
  const Step steps[] = {
      {state->category_table, m_cszCatalogCategoryDBName, &state->category_table_name},
      {state->service_table, m_cszCatalogServiceDBName, &state->service_table_name},
      {state->broadcaster_table, m_cszCatalogBroadcasterDBName, &state->broadcaster_table_name},
      {state->data_path_table, m_cszCatalogDataPathDBName, &state->data_path_table_name},
  };
  for (size_t t = 0; t < orvanel::kCatalogTableCount; ++t) {
    const Step& step = steps[t];
    *step.name = state->catalog_path + "\\" + step.prefix + state->server_id_text;
    step.table->SetTableName(step.name->c_str());
    // What the table's writer rebuilds is what CreateCatalog makes.
    orvanel::SetLayoutTag(step.table, orvanel::CatalogTableLayout(t).tag, orvanel::kCatalogTagKey,
                          orvanel::kCatalogTagFilter);
    result = step.table->OpenTable();
    if (result != 1) break;
  }
  return result;
}

unsigned long CXCatalog::CloseCatalog() {
  m_pState->category_table->CloseTable();
  m_pState->service_table->CloseTable();
  m_pState->broadcaster_table->CloseTable();
  m_pState->data_path_table->CloseTable();
  return 1;
}

// GetFirst and GetNext: a null record leaves the table where it is; a row
// is read only when the move found one.

unsigned long CXCatalog::GetFirst(CXCatalogSvc* record) {
  if (record == nullptr || m_pState->service_table->GoTop() != 1) return 0;
  return Read(record);
}

unsigned long CXCatalog::GetFirst(CXCatalogCategory* record) {
  if (record == nullptr || m_pState->category_table->GoTop() != 1) return 0;
  return Read(record);
}

unsigned long CXCatalog::GetFirst(CXBroadcaster* record) {
  if (record == nullptr || m_pState->broadcaster_table->GoTop() != 1) return 0;
  return Read(record);
}

unsigned long CXCatalog::GetFirst(CXDataPath* record) {
  if (record == nullptr || m_pState->data_path_table->GoTop() != 1) return 0;
  return Read(record);
}

unsigned long CXCatalog::GetNext(CXCatalogSvc* record) {
  if (record == nullptr || m_pState->service_table->GoNext() != 1) return 0;
  return Read(record);
}

unsigned long CXCatalog::GetNext(CXCatalogCategory* record) {
  if (record == nullptr || m_pState->category_table->GoNext() != 1) return 0;
  return Read(record);
}

unsigned long CXCatalog::GetNext(CXBroadcaster* record) {
  if (record == nullptr || m_pState->broadcaster_table->GoNext() != 1) return 0;
  return Read(record);
}

unsigned long CXCatalog::GetNext(CXDataPath* record) {
  if (record == nullptr || m_pState->data_path_table->GoNext() != 1) return 0;
  return Read(record);
}

// Each Read gives every field to the record as soon as it is read; the
// first field that cannot be read ends it with that result, leaving the
// record's later fields as they were. The setters' refusals do not stop it.
// The fields are named once per opened table (FieldPositions) and read by
// position, in the order catalog_fields.h lists them.

unsigned long CXCatalog::Read(CXCatalogSvc* record) {
  CXDataBaseL* table = m_pState->service_table;
  const int* at = m_pState->service_fields.Find(table, orvanel::ServiceFieldNames());
  char text[kReadBuffer] = {};
  unsigned long number = 0;
  unsigned long result = table->ReadFieldAt(at[0], &number);
  if (result != 1) return result;
  record->SetID(Identifier(number));
  result = table->ReadFieldAt(at[1], text, kReadBuffer);
  if (result != 1) return result;
  // The address and the free flag are only in the encoded text; the caller
  // decodes it.
  record->SetEncodedProtocolAddress(text);
  record->SetProtocolAddress(0);
  result = table->ReadFieldAt(at[2], &number);
  if (result != 1) return result;
  record->SetDataChannel(Number32(number));
  result = table->ReadFieldAt(at[3], &number);
  if (result != 1) return result;
  record->SetServiceType(Number32(number));
  result = table->ReadFieldAt(at[4], text, kReadBuffer);
  if (result != 1) return result;
  unsigned short ids[orvanel::kDataPathListEntries];
  orvanel::ParseDataPathList(text, ids);
  record->SetDataPathID(ids, sizeof ids);
  return 1;
}

unsigned long CXCatalog::Read(CXCatalogCategory* record) {
  CXDataBaseL* table = m_pState->category_table;
  const int* at = m_pState->category_fields.Find(table, orvanel::CategoryFieldNames());
  char text[kReadBuffer] = {};
  unsigned long number = 0;
  unsigned long result = table->ReadFieldAt(at[0], &number);
  if (result != 1) return result;
  record->SetID(Identifier(number));
  result = table->ReadFieldAt(at[1], &number);
  if (result != 1) return result;
  record->SetParentID(Identifier(number));
  result = table->ReadFieldAt(at[2], text, kReadBuffer);
  if (result != 1) return result;
  record->SetName(text);
  result = table->ReadFieldAt(at[3], &number);
  if (result != 1) return result;
  record->SetSvcID(Identifier(number));
  result = table->ReadFieldAt(at[4], text, kReadBuffer);
  if (result != 1) return result;
  record->SetInfoFile(text);
  return 1;
}

unsigned long CXCatalog::Read(CXBroadcaster* record) {
  CXDataBaseL* table = m_pState->broadcaster_table;
  const int* at = m_pState->broadcaster_fields.Find(table, orvanel::BroadcasterFieldNames());
  char text[kReadBuffer] = {};
  unsigned long number = 0;
  unsigned long result = table->ReadFieldAt(at[0], &number);
  if (result != 1) return result;
  record->SetID(Identifier(number));
  result = table->ReadFieldAt(at[1], text, kReadBuffer);
  if (result != 1) return result;
  // An acronym the record refuses (empty, or longer than eight characters)
  // leaves its previous one; the row still counts as read.
  record->SetAcronym(text);
  return 1;
}

unsigned long CXCatalog::Read(CXDataPath* record) {
  CXDataBaseL* table = m_pState->data_path_table;
  const int* at = m_pState->data_path_fields.Find(table, orvanel::DataPathFieldNames());
  unsigned long number = 0;
  unsigned long result = table->ReadFieldAt(at[0], &number);
  if (result != 1) return result;
  record->SetID(Identifier(number));
  result = table->ReadFieldAt(at[1], &number);
  if (result != 1) return result;
  record->SetBroadcasterID(Identifier(number));
  result = table->ReadFieldAt(at[2], &number);
  if (result != 1) return result;
  record->SetDataLinkType(static_cast<CXDataPath::DataLinkType_t>(Number32(number)));
  return 1;
}
