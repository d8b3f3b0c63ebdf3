// svclut.txt, the lookup file, against the lines Add would have written for
// a catalog's service entries in table order, checked entry by entry as
// the category table is read, so that no entry's name need be kept. Only
// the first difference is told: after a line missing or out of place every
// later one differs too.
//
// The file is sent with the tables, so one that is not the catalog's own
// is an error: a line of another server's catalog (a directory holds one
// svclut.txt, and the catalogs of several servers may share it), a line
// other than the entry's, a line more than the entries give. A file that
// ends early is a warning: it is what a catalog filled in several goes
// keeps, the lines it holds are right.

#ifndef ORVANEL_TOOLS_ORVANEL_STORE_LOOKUP_FILE_CHECK_H_
#define ORVANEL_TOOLS_ORVANEL_STORE_LOOKUP_FILE_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "model/catalog_model.h"
#include "store/catalog_check.h"

namespace orvanel_cli {

class LookupFileCheck {
 public:
  // The lookup file in `dir` of `server`'s catalog, whose category table
  // is `table` ("CAT_0012"), read now when there is one.
  LookupFileCheck(const std::filesystem::path& dir, uint16_t server, const std::string& table);

  // The category in record `record`, the next in table order; its name is
  // name[0, name_length) (the model's name is not read).
  void Category(uint32_t record, const orvanel_cli::Category& category, const char* name,
                size_t name_length);

  // After the last category: the finding, if there is one.
  void Finish(std::vector<CheckFinding>* out);

 private:
  void Found(CheckFinding::Severity severity, uint32_t line, const std::string& problem,
             const std::string& value);
  std::string OtherServerWords(uint32_t line, long other) const;
  // The line from `at` to its line feed, or to the end of the file.
  std::string LineAt(size_t at) const;

  const uint16_t server_;
  const std::string table_;
  bool done_ = false;  // a difference was found, or there is nothing to check
  std::vector<CheckFinding> found_;
  std::string file_;
  size_t at_ = 0;       // where the next entry's line should begin
  uint32_t line_ = 1;   // its line number
  size_t entries_ = 0;  // service entries so far
  std::string want_;    // the line expected, its room kept from one entry to the next
};

// Whether svclut.txt in `dir` holds a line whose combined identifier names
// a server other than `server`; then its line number and that server.
// What packaging asks even when the checks are left out: another
// catalog's lines are never sent.
bool FindOtherServersLine(const std::filesystem::path& dir, uint16_t server, uint32_t* line,
                          uint16_t* other);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_STORE_LOOKUP_FILE_CHECK_H_
