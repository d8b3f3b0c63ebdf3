// Bytes from a file shown in a message: what would not print is written
// "\xNN", so that the message reaches the terminal as it was meant.

#ifndef ORVANEL_TOOLS_ORVANEL_PRINTABLE_H_
#define ORVANEL_TOOLS_ORVANEL_PRINTABLE_H_

#include <string>

namespace orvanel_cli {

std::string Printable(const std::string& text);
// The same for a message of several lines: its line ends stay.
std::string PrintableLines(const std::string& text);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_PRINTABLE_H_
