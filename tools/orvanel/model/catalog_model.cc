#include "model/catalog_model.h"

#include "model/record_fields.h"

namespace orvanel_cli {

namespace {

std::string Show(const std::string& text) { return "\"" + text + "\""; }
std::string Show(bool value) { return value ? "true" : "false"; }
std::string Show(uint32_t value) { return std::to_string(value); }
std::string Show(uint16_t value) { return std::to_string(value); }
std::string Show(const std::vector<uint16_t>& list) {
  std::string text = "[";
  for (size_t i = 0; i < list.size(); ++i) text += (i ? "," : "") + std::to_string(list[i]);
  return text + "]";
}

struct Names {
  const std::string& a;
  const std::string& b;
};

// Collects the first difference of one record's fields.
class FieldCompare {
 public:
  FieldCompare(const char* table, size_t index, uint16_t id, const Names& names)
      : names_(names), where_(RecordName(table, index, id)) {}
  template <typename T>
  FieldCompare& Field(const char* name, const T& a, const T& b) {
    if (difference_.empty() && !(a == b)) {
      difference_ = where_ + ": " + name + " is " + Show(a) + " in the " + names_.a + ", " +
                    Show(b) + " in the " + names_.b;
    }
    return *this;
  }
  const std::string& difference() const { return difference_; }

 private:
  const Names& names_;
  std::string where_;
  std::string difference_;
};

template <typename Record>
std::string Compare(size_t i, const Record& a, const Record& b, const Names& n) {
  FieldCompare compare(RecordKind<Record>::kTable, i, a.id, n);
  ForEachField<Record>(
      [&](const auto& field) { compare.Field(field.name, a.*field.member, b.*field.member); });
  return compare.difference();
}

template <typename Record>
std::string CompareTable(const std::vector<Record>& a, const std::vector<Record>& b,
                         const Names& n) {
  const char* table = RecordKind<Record>::kTable;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    std::string difference = Compare(i, a[i], b[i], n);
    if (!difference.empty()) return difference;
  }
  if (a.size() != b.size()) {
    return std::string(table) + ": " + std::to_string(a.size()) + " records in the " + n.a + ", " +
           std::to_string(b.size()) + " in the " + n.b;
  }
  return "";
}

}  // namespace

std::string RecordName(const char* table, size_t index, uint32_t id) {
  return std::string(table) + "[" + std::to_string(index) + "] (id " + std::to_string(id) + ")";
}

std::string FirstDifference(const Catalog& a, const Catalog& b, const std::string& a_name,
                            const std::string& b_name) {
  Names n{a_name, b_name};
  if (a.server != b.server) {
    return "server is " + std::to_string(a.server) + " in the " + a_name + ", " +
           std::to_string(b.server) + " in the " + b_name;
  }
  for (const std::string& difference :
       {CompareTable(a.broadcasters, b.broadcasters, n),
        CompareTable(a.data_paths, b.data_paths, n), CompareTable(a.services, b.services, n),
        CompareTable(a.categories, b.categories, n)}) {
    if (!difference.empty()) return difference;
  }
  return "";
}

}  // namespace orvanel_cli
