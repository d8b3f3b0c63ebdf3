#include "catalog/info_file_name.h"

namespace orvanel {

namespace {

// Bytes taken by the character that starts at text[i]: two for a lead byte
// with a byte after it, else one.
size_t CharLength(const std::string& text, size_t i, LeadByteTest is_lead) {
  if (i + 1 < text.size() && is_lead(static_cast<unsigned char>(text[i]))) return 2;
  return 1;
}

}  // namespace

std::string InfoFileName(const std::string& text, LeadByteTest is_lead) {
  size_t start = 0;
  bool separator = false;
  for (size_t i = 0; i < text.size(); i += CharLength(text, i, is_lead)) {
    if (text[i] == '\\' || text[i] == '/') {
      start = i + 1;
      separator = true;
    }
  }
  if (separator) return text.substr(start);
  // A drive is one single-byte character and ":".
  if (text.size() >= 2 && text[1] == ':' && CharLength(text, 0, is_lead) == 1) {
    return text.substr(2);
  }
  return text;
}

std::string CutToWidth(const std::string& text, size_t width, LeadByteTest is_lead) {
  if (text.size() <= width) return text;
  size_t end = 0;
  while (end < text.size()) {
    const size_t next = end + CharLength(text, end, is_lead);
    if (next > width) break;
    end = next;
  }
  return text.substr(0, end);
}

}  // namespace orvanel
