// The maintenance tier: what the tools that ship with the library (the
// orvanel command) need of it beyond the catalog classes, exported from
// liborvanel.so and Orvanel.dll for them alone. It is NOT a stable
// interface: it changes with the library, and a tool built against one
// version of it runs only with that version of the library
// (ORVANEL_MAINTENANCE_VERSION says which). Programs of your own use the
// catalog classes (Orvanel.h) or the C interface (orvanel_c.h).
//
// It gives: the check and the repair of one table with what they find, the
// question whether a table is being written and the writer's signals, the
// layout of a catalog's tables and their names, why a creation failed,
// the servers of a directory's catalogs and opening the catalog of one, the
// service lookup file's line, a reader of a table's rows, the code page of
// the tables, the words of every system code the library gives, and how
// a program is started (program_start.h).
//
// Across the library's boundary it passes plain types only: numbers,
// NUL-terminated texts, plain structs, buffers the caller owns and
// callbacks with plain arguments; nothing of the C++ standard library,
// and no exception leaves it; nor may one leave a caller's callback, which
// the library's own runtime could not unwind. Texts it hands to a callback
// are valid during the call. Failures are the library's system codes (0 for
// success; 2 a missing file, 32 a table another program writes, ...:
// SystemCodeName and SystemCodeWords say each one).

#ifndef ORVANEL_MAINTENANCE_H_
#define ORVANEL_MAINTENANCE_H_

#include <stddef.h>
#include <stdint.h>

#include "orvanel/Export.h"
#include "orvanel/program_start.h"
#include "orvanel/system_codes.h"
#include "orvanel/writer_signals.h"

class CXCatalog;

// The tier's version: raised whenever anything below changes.
#define ORVANEL_MAINTENANCE_VERSION 5

namespace orvanel_maintenance {

// The version the library was built with; a tool checks it against
// ORVANEL_MAINTENANCE_VERSION before it calls anything else.
ORVANEL_API int Version();

// --- system codes -----------------------------------------------------------

// The name of a system code the library gives ("kSharingViolation" for
// 32), or null for a code it does not give.
ORVANEL_API const char* SystemCodeName(unsigned long code);
// Its words for an operator ("No such file or directory" for 2), or null.
ORVANEL_API const char* SystemCodeWords(unsigned long code);

// --- the catalog's layout -----------------------------------------------------

struct FieldLayout {
  const char* name;  // as the records name it; the files hold it upper case
  const char* type;  // "N" (no decimals) or "C"
  unsigned short width;
};

struct TableLayout {
  const char* prefix;  // the file name before the server identifier text
  const FieldLayout* fields;
  size_t field_count;
  const char* tag;  // the index's one tag, keyed on CatalogTagKey()
  // Places in `fields` in the order a row's fields are written and read.
  const unsigned char* row_order;
};

// The four tables by their place: category, service, broadcaster, data path.
const size_t kCatalogTableCount = 4;
ORVANEL_API const TableLayout* CatalogTableLayout(size_t which);
// Every tag's key ("ID") and filter (".NOT. DELETED()").
ORVANEL_API const char* CatalogTagKey();
ORVANEL_API const char* CatalogTagFilter();
// A service's list of data paths: at most this many identifiers.
const size_t kDataPathListEntries = 10;
// Reads the list's text as the catalog reads it into ids (0 after the last).
ORVANEL_API void ParseDataPathList(const char* text, unsigned short* ids);
// The name of table `which` of `server`'s catalog, without directory or
// extension ("SVC_0012"), as the library forms it: written with its NUL
// into `out` when it fits in `room` bytes (kCatalogTableNameRoom always
// does); its length, or 0 (nothing written) for a table the layout does
// not have.
const size_t kCatalogTableNameRoom = 9;
ORVANEL_API size_t CatalogTableName(size_t which, unsigned short server, char* out, size_t room);
// Why this thread's last CXCatalog::CreateCatalog failed: the system code
// that stopped the table it could not create, with that table's place in
// the layout in *table; 0, *table untouched, when it did not fail or failed
// with no code.
ORVANEL_API unsigned long LastCreateCode(size_t* table);

// --- opening ------------------------------------------------------------------

// The servers whose catalogs files named names[0, count) belong to, as
// the library reads a name: a category table's file, its prefix as
// written, then up to four hexadecimal digits. In the order of the names,
// each server once (the first is the catalog OpenCatalog opens), into
// `servers` (room for count), their number in *found: 0, else the system
// code that stopped it.
ORVANEL_API unsigned long CatalogServersOfNames(const char* const* names, size_t count,
                                                unsigned short* servers, size_t* found);

// Opens the catalog of `server` in `catalog`'s catalog path where it is,
// as CXCatalog::OpenCatalog opens the first catalog it finds there (which
// in a directory of several need not be this one): sets both forms of the
// server identifier to `server`, then opens the four tables in their
// order for reading, each name kept for DestroyCatalog. 1 when all are
// open, else the result of the first that did not open. Nothing is
// written, created or locked; walk and close it as any opened catalog.
ORVANEL_API unsigned long OpenServerCatalog(CXCatalog* catalog, unsigned short server);

// --- the service lookup file ------------------------------------------------

// Its name in the catalog's directory: "svclut.txt".
ORVANEL_API const char* LookupFileName();
// Room for the part of a line after the name.
const size_t kLookupNumbersRoom = 32;
// That part, its line end included, into out (kLookupNumbersRoom bytes);
// its length.
ORVANEL_API size_t LookupLineNumbers(uint16_t service, uint16_t server, char* out);
// The whole line of the entry named name[0, length) as it stands in the
// file, handed to `line` (its bytes and length) with the number of line
// feeds it holds.
ORVANEL_API void LookupLine(const char* name, size_t length, uint16_t service, uint16_t server,
                            void (*line)(void* context, const char* bytes, size_t length,
                                         size_t feeds),
                            void* context);
// Reads the file at `path` whole as the library reads a table (a link, a
// pipe or a device there is refused, 1920), handing its bytes to `take`: 0,
// else the system code.
ORVANEL_API unsigned long ReadPlainFile(
    const char* path, void (*take)(void* context, const char* bytes, size_t length), void* context);

// --- tables -----------------------------------------------------------------

// Whether another writer holds table `name` (a path without extension)
// right now, asked without taking anything or waiting (a writer of this
// process counts): 0 and *in_use (a missing file is not in use), else a
// system code.
ORVANEL_API unsigned long TableInUse(const char* name, int* in_use);

// One field of a table's data file.
struct TableField {
  char name[11];  // NUL-terminated
  char type;
  unsigned char width;
  unsigned char decimals;
  uint32_t offset;  // inside the row; the deletion flag is at 0
};

// The place of the field named `name` (without regard to case), or -1.
ORVANEL_API int FindTableField(const TableField* fields, size_t count, const char* name);
// The field's text in `row` without its blanks, as the catalog reads it:
// row[offset + *begin, + *length).
ORVANEL_API void TrimTableField(const char* row, const TableField* field, size_t* begin,
                                size_t* length);
// The field's number as the catalog reads it (blank and "*" fill are 0, the
// fraction dropped, a negative number as its 32-bit two's complement): 1,
// or 0 when it holds no number or one beyond 32 bits.
ORVANEL_API int ReadTableNumber(const char* row, const TableField* field, uint32_t* value);

struct TableFinding {
  int error;         // 1 an error, 0 a warning
  const char* file;  // the file concerned: the table's path and ".dbf" or ".cdx"
  const char* text;  // what is wrong, in a sentence without a final stop
};

// What a caller that reads a table during its check is told, so that each
// file is read once (any of the calls may be null).
struct TableCheckCalls {
  void* context;
  // The data file's fields, before its records, when its header, length
  // and end are sound; 0: hand no records.
  int (*fields)(void* context, const TableField* fields, size_t count, uint32_t records);
  // Each record in record order, deleted ones too, numbered from 0; `row`
  // (the deletion flag first) valid during the call.
  void (*record)(void* context, uint32_t r, const char* row);
  // What was handed since the last `fields` is void: the table changed
  // while it was read, and `fields` comes again when it is read again.
  void (*again)(void* context);
  // Each finding, once the table was read.
  void (*finding)(void* context, const TableFinding* finding);
};

// Checks table `name` (a path without extension) without changing, locking
// or creating anything: with its index held against the tag of catalog
// table `layout` (or, for layout kCatalogTableCount, against none). 0 when
// the check ran, whatever it found; else the code of a data file that
// cannot be opened at all (2 when it is missing), nothing told.
ORVANEL_API unsigned long CheckTable(const char* name, size_t layout, const TableCheckCalls* calls);

struct RepairResult {
  // 0, or the code that stopped the repair with the table unchanged: 32
  // when another writer has it, 13 for a data file it does not mend, 5
  // with `not_our_kind` for a layout or field type the store does not
  // write, 2 when the data file is missing, else the code of a file that
  // cannot be written.
  unsigned long error;
  int not_our_kind;
  const char* file;            // when error: the path of the .dbf or .cdx
  const char* reason;          // for 13: what the data file holds that repair does not mend
  const char* const* repairs;  // one line for each thing mended
  size_t repair_count;
};

// Repairs table `name` as its writer, with the tag of catalog table
// `layout` (kCatalogTableCount: the index's own), and hands what it did to
// `done`. A sound table is left byte for byte.
ORVANEL_API void RepairTable(const char* name, size_t layout,
                             void (*done)(void* context, const RepairResult* result),
                             void* context);

// --- packaging ----------------------------------------------------------------

// The system code of the step that failed in this thread's last
// CXCatalog::CompressCatalog, or 0 when it failed with none (or did not
// fail).
ORVANEL_API unsigned long LastPackagingCode();

// --- the tables' code page ----------------------------------------------------

// Each conversion writes at most `room` bytes and a NUL into `out` when
// `room` is not 0, and returns the whole result's length.

// Code page 1252 bytes as UTF-8.
ORVANEL_API size_t Cp1252ToUtf8(const char* in, size_t length, char* out, size_t room);
// Bytes of a table that may hold UTF-8 or 1252, as UTF-8.
ORVANEL_API size_t LegacyTextToUtf8(const char* in, size_t length, char* out, size_t room);
// Where a UTF-8 text holds a character that 1252 cannot: the character
// (from 1), its code point and its UTF-8 bytes (NUL-terminated).
struct Unmappable {
  size_t character;
  uint32_t code_point;
  char utf8[5];
};
// UTF-8 (well formed) as 1252: the length; or, at the first character
// 1252 cannot hold, (size_t)-1 with *bad set.
ORVANEL_API size_t Utf8ToCp1252(const char* in, size_t length, char* out, size_t room,
                                Unmappable* bad);
// The characters of a UTF-8 text.
ORVANEL_API size_t CharacterCount(const char* utf8, size_t length);
// A character's name as messages give it ("U+20AC").
ORVANEL_API size_t CodePointName(uint32_t code_point, char* out, size_t room);

}  // namespace orvanel_maintenance

#endif  // ORVANEL_MAINTENANCE_H_
