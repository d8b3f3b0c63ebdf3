// What the catalog tests share: a scratch directory that is the current
// directory (CreateCatalog creates its tables there), records built in one
// line, and direct reads of a table's files.

#ifndef ORVANEL_TESTS_CATALOG_CATALOG_TEST_HELPER_H_
#define ORVANEL_TESTS_CATALOG_CATALOG_TEST_HELPER_H_

#include <string>
#include <vector>

#include "orvanel/CXCatalog.h"
#include "support/catalog_records.h"
#include "support/test_support.h"

namespace orvanel_test {

// A fresh scratch directory that is the process's current directory for
// the object's life; the previous one is restored before it is removed.
class InScratchDir {
 public:
  InScratchDir() = default;
  InScratchDir(const InScratchDir&) = delete;
  InScratchDir& operator=(const InScratchDir&) = delete;

  const std::string& path() const { return dir_.path(); }
  std::string operator/(const std::string& name) const { return dir_ / name; }

 private:
  ScratchDir dir_;  // made before it is entered, removed after it is left
  InDirectory in_dir_{dir_.path()};
};

// A field of every row of the table `name` (a path without extension), read
// through the table store, as text; numbers in decimal.
std::vector<std::string> ColumnText(const std::string& name, const char* field);
std::vector<unsigned long> ColumnNumber(const std::string& name, const char* field);

struct FieldInfo {
  std::string name;
  char type;
  int width;
  int decimals;
  bool operator==(const FieldInfo& other) const {
    return name == other.name && type == other.type && width == other.width &&
           decimals == other.decimals;
  }
};
// The field descriptors in the header of a data file, in file order.
std::vector<FieldInfo> DataFileFields(const std::string& dbf_path);

// The lookup file's content once the catalog that wrote it is gone.
std::string LookupFileBytes(const std::string& directory);

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_CATALOG_CATALOG_TEST_HELPER_H_
