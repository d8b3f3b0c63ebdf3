// A catalog for people: its four tables as aligned text tables, each
// field in the columns its kind's table gives it (model/record_fields.h:
// services with their protocol address as decimal, hexadecimal and dotted
// quad), and the category tree. Texts are UTF-8, aligned by characters; a control
// character in one (such as U+0081, which a table's undefined byte 0x81
// stands for) is shown as its escape "\u0081", as dump --json writes it,
// so that it neither acts on the terminal nor hides.

#ifndef ORVANEL_TOOLS_ORVANEL_IO_CATALOG_PRINT_H_
#define ORVANEL_TOOLS_ORVANEL_IO_CATALOG_PRINT_H_

#include <string>

#include "model/catalog_model.h"

namespace orvanel_cli {

std::string RenderCatalog(const Catalog& catalog);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_IO_CATALOG_PRINT_H_
