// The extractor's executable, built for the same system as zip2exe and
// compiled into it, so that zip2exe needs no file beside it.

#ifndef ORVANEL_TOOLS_ZIP2EXE_STUB_PROGRAM_H_
#define ORVANEL_TOOLS_ZIP2EXE_STUB_PROGRAM_H_

#include <cstddef>

namespace orvanel::zip2exe {

extern const unsigned char kStubProgram[];
extern const size_t kStubProgramSize;

}  // namespace orvanel::zip2exe

#endif  // ORVANEL_TOOLS_ZIP2EXE_STUB_PROGRAM_H_
