// The archiver run by catalog packaging:
//
//   pkzip.exe -u ARCHIVE PATTERN...
//
// adds the files of the current directory that match a PATTERN (DOS style,
// "*.*" for every file) to ARCHIVE, replacing entries of the same names and
// making the archive when it does not exist; ARCHIVE without an extension
// gets ".zip". Silent on success (status 0); otherwise a message on stderr
// and status 1 (2 for a wrong command line), with the archive unchanged.

#include <cctype>
#include <cstdio>
#include <string>

#include "pkzip/archive_update.h"

namespace {

// Every byte of a package goes round the broadcast on every turn: zlib's
// smallest level, each file with the setting that packs it smallest
// (zip/zip_writer.cc). Measured on catalog tables (bench/package_tools),
// it still packs in less time than Info-ZIP's "-9", the files being
// deflated on several threads at once.
constexpr int kDeflateLevel = 9;

int Usage() {
  std::fprintf(stderr,
               "usage: pkzip.exe -u ARCHIVE PATTERN...\n"
               "Adds the files of the current directory that match a PATTERN "
               "(\"*.*\" for all)\n"
               "to ARCHIVE, replacing entries of the same name.\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::string(argv[1]).size() != 2 || argv[1][0] != '-' ||
      std::tolower(static_cast<unsigned char>(argv[1][1])) != 'u') {
    return Usage();
  }
  orvanel::pkzip::UpdateOptions options;
  options.archive = orvanel::pkzip::ArchivePathFor(argv[2]);
  options.patterns.assign(argv + 3, argv + argc);
  options.level = kDeflateLevel;
  std::string error;
  if (!orvanel::pkzip::UpdateArchive(options, &error)) {
    std::fprintf(stderr, "pkzip: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
