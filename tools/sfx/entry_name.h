// Which entry names the extractor will write. A name is a relative path with
// "/" between its parts; anything that could land outside the target
// directory, or that one of our two systems would read differently from the
// other, is refused: absolute paths, drive letters and stream names (":"),
// backslashes, "." and ".." parts (and parts of only dots and blanks, which
// Windows trims to them), empty parts, control characters, the characters
// Windows forbids in names, and Windows device names such as "NUL" or
// "com1.txt". The same archive then behaves the same on both systems.

#ifndef ORVANEL_TOOLS_SFX_ENTRY_NAME_H_
#define ORVANEL_TOOLS_SFX_ENTRY_NAME_H_

#include <cstddef>

namespace orvanel::sfx {

// Returns null when the size bytes at name may be extracted, else why they
// may not: a phrase that follows "its name" in a message.
const char* CheckEntryName(const char* name, size_t size);

}  // namespace orvanel::sfx

#endif  // ORVANEL_TOOLS_SFX_ENTRY_NAME_H_
