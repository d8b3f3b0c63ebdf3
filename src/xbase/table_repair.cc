#include "xbase/table_repair.h"

#include "xbase/table_state.h"

namespace orvanel {

unsigned long RepairTable(const char* name, std::vector<std::string>* repairs) {
  repairs->clear();
  TableState table;
  table.set_name(name);
  unsigned long err = table.Open();
  if (err != 1) return err;
  err = table.BecomeWriter();
  *repairs = table.repairs();
  table.Close();
  return err;
}

}  // namespace orvanel
