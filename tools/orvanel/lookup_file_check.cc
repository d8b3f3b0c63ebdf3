/*
 * Compares svclut.txt with the lines that the service entries of a category table would give. The
 * constructor reads the file whole, Category is then called for the records in table order, and
 * Finish looks for lines left over and hands out the result. A cursor into the file moves on only
 * when an entry's text matches, so the order of the calls matters. The first difference ends the
 * comparison.
 */
#include "lookup_file_check.h"

#include <algorithm>
#include <memory>

#include "catalog/lookup_line.h"
#include "paths.h"
#include "platform/env.h"
#include "platform/system_error.h"

namespace orvanel_cli {

namespace fs = std::filesystem;

namespace {

using orvanel::kLookupFileName;

const char kWhy[] =
    " (a catalog's svclut.txt holds only the lines added since the catalog was last "
    "opened, so a catalog filled in several goes, or edited by another program, loses the "
    "earlier lines)";

}  // namespace

LookupFileCheck::LookupFileCheck(const fs::path& dir, uint16_t server, const std::string& table)
    : server_(server), table_(table) {
  const fs::path path = dir / kLookupFileName;
  std::error_code error;
  // An absent file ends the check without a finding.
  if (!fs::exists(path, error)) {
    done_ = true;
    return;
  }
  // Read as the library reads a table: a pipe or a device at the name is
  // refused at once rather than waited on.
  std::unique_ptr<orvanel::File> in;
  orvanel::Status s = orvanel::Env::Current()->OpenFile(PathText(path).c_str(),
                                                         orvanel::File::kReadOnly, &in);
  uint64_t size = 0;
  if (s.ok()) s = in->Size(&size);
  if (s.ok()) {
    file_.resize(static_cast<size_t>(size));
    size_t got = 0;
    s = in->Read(0, &file_[0], file_.size(), &got);
    // Keeps only the bytes that were really read, so the padding from the first resize is never
    // compared.
    file_.resize(got);
  }
  if (!s.ok()) {
    Found(0,
          "svclut.txt " + (s.code() == orvanel::system_error::kNotPlainFile
                               ? OpenFailureInWords(s.code())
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
  // Comparing name and numbers in place avoids building a string for each matching entry. A
  // mismatch in either part leaves at_ untouched and falls through to the full line.
  if (plain && file_.compare(at_, name_length, name, name_length) == 0) {
    char numbers[orvanel::kLookupNumbersRoom];
    const size_t length = orvanel::LookupLineNumbers(category.service, server_, numbers);
    if (file_.compare(at_ + name_length, length, numbers, length) == 0) {
      at_ += name_length + length;
      ++line_;
      return;
    }
  }
  const size_t feeds =
      orvanel::LookupLine(name, name_length, category.service, server_, &want_);
  if (!plain && file_.compare(at_, want_.size(), want_) == 0) {
    at_ += want_.size();
    // A name with line feeds spreads its entry over several lines of the file, so the line number
    // grows by the feeds counted.
    line_ += static_cast<uint32_t>(feeds);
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
  // After an earlier finding at_ marks where the comparison stopped, so what follows it is not
  // counted as surplus.
  if (!done_ && at_ < file_.size()) {
    Found(line_,
          "svclut.txt holds more lines than the " + std::to_string(entries_) +
              " service entries of the category table, from line " + std::to_string(line_) + kWhy,
          LineAt(at_));
  }
  done_ = true;
  out->insert(out->end(), found_.begin(), found_.end());
  // Emptied so that a second call adds nothing twice.
  found_.clear();
}

void LookupFileCheck::Found(uint32_t line, const std::string& problem, const std::string& value) {
  // Setting done_ here limits a check to one finding, since later lines would be compared out of
  // step.
  done_ = true;
  found_.push_back(CheckFinding{CheckFinding::kWarning, kLookupFileName, line, "", problem, value});
}

// Includes the line feed; a last line without one runs to the end of the file.
std::string LookupFileCheck::LineAt(size_t at) const {
  const size_t end = file_.find('\n', at);
  return file_.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
}

}  // namespace orvanel_cli
