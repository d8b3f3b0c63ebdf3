// orvanel unpack: a received package extracted without running it, with the
// package program's own checks and writing.

#include <system_error>

#include "args.h"
#include "command.h"
#include "failure.h"
#include "paths.h"
#include "sfx/extract.h"
#include "zipfmt/byte_source.h"
#include "zipfmt/message.h"

namespace orvanel_cli {

namespace {

int RunUnpack(const std::vector<std::string>& words) {
  Args args = Args::Parse(words, {}, 1, 2);
  const std::string& package = args.positional()[0];
  RequireFileToRead(package);
  fs::path target = AbsoluteDir(args.positional().size() > 1 ? args.positional()[1] : ".");
  std::error_code exists;
  if (fs::exists(target, exists) && !fs::is_directory(target, exists)) {
    BadInput(PathText(target) + ": not a directory");
  }
  orvanel::zip::Message error;
  orvanel::zip::ByteSource source;
  if (!source.OpenFile(package.c_str(), &error)) Failed(error.c_str());
  std::error_code made;
  fs::create_directories(target, made);
  if (made) Failed("cannot make " + PathText(target) + ": " + made.message());
  if (!orvanel::sfx::ExtractArchive(&source, PathText(target).c_str(), &error)) {
    Failed(package + ": " + error.c_str());
  }
  return kExitOk;
}

}  // namespace

const Command kUnpackCommand = {
    "unpack",
    "PACKAGE [DIR]",
    "Extract a received package program without running it.",
    "Extracts the files of PACKAGE, a CTLG<sid>.exe made on Linux or on\n"
    "Windows, into DIR (made when missing) or the current directory, as the\n"
    "package program itself would, but without running a program that came\n"
    "over the broadcast. The whole package is checked first (every name, size\n"
    "and CRC; no name may land outside DIR), and a package with any fault is\n"
    "refused with nothing written. A table of DIR that another program is\n"
    "writing is not replaced: the package is refused. Each file is written\n"
    "beside its target and renamed into place, so a program reading the old\n"
    "tables keeps reading whole files.\n"
    "\n"
    "Exit status: 0 extracted; 1 refused (a damaged or hostile package, a table\n"
    "in use, a file that cannot be written); 2 bad usage.\n",
    RunUnpack,
};

}  // namespace orvanel_cli
