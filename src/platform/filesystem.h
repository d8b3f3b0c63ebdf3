// The system code page as the catalog needs to know it when it cuts names:
// where a character starts. The calls on files and directories are the
// Env's (env.h).

#ifndef ORVANEL_PLATFORM_FILESYSTEM_H_
#define ORVANEL_PLATFORM_FILESYSTEM_H_

namespace orvanel {

// True when `byte` starts a double-byte character of the system code page,
// so that the byte after it is never read as a character of its own (the
// second byte of such a character may equal "\"). Always false where the
// system code page is UTF-8: no byte of a multi-byte character is a
// separator or any other ASCII character there.
bool IsDbcsLeadByte(unsigned char byte);

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_FILESYSTEM_H_
