/*
 * Computes the size of the header area, fills it in place by offset, then appends the rows and the
 * end mark. Negative layout values mean "derive it from the arguments"; any other value goes into
 * the header unchecked, so a header can contradict the data that follows it. Rows are appended as
 * they come, whatever their length.
 */
#include "xbase/dbf_builder_helper.h"

namespace orvanel_test {

namespace {

// Overwrites `n` bytes that must already exist, lowest first, and drops higher bits: 65 in two
// bytes becomes 41 00.
void PutLe(std::string* b, size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) (*b)[at + i] = static_cast<char>(v >> (8 * i));
}

}  // namespace

std::string BuildDbf(const DbfLayout& layout, const std::vector<DbfFieldSpec>& fields,
                     const std::vector<std::string>& rows) {
  size_t laid_out =
      32 + 32 * fields.size() + (layout.terminator ? 1 : 0) + static_cast<size_t>(layout.extra);
  std::string b(laid_out, '\0');
  b[0] = static_cast<char>(layout.version);
  b[1] = 125;
  b[2] = 1;
  b[3] = 15;
  uint32_t count =
      layout.count < 0 ? static_cast<uint32_t>(rows.size()) : static_cast<uint32_t>(layout.count);
  PutLe(&b, 4, count, 4);
  PutLe(&b, 8,
        layout.header_length < 0 ? static_cast<uint32_t>(laid_out)
                                 : static_cast<uint32_t>(layout.header_length),
        2);
  // Starts at 1 for the deletion flag, so widths 5 and 30 give 36.
  int record_length = 1;
  for (const DbfFieldSpec& f : fields) record_length += f.width;
  PutLe(&b, 10,
        static_cast<uint32_t>(layout.record_length < 0 ? record_length : layout.record_length), 2);
  b[28] = static_cast<char>(layout.flags);
  b[29] = static_cast<char>(layout.code_page);
  uint32_t offset = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    size_t at = 32 + 32 * i;
    const DbfFieldSpec& f = fields[i];
    // Replaces as many bytes as it inserts, at most 11, so later descriptors keep their offsets
    // and short names keep their zero padding.
    b.replace(at, f.name.size() < 11 ? f.name.size() : 11, f.name.substr(0, 11));
    b[at + 11] = f.type;
    if (layout.displacements) PutLe(&b, at + 12, offset, 4);
    b[at + 16] = static_cast<char>(f.width);
    b[at + 17] = static_cast<char>(f.decimals);
    offset += static_cast<uint32_t>(f.width);
  }
  if (layout.terminator) b[32 + 32 * fields.size()] = 0x0D;
  for (const std::string& r : rows) b += r;
  if (layout.end_mark) b += '\x1a';
  return b;
}

}  // namespace orvanel_test
