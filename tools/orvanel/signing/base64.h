// The base64 of the key and signature files: the standard alphabet with
// "=" padding, read strictly (no spaces, no missing or extra padding, no
// stray bits), so one text has one meaning.

#ifndef ORVANEL_TOOLS_ORVANEL_SIGNING_BASE64_H_
#define ORVANEL_TOOLS_ORVANEL_SIGNING_BASE64_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvanel_cli {

std::string Base64Encode(const uint8_t* data, size_t size);

// Decodes `text` into exactly `size` bytes at `out`. False when the text is
// not base64 or does not hold exactly that many bytes; `out` may then hold
// part of the result (the caller wipes it when it is secret).
bool Base64DecodeExactly(const std::string& text, uint8_t* out, size_t size);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_SIGNING_BASE64_H_
