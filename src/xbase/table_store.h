// The table store: one object per xBase table. A table named N lives in
// exactly two files, N.dbf (dBASE III / FoxPro 2.x data file) and N.cdx
// (FoxPro compact compound index holding the table's one tag), so that a
// table can be copied, deleted and found through those files alone and any
// FoxPro-compatible engine opens it.
//
// Results are 1 (or non-zero where noted) for success and 0 or another value
// for failure, as each operation says. Reading is defensive: damaged or
// hostile files give failure results, never a crash.
//
// Readers take nothing and change nothing: OpenTable, the walk and
// CloseTable of a table this object only read leave both files byte for
// byte as they came, create and remove no file, lock nothing and never
// wait. Writing makes a writer: the first AddRecord or Zap after
// OpenTable, and CreateTable before it empties anything, take the table
// for this object alone (xbase/table_lock.h), in a way FoxPro-compatible
// engines respect, and hold it until CloseTable. Having taken it, the
// writer mends what a killed writer left (xbase/table_repair.h). While
// another program or another object of this process has the table, those
// calls return 0 and write nothing (after a bounded wait for another
// process, at once for this one), and GetLastSystemError says 32.

#ifndef ORVANEL_XBASE_TABLE_STORE_H_
#define ORVANEL_XBASE_TABLE_STORE_H_

#include <cstddef>
#include <memory>

namespace orvanel {
class RowView;
class TableState;
}  // namespace orvanel

class CXDataBase {
 public:
  CXDataBase();
  virtual ~CXDataBase();  // closes the table

  CXDataBase(const CXDataBase&) = delete;
  CXDataBase& operator=(const CXDataBase&) = delete;

  // The table's name: a path without extension. Kept until replaced; Reset
  // keeps it.
  void SetTableName(const char* name);

  // Empties the field and tag definition used by CreateTable.
  unsigned long Reset();
  // Appends a field to the definition: type "N" (width 1..20) or "C"
  // (width 1..254). 0 when the field is refused.
  unsigned long AddField(const char* name, const char* type, unsigned short width,
                         unsigned short decimals);
  // Defines the table's one tag: its name, its key expression (a field
  // name) and its filter expression (".NOT. DELETED()" or empty). The two
  // ints are reserved and must be 0. 0 when the expressions are refused.
  unsigned long AddTag(const char* tag, const char* key, const char* filter, int reserved1,
                       int reserved2);

  // Removes every record of the open table, as its writer. 0 when the
  // table cannot be written (see AddRecord).
  unsigned long Zap();
  // Closes the table; harmless on a closed table. A writer lets go of the
  // table here, after adding 1 to the index's change counter when it
  // changed anything (engines that cached its pages then read them again)
  // and honouring SetPackOn and SetFlushOn; for a table this object only
  // read those two change nothing.
  unsigned long CloseTable();

  // Appends a blank record and makes it current. It reaches the files only
  // through PerformChanges; a record never committed leaves no trace. 0,
  // nothing written, when the table is in use elsewhere (32), the table or
  // its index is of a kind the store does not write (5), or the files
  // cannot be had (their system error code); GetLastSystemError tells
  // which. Each later call tries again.
  unsigned long AddRecord();
  // Stores a value in the current record: 1 on success. A text wider than
  // its field is cut to the width; a number that does not fit is refused
  // with 0 and nothing stored. A text written to an N field must be a
  // number ([-]digits[.digits], blanks around it; blanks alone store the
  // blank field) and is rounded to the field's decimals; a number written
  // to a C field is stored as its decimal text. Field names compare
  // case-insensitively. 0 without a record added by AddRecord, or for a
  // field the table does not have.
  unsigned long WriteField(const char* field, const char* text);
  unsigned long WriteField(const char* field, int value);
  unsigned long WriteField(const char* field, unsigned long value);
  // Commits the current record: when it returns non-zero the data file row,
  // the header's record count and the index pages are in the operating
  // system's hands.
  unsigned long PerformChanges();

  // Walk in record order, rows marked deleted skipped. 1: a record is
  // current; other: no more records.
  unsigned long GoTop();
  unsigned long GoNext();
  // The current record's text without its padding blanks (trailing ones;
  // leading ones too for a number), NUL-terminated within size: a text
  // longer than size - 1 is cut to fit. 1 on success. The current record
  // is the walk's, or the one AddRecord added until it is committed.
  unsigned long ReadField(const char* field, char* buffer, unsigned short size);
  // The current record's number: an N field's value (blank is 0, "*"
  // fill, which engines store when a number overflows its field, is 0; the
  // fraction dropped; a negative number as its two's complement), or a C
  // field holding a number. 1 on success; 13 (damaged data) for a field
  // that holds no number ([blanks][sign]digits[.digits][blanks]) or one
  // beyond 32 bits, so that a walk tells damage from its end; 0 without a
  // current record or for a field the table does not have.
  unsigned long ReadField(const char* field, unsigned long* value);

  // The position of field `name` (compared as ReadField compares) in the
  // open table, so that a caller reading the same fields row after row
  // looks each name up once per table rather than once per row; -1 when no
  // table is open or it has no such field. It holds until the table is
  // closed, or another table is opened or created on this object.
  int FieldPosition(const char* name);
  // ReadField for the field at `position`, with the same results; 0 for a
  // position the open table does not have.
  unsigned long ReadFieldAt(int position, char* buffer, unsigned short size);
  unsigned long ReadFieldAt(int position, unsigned long* value);
  // The current record, to read several of its fields by position with
  // ReadFieldAt's results at less cost a field (xbase/row_view.h). It
  // holds until the table moves, is written or closed; without a current
  // record every read through it gives 0.
  orvanel::RowView CurrentRow();
  // WriteField to the field at `position`, with the same results; 0 for a
  // position the open table does not have.
  unsigned long WriteFieldAt(int position, const char* text);
  unsigned long WriteFieldAt(int position, int value);
  unsigned long WriteFieldAt(int position, unsigned long value);
  // WriteFieldAt of a text whose length (strlen) the caller has at hand:
  // the same results, without the store looking for its end.
  unsigned long WriteFieldAt(int position, const char* text, size_t length);

  // The next close removes rows marked deleted and rebuilds the index.
  void SetPackOn();
  // The next close also forces both files to the device.
  void SetFlushOn();

  // The system error code of the last failed CreateTable, OpenTable, Zap
  // or AddRecord (32, ERROR_SHARING_VIOLATION: the table is in use by
  // another writer; 13: damaged data; 2: missing; 1920: a link, pipe or
  // device at a file's name, which a writer never opens and a reader opens
  // only when it is a link), 0 after the last of them succeeded.
  unsigned long GetLastSystemError() const;

 protected:
  std::unique_ptr<orvanel::TableState> state_;
};

class CXDataBaseL : public CXDataBase {
 public:
  CXDataBaseL();
  ~CXDataBaseL() override;

  // Creates (or replaces) both files from the definition and leaves the
  // table open, this object its writer. Non-zero on success; 0 when the
  // definition has no field or no tag, AddField or AddTag refused
  // something since Reset, or the table is in use (nothing changed then;
  // GetLastSystemError says 32).
  unsigned long CreateTable();
  // Opens the named table for reading; 1 on success, else a system error
  // code: 2 for a missing data file, 13 for one that is not sound or is
  // shorter than its header's count says (rows lost). The record count is
  // the header's; bytes past it (an unfinished commit) are not read. No
  // index is needed: the walk is in record order.
  //
  // The table is written (from the first AddRecord or Zap) only when its
  // data file can be written and the store can keep its index: one tag, in
  // machine (byte) order, not unique, keyed on an N or C field, FOR
  // ".NOT. DELETED()" or none. Otherwise AddRecord returns 0; such an
  // index is never rebuilt over, even when damaged. A missing, damaged or
  // disagreeing index of a writable table is rebuilt from the data file by
  // the writer, in the index file it holds (its signals held throughout),
  // with the tag the program that made the table handed over
  // (xbase/table_layout_tag.h; also replacing an index whose one tag is
  // another), else its own tag when its header can be read, else the tag
  // AddTag defined on this object, or else one keyed on the first field.
  // Two or more whole rows past the header's count (another writer's) make
  // AddRecord return 0 with 13, nothing changed.
  unsigned long OpenTable();
};

#endif  // ORVANEL_XBASE_TABLE_STORE_H_
