// How a field of a record is read out, by name, by position or through a
// RowView, with the one set of rules of CXDataBase::ReadField: a text
// without its padding blanks, cut to the caller's buffer; a number by the
// strict 32-bit grammar, damage told from a missing field.
//
// A RowView is the current record of a table with its fields, for a
// caller that reads every field of the row it has just moved to: the
// record is looked up once for the row instead of once a field, and each
// read is a few comparisons before the field's own decoding. It holds
// until the table moves, is written or closed; the catalog's walk takes
// one after each step and reads its fields through it.

#ifndef ORVANEL_XBASE_ROW_VIEW_H_
#define ORVANEL_XBASE_ROW_VIEW_H_

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/status.h"
#include "xbase/dbf/field_value.h"
#include "xbase/dbf/table_file.h"
#include "xbase/file_status.h"

namespace orvanel {

// Field f of `record` as a text into `buffer` of `size` bytes: false
// without a record, without such a field or for a field that holds no
// text. The caller has checked the buffer.
inline bool ReadFieldText(const char* record, const FieldInfo* f, char* buffer, unsigned size) {
  if (f == nullptr || record == nullptr || !IsText(*f)) return false;
  size_t begin = 0, length = 0;
  TrimField(record + f->offset, f->width, IsNumeric(*f), &begin, &length);
  // A text longer than the buffer is cut to fit: the catalog reads the
  // widest fields into buffers one byte too small for their full width.
  if (length > size - 1) length = size - 1;
  std::memcpy(buffer, record + f->offset + begin, length);
  buffer[length] = '\0';
  return true;
}

// Field f of `record` as a number: 87 without a record or such a field,
// 13 for a field the number grammar does not accept or a value beyond the
// 32 bits callers keep on every platform (damage, which a walk must not
// take for its end). The caller has checked `value`.
inline Status ReadFieldNumber(const char* record, const FieldInfo* f, unsigned long* value) {
  if (f == nullptr || record == nullptr || !(IsNumeric(*f) || f->type == 'C')) {
    return InvalidParameter();
  }
  bool negative = false;
  uint32_t magnitude = 0;
  if (!ReadWholeNumber32(record + f->offset, f->width, &negative, &magnitude)) {
    return InvalidData();
  }
  // A negative number comes back as its two's complement (field_value.h).
  *value = WholeNumberValue<unsigned long>(negative, magnitude);
  return Status();
}

// CXDataBase's results of a read: 1 for success; for a number 13 for
// damage, 0 for anything else.
inline unsigned long ReadResult(bool ok) { return ok ? 1 : 0; }
inline unsigned long ReadResult(Status s) {
  if (s.ok()) return 1;
  return s.code() == system_error::kInvalidData ? s.code() : 0;
}

class RowView {
 public:
  // No record: every read gives 0.
  RowView() = default;
  RowView(const char* record, const std::vector<FieldInfo>& fields)
      : record_(record), fields_(fields.data()), count_(fields.size()) {}

  // CXDataBase::ReadFieldAt of the viewed record, with the same results.
  // The text's is not inline (row_view.cc): inlined into a caller whose
  // buffer has a known size, its copy of the text is compiled to a string
  // instruction that costs more than the library's copy for short texts.
  unsigned long ReadFieldAt(int position, char* buffer, unsigned short size) const;
  unsigned long ReadFieldAt(int position, unsigned long* value) const {
    if (value == nullptr) return 0;
    return ReadResult(ReadFieldNumber(record_, FieldAt(position), value));
  }

 private:
  const FieldInfo* FieldAt(int position) const {
    return static_cast<unsigned>(position) < count_ ? &fields_[static_cast<unsigned>(position)]
                                                    : nullptr;
  }

  const char* record_ = nullptr;
  const FieldInfo* fields_ = nullptr;
  size_t count_ = 0;
};

}  // namespace orvanel

#endif  // ORVANEL_XBASE_ROW_VIEW_H_
