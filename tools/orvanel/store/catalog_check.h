// What `orvanel check` finds in a catalog's directory, read as a reader
// reads it: nothing is written, created or locked.
//
// Errors (the catalog is damaged or unusable): a table missing or
// unreadable; a table not of the catalog's layout (its fields' names,
// types and widths, its index's one tag with the name, key and filter
// CreateCatalog gives it); what the table store's checker calls an error
// in a data file or an index; a number field holding no number; a
// service whose encoded protocol address fails its check; the reference
// errors of model/catalog_references.h (an identifier used twice, a reference to
// a record that is missing); a svclut.txt that is not the catalog's own
// (store/lookup_file_check.h: another server's lines, or lines the category
// table does not give).
//
// Warnings (the catalog reads, but an operator wants to know): what the
// store's checker calls a warning (an unfinished commit past the header's
// count, no end mark, a held table's index not compared); a table
// being written by another program right now; the reference warnings of
// model/catalog_references.h (a cycle, a service placed at the top); and a
// svclut.txt that ends before the last service entry's line. The
// references and the lookup file are checked only when all four tables
// could be read through.

#ifndef ORVANEL_TOOLS_ORVANEL_STORE_CATALOG_CHECK_H_
#define ORVANEL_TOOLS_ORVANEL_STORE_CATALOG_CHECK_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvanel_cli {

struct CheckFinding {
  enum Severity { kWarning, kError };
  Severity severity;
  std::string table;    // the table ("SVC_0012") or "svclut.txt"
  uint32_t record = 0;  // the record number from 1 (the line of svclut.txt); 0 for none
  std::string field;    // the field as the table names it ("ParentID"); "" for none
  std::string problem;  // in words, for an operator
  std::string value;    // the field's value as text; "" for none
};

struct CatalogCheck {
  uint16_t server = 0;
  std::vector<CheckFinding> findings;

  // The findings that fail the check: the errors, and with `strict` the
  // warnings too.
  size_t Failing(bool strict) const;
};

// The name of table `which` (in the order of the library's layout, orvanel/maintenance.h) of
// `server`'s catalog, without directory or extension: "SVC_0012".
std::string CatalogTableName(size_t which, uint16_t server);

// Checks the catalog of `server` in `dir`, whichever CAT_ table comes
// first. A `dir` that is no directory is bad input (Failure, exit 2).
CatalogCheck CheckCatalog(const std::filesystem::path& dir, uint16_t server);

// One finding on one line, without the line end: "error: WHERE: PROBLEM".
std::string RenderFinding(const CheckFinding& finding);
// The findings one per line, "error: ..." or "warning: ...", then a line
// counting them; "" for none.
std::string RenderFindings(const CatalogCheck& check);
// The findings as one JSON array of objects: "severity" ("error" or
// "warning"), "table", "record" (null for none), "field" (null for none),
// "problem", "value" (null for none).
std::string RenderFindingsJson(const CatalogCheck& check);

// Whether another program writes table `name` (a path without extension)
// right now, asked without taking anything; a table that cannot be asked
// about counts as not.
bool TableHeld(const std::string& name);

// A code named by its number and the system's words for it where it has
// them: "NT #112: No space left on device", "NT #9999".
std::string CodeInWords(unsigned long result);

// How a table file that did not open is described, from the system-style
// code the store gives: "is missing", "is damaged", ...
std::string OpenFailureInWords(unsigned long result);

// Why a file could not be written, from the system-style code the store
// gives: "no space left on the device", "read-only file system",
// "permission denied", ..., "NT #1117: Input/output error".
std::string WriteFailureInWords(unsigned long result);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_STORE_CATALOG_CHECK_H_
