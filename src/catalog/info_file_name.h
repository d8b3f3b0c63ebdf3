// The category table keeps only the file-name part of a category's info
// file: a receiver finds the file beside the catalog, not where the sender
// had it.
//
// Texts are in the system code page, where the second byte of a double-byte
// character may equal "\" or ":"; `is_lead` tells which bytes start such a
// character (the system's own test unless another code page is wanted).

#ifndef ORVANEL_CATALOG_INFO_FILE_NAME_H_
#define ORVANEL_CATALOG_INFO_FILE_NAME_H_

#include <cstddef>
#include <string>

#include "platform/filesystem.h"

namespace orvanel {

typedef bool (*LeadByteTest)(unsigned char byte);

// The text after its last "\" or "/"; when it has neither, the text without
// a leading drive ("E:"), else the whole text. So "D:\data\info\sports.htm"
// gives "sports.htm", "E:readme.txt" gives "readme.txt" and "notes" stays
// "notes".
std::string InfoFileName(const std::string& text, LeadByteTest is_lead = IsDbcsLeadByte);

// `text` cut to at most `width` bytes, never inside a double-byte character.
std::string CutToWidth(const std::string& text, size_t width,
                       LeadByteTest is_lead = IsDbcsLeadByte);

}  // namespace orvanel

#endif  // ORVANEL_CATALOG_INFO_FILE_NAME_H_
