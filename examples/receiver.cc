// receiver: the receiving side. Runs the package program that sender left
// in cat/out, as a receiver runs what arrived, in the empty directory
// incoming/, then opens the extracted catalog and walks it, printing each
// service with its decoded protocol address.

#include <orvanel/Orvanel.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

int main() {
  const fs::path program = fs::current_path() / "cat" / "out" / "CTLG0012.exe";
  const fs::path incoming = fs::current_path() / "incoming";
  fs::create_directories(incoming);
  // What came over the broadcast may lack the permission to run.
  fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
  // CTLG<sid>.exe [DIR] extracts the eight table files into DIR; run in
  // incoming/, it extracts them there. The command names the program
  // relative to incoming/, so that no shell reads a drive or a space.
  fs::current_path(incoming);
  const std::string command = fs::path("../cat/out/CTLG0012.exe").make_preferred().string();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "receiver: %s failed\n", program.string().c_str());
    return 1;
  }

  CXCatalog received;
  received.SetCatalogPath(incoming.string().c_str());
  if (received.OpenCatalog() != 1) {
    std::fprintf(stderr, "receiver: no catalog in %s\n", incoming.string().c_str());
    return 1;
  }
  std::printf("catalog of server 0x%04x\n", received.GetServerID());
  CXCatalogSvc svc;
  unsigned long r;
  for (r = received.GetFirst(&svc); r == 1; r = received.GetNext(&svc)) {
    svc.DecodeProtocolAddress();  // address and free flag from the text
    const unsigned long a = svc.GetProtocolAddress();
    std::printf("service %u at %lu.%lu.%lu.%lu, %s\n", svc.GetID(), a >> 24, (a >> 16) & 255,
                (a >> 8) & 255, a & 255, svc.GetFree() ? "free" : "not free");
  }
  received.CloseCatalog();  // a reader leaves the files as they came
  return r == 0 ? 0 : 1;    // 0: the end of the table; 13: a row unreadable
}
