// FieldPositions keeps where the fields that the catalog reads and writes
// lie in one of its tables. They are found by name at the first row read
// or written after the table was opened or created, so that every later
// row goes to its fields by position instead of searching the table's
// fields by name each time.

#ifndef ORVANEL_CATALOG_FIELD_POSITIONS_H_
#define ORVANEL_CATALOG_FIELD_POSITIONS_H_

#include <cstddef>

class CXDataBase;

namespace orvanel {

class FieldPositions {
 public:
  // The most fields a catalog table has.
  static const size_t kMaxFields = 5;

  // To be called whenever the table is opened or created anew: a table of
  // the same name may have its fields elsewhere.
  void Forget() { known_ = false; }

  // The positions in `table` of the fields called `names` (at most
  // kMaxFields), -1 for a field the table does not have; found once, then
  // kept until Forget.
  template <size_t N>
  const int* Find(CXDataBase* table, const char* const (&names)[N]) {
    static_assert(N <= kMaxFields, "a catalog table has at most five fields");
    if (!known_) Look(table, names, N);
    return positions_;
  }

 private:
  void Look(CXDataBase* table, const char* const* names, size_t count);

  bool known_ = false;
  int positions_[kMaxFields] = {};
};

}  // namespace orvanel

#endif  // ORVANEL_CATALOG_FIELD_POSITIONS_H_
