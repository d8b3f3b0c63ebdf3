// A catalog for people: its four tables as aligned text tables (services
// with their protocol address as decimal, hexadecimal and dotted quad) and
// the category tree.

#ifndef ORVANEL_TOOLS_ORVANEL_CATALOG_PRINT_H_
#define ORVANEL_TOOLS_ORVANEL_CATALOG_PRINT_H_

#include <string>

#include "catalog_model.h"

namespace orvanel_cli {

std::string RenderCatalog(const Catalog& catalog);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_CATALOG_PRINT_H_
