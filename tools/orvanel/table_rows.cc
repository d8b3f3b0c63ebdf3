#include "table_rows.h"

#include <cctype>
#include <memory>

#include "xbase/dbf/field_value.h"
#include "xbase/dbf/record_cursor.h"

namespace orvanel_cli {

namespace {

bool SameName(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::toupper(static_cast<unsigned char>(*a)) !=
        std::toupper(static_cast<unsigned char>(*b))) {
      return false;
    }
  }
  return *a == *b;
}

}  // namespace

const orvanel::FieldInfo* RowView::Find(const char* field) const {
  for (const orvanel::FieldInfo& f : table_.fields()) {
    if (SameName(f.name, field)) return &f;
  }
  return nullptr;
}

std::string RowView::Text(const char* field) const {
  const orvanel::FieldInfo* f = Find(field);
  if (f == nullptr) return "";
  size_t begin = 0;
  size_t length = 0;
  orvanel::TrimField(bytes_ + f->offset, f->width, false, &begin, &length);
  return std::string(bytes_ + f->offset + begin, length);
}

bool RowView::Number(const char* field, uint32_t* value) const {
  const orvanel::FieldInfo* f = Find(field);
  if (f == nullptr) return false;
  const char* text = bytes_ + f->offset;
  if (orvanel::IsOverflowFill(text, f->width)) {
    *value = 0;
    return true;
  }
  bool negative = false;
  uint64_t magnitude = 0;
  if (!orvanel::ParseWholeNumber(text, f->width, &negative, &magnitude)) return false;
  if (!negative) {
    if (magnitude > UINT32_MAX) return false;
    *value = static_cast<uint32_t>(magnitude);
  } else {
    if (magnitude > uint64_t{UINT32_MAX} / 2 + 1) return false;
    *value = 0u - static_cast<uint32_t>(magnitude);
  }
  return true;
}

unsigned long ReadLiveRows(const std::string& data_path,
                           const std::function<void(uint32_t, const RowView&)>& visit) {
  orvanel::TableFile* opened = nullptr;
  unsigned long err = orvanel::TableFile::Open(data_path.c_str(), false, &opened);
  if (err != 0) return err;
  std::unique_ptr<orvanel::TableFile> table(opened);
  orvanel::RecordCursor cursor;
  for (uint32_t r = 0; r < table->record_count(); ++r) {
    const char* bytes = cursor.At(*table, r);
    if (bytes == nullptr) return orvanel::kErrorInvalidData;
    if (bytes[0] == '*') continue;
    visit(r + 1, RowView(*table, bytes));
  }
  return 0;
}

}  // namespace orvanel_cli
