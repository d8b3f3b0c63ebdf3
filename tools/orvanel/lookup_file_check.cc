#include "lookup_file_check.h"

#include <algorithm>
#include <charconv>
#include <fstream>

namespace orvanel_cli {

namespace fs = std::filesystem;

namespace {

const char kLookupFile[] = "svclut.txt";

const char kWhy[] =
    " (a catalog's svclut.txt holds only the lines added since the catalog was last "
    "opened, so a catalog filled in several goes, or edited by another program, loses the "
    "earlier lines)";

// The lookup file's line for a service entry, as Add writes it: name,
// service and combined identifier (server above, service below, printed
// signed) parted by three tabs, every line feed written as CR LF. Into
// *line; the number of line feeds it holds is returned.
// The end of such a line, after the name, into out; its length.
constexpr size_t kNumbersRoom = 32;
size_t LineNumbers(uint16_t service, uint16_t server, char (&out)[kNumbersRoom]) {
  const uint32_t combined = static_cast<uint32_t>(server) << 16 | service;
  char* end = std::copy_n("\t\t\t", 3, out);
  end = std::to_chars(end, out + kNumbersRoom, service).ptr;
  end = std::copy_n("\t\t\t", 3, end);
  end = std::to_chars(end, out + kNumbersRoom, static_cast<int32_t>(combined)).ptr;
  end = std::copy_n("\r\n", 2, end);
  return static_cast<size_t>(end - out);
}

uint32_t LookupLine(const char* name, size_t length, uint16_t service, uint16_t server,
                    std::string* line) {
  uint32_t feeds = 1;
  if (std::find(name, name + length, '\n') == name + length) {
    line->assign(name, length);
  } else {
    line->clear();
    for (size_t i = 0; i < length; ++i) {
      if (name[i] == '\n') {
        line->push_back('\r');
        ++feeds;
      }
      line->push_back(name[i]);
    }
  }
  char numbers[kNumbersRoom];
  line->append(numbers, LineNumbers(service, server, numbers));
  return feeds;
}

}  // namespace

LookupFileCheck::LookupFileCheck(const fs::path& dir, uint16_t server, const std::string& table)
    : server_(server), table_(table) {
  const fs::path path = dir / kLookupFile;
  std::error_code error;
  if (!fs::exists(path, error)) {
    done_ = true;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  if (in) {
    const uintmax_t size = fs::file_size(path, error);
    if (!error) file_.reserve(static_cast<size_t>(size));
    std::vector<char> block(64 * 1024);
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
      file_.append(block.data(), static_cast<size_t>(in.gcount()));
    }
  }
  if (!in && !in.eof()) {
    Found(0, "svclut.txt cannot be read", "");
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
  if (plain && file_.compare(at_, name_length, name, name_length) == 0) {
    char numbers[kNumbersRoom];
    const size_t length = LineNumbers(category.service, server_, numbers);
    if (file_.compare(at_ + name_length, length, numbers, length) == 0) {
      at_ += name_length + length;
      ++line_;
      return;
    }
  }
  const uint32_t feeds = LookupLine(name, name_length, category.service, server_, &want_);
  if (!plain && file_.compare(at_, want_.size(), want_) == 0) {
    at_ += want_.size();
    line_ += feeds;
    return;
  }
  done_ = true;
  const std::string entry = "the service entry in record " + std::to_string(record) + " of " +
                            table_ + " (category " + std::to_string(category.id) + ", service " +
                            std::to_string(category.service) + ")";
  if (at_ >= file_.size()) {
    Found(line_,
          "svclut.txt ends after " + std::to_string(line_ - 1) + " lines; " + entry +
              " has no line there" + kWhy,
          "");
  } else {
    Found(line_,
          "line " + std::to_string(line_) + " of svclut.txt is not the one " + entry +
              " gives (\"" + want_ + "\")" + kWhy,
          LineAt(at_));
  }
}

void LookupFileCheck::Finish(std::vector<CheckFinding>* out) {
  if (!done_ && at_ < file_.size()) {
    Found(line_,
          "svclut.txt holds more lines than the " + std::to_string(entries_) +
              " service entries of the category table, from line " + std::to_string(line_) + kWhy,
          LineAt(at_));
  }
  done_ = true;
  out->insert(out->end(), found_.begin(), found_.end());
  found_.clear();
}

void LookupFileCheck::Found(uint32_t line, const std::string& problem, const std::string& value) {
  done_ = true;
  found_.push_back(CheckFinding{CheckFinding::kWarning, kLookupFile, line, "", problem, value});
}

std::string LookupFileCheck::LineAt(size_t at) const {
  const size_t end = file_.find('\n', at);
  return file_.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
}

}  // namespace orvanel_cli
