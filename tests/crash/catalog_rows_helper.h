// Rows of all four kinds for tests that fill a catalog and check it later:
// row n of each table has values that follow from n alone, so that a
// checker needs to know only which n were committed.

#ifndef ORVANEL_TESTS_CRASH_CATALOG_ROWS_HELPER_H_
#define ORVANEL_TESTS_CRASH_CATALOG_ROWS_HELPER_H_

#include <map>
#include <string>
#include <vector>

#include "orvanel/CXCatalog.h"

namespace orvanel_test {

enum RowKind { kBroadcaster, kDataPath, kService, kCategory, kRowKinds };

// The table of each kind, for server 0012.
extern const char* const kRowTables[kRowKinds];

// Adds row n (1 to 65535) of `kind`; Add's result.
unsigned long AddRow(CXCatalog* catalog, RowKind kind, unsigned n);

// Walks the table of `kind` and returns the n of each row in walk order;
// a row whose values are not those of its n fails the test.
std::vector<unsigned> ReadRows(CXCatalog* catalog, RowKind kind);

// The n committed of each kind.
using Committed = std::map<RowKind, std::vector<unsigned>>;

// Adds row n of every kind in turn and notes in *committed those that were
// taken; returns how many were refused. A refused service must say that
// the object could not be added.
int AddRound(CXCatalog* catalog, unsigned n, Committed* committed);

// Opens the catalog in `dir` again as a writer and adds row n of every
// kind, each of which must be taken, noting them in *committed: how a test
// shows that the catalog takes rows once a fault has passed.
void ReopenAndAddRound(const std::string& dir, unsigned n, Committed* committed);

// Opens the catalog in `dir` as a receiver does and checks that each table
// holds exactly the committed rows, and that each index agrees with its
// data file.
void ExpectHolds(const std::string& dir, const Committed& committed);

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_CRASH_CATALOG_ROWS_HELPER_H_
