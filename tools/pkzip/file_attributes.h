// What an entry's central directory record says of its file beyond name,
// time and contents: the system the archive was made on and the file's
// attributes there. One half for posix, one for Windows.

#ifndef ORVANEL_TOOLS_PKZIP_FILE_ATTRIBUTES_H_
#define ORVANEL_TOOLS_PKZIP_FILE_ATTRIBUTES_H_

#include <string>

#include "zip/zip_writer.h"

namespace orvanel::pkzip {

// Sets e's version_made_by and external_attributes for the file at the
// UTF-8 path: on posix its Unix permissions (0644 when they cannot be
// read), on Windows the DOS "archive" bit.
void DescribeAttributes(const std::string& path, zip::FileEntry* e);

}  // namespace orvanel::pkzip

#endif  // ORVANEL_TOOLS_PKZIP_FILE_ATTRIBUTES_H_
