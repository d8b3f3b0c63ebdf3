// Creating or updating an archive from the files of one directory.
//
// Files that match one of the patterns replace the entries of the same name
// (in place, keeping the archive's order); other entries are kept as they
// are; matching files the archive does not hold yet are added at its end, in
// name order. Only regular files directly in the directory are taken, never
// the archive itself.
//
// The new archive is written beside the old one, as a new file under a fresh
// name (fsbase/replacing_file.h), and renamed over it only once complete, so
// a failure leaves the old archive untouched and a link planted in the
// directory is never written through.

#ifndef ORVANEL_TOOLS_PKZIP_ARCHIVE_UPDATE_H_
#define ORVANEL_TOOLS_PKZIP_ARCHIVE_UPDATE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace orvanel::pkzip {

struct UpdateOptions {
  std::string archive;                // path of the archive, made if missing
  std::vector<std::string> patterns;  // DOS patterns, see orvanel/dos_pattern.h
  std::string directory = ".";        // where the files are taken from
  int level = 9;                      // deflate level
  // Files are compressed ahead, several at once, up to this many bytes in
  // all; the others are deflated while the archive is written.
  uint64_t ahead_budget = 256u << 20;
};

// The name under which an archive argument is used: as given when its last
// part has an extension, else with ".zip" added.
std::string ArchivePathFor(const std::string& argument);

// Fails, leaving everything as it was, when nothing matches, when the old
// archive cannot be read, or when a file or the archive would reach 4 GiB.
bool UpdateArchive(const UpdateOptions& options, std::string* error);

}  // namespace orvanel::pkzip

#endif  // ORVANEL_TOOLS_PKZIP_ARCHIVE_UPDATE_H_
