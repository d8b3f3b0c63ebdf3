#include "store/catalog_check.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <memory>

#include "base/failure.h"
#include "base/paths.h"
#include "model/address_text.h"
#include "model/catalog_model.h"
#include "model/catalog_references.h"
#include "orvanel/Orvanel.h"
#include "orvanel/maintenance.h"
#include "store/lookup_file_check.h"
#include "store/replacement.h"
#include "store/table_rows.h"

namespace orvanel_cli {

namespace {

namespace code = orvanel_maintenance::system_code;

// The tables in the order of catalog_layout.h.
enum Table { kCategories, kServices, kBroadcasters, kDataPaths };
const char* const kTableWords[] = {"category", "service", "broadcaster", "data path"};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Describe(const char* name, char type, unsigned width, unsigned decimals) {
  std::string text = std::string(name) + ", ";
  if (type == 'N') {
    text += "a number " + std::to_string(width) + " digits wide";
    if (decimals != 0) text += " with " + std::to_string(decimals) + " decimals";
  } else if (type == 'C') {
    text += "a text " + std::to_string(width) + " characters wide";
  } else {
    text += std::string("of type '") + type + "', " + std::to_string(width) + " wide";
  }
  return text;
}

// A finding of the store's own check of a table's files.
struct StoreFinding {
  bool error;
  std::string file;  // the table's path and ".dbf" or ".cdx"
  std::string text;
};

// A service's decoded address, as shown beside each finding of the service.
struct ServiceAddress {
  uint32_t address = 0;
  bool free = true;
  bool valid = true;
};

// "address 239.192.0.11 (0xef c0000b), free", or what stands for an
// address that cannot be decoded: shown beside every service finding.
std::string AddressWords(const ServiceAddress& s) {
  if (!s.valid) return "its address cannot be decoded";
  return "address " + DottedQuad(s.address) + " (" + Hex32(s.address) + "), " +
         (s.free ? "free" : "not free");
}

// The bytes of a text as lower-case hex digits, two per byte: how an
// encoded address, which is not meant to be read, is shown.
std::string HexText(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

class Checker {
 public:
  Checker(const fs::path& dir, uint16_t server) : dir_(dir) { check_.server = server; }

  CatalogCheck Run() {
    const Leftovers left = FindLeftovers(dir_);
    for (const std::string& name : left.names) {
      Add(CheckFinding::kError, name, 0, "", LeftoverWords(left), "");
    }
    bool all_read = true;
    for (size_t t = 0; t < orvanel_maintenance::kCatalogTableCount; ++t) {
      all_read = CheckOneTable(static_cast<Table>(t)) && all_read;
    }
    if (all_read) {
      CheckReferencesOfModel();
      lookup_->Finish(&check_.findings);
    }
    return check_;
  }

 private:
  void Add(CheckFinding::Severity severity, const std::string& table, uint32_t record,
           const std::string& field, const std::string& problem, const std::string& value) {
    check_.findings.push_back(CheckFinding{severity, table, record, field, problem, value});
  }

  std::string Base(Table t) const { return CatalogTableName(t, check_.server); }
  std::string Name(Table t) const { return PathText(dir_ / Base(t)); }

  // The store's checks, the layout and the rows of one table; true when
  // its rows were read through. The layout and the rows are read during
  // the store's check, which reads each file once; what they give is told
  // after what the store finds, and only when the data file is sound.
  bool CheckOneTable(Table t) {
    const std::string base = Base(t);
    const std::string name = Name(t);
    if (TableHeld(name)) {
      Add(CheckFinding::kWarning, base, 0, "",
          std::string("the ") + kTableWords[t] +
              " table is in use by another program right now; what follows may be "
              "its unfinished work",
          "");
    }
    TableReader reader(this, t);
    const orvanel_maintenance::TableCheckCalls calls = reader.Calls();
    unsigned long result = orvanel_maintenance::CheckTable(name.c_str(), t, &calls);
    if (result != 0) {
      Add(CheckFinding::kError, base, 0, "",
          std::string("the ") + kTableWords[t] + " table's data file " + base + ".dbf " +
              OpenFailureInWords(result),
          "");
      return false;
    }
    bool data_sound = true;
    for (const StoreFinding& f : reader.store_found) {
      const std::string file = fs::path(f.file).filename().string();
      const bool index = file.size() > 4 && Upper(file.substr(file.size() - 4)) == ".CDX";
      const bool error = f.error;
      if (error && !index) data_sound = false;
      Add(error ? CheckFinding::kError : CheckFinding::kWarning, base, 0, "",
          std::string(index ? "the index " : "the data file ") + file + ": " + f.text, "");
    }
    if (!data_sound) return false;
    check_.findings.insert(check_.findings.end(), reader.found.begin(), reader.found.end());
    return reader.readable && reader.read;
  }

  // One table read during the store's check: its fields and tag against
  // the layout, then its live rows, of which it keeps what the references
  // and the findings need.
  class TableReader {
   public:
    TableReader(Checker* checker, Table t) : checker_(checker), t_(t), base_(checker->Base(t)) {}

    std::vector<CheckFinding> found;
    std::vector<StoreFinding> store_found;  // what the store's own check found
    bool readable = true;                   // the fields the catalog reads are there
    bool read = true;                       // and every live row could be read as it reads it

    // The store's check tells this reader through these.
    orvanel_maintenance::TableCheckCalls Calls() {
      orvanel_maintenance::TableCheckCalls calls{};
      calls.context = this;
      calls.fields = [](void* c, const orvanel_maintenance::TableField* fields, size_t count,
                        uint32_t records) {
        return static_cast<TableReader*>(c)->Fields(fields, count, records) ? 1 : 0;
      };
      calls.record = [](void* c, uint32_t r, const char* row) {
        static_cast<TableReader*>(c)->Record(r, row);
      };
      calls.again = [](void* c) { static_cast<TableReader*>(c)->Again(); };
      calls.finding = [](void* c, const orvanel_maintenance::TableFinding* f) {
        static_cast<TableReader*>(c)->store_found.push_back({f->error != 0, f->file, f->text});
      };
      return calls;
    }

    bool Fields(const orvanel_maintenance::TableField* fields, size_t count, uint32_t records) {
      fields_.clear();
      table_fields_.assign(fields, fields + count);
      readable = CheckFields();
      if (!readable) return false;
      Reserve(records);
      if (t_ == kCategories) {
        checker_->lookup_.reset(
            new LookupFileCheck(checker_->dir_, checker_->check_.server, base_));
      }
      const orvanel_maintenance::TableLayout& layout = *orvanel_maintenance::CatalogTableLayout(t_);
      for (size_t k = 0; k < layout.field_count; ++k) {
        fields_.emplace_back(table_fields_.data(), table_fields_.size(), layout.fields[k].name);
      }
      return true;
    }

    // The table changed while it was read: what it gave is forgotten, and
    // until Fields comes again its rows count as not read.
    void Again() {
      found.clear();
      readable = false;
      read = true;
      fields_.clear();
      checker_->records_[t_].clear();
      CatalogReferences& refs = checker_->references_;
      switch (t_) {
        case kCategories:
          refs.categories.clear();
          checker_->lookup_.reset();
          break;
        case kServices:
          refs.services.clear();
          refs.service_paths.clear();
          checker_->addresses_.clear();
          break;
        case kBroadcasters:
          refs.broadcasters.clear();
          break;
        case kDataPaths:
          refs.data_paths.clear();
          break;
      }
    }

    void Record(uint32_t r, const char* row) {
      if (row[0] == '*') return;
      const uint32_t record = r + 1;
      checker_->records_[t_].push_back(record);
      CatalogReferences& refs = checker_->references_;
      // Every number is read, as the catalog reads it, also where only
      // its being readable matters.
      switch (t_) {
        case kCategories: {
          Category c;
          c.id = Id(record, row, 0);
          c.parent = Id(record, row, 1);
          char name[256];
          const size_t length = fields_[2].CopyText(row, name, sizeof name);
          c.service = Id(record, row, 3);
          // The info file is no reference and in no lookup line: not read.
          checker_->lookup_->Category(record, c, name, length);
          refs.categories.push_back({c.id, c.parent, c.service});
          break;
        }
        case kServices:
          ReadService(record, row);
          break;
        case kBroadcasters:
          refs.broadcasters.push_back({Id(record, row, 0)});
          break;
        case kDataPaths: {
          const uint16_t id = Id(record, row, 0);
          const uint16_t broadcaster = Id(record, row, 1);
          Number(record, row, 2);
          refs.data_paths.push_back({id, broadcaster});
          break;
        }
      }
    }

   private:
    // Room for every row at once: what is kept of the rows is most of
    // what check holds, and growing it row by row copies it over and over.
    void Reserve(uint32_t rows) {
      checker_->records_[t_].reserve(rows);
      CatalogReferences& refs = checker_->references_;
      switch (t_) {
        case kCategories:
          refs.categories.reserve(rows);
          break;
        case kServices:
          refs.services.reserve(rows);
          checker_->addresses_.reserve(rows);
          break;
        case kBroadcasters:
          refs.broadcasters.reserve(rows);
          break;
        case kDataPaths:
          refs.data_paths.reserve(rows);
          break;
      }
    }

    void Add(CheckFinding::Severity severity, uint32_t record, const std::string& field,
             const std::string& problem, const std::string& value) {
      found.push_back(CheckFinding{severity, base_, record, field, problem, value});
    }

    // The data file's fields against the layout. false when a field the
    // catalog reads is missing, so that the rows cannot be read as it
    // reads them.
    bool CheckFields() {
      const orvanel_maintenance::TableLayout& layout = *orvanel_maintenance::CatalogTableLayout(t_);
      const std::vector<orvanel_maintenance::TableField>& fields = table_fields_;
      bool readable = true;
      for (size_t k = 0; k < layout.field_count; ++k) {
        const orvanel_maintenance::FieldLayout& want = layout.fields[k];
        auto by_name = std::find_if(fields.begin(), fields.end(),
                                    [&](const orvanel_maintenance::TableField& f) {
                                      return Upper(f.name) == Upper(want.name);
                                    });
        if (by_name == fields.end()) readable = false;
        const std::string expected = Describe(want.name, want.type[0], want.width, 0);
        const std::string where = "field " + std::to_string(k + 1);
        if (k >= fields.size()) {
          Add(CheckFinding::kError, 0, want.name,
              "the table has no " + where + "; the catalog's tables have " + expected, "");
          continue;
        }
        const orvanel_maintenance::TableField& have = fields[k];
        if (Upper(have.name) != Upper(want.name) || have.type != want.type[0] ||
            have.width != want.width || have.decimals != 0) {
          Add(CheckFinding::kError, 0, want.name,
              where + " is " + Describe(have.name, have.type, have.width, have.decimals) +
                  "; the catalog's tables have " + expected,
              "");
        }
      }
      for (size_t k = layout.field_count; k < fields.size(); ++k) {
        Add(CheckFinding::kError, 0, fields[k].name,
            "field " + std::to_string(k + 1) + " (" +
                Describe(fields[k].name, fields[k].type, fields[k].width, fields[k].decimals) +
                ") is not one the catalog's tables have",
            "");
      }
      return readable;
    }

    // Field k's number as the catalog reads it; a field holding none stops
    // the catalog's walk of the table, which is an error.
    uint32_t Number(uint32_t record, const char* row, size_t k) {
      uint32_t value = 0;
      if (fields_[k].Number(row, &value)) return value;
      Add(CheckFinding::kError, record, orvanel_maintenance::CatalogTableLayout(t_)->fields[k].name,
          "the field holds no number the catalog can read (reading the " +
              std::string(kTableWords[t_]) + " table stops here)",
          fields_[k].Text(row));
      read = false;
      return 0;
    }

    uint16_t Id(uint32_t record, const char* row, size_t k) {
      return static_cast<uint16_t>(Number(record, row, k) & 0xFFFFu);
    }

    void ReadService(uint32_t record, const char* row) {
      // The fields by their place in the layout: identifier, data
      // channel, address, type, data path list.
      const uint16_t id = Id(record, row, 0);
      Number(record, row, 1);
      Number(record, row, 3);
      // A field is at most 255 bytes wide: each text fits whole.
      char text[256];
      fields_[4].CopyText(row, text, sizeof text);
      unsigned short list[orvanel_maintenance::kDataPathListEntries] = {};
      orvanel_maintenance::ParseDataPathList(text, list);
      const size_t entries =
          static_cast<size_t>(std::find(std::begin(list), std::end(list), 0) - std::begin(list));
      checker_->references_.AddService(id, list, entries);
      // The catalog hands the decoder the first 18 characters of the text.
      const size_t length = fields_[2].CopyText(row, text, sizeof text);
      unsigned char encoded[19] = {};
      for (size_t i = 0; i < 18 && i < length && text[i] != '\0'; ++i) {
        encoded[i] = static_cast<unsigned char>(text[i]);
      }
      unsigned long address = 0;
      unsigned long free = 1;
      ServiceAddress s;
      s.valid = DecodeProtocolAddressFromCatalog(encoded, &address, &free) == 1;
      s.address = s.valid ? static_cast<uint32_t>(address) : 0;
      s.free = free != 0;
      checker_->addresses_.push_back(s);
      if (!s.valid) {
        Add(CheckFinding::kError, record, CXCatalogSvc::m_cszProtocolAddressFld,
            "service " + std::to_string(id) +
                ": the encoded protocol address fails its check (the text is damaged or is no "
                "encoded address), so receivers cannot find the service; its text in "
                "hexadecimal, as 'orvanel decode' takes it, is the value",
            HexText(std::string(text, length)));
      }
    }

    Checker* checker_;
    Table t_;
    std::string base_;
    std::vector<orvanel_maintenance::TableField> table_fields_;  // the data file's
    std::vector<RowField> fields_;  // the layout's fields of the table, by place
  };

  void CheckReferencesOfModel() {
    static const struct {
      const char* name;  // as catalog_references names the table
      Table table;
    } kTables[] = {{"categories", kCategories},
                   {"services", kServices},
                   {"broadcasters", kBroadcasters},
                   {"dataPaths", kDataPaths}};
    for (const ReferenceFinding& f : CheckReferences(references_)) {
      Table t = kCategories;
      for (const auto& known : kTables) {
        if (std::strcmp(known.name, f.table) == 0) t = known.table;
      }
      const orvanel_maintenance::TableLayout& layout = *orvanel_maintenance::CatalogTableLayout(t);
      std::string field = f.field;
      std::string problem = f.problem;
      if (field == "id") {
        field = layout.fields[0].name;
        problem = "identifier " + f.value + " is used twice in the " + kTableWords[t] +
                  " table (first by record " + std::to_string(records_[t][f.first_use]) + ")";
      } else if (field == "broadcaster") {
        field = CXDataPath::m_cszBroadcasterIDFld;
      } else if (field == "service") {
        field = CXCatalogCategory::m_cszServiceIDFld;
      } else if (field == "parent") {
        field = CXCatalogCategory::m_cszParentCategoryIDFld;
      } else if (field.rfind("dataPaths[", 0) == 0) {
        const std::string entry = field.substr(10, field.size() - 11);
        field = CXCatalogSvc::m_cszDataPathIDFld;
        problem =
            "entry " + std::to_string(std::stoul(entry) + 1) + " of the data path list: " + problem;
      }
      if (t == kServices) problem += " (" + AddressWords(addresses_[f.index]) + ")";
      Add(f.severity == ReferenceFinding::kError ? CheckFinding::kError : CheckFinding::kWarning,
          Base(t), records_[t][f.index], field, problem, f.value);
    }
  }

  fs::path dir_;
  CatalogCheck check_;
  // Of the rows only what the references and the findings need: the
  // lookup file is checked as the rows are read.
  CatalogReferences references_;
  std::vector<ServiceAddress> addresses_;  // of each service, in table order
  std::unique_ptr<LookupFileCheck> lookup_;
  std::vector<uint32_t> records_[orvanel_maintenance::kCatalogTableCount];
};

// A directory given that is none is bad input.
void RequireDirectory(const fs::path& dir) {
  std::error_code error;
  if (!fs::is_directory(dir, error)) {
    BadInput(PathText(dir) +
             (fs::exists(dir, error) ? ": not a directory" : ": no such directory"));
  }
}

}  // namespace

std::string CodeInWords(unsigned long result) {
  const char* words = orvanel_maintenance::SystemCodeWords(result);
  return "NT #" + std::to_string(result) + (words == nullptr ? "" : std::string(": ") + words);
}

size_t CatalogCheck::Failing(bool strict) const {
  return static_cast<size_t>(std::count_if(findings.begin(), findings.end(), [&](const auto& f) {
    return strict || f.severity == CheckFinding::kError;
  }));
}

std::string OpenFailureInWords(unsigned long result) {
  switch (result) {
    case code::kFileNotFound:
    case code::kPathNotFound:
      return "is missing";
    case code::kAccessDenied:
      return "is not readable (access denied)";
    case code::kSharingViolation:
    case code::kLockViolation:
      return "is in use by another program that does not share it";
    case code::kInvalidData:
      return "is damaged";
    case code::kNotPlainFile:
      return "is a link, a pipe or a device, not a plain file (refused)";
    default:
      return "cannot be opened (" + CodeInWords(result) + ")";
  }
}

std::string WriteFailureInWords(unsigned long result) {
  switch (result) {
    case code::kDiskFull:
    case code::kHandleDiskFull:
      return "no space left on the device";
    case code::kWriteProtect:
      return "read-only file system";
    case code::kAccessDenied:
      return "permission denied";
    case code::kFileNotFound:
      return "no such file";
    case code::kPathNotFound:
      return "no such directory";
    case code::kSharingViolation:
    case code::kLockViolation:
      return "in use by another program";
    default:
      return CodeInWords(result);
  }
}

bool TableHeld(const std::string& name) {
  int in_use = 0;
  return orvanel_maintenance::TableInUse(name.c_str(), &in_use) == 0 && in_use != 0;
}

std::string CatalogTableName(size_t which, uint16_t server) {
  char name[orvanel_maintenance::kCatalogTableNameRoom];
  return std::string(name, orvanel_maintenance::CatalogTableName(which, server, name, sizeof name));
}

CatalogCheck CheckCatalog(const fs::path& dir, uint16_t server) {
  RequireDirectory(dir);
  return Checker(dir, server).Run();
}

}  // namespace orvanel_cli
