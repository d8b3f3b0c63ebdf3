#include "xbase/table_layout_tag.h"

#include "xbase/table_state.h"
#include "xbase/table_store.h"

namespace orvanel {

namespace {

// The table object's state, reached as its class lets a derived class
// reach it: the public face stays as it is.
struct StateOf : CXDataBase {
  static TableState* Get(CXDataBase* table) { return (table->*(&StateOf::state_)).get(); }
};

}  // namespace

void SetLayoutTag(CXDataBase* table, const char* name, const char* key, const char* filter) {
  if (table == nullptr || name == nullptr || key == nullptr) return;
  TagDefinition tag;
  tag.name = name;
  tag.key = key;
  tag.filter = filter != nullptr ? filter : "";
  StateOf::Get(table)->set_layout_tag(tag);
}

}  // namespace orvanel
