// Words for the system codes that reach the command: the library and the
// table store report failures as Windows system error codes on every
// platform ("NT #2" ends a packaging message), and an operator should not
// have to look a number up. One table, for every message of the command
// that carries a code. It stands alone (no other header of the command),
// so that it can move into the library as it is.

#ifndef ORVANEL_TOOLS_ORVANEL_STORE_SYSTEM_CODE_WORDS_H_
#define ORVANEL_TOOLS_ORVANEL_STORE_SYSTEM_CODE_WORDS_H_

namespace orvanel_cli {

// The words for `code` ("No such file or directory" for 2), or null for a
// code the library does not give.
const char* SystemCodeWords(unsigned long code);

// The code that a library message ends with ("...\nNT #2\n" gives 2); false
// when it ends with none.
bool SystemCodeOfMessage(const char* message, unsigned long* code);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_STORE_SYSTEM_CODE_WORDS_H_
