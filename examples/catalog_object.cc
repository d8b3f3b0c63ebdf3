// A small program on the public interface: makes a catalog object,
// configures it and prints what it holds.

#include <cstdio>

#include "orvanel/Orvanel.h"

int main() {
  CXCatalog catalog;
  catalog.SetServerID(0x12);
  catalog.SetCatalogPath("incoming");
  catalog.SetDBPath("root\\db");
  catalog.SetWorkingPath("root\\work");
  catalog.SetComputerNameA("SENDER");

  char message[128];
  unsigned long code = catalog.GetLastError(message, sizeof message);
  std::printf("Orvanel %s\n", ORVANEL_VERSION);
  std::printf("server identifier text 0012 gives tables CAT_0012, SVC_0012, BRDC0012, DPAT0012\n");
  std::printf("numeric server identifier before opening: %u\n",
              static_cast<unsigned>(catalog.GetServerID()));
  std::printf("last error: %lu \"%s\"\n", code, message);
  std::printf("Connect() = %lu\n", catalog.Connect());

  CXCatalog copy(catalog);
  std::printf("a copy shares the configuration; its last error: %lu\n",
              copy.GetLastError(nullptr, 0));
  return 0;
}
