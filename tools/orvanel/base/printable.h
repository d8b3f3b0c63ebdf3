// Bytes from a file shown in a message: what would not print is written
// "\xNN", so that the message reaches the terminal as it was meant.

#ifndef ORVANEL_TOOLS_ORVANEL_BASE_PRINTABLE_H_
#define ORVANEL_TOOLS_ORVANEL_BASE_PRINTABLE_H_

#include <string>

namespace orvanel_cli {

std::string Printable(const std::string& text);

// The same for a text that is meant as UTF-8 (a name as the operator typed
// it, a table's text converted from its code page): its characters are
// kept; control characters (U+0080 to U+009F as "\u0081" and so on) and
// bytes that are not well-formed UTF-8 are escaped.
std::string PrintableText(const std::string& text);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_BASE_PRINTABLE_H_
