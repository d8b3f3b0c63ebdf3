// Turning an archive into a self-extracting program: the extractor's
// executable, then the archive, with every offset in the archive's central
// directory and end record moved by the length of the executable. Readers
// that expect offsets from the start of the file (most do) read the result
// as an ordinary archive; the extractor finds the archive through the end
// record at the end of its own file.

#ifndef ORVANEL_TOOLS_ZIP2EXE_SELF_EXTRACTOR_H_
#define ORVANEL_TOOLS_ZIP2EXE_SELF_EXTRACTOR_H_

#include <cstddef>
#include <string>

namespace orvanel::zip2exe {

// Writes program followed by the archive at zip_path to exe_path, replacing
// it; on Linux the result is made executable. Fails without leaving exe_path
// behind when the archive is damaged or the result would reach 4 GiB.
bool MakeSelfExtractor(const unsigned char* program, size_t program_size,
                       const std::string& zip_path, const std::string& exe_path,
                       std::string* error);

}  // namespace orvanel::zip2exe

#endif  // ORVANEL_TOOLS_ZIP2EXE_SELF_EXTRACTOR_H_
