// The table store's side of the maintenance tier: the check and the repair
// of one table, whether it is being written, and its rows read as the
// catalog reads them.

#include <string>
#include <vector>

#include "catalog/catalog_layout.h"
#include "orvanel/maintenance.h"
#include "platform/system_error.h"
#include "xbase/cdx/index_file.h"
#include "xbase/dbf/field_value.h"
#include "xbase/dbf/table_file.h"
#include "xbase/table_check.h"
#include "xbase/table_key.h"
#include "xbase/table_lock.h"
#include "xbase/table_repair.h"

namespace orvanel_maintenance {

namespace {

static_assert(sizeof(TableField::name) == sizeof(orvanel::FieldInfo::name), "field names");

// The tag CreateCatalog gives catalog table `which`.
orvanel::TagDefinition CatalogTag(size_t which) {
  orvanel::TagDefinition tag;
  tag.name = orvanel::CatalogTableLayout(which).tag;
  tag.key = orvanel::kCatalogTagKey;
  tag.filter = orvanel::kCatalogTagFilter;
  return tag;
}

// A field as the other side has it: the two structs hold the same members.
template <typename To, typename From>
To CopyField(const From& f) {
  To out{};
  for (size_t i = 0; i < sizeof out.name; ++i) out.name[i] = f.name[i];
  out.type = f.type;
  out.width = f.width;
  out.decimals = f.decimals;
  out.offset = f.offset;
  return out;
}

// The store's handler, passing what it hands on to the caller's calls.
class Handler : public orvanel::TableCheckHandler {
 public:
  explicit Handler(const TableCheckCalls* calls) : calls_(calls) {}

  bool Fields(const orvanel::TableFile& table) override {
    if (calls_->fields == nullptr) return calls_->record != nullptr;
    fields_.clear();
    for (const orvanel::FieldInfo& f : table.fields()) fields_.push_back(CopyField<TableField>(f));
    return calls_->fields(calls_->context, fields_.data(), fields_.size(), table.record_count()) !=
           0;
  }
  void Index(const orvanel::IndexLayout&) override {}
  void Record(uint32_t r, const char* record) override {
    if (calls_->record != nullptr) calls_->record(calls_->context, r, record);
  }
  void Again() override {
    if (calls_->again != nullptr) calls_->again(calls_->context);
  }

 private:
  const TableCheckCalls* calls_;
  std::vector<TableField> fields_;
};

}  // namespace

unsigned long TableInUse(const char* name, int* in_use) {
  try {
    bool held = false;
    const orvanel::Status s = orvanel::TableInUse(name, &held);
    *in_use = s.ok() && held ? 1 : 0;
    return s.code();
  } catch (...) {
    return orvanel::system_error::kNotEnoughMemory;
  }
}

int FindTableField(const TableField* fields, size_t count, const char* name) {
  try {
    std::vector<orvanel::FieldInfo> all;
    all.reserve(count);
    for (size_t i = 0; i < count; ++i) all.push_back(CopyField<orvanel::FieldInfo>(fields[i]));
    return orvanel::FindFieldIndex(all, name);
  } catch (...) {
    return -1;
  }
}

void TrimTableField(const char* row, const TableField* field, size_t* begin, size_t* length) {
  orvanel::TrimField(row + field->offset, field->width, false, begin, length);
}

int ReadTableNumber(const char* row, const TableField* field, uint32_t* value) {
  bool negative = false;
  uint32_t magnitude = 0;
  if (!orvanel::ReadWholeNumber32(row + field->offset, field->width, &negative, &magnitude)) {
    return 0;
  }
  *value = orvanel::WholeNumberValue<uint32_t>(negative, magnitude);
  return 1;
}

unsigned long CheckTable(const char* name, size_t layout, const TableCheckCalls* calls) {
  try {
    const TableCheckCalls none{};
    Handler handler(calls == nullptr ? &none : calls);
    std::vector<orvanel::TableFinding> found;
    const bool tagged = layout < kCatalogTableCount;
    const orvanel::TagDefinition want = tagged ? CatalogTag(layout) : orvanel::TagDefinition();
    const orvanel::Status s = orvanel::CheckTable(name, &found, &handler, tagged ? &want : nullptr);
    if (!s.ok()) return s.code();
    if (calls != nullptr && calls->finding != nullptr) {
      for (const orvanel::TableFinding& f : found) {
        const TableFinding plain{f.severity == orvanel::TableFinding::kError ? 1 : 0,
                                 f.file.c_str(), f.text.c_str()};
        calls->finding(calls->context, &plain);
      }
    }
    return 0;
  } catch (...) {
    return orvanel::system_error::kNotEnoughMemory;
  }
}

void RepairTable(const char* name, size_t layout,
                 void (*done)(void* context, const RepairResult* result), void* context) {
  RepairResult result{};
  orvanel::RepairOutcome outcome;
  std::vector<const char*> repairs;
  try {
    const bool tagged = layout < kCatalogTableCount;
    const orvanel::TagDefinition tag = tagged ? CatalogTag(layout) : orvanel::TagDefinition();
    outcome = orvanel::RepairTable(name, tagged ? &tag : nullptr);
    for (const std::string& line : outcome.repairs) repairs.push_back(line.c_str());
    result.error = outcome.error.code();
    result.not_our_kind = outcome.not_our_kind ? 1 : 0;
    result.file = outcome.file.c_str();
    result.reason = outcome.reason.c_str();
    result.repairs = repairs.data();
    result.repair_count = repairs.size();
  } catch (...) {
    result = RepairResult{};
    result.error = orvanel::system_error::kNotEnoughMemory;
    result.file = name;
    result.reason = "";
  }
  done(context, &result);
}

}  // namespace orvanel_maintenance
