/*
 * Compares a catalog's tables and its lookup file with what the catalog's own layout calls for,
 * and gathers every difference as a finding. The four tables are taken one by one, and within a
 * table each step runs only if the one before left the data readable. Rows go into a model in
 * memory, with their record numbers kept in parallel lists, so that later findings can name the
 * record. Checks across tables come last and need all four tables read through.
 */
#include "catalog_check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "address_text.h"
#include "catalog/catalog_layout.h"
#include "catalog/data_path_list.h"
#include "catalog_model.h"
#include "catalog_references.h"
#include "failure.h"
#include "orvanel/Orvanel.h"
#include "paths.h"
#include "table_rows.h"
#include "xbase/cdx/index_file.h"
#include "xbase/dbf/table_file.h"
#include "xbase/table_check.h"
#include "xbase/table_lock.h"

namespace orvanel_cli {

namespace {

// The tables in the order of catalog_layout.h.
enum Table { kCategories, kServices, kBroadcasters, kDataPaths };
// Indexed by Table. The same values index the layouts and records_, so a change of order must be
// made in all of them together.
const char* const kTableWords[] = {"category", "service", "broadcaster", "data path"};

// The cast to unsigned char is needed because toupper is undefined for negative values other than
// EOF, which bytes from 0x80 up would be where char is signed.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Strips spaces only, not tabs or zero bytes. For " ab " begin is 1 and the last non-space is at
// 2, so two characters are taken; a text of spaces alone gives an empty one.
std::string Trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// Words both the field found and the field wanted, so that the two halves of a message read alike.
// Decimals are told for type N only.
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

// "address 239.192.0.11 (0xef c0000b), free", or what stands for an
// address that cannot be decoded: shown beside every service finding.
std::string AddressWords(const Service& s) {
  // Must come first: ReadService sets the address to 0 when decoding fails, and that 0 would
  // otherwise be shown as a real address.
  if (!s.address_valid) return "its address cannot be decoded";
  return "address " + DottedQuad(s.address) + " (" + Hex32(s.address) + "), " +
         (s.free ? "free" : "not free");
}

// The lookup file's line for a service entry, as Add writes it: name,
// service and combined identifier (server above, service below, printed
// signed) parted by three tabs, every line feed written as CR LF.
std::string LookupLine(const Category& entry, uint16_t server) {
  // Widened before the shift, since a 16-bit value would be promoted to a signed int. Server 1 and
  // service 2 give 65538; server 0x8001 and service 2 give 0x80010002, printed as -2147418110.
  const uint32_t combined = static_cast<uint32_t>(server) << 16 | entry.service;
  std::string line = entry.name + "\t\t\t" + std::to_string(entry.service) + "\t\t\t" +
                     std::to_string(static_cast<int32_t>(combined)) + "\n";
  std::string bytes;
  // Goes over the whole line, so a line feed inside the name is written as CR LF too and the entry
  // then takes up more than one line of the file.
  for (char c : line) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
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

// Good for one Run: the findings, the model and the record lists are only ever appended to, so a
// second Run would count everything twice.
class Checker {
 public:
  Checker(const fs::path& dir, uint16_t server) : dir_(dir) { check_.server = server; }

  CatalogCheck Run() {
    bool all_read = true;
    for (size_t t = 0; t < orvanel::kCatalogTableCount; ++t) {
      // The call stands left of && so that it is made for every table, even after an earlier one
      // failed.
      all_read = CheckOneTable(static_cast<Table>(t)) && all_read;
    }
    // With a table missing or read in part, sound references into it would look broken, and the
    // lookup file would be compared with too few entries.
    if (all_read) {
      CheckReferencesOfModel();
      CheckLookupFile();
    }
    return check_;
  }

 private:
  // Record 0 stands for the table as a whole. For findings on svclut.txt the same argument carries
  // a line number instead.
  void Add(CheckFinding::Severity severity, const std::string& table, uint32_t record,
           const std::string& field, const std::string& problem, const std::string& value) {
    check_.findings.push_back(CheckFinding{severity, table, record, field, problem, value});
  }

  // Base is the bare table name used in findings; Name puts the directory before it. Neither has
  // an extension, so callers add .dbf or .cdx themselves.
  std::string Base(Table t) const { return CatalogTableName(t, check_.server); }
  std::string Name(Table t) const { return PathText(dir_ / Base(t)); }

  // The store's checks, the layout and the rows of one table; true when
  // its rows were read through.
  bool CheckOneTable(Table t) {
    const std::string base = Base(t);
    const std::string name = Name(t);
    bool in_use = false;
    // Being in use is only a warning and the check goes on. When the question itself fails,
    // nothing is reported here.
    if (orvanel::TableInUse(name.c_str(), &in_use) == 0 && in_use) {
      Add(CheckFinding::kWarning, base, 0, "",
          std::string("the ") + kTableWords[t] +
              " table is being written by another program right now; what follows may be "
              "its unfinished work",
          "");
    }
    std::vector<orvanel::TableFinding> found;
    unsigned long result = orvanel::CheckTable(name.c_str(), &found);
    // A result other than 0 means the store's check did not run through, so there is nothing in
    // the table to go on with.
    if (result != 0) {
      Add(CheckFinding::kError, base, 0, "",
          std::string("the ") + kTableWords[t] + " table's data file " + base + ".dbf " +
              OpenFailureInWords(result),
          "");
      return false;
    }
    bool data_sound = true;
    for (const orvanel::TableFinding& f : found) {
      const std::string file = fs::path(f.file).filename().string();
      // The size is tested first because size() - 4 would wrap round for a shorter name.
      const bool index = file.size() > 4 && Upper(file.substr(file.size() - 4)) == ".CDX";
      const bool error = f.severity == orvanel::TableFinding::kError;
      // An error in the index does not stop the table's check, since the rows are read from the
      // .dbf. An error in the data file does, before fields and rows are looked at.
      if (error && !index) data_sound = false;
      Add(error ? CheckFinding::kError : CheckFinding::kWarning, base, 0, "",
          std::string(index ? "the index " : "the data file ") + file + ": " + f.text, "");
    }
    if (!data_sound) return false;
    // A missing field ends the table's check here, so its tag is not compared either.
    if (!CheckFields(t)) return false;
    CheckTag(t);
    return ReadRows(t);
  }

  // The data file's fields against the layout. false when a field the
  // catalog reads is missing, so that the rows cannot be read as it reads
  // them.
  bool CheckFields(Table t) {
    const orvanel::TableLayout& layout = orvanel::CatalogTableLayout(t);
    orvanel::TableFile* opened = nullptr;
    const std::string data = Name(t) + ".dbf";
    unsigned long result = orvanel::TableFile::Open(data.c_str(), false, &opened);
    if (result != 0) {
      Add(CheckFinding::kError, Base(t), 0, "",
          "the data file " + Base(t) + ".dbf " + OpenFailureInWords(result), "");
      return false;
    }
    // Takes ownership of the opened file, so that every return below closes it.
    std::unique_ptr<orvanel::TableFile> table(opened);
    const std::vector<orvanel::FieldInfo>& fields = table->fields();
    bool readable = true;
    for (size_t k = 0; k < layout.field_count; ++k) {
      const orvanel::FieldLayout& want = layout.fields[k];
      // Looks for the name at any position and in any case. A field that was only moved is
      // therefore reported further down but leaves the rows readable; only a name found nowhere
      // makes them unreadable.
      auto by_name = std::find_if(fields.begin(), fields.end(), [&](const orvanel::FieldInfo& f) {
        return Upper(f.name) == Upper(want.name);
      });
      if (by_name == fields.end()) readable = false;
      const std::string expected = Describe(want.name, want.type[0], want.width, 0);
      const std::string where = "field " + std::to_string(k + 1);
      // The table has fewer fields than the layout, so fields[k] would lie past the end; the
      // continue keeps the comparison below from reaching it.
      if (k >= fields.size()) {
        Add(CheckFinding::kError, Base(t), 0, want.name,
            "the table has no " + where + "; the catalog's tables have " + expected, "");
        continue;
      }
      const orvanel::FieldInfo& have = fields[k];
      // Compares by position, so two fields that changed places give two findings. The layout has
      // no decimals, hence the fixed 0 here and in the expected text.
      if (Upper(have.name) != Upper(want.name) || have.type != want.type[0] ||
          have.width != want.width || have.decimals != 0) {
        Add(CheckFinding::kError, Base(t), 0, want.name,
            where + " is " + Describe(have.name, have.type, have.width, have.decimals) +
                "; the catalog's tables have " + expected,
            "");
      }
    }
    // Fields beyond the layout are errors, but they do not change the result, because the rows can
    // still be read by name.
    for (size_t k = layout.field_count; k < fields.size(); ++k) {
      Add(CheckFinding::kError, Base(t), 0, fields[k].name,
          "field " + std::to_string(k + 1) + " (" +
              Describe(fields[k].name, fields[k].type, fields[k].width, fields[k].decimals) +
              ") is not one the catalog's tables have",
          "");
    }
    return readable;
  }

  // The index's tag against the one CreateCatalog makes. An index that does
  // not open was reported by the store's checker.
  void CheckTag(Table t) {
    const orvanel::TableLayout& layout = orvanel::CatalogTableLayout(t);
    const std::string index_name = Name(t) + ".cdx";
    orvanel::IndexFile* opened = nullptr;
    orvanel::IndexLayout found;
    if (orvanel::IndexFile::Open(index_name.c_str(), "", false, &opened, &found) != 0) return;
    std::unique_ptr<orvanel::IndexFile> index(opened);
    const std::string file = Base(t) + ".cdx";
    // A tag name in a compound index has room for ten characters, so the layout's name is cut the
    // same way before comparing: ABCDEFGHIJKL is looked for as ABCDEFGHIJ.
    const std::string want_name = Upper(layout.tag).substr(0, 10);
    // A wrong number of tags does not end the check; the tag that was opened is still compared
    // below.
    if (found.tag_count != 1) {
      Add(CheckFinding::kError, Base(t), 0, "",
          "the index " + file + " holds " + std::to_string(found.tag_count) +
              " tags; the catalog's tables have one, " + want_name,
          "");
    }
    const orvanel::TagDefinition& tag = index->tag();
    if (Upper(tag.name) != want_name) {
      Add(CheckFinding::kError, Base(t), 0, "",
          "the index " + file + "'s tag is named " + tag.name + "; the catalog's tables name it " +
              want_name,
          tag.name);
    }
    // Case and outer spaces do not count in the key or the filter, but the finding shows the text
    // as it is stored.
    if (Upper(Trimmed(tag.key)) != Upper(orvanel::kCatalogTagKey)) {
      Add(CheckFinding::kError, Base(t), 0, "",
          "the index " + file + "'s tag is keyed on " + tag.key +
              "; the catalog's tables key it on " + orvanel::kCatalogTagKey,
          tag.key);
    }
    if (Upper(Trimmed(tag.filter)) != Upper(orvanel::kCatalogTagFilter)) {
      Add(CheckFinding::kError, Base(t), 0, "",
          "the index " + file + "'s tag has the filter \"" + tag.filter +
              "\"; the catalog's tables have \"" + orvanel::kCatalogTagFilter + "\"",
          tag.filter);
    }
  }

  // A number as the catalog reads it; a field holding none stops the
  // catalog's walk of the table, which is an error.
  uint32_t Number(Table t, uint32_t record, const RowView& row, const char* field, bool* read) {
    uint32_t value = 0;
    if (row.Number(field, &value)) return value;
    // The flag is only ever cleared, so one bad field marks the whole table as not read. The 0
    // returned still lets the row be added, which keeps the model and records_ in step and lets
    // the later rows be checked for bad fields too.
    Add(CheckFinding::kError, Base(t), record, field,
        "the field holds no number the catalog can read (reading the " +
            std::string(kTableWords[t]) + " table stops here)",
        row.Text(field));
    *read = false;
    return 0;
  }

  // Gives false when the file failed or any number could not be read. Rows taken in before that
  // stay in the model, but Run then leaves out the checks that would use them.
  bool ReadRows(Table t) {
    bool read = true;
    auto id = [&](uint32_t record, const RowView& row, const char* field) {
      // Keeps the low 16 bits, so a stored 65537 is checked as identifier 1.
      return static_cast<uint16_t>(Number(t, record, row, field, &read) & 0xFFFFu);
    };
    unsigned long result = ReadLiveRows(Name(t) + ".dbf", [&](uint32_t record, const RowView& row) {
      // Each live row adds one record number here and one entry in the switch. A case that added
      // none or two would make every later finding name the wrong record.
      records_[t].push_back(record);
      switch (t) {
        case kCategories:
          // Braced values are evaluated from left to right, so findings on several bad fields of a
          // row come in the order written here, as in the other cases.
          model_.categories.push_back({id(record, row, CXCatalogCategory::m_cszCategoryIDFld),
                                       id(record, row, CXCatalogCategory::m_cszParentCategoryIDFld),
                                       row.Text(CXCatalogCategory::m_cszCategoryNameFld),
                                       id(record, row, CXCatalogCategory::m_cszServiceIDFld),
                                       row.Text(CXCatalogCategory::m_cszInfoFileFld)});
          break;
        case kServices:
          model_.services.push_back(ReadService(record, row, &read));
          break;
        case kBroadcasters:
          model_.broadcasters.push_back({id(record, row, CXBroadcaster::m_cszBroadcasterIDFld),
                                         row.Text(CXBroadcaster::m_cszAcronymFld)});
          break;
        case kDataPaths:
          model_.data_paths.push_back(
              {id(record, row, CXDataPath::m_cszDataPathIDFld),
               id(record, row, CXDataPath::m_cszBroadcasterIDFld),
               Number(t, record, row, CXDataPath::m_cszDataLinkTypeFld, &read)});
          break;
      }
    });
    if (result != 0) {
      Add(CheckFinding::kError, Base(t), 0, "",
          "the data file " + Base(t) + ".dbf " + OpenFailureInWords(result), "");
      return false;
    }
    return read;
  }

  Service ReadService(uint32_t record, const RowView& row, bool* read) {
    Service s;
    s.id = static_cast<uint16_t>(
        Number(kServices, record, row, CXCatalogSvc::m_cszServiceIDFld, read) & 0xFFFFu);
    s.data_channel = Number(kServices, record, row, CXCatalogSvc::m_cszDataChannelFld, read);
    s.type = Number(kServices, record, row, CXCatalogSvc::m_cszServiceTypeFld, read);
    unsigned short list[orvanel::kDataPathListEntries] = {};
    orvanel::ParseDataPathList(row.Text(CXCatalogSvc::m_cszDataPathIDFld).c_str(), list);
    // The first 0 ends the list: entries 5, 7, 0, 9 give the paths 5 and 7. The array starts out
    // as zeros, so places the parser leaves alone count as the end.
    for (unsigned short entry : list) {
      if (entry == 0) break;
      s.data_paths.push_back(entry);
    }
    // The catalog hands the decoder the first 18 characters of the text.
    const std::string text = row.Text(CXCatalogSvc::m_cszProtocolAddressFld);
    // One byte longer than what is copied and zeroed beforehand, so the text is always terminated,
    // even when 18 characters or more are stored.
    unsigned char encoded[19] = {};
    std::strncpy(reinterpret_cast<char*>(encoded), text.c_str(), 18);
    unsigned long address = 0;
    unsigned long free = 1;
    s.address_valid = DecodeProtocolAddressFromCatalog(encoded, &address, &free) == 1;
    s.address = s.address_valid ? static_cast<uint32_t>(address) : 0;
    s.free = free != 0;
    if (!s.address_valid) {
      // This is an error, yet *read stays as it is: the service remains in the model and its
      // references are still checked.
      Add(CheckFinding::kError, Base(kServices), record, CXCatalogSvc::m_cszProtocolAddressFld,
          "service " + std::to_string(s.id) +
              ": the encoded protocol address fails its check (the text is damaged or is no "
              "encoded address), so receivers cannot find the service; its text in hexadecimal, "
              "as 'orvanel decode' takes it, is the value",
          HexText(text));
    }
    return s;
  }

  // Puts the findings of CheckReferences, which speak of model positions and field words, into the
  // terms of the tables: record numbers and stored field names.
  void CheckReferencesOfModel() {
    static const struct {
      const char* name;  // as catalog_references names the table
      Table table;
    } kTables[] = {{"categories", kCategories},
                   {"services", kServices},
                   {"broadcasters", kBroadcasters},
                   {"dataPaths", kDataPaths}};
    for (const ReferenceFinding& f : CheckReferences(model_)) {
      // A table name that matches none of the four leaves the finding on the category table.
      Table t = kCategories;
      for (const auto& known : kTables) {
        if (std::strcmp(known.name, f.table) == 0) t = known.table;
      }
      const orvanel::TableLayout& layout = orvanel::CatalogTableLayout(t);
      std::string field = f.field;
      std::string problem = f.problem;
      // The first field of each layout is taken as the identifier. f.index and f.first_use are
      // positions in the model, which records_ turns into the two record numbers.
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
        // The prefix is 10 characters long and the closing bracket is dropped: "dataPaths[2]" has
        // 12 characters, so one is taken from position 10, the "2", and the message speaks of
        // entry 3.
        const std::string entry = field.substr(10, field.size() - 11);
        field = CXCatalogSvc::m_cszDataPathIDFld;
        problem =
            "entry " + std::to_string(std::stoul(entry) + 1) + " of the data path list: " + problem;
      }
      // Only for services is f.index a position in model_.services, so the table must be tested
      // first.
      if (t == kServices) problem += " (" + AddressWords(model_.services[f.index]) + ")";
      // All reference findings are warnings, a doubled identifier included, so Failing counts them
      // only when strict.
      Add(CheckFinding::kWarning, Base(t), records_[t][f.index], field, problem, f.value);
    }
  }

  // svclut.txt, when present, against the lines Add would have written for
  // the service entries, in table order. Only the first difference is told:
  // after a line missing or out of place every later one differs too.
  void CheckLookupFile() {
    const fs::path path = dir_ / "svclut.txt";
    std::error_code error;
    // Having no lookup file is no finding.
    if (!fs::exists(path, error)) return;
    // Binary mode keeps the CR LF pairs that LookupLine builds; a text stream on Windows would
    // drop each CR and no line would match.
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string why =
        " (a catalog's svclut.txt holds only the lines added since the catalog was last "
        "opened, so a catalog filled in several goes, or edited by another program, loses the "
        "earlier lines)";
    if (!in && !in.eof()) {
      Add(CheckFinding::kWarning, "svclut.txt", 0, "", "svclut.txt cannot be read", "");
      return;
    }
    // at is the byte offset of the first text not yet matched, and line is its line number counted
    // from 1. Both move on only after a match, so they stay in step.
    size_t at = 0;
    uint32_t line = 1;
    size_t entries = 0;
    for (size_t i = 0; i < model_.categories.size(); ++i) {
      const Category& c = model_.categories[i];
      if (!IsServiceEntry(c)) continue;
      ++entries;
      const std::string want = LookupLine(c, check_.server);
      // at grows only by matched lengths and so never passes the end of the file; at the very end
      // compare simply finds a difference, as want is never empty.
      if (file.compare(at, want.size(), want) == 0) {
        at += want.size();
        // Counts line feeds instead of adding 1, because a name such as "a\nb" takes up two lines.
        line += static_cast<uint32_t>(std::count(want.begin(), want.end(), '\n'));
        continue;
      }
      const std::string entry = "the service entry in record " +
                                std::to_string(records_[kCategories][i]) + " of " +
                                Base(kCategories) + " (category " + std::to_string(c.id) +
                                ", service " + std::to_string(c.service) + ")";
      // Tells a file that stops too early from one with a different line. After two matched
      // one-line entries line is 3, and the message says the file ends after 2 lines.
      if (at >= file.size()) {
        Add(CheckFinding::kWarning, "svclut.txt", line, "",
            "svclut.txt ends after " + std::to_string(line - 1) + " lines; " + entry +
                " has no line there" + why,
            "");
      } else {
        // The line found is shown with its line feed: from 40 to a feed at 60 are 21 characters. A
        // last line without one is taken to the end of the file.
        const size_t end = file.find('\n', at);
        const std::string found =
            file.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        Add(CheckFinding::kWarning, "svclut.txt", line, "",
            "line " + std::to_string(line) + " of svclut.txt is not the one " + entry +
                " gives (\"" + want + "\")" + why,
            found);
      }
      return;
    }
    if (at < file.size()) {
      Add(CheckFinding::kWarning, "svclut.txt", line, "",
          "svclut.txt holds more lines than the " + std::to_string(entries) +
              " service entries of the category table, from line " + std::to_string(line) + why,
          file.substr(at, file.find('\n', at) == std::string::npos ? std::string::npos
                                                                   : file.find('\n', at) - at + 1));
    }
  }

  fs::path dir_;
  // The server is set by the constructor and read by Base for every table name, so it must be in
  // place before any check runs.
  CatalogCheck check_;
  Catalog model_;
  // records_[t][i] is the record number of entry i in the model's list for table t.
  std::vector<uint32_t> records_[orvanel::kCatalogTableCount];
};

// A directory given that is none is bad input.
void RequireDirectory(const fs::path& dir) {
  // With an error_code the queries do not throw; one that fails counts as not being a directory.
  std::error_code error;
  if (!fs::is_directory(dir, error)) {
    BadInput(PathText(dir) +
             (fs::exists(dir, error) ? ": not a directory" : ": no such directory"));
  }
}

}  // namespace

// With 2 errors and 3 warnings the count is 2, or 5 when strict.
size_t CatalogCheck::Failing(bool strict) const {
  return static_cast<size_t>(std::count_if(findings.begin(), findings.end(), [&](const auto& f) {
    return strict || f.severity == CheckFinding::kError;
  }));
}

// The words end a sentence the caller began with the file's name, so each starts with a verb. Call
// it only after a failure: 0 would also read "cannot be opened".
std::string OpenFailureInWords(unsigned long result) {
  switch (result) {
    case 2:
    case 3:
      return "is missing";
    case 5:
      return "is not readable (access denied)";
    case 32:
    case 33:
      return "is in use by another program that does not share it";
    case 13:
      return "is damaged";
    default:
      return "cannot be opened";
  }
}

uint16_t FindCatalogServer(const fs::path& dir) {
  RequireDirectory(dir);
  std::error_code error;
  // The prefix as written, then the server identifier in hexadecimal.
  std::vector<std::string> names;
  const std::string prefix = CXCatalog::m_cszCatalogCategoryDBName;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    unsigned server = 0;
    // Any file with the prefix counts, so a table's .dbf and .cdx both enter the list and give the
    // same number. The prefix must match in case, and at most four characters after it are read.
    if (name.rfind(prefix, 0) == 0 &&
        std::sscanf(name.substr(prefix.size(), 4).c_str(), "%x", &server) == 1) {
      names.push_back(name);
    }
  }
  // The lines below rely on this call not returning, since front() needs at least one name.
  if (names.empty()) Failed(PathText(dir) + ": no catalog here (no CAT_ table file)");
  // A directory is listed in no fixed order, so sorting makes the choice repeatable: with catalogs
  // 000a and 0010 present, 000a is taken and the result is 10.
  std::sort(names.begin(), names.end());
  unsigned server = 0;
  std::sscanf(names.front().substr(prefix.size(), 4).c_str(), "%x", &server);
  return static_cast<uint16_t>(server & 0xFFFFu);
}

std::string CatalogTableName(size_t which, uint16_t server) {
  char sid[8];
  // Four digits with leading zeros, the form FindCatalogServer reads back: server 10 gives "000a".
  // A 16-bit value never needs more, so the buffer has room.
  std::snprintf(sid, sizeof sid, "%04x", server);
  return orvanel::CatalogTableLayout(which).prefix + std::string(sid);
}

CatalogCheck CheckCatalog(const fs::path& dir) {
  // FindCatalogServer has already required the directory, so it is not tested again.
  return Checker(dir, FindCatalogServer(dir)).Run();
}

CatalogCheck CheckCatalog(const fs::path& dir, uint16_t server) {
  // No search is made here, so the directory must be tested first; otherwise a wrong path would
  // come out as four missing tables.
  RequireDirectory(dir);
  return Checker(dir, server).Run();
}

}  // namespace orvanel_cli
