// The catalog's tables say their texts are in code page 1252 (the header's
// code page mark), and so they are: the C interface and the command read
// and write UTF-8, and convert every text on its way into or out of a
// table, so that any reader of the tables that honours the mark shows what
// the caller gave. The C++ classes pass bytes through unchanged.
//
// The five bytes 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) are
// taken as the characters of the same number (U+0081 and so on) both
// ways, so that whatever bytes a table holds come out as text and go back
// in as the same bytes.

#ifndef ORVANEL_TEXT_CODE_PAGE_H_
#define ORVANEL_TEXT_CODE_PAGE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvanel {

// Where a UTF-8 text holds a character that 1252 cannot: the character
// (from 1), its code point and its UTF-8 bytes.
struct Unmappable {
  size_t character = 0;
  uint32_t code_point = 0;
  std::string utf8;
};

// `utf8` (well formed, as the JSON reader hands it over) in 1252. false,
// with *unmappable set, at the first character 1252 cannot hold.
bool Utf8ToCp1252(const std::string& utf8, std::string* cp1252, Unmappable* unmappable);

// Whether `text` is well-formed UTF-8 (no overlong form, no surrogate).
bool WellFormedUtf8(const std::string& text);

// Bytes of a 1252 table as UTF-8; every byte has its character.
std::string Cp1252ToUtf8(const std::string& cp1252);

// Texts that catalogs made before held as UTF-8 bytes: taken as UTF-8 when
// they are well-formed UTF-8, else as 1252, so that a table mixing the two
// still reads.
std::string LegacyTextToUtf8(const std::string& bytes);

// The characters in a UTF-8 text, as a terminal lays them out: the width
// a column gives it (every character of 1252 takes one place).
size_t CharacterCount(const std::string& utf8);

// "U+20AC".
std::string CodePointName(uint32_t code_point);

}  // namespace orvanel

#endif  // ORVANEL_TEXT_CODE_PAGE_H_
