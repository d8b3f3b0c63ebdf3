// Turns an archive into a self-extracting package program:
//
//   zip2exe.exe NAME
//
// reads NAME.zip and writes NAME.exe, which receivers run to unpack the
// files. Silent on success (status 0); otherwise a message on stderr and
// status 1 (2 for a wrong command line), with no NAME.exe left half-made.

#include <cstdio>
#include <string>

#include "zip2exe/self_extractor.h"
#include "zip2exe/stub_program.h"

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr,
                 "usage: zip2exe.exe NAME\n"
                 "Makes the self-extracting program NAME.exe from NAME.zip.\n");
    return 2;
  }
  const std::string name = argv[1];
  std::string error;
  if (!orvanel::zip2exe::MakeSelfExtractor(orvanel::zip2exe::kStubProgram,
                                           orvanel::zip2exe::kStubProgramSize, name + ".zip",
                                           name + ".exe", &error)) {
    std::fprintf(stderr, "zip2exe: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
