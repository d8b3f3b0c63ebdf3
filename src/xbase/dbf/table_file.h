// The data file of a table (".dbf"): the dBASE III / FoxPro 2.x layout of a
// 32-byte header, one 32-byte descriptor per field, the 0x0D terminator,
// fixed-length records each led by a deletion flag, and the 0x1A end mark.
//
// Files we write: version 0x03, the structural-index flag set, code page
// mark 0x03 (Windows ANSI), header length 32 + 32n + 1, true field
// displacements, field names upper case, today's date on every change.
// Files we read: any sound dBASE III / FoxPro layout, whatever
// displacements its writer chose. The file may come from a broadcast, so
// Open checks every length against the file's size and the record count is
// never taken on trust beyond what the file holds. A header is sound or
// the file is refused: its length is what the descriptors and the
// terminator give (plus the one 00 some writers add, or Visual FoxPro's
// backlink), and the record length is the fields' widths summed. A header
// one byte short or long would have every row read shifted, the
// terminator or the last descriptor taken for data.

#ifndef ORVANEL_XBASE_DBF_TABLE_FILE_H_
#define ORVANEL_XBASE_DBF_TABLE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/status.h"

namespace orvanel {

struct FieldInfo {
  char name[11] = {};  // NUL-terminated
  char type = 'C';
  uint8_t width = 0;
  uint8_t decimals = 0;
  uint32_t offset = 0;  // inside the record; the deletion flag is at 0
};

// Fields whose text is a number.
inline bool IsNumeric(const FieldInfo& f) { return f.type == 'N' || f.type == 'F'; }
// Fields whose bytes are text and can be handed out as such.
inline bool IsText(const FieldInfo& f) {
  return f.type == 'C' || IsNumeric(f) || f.type == 'D' || f.type == 'L' || f.type == 'M';
}

class TableFile {
 public:
  // Writes a new empty table in a file its writer holds open
  // (File::OpenExclusive), whose old bytes give way to the new table's;
  // the TableFile uses it and leaves it open. Offsets of `fields` are
  // computed here and names upper-cased. Success or a system error code.
  static Status CreateIn(File* file, const std::vector<FieldInfo>& fields,
                         std::unique_ptr<TableFile>* out);

  // Opens an existing table for reading only. Success, a system error
  // code, or 13 (kInvalidData) when the file is not a sound table. A file
  // shorter than its header's count opens: the rows it holds are there to
  // be read, and the caller decides (whole()).
  static Status Open(const char* path, std::unique_ptr<TableFile>* out);
  // The same, with *unsound, on 13, receiving what is wrong with the
  // header in words: "its header is unsound: header length 128, its 3
  // field descriptors and the terminator give 129".
  static Status Open(const char* path, std::unique_ptr<TableFile>* out, std::string* unsound);
  // The same for writing in a file its writer holds open; the TableFile
  // reads the header afresh from it, uses it and leaves it open.
  static Status Attach(File* file, std::unique_ptr<TableFile>* out, std::string* unsound = nullptr);

  ~TableFile() = default;
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;

  const std::vector<FieldInfo>& fields() const { return fields_; }
  size_t record_length() const { return record_length_; }
  // Records in the file, deleted ones included: the header's count, or the
  // whole records held when the file is shorter than that.
  uint32_t record_count() const { return record_count_; }
  uint32_t header_count() const { return header_count_; }
  // Whether the file holds every record its header counts.
  bool whole() const { return record_count_ == header_count_; }
  // Whether a writer could append to it: a layout and field types we
  // write (known before the file is opened for writing).
  bool appendable() const { return appendable_; }
  // Whether the header says the table has a structural index (the .cdx an
  // engine opens with it).
  bool structural_flag() const;

  // What follows the records the header counts. *past receives how many
  // bytes, not counting one end mark that ends the file; *end_mark whether
  // the file ends with the end mark. A writer of ours leaves at most one
  // record's worth past the count (its row is written before it is
  // counted); more whole rows are some other writer's (PastRows).
  Status ReadTail(uint64_t* past, bool* end_mark) const;
  // Of `past` bytes past the count, the whole rows.
  uint32_t PastRows(uint64_t past) const {
    uint64_t rows = past / record_length_;
    return rows > UINT32_MAX - record_count_ ? UINT32_MAX - record_count_
                                             : static_cast<uint32_t>(rows);
  }
  // Reads `count` whole records past the header's count, from the 0-based
  // `first` of them, into `buf`.
  Status ReadUncounted(uint32_t first, uint32_t count, char* buf) const;
  // Counts in `rows` whole records past the header's count: the header then
  // counts them and they are read and written as every other record.
  Status CountIn(uint32_t rows);

  // Reads `count` whole records from 0-based record `first` into `buf`
  // (count * record_length bytes). Fails when they are not all there.
  Status ReadRecords(uint32_t first, uint32_t count, char* buf) const;

  // A record (record_length bytes, deletion flag first) is appended in two
  // steps, AppendUncounted and then CountAppended: it counts only once the
  // header says so.
  //
  // The record and a new end mark in one write, past the rows the header
  // counts. On failure the file ends after the counted rows again (best
  // effort: a reader takes the count from the header).
  Status AppendUncounted(const char* record);
  // The same for a record followed by one byte of room, which takes the
  // end mark: the record is written where it is, without a copy.
  Status AppendUncountedWithRoom(char* record);
  // The header's count and date brought up to the record AppendUncounted
  // wrote. A writer stores these few bytes through File::Update.
  Status CountAppended();
  // Cuts off what AppendUncounted wrote, before it was counted.
  Status DropUncounted() { return WriteEnd(record_count_); }
  // Removes every record.
  Status Clear();
  // Writes into `out`, emptied first, a new data file: this file's header
  // (count and date brought up to date) and its records not marked
  // deleted, in order, then the end mark; and forces it to the device.
  // This file is left as it is. kept(n, record) is called for each record
  // written, n being its 1-based number in the new file. 0 or a system
  // error code; after a failure the caller removes what was written.
  Status WritePacked(File* out, const std::function<void(uint32_t, const char*)>& kept) const;

  // What Tidy mended.
  struct Mended {
    uint64_t bytes_dropped = 0;  // past the header's count, as ReadTail counts them
    bool end_mark = false;       // written where it was missing, nothing dropped
    bool structural_flag = false;
  };
  // Brings a file we are about to write into the shape we keep: the file
  // ending with the end mark right after the last record the header counts
  // (a process killed while appending may have left an uncommitted record
  // beyond the count), and the structural index flag set. *mended, when
  // given, receives what it changed.
  Status Tidy(Mended* mended = nullptr);

  Status Sync();

 private:
  TableFile(File* file, bool writable) : file_(file), writable_(writable) {}
  // Reads the header and the field descriptors of `file`.
  static Status Read(File* file, bool writable, std::unique_ptr<TableFile>* out,
                     std::string* unsound);
  // Checks what the header says against the file's size; fills the fields.
  // On 13, *unsound says why.
  Status ReadFields(const unsigned char* header, uint64_t size, std::string* unsound);
  static Status Write(File* file, const std::vector<FieldInfo>& fields,
                      std::unique_ptr<TableFile>* out);
  uint64_t RecordOffset(uint32_t record) const {
    return header_length_ + static_cast<uint64_t>(record) * record_length_;
  }
  // Writes the date and the record count `count` into the header.
  Status WriteCount(uint32_t count);
  // Today's date as the header keeps it (years since 1900, month, day).
  void StampToday(unsigned char* out);
  // StampToday's lookup, at time `now`.
  void LookUpToday(std::time_t now);
  // Cuts the file after `count` records and writes the end mark.
  Status WriteEnd(uint32_t count);

  std::unique_ptr<File> owned_file_;  // a file Open opened; else the writer's
  File* file_;
  bool writable_;
  bool appendable_ = true;
  uint8_t version_ = 0x03;
  uint8_t flags_ = 0;
  uint32_t header_count_ = 0;  // as the header says
  uint32_t record_count_ = 0;  // as the file holds
  size_t header_length_ = 0;
  size_t record_length_ = 0;
  std::vector<FieldInfo> fields_;
  std::vector<char> append_buf_;  // one record and the end mark
  unsigned char date_[3] = {};    // today's date, as of the minute from date_minute_
  int64_t date_minute_ = 0;       // the time at that minute's start
  bool has_date_ = false;
};

}  // namespace orvanel

#endif  // ORVANEL_XBASE_DBF_TABLE_FILE_H_
