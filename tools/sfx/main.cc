// The package program: an archive's receiver runs it to unpack the files
// appended to it.
//
//   NAME.exe [DIR]
//
// extracts every file into DIR (made if missing, once the package has been
// found sound), or into the current directory. Exit status 0 on success;
// otherwise a message on stderr, status 1 (2 for a wrong command line), and
// nothing extracted. Ended by an interrupt, a request to terminate or a
// closed terminal, it undoes what it extracted and ends by that signal.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fsbase/file_util.h"
#include "fsbase/interrupt.h"
#include "fsbase/message.h"
#include "sfx/extract.h"
#include "zip/byte_source.h"

namespace {

void Usage(const char* program, std::FILE* to) {
  std::fputs("usage: ", to);
  std::fputs(program, to);
  std::fputs(
      " [DIR]\n"
      "Extracts the files of this package into DIR (made when missing), or "
      "into the current directory.\n",
      to);
}

int Fail(const char* program, const char* what) {
  std::fputs(program, stderr);
  std::fputs(": ", stderr);
  std::fputs(what, stderr);
  std::fputs("\n", stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvanel;
  const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "package";
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    Usage(program, stdout);
    return 0;
  }
  // A word that looks like an option is never taken for a directory: an
  // operator who typed --version must not find the files extracted there.
  // A directory of such a name is still reached as ./-name.
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    if (argc == 2) {
      std::fputs(program, stderr);
      std::fputs(": unknown option ", stderr);
      std::fputs(argv[1], stderr);
      std::fputs("\n", stderr);
    }
    Usage(program, stderr);
    return 2;
  }
  const char* target = argc == 2 ? argv[1] : ".";
  // An interrupt, a request to terminate or a closed terminal is seen by
  // the extraction at its next step, which then undoes everything it did;
  // the program ends by the signal afterwards.
  fsbase::RecordEndRequests();

  // The archive is read from the very file that runs, opened once (see
  // OpenSelf), not from whatever file now has the program's name.
  fsbase::Message error;
  zip::ByteSource source;
  std::FILE* self = fsbase::OpenSelf();
  if (self == nullptr) {
    error.Set() << "cannot open the program's own file: " << fsbase::LastErrorText();
    return Fail(program, error.c_str());
  }
  if (!source.Adopt(self, "the program's own file", &error)) {
    return Fail(program, error.c_str());
  }
  const bool extracted = sfx::ExtractArchive(&source, target, &error);
  fsbase::EndAsRequested();
  if (!extracted) return Fail(program, error.c_str());
  return 0;
}
