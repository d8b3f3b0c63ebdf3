// A program outside the tree, linked against an installed Orvanel.
#include <orvanel/Orvanel.h>

int main() {
  CXCatalog catalog;
  catalog.SetServerID(0x12);
  return catalog.Connect() == 0 && catalog.GetServerID() == 0 ? 0 : 1;
}
