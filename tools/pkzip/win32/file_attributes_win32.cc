#include "pkzip/file_attributes.h"

namespace orvanel::pkzip {

void DescribeAttributes(const std::string&, zip::FileEntry* e) {
  e->version_made_by = 20;        // MS-DOS attributes, format 2.0
  e->external_attributes = 0x20;  // DOS "archive" bit
}

}  // namespace orvanel::pkzip
