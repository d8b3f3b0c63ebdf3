// Telling a table object the tag its table's layout gives the index, for
// the program that made the table (the catalog hands each of its tables
// the tag CreateCatalog gives it). The object's writer then rebuilds an
// index that is missing, damaged or holds another tag with this one (see
// TableState::set_layout_tag), so that what it rebuilds is what the
// program would have created.

#ifndef ORVANEL_XBASE_TABLE_LAYOUT_TAG_H_
#define ORVANEL_XBASE_TABLE_LAYOUT_TAG_H_

class CXDataBase;

namespace orvanel {

// Kept by `table` until replaced, across OpenTable and CloseTable.
void SetLayoutTag(CXDataBase* table, const char* name, const char* key, const char* filter);

}  // namespace orvanel

#endif  // ORVANEL_XBASE_TABLE_LAYOUT_TAG_H_
