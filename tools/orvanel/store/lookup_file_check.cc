/*
 * Compares the lookup file, read whole into memory, with the lines the library would write for
 * each service entry. The constructor loads the file, Category is then called once per record in
 * table order, and Finish comes last to look for leftover text and hand over the result. A
 * position and a line number move forward together past each matching entry. The first finding
 * sets a flag that turns all later calls into no-ops, so one check yields at most one finding.
 */
#include "store/lookup_file_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/paths.h"
#include "orvanel/maintenance.h"
#include "store/catalog_servers.h"

namespace orvanel_cli {

namespace fs = std::filesystem;

namespace {

const char* const kLookupFileName = orvanel_maintenance::LookupFileName();

// Why a file can end early and still be the catalog's own.
const char kWhy[] =
    " (a catalog's svclut.txt holds only the lines added since the catalog was last "
    "opened, so a catalog filled in several goes, or edited by another program, loses the "
    "earlier lines)";

// Why a line that is there but not the entry's is an error.
const char kNotOwn[] =
    " (svclut.txt is sent with the tables and must be this catalog's own: 'orvanel create' "
    "writes it anew)";

// The server in the combined identifier that ends `line` ("...\t\t\t-1\r\n"),
// or -1 when the line has none.
long ServerOfLine(const std::string& line) {
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
  // The identifier follows the last three tabs, so tabs inside the name before them do no harm.
  const size_t tabs = line.rfind("\t\t\t", end);
  if (tabs == std::string::npos || tabs + 3 >= end) return -1;
  const std::string number = line.substr(tabs + 3, end - tabs - 3);
  char* stop = nullptr;
  const long long combined = std::strtoll(number.c_str(), &stop, 10);
  if (stop == number.c_str() || *stop != '\0') return -1;
  // strtoll saturates on overflow, so a number too long for it also falls outside this range and
  // is refused.
  if (combined < INT32_MIN || combined > INT32_MAX) return -1;
  // The server is the upper 16 bits: 1179653 is 0x00120005, which gives 0x0012. Going through
  // uint32_t makes a negative number work too: -1 gives 0xFFFF.
  return static_cast<long>((static_cast<uint32_t>(combined) >> 16) & 0xFFFFu);
}

// Read as the library reads a table: a pipe or a device at the name is
// refused at once rather than waited on.
// 0, or the system code.
unsigned long ReadWhole(const fs::path& path, std::string* file) {
  return orvanel_maintenance::ReadPlainFile(
      PathText(path).c_str(),
      [](void* context, const char* bytes, size_t length) {
        static_cast<std::string*>(context)->assign(bytes, length);
      },
      file);
}

}  // namespace

LookupFileCheck::LookupFileCheck(const fs::path& dir, uint16_t server, const std::string& table)
    : server_(server), table_(table) {
  const fs::path path = dir / kLookupFileName;
  std::error_code error;
  if (!fs::exists(path, error)) {
    // Without a file there is nothing to compare, so Category and Finish do nothing and no finding
    // is made.
    done_ = true;
    return;
  }
  const unsigned long code = ReadWhole(path, &file_);
  if (code != 0) {
    // Found also ends the check, so an unreadable file gives this one warning and is not taken for
    // one that ends early.
    Found(CheckFinding::kWarning, 0,
          "svclut.txt " + (code == orvanel_maintenance::system_code::kNotPlainFile
                               ? OpenFailureInWords(code)
                               : std::string("cannot be read")),
          "");
    file_.clear();
  }
}

void LookupFileCheck::Category(uint32_t record, const orvanel_cli::Category& category,
                               const char* name, size_t name_length) {
  if (done_ || !IsServiceEntry(category)) return;
  ++entries_;
  // A name without a line feed, the usual one, is compared where it
  // stands; the line is put together only to be compared whole.
  const bool plain = std::find(name, name + name_length, '\n') == name + name_length;
  // at_ grows only by lengths that matched, so it never passes the end of file_, where compare
  // would throw. At the very end the comparison simply fails.
  if (plain && file_.compare(at_, name_length, name, name_length) == 0) {
    char numbers[orvanel_maintenance::kLookupNumbersRoom];
    const size_t length =
        orvanel_maintenance::LookupLineNumbers(category.service, server_, numbers);
    if (file_.compare(at_ + name_length, length, numbers, length) == 0) {
      at_ += name_length + length;
      ++line_;
      return;
    }
  }
  size_t feeds = 0;
  struct Line {
    std::string* text;
    size_t* feeds;
  } expected{&want_, &feeds};
  orvanel_maintenance::LookupLine(
      name, name_length, category.service, server_,
      [](void* context, const char* bytes, size_t length, size_t line_feeds) {
        Line& out = *static_cast<Line*>(context);
        out.text->assign(bytes, length);
        *out.feeds = line_feeds;
      },
      &expected);
  // A name holding line feeds spans several lines of the file, so line_ grows by the feeds
  // counted, not by one. A plain name that gets here has already failed to match; its line was
  // built only for the message.
  if (!plain && file_.compare(at_, want_.size(), want_) == 0) {
    at_ += want_.size();
    line_ += static_cast<uint32_t>(feeds);
    return;
  }
  done_ = true;
  const std::string entry = "the service entry in record " + std::to_string(record) + " of " +
                            table_ + " (category " + std::to_string(category.id) + ", service " +
                            std::to_string(category.service) + ")";
  // Everything before at_ matched, so the file stops exactly between two entries. After three
  // one-line entries line_ is 4 and the message says 3 lines. A file cut off inside a line still
  // has text at at_ and falls to the errors below.
  if (at_ >= file_.size()) {
    Found(CheckFinding::kWarning, line_,
          "svclut.txt ends after " + std::to_string(line_ - 1) + " lines; " + entry +
              " has no line there" + kWhy,
          "");
    return;
  }
  const std::string line = LineAt(at_);
  const long other = ServerOfLine(line);
  // A line without a readable identifier gives -1 and gets the general message.
  if (other >= 0 && other != server_) {
    Found(CheckFinding::kError, line_, OtherServerWords(line_, other), line);
  } else {
    Found(CheckFinding::kError, line_,
          "line " + std::to_string(line_) + " of svclut.txt is not the one " + entry +
              " gives (\"" + want_ + "\")" + kNotOwn,
          line);
  }
}

void LookupFileCheck::Finish(std::vector<CheckFinding>* out) {
  // Text left after the last entry is an error. If a difference was already found, at_ stopped
  // there and the rest says nothing new.
  if (!done_ && at_ < file_.size()) {
    const std::string line = LineAt(at_);
    const long other = ServerOfLine(line);
    Found(CheckFinding::kError, line_,
          other >= 0 && other != server_
              ? OtherServerWords(line_, other)
              : "svclut.txt holds more lines than the " + std::to_string(entries_) +
                    " service entries of the category table, from line " + std::to_string(line_) +
                    ": lines the category table does not give" + kNotOwn,
          line);
  }
  done_ = true;
  out->insert(out->end(), found_.begin(), found_.end());
  found_.clear();
}

std::string LookupFileCheck::OtherServerWords(uint32_t line, long other) const {
  return "line " + std::to_string(line) + " of svclut.txt belongs to the catalog of server " +
         ServerText(static_cast<uint16_t>(other)) + ", not to this one of server " +
         ServerText(server_) +
         " (a directory's one svclut.txt serves the catalog created there last; 'orvanel "
         "create --force --beside' of this catalog writes it anew)";
}

void LookupFileCheck::Found(CheckFinding::Severity severity, uint32_t line,
                            const std::string& problem, const std::string& value) {
  done_ = true;
  found_.push_back(CheckFinding{severity, kLookupFileName, line, "", problem, value});
}

std::string LookupFileCheck::LineAt(size_t at) const {
  const size_t end = file_.find('\n', at);
  return file_.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
}

bool FindOtherServersLine(const fs::path& dir, uint16_t server, uint32_t* line, uint16_t* other) {
  std::error_code error;
  const fs::path path = dir / kLookupFileName;
  if (!fs::exists(path, error)) return false;
  std::string file;
  // A file that cannot be read counts as holding no other server's line; line and other are set
  // only when the result is true.
  if (ReadWhole(path, &file) != 0) return false;
  uint32_t number = 1;
  for (size_t at = 0; at < file.size(); ++number) {
    size_t end = file.find('\n', at);
    // The last line may lack a line feed; it then runs to the end of the file, which also ends the
    // loop.
    end = end == std::string::npos ? file.size() : end + 1;
    const long of = ServerOfLine(file.substr(at, end - at));
    if (of >= 0 && of != server) {
      *line = number;
      *other = static_cast<uint16_t>(of);
      return true;
    }
    at = end;
  }
  return false;
}

}  // namespace orvanel_cli
