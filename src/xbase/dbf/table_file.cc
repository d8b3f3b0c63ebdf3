#include "xbase/dbf/table_file.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/env.h"
#include "platform/file.h"
#include "platform/system_error.h"
#include "xbase/coding.h"
#include "xbase/file_status.h"

namespace orvanel {

namespace {

const size_t kHeaderSize = 32;
const size_t kDescriptorSize = 32;
const char kTerminator = 0x0D;
const char kEndMark = 0x1A;
const char kDeleted = '*';
const uint8_t kStructuralIndex = 0x01;
const uint8_t kCodePageAnsi = 0x03;
// What Visual FoxPro keeps after the terminator: the owning database's path.
const size_t kBacklink = 263;
// Blocks in which records are moved when the file is packed.
const size_t kBlockBytes = 64 * 1024;

// Today's local date as the header keeps it: years since 1900, month, day.
void Today(unsigned char* out) {
  const CivilDate date = Env::Current()->LocalDate();
  int year = date.year - 1900;
  year = year < 0 ? 0 : (year > 255 ? 255 : year);
  out[0] = static_cast<unsigned char>(year);
  out[1] = static_cast<unsigned char>(date.month);
  out[2] = static_cast<unsigned char>(date.day);
}

// Version bytes of the dBASE III-shaped headers: dBASE III and FoxPro 2.x
// with or without memo, Visual FoxPro, dBASE IV.
bool KnownVersion(uint8_t v) {
  switch (v) {
    case 0x03:
    case 0x83:
    case 0xF5:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x43:
    case 0x63:
    case 0x8B:
    case 0xCB:
      return true;
    default:
      return false;
  }
}

// Field types whose every byte is text, so that a blank record is all
// blanks and we can append to such a table.
bool TextType(char t) { return t == 'C' || t == 'N' || t == 'F' || t == 'D' || t == 'L'; }

std::string Hex(uint8_t v) {
  static const char kDigits[] = "0123456789abcdef";
  return std::string("0x") + kDigits[v >> 4] + kDigits[v & 15];
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

}  // namespace

Status TableFile::CreateIn(File* file, const std::vector<FieldInfo>& fields,
                           std::unique_ptr<TableFile>* out) {
  out->reset();
  // The new header goes over the old one and the file is then cut to it,
  // never to nothing: a file emptied and written again is pushed to the
  // disk when it is closed on some file systems, which would make every
  // new table pay for writing out all its rows at once. A kill between the
  // two steps leaves a header counting no rows followed by bytes past its
  // count, which the next writer drops.
  std::unique_ptr<TableFile> table;
  Status s = Write(file, fields, &table);
  if (s.ok()) s = file->Truncate(table->RecordOffset(0) + 1);  // header and end mark
  if (s.ok()) *out = std::move(table);
  return s;
}

Status TableFile::Write(File* file, const std::vector<FieldInfo>& fields,
                        std::unique_ptr<TableFile>* out) {
  size_t header_length = kHeaderSize + kDescriptorSize * fields.size() + 1;
  size_t record_length = 1;
  for (const FieldInfo& f : fields) record_length += f.width;
  if (fields.empty() || header_length > 0xFFFF || record_length > 0xFFFF) {
    return InvalidParameter();
  }
  std::vector<unsigned char> bytes(header_length + 1, 0);
  unsigned char* h = bytes.data();
  h[0] = 0x03;
  Today(h + 1);
  StoreLe32(h + 4, 0);
  StoreLe16(h + 8, static_cast<uint32_t>(header_length));
  StoreLe16(h + 10, static_cast<uint32_t>(record_length));
  h[28] = kStructuralIndex;
  h[29] = kCodePageAnsi;
  std::vector<FieldInfo> laid_out = fields;
  uint32_t offset = 1;
  for (size_t i = 0; i < laid_out.size(); ++i) {
    FieldInfo& f = laid_out[i];
    f.name[10] = '\0';
    for (char& c : f.name) c = Upper(c);
    f.offset = offset;
    offset += f.width;
    unsigned char* d = h + kHeaderSize + kDescriptorSize * i;
    std::memcpy(d, f.name, std::strlen(f.name));
    d[11] = static_cast<unsigned char>(f.type);
    StoreLe32(d + 12, f.offset);
    d[16] = f.width;
    d[17] = f.decimals;
  }
  h[header_length - 1] = kTerminator;
  h[header_length] = kEndMark;

  Status s = file->Write(0, bytes.data(), bytes.size());
  if (!s.ok()) return s;
  std::unique_ptr<TableFile> t(new TableFile(file, true));
  t->flags_ = kStructuralIndex;
  t->header_length_ = header_length;
  t->record_length_ = record_length;
  t->fields_ = laid_out;
  t->append_buf_.resize(record_length + 1);
  *out = std::move(t);
  return Status();
}

Status TableFile::Open(const char* path, std::unique_ptr<TableFile>* out) {
  return Open(path, out, nullptr);
}

Status TableFile::Open(const char* path, std::unique_ptr<TableFile>* out, std::string* unsound) {
  out->reset();
  std::unique_ptr<File> file;
  Status s = Env::Current()->OpenFile(path, File::kReadOnly, &file);
  if (!s.ok()) return s;
  s = Read(file.get(), false, out, unsound);
  if (s.ok()) (*out)->owned_file_ = std::move(file);
  return s;
}

Status TableFile::Attach(File* file, std::unique_ptr<TableFile>* out, std::string* unsound) {
  return Read(file, true, out, unsound);
}

Status TableFile::Read(File* file, bool writable, std::unique_ptr<TableFile>* out,
                       std::string* unsound) {
  out->reset();
  std::string unused;
  if (unsound == nullptr) unsound = &unused;
  unsound->clear();
  std::unique_ptr<TableFile> t(new TableFile(file, writable));
  uint64_t size = 0;
  unsigned char h[kHeaderSize];
  size_t got = 0;
  // The header before the size: a writer extends the file before its
  // header counts the new row, so a size taken after the count holds every
  // row the count says, whatever a writer does meanwhile.
  Status s = file->Read(0, h, sizeof(h), &got);
  if (s.ok() && got != sizeof(h)) {
    s = InvalidData();
    *unsound = "shorter than a header (" + std::to_string(got) + " bytes)";
  }
  if (s.ok()) s = file->Size(&size);
  if (!s.ok()) return s;
  t->version_ = h[0];
  t->flags_ = h[28];
  t->header_count_ = LoadLe32(h + 4);
  t->header_length_ = LoadLe16(h + 8);
  t->record_length_ = LoadLe16(h + 10);
  s = t->ReadFields(h, size, unsound);
  if (!s.ok()) return s;
  uint64_t room = (size - t->header_length_) / t->record_length_;
  t->record_count_ = room < t->header_count_ ? static_cast<uint32_t>(room) : t->header_count_;
  if (t->version_ != 0x03) t->appendable_ = false;
  for (const FieldInfo& f : t->fields_) {
    if (!TextType(f.type)) t->appendable_ = false;
  }
  if (!t->appendable_) t->writable_ = false;
  t->append_buf_.resize(t->record_length_ + 1);
  *out = std::move(t);
  return Status();
}

Status TableFile::ReadFields(const unsigned char* header, uint64_t size, std::string* unsound) {
  auto refuse = [unsound](const std::string& why) {
    *unsound = "its header is unsound: " + why;
    return InvalidData();
  };
  if (!KnownVersion(version_)) {
    return refuse("version byte " + Hex(version_) + " is not that of a dBASE III-shaped table");
  }
  // dBASE IV's mark of enciphered rows: they would read as garbage.
  if (header[15] != 0) return refuse("byte 15 marks the rows enciphered");
  // The header must hold at least one descriptor, and lie within the file.
  if (header_length_ < kHeaderSize + kDescriptorSize + 1) {
    return refuse("header length " + std::to_string(header_length_) +
                  " leaves no room for a field descriptor and the terminator");
  }
  if (header_length_ > size) {
    return refuse("header length " + std::to_string(header_length_) + " is past the file's end (" +
                  std::to_string(size) + " bytes)");
  }
  // Bounded by the header length (at most 64 KiB), checked against the
  // file size above.
  std::vector<unsigned char> descriptors(header_length_ - kHeaderSize);
  size_t got = 0;
  Status s = file_->Read(kHeaderSize, descriptors.data(), descriptors.size(), &got);
  if (s.ok() && got != descriptors.size()) s = InvalidData();
  if (!s.ok()) return s;
  size_t record_length = 1;
  size_t terminator = 0;  // the terminator's offset in the file; 0 for none
  for (size_t pos = 0; pos < descriptors.size(); pos += kDescriptorSize) {
    const unsigned char* d = descriptors.data() + pos;
    if (d[0] == kTerminator) {
      terminator = kHeaderSize + pos;
      break;
    }
    if (pos + kDescriptorSize > descriptors.size()) break;
    FieldInfo f;
    std::memcpy(f.name, d, 10);  // byte 10 stays NUL whatever the file says
    // Names are matched case-insensitively; keeping them upper case makes
    // that one comparison per character.
    for (char& c : f.name) c = Upper(c);
    f.type = static_cast<char>(d[11]);
    f.width = d[16];
    f.decimals = d[17];
    f.offset = static_cast<uint32_t>(record_length);
    const std::string which = "field " + std::to_string(fields_.size() + 1);
    if (f.name[0] == '\0') return refuse(which + " has no name");
    if (f.width == 0) return refuse(which + " is 0 bytes wide");
    record_length += f.width;
    fields_.push_back(f);
  }
  const std::string descriptors_words =
      "its " + std::to_string(fields_.size()) +
      (fields_.size() == 1 ? " field descriptor" : " field descriptors");
  if (fields_.empty()) return refuse("no field descriptor");
  if (terminator == 0) {
    return refuse("header length " + std::to_string(header_length_) + ", but " + descriptors_words +
                  " have no terminator within it");
  }
  // Where the records begin follows from the descriptors: right after the
  // terminator, after one 00 that some writers add, or after the backlink
  // of Visual FoxPro (which some FoxPro 2 writers keep too). No single
  // flipped bit turns one of these lengths into another; a header length
  // that says otherwise would shift every row.
  const size_t exact = terminator + 1;
  if (header_length_ != exact && header_length_ != exact + 1 &&
      header_length_ != exact + kBacklink) {
    return refuse("header length " + std::to_string(header_length_) + ", " + descriptors_words +
                  " and the terminator give " + std::to_string(exact));
  }
  // Readers that trust the record length and readers that sum the widths
  // must see the same records.
  if (record_length != record_length_) {
    return refuse("record length " + std::to_string(record_length_) + ", its fields give " +
                  std::to_string(record_length));
  }
  return Status();
}

Status TableFile::ReadRecords(uint32_t first, uint32_t count, char* buf) const {
  if (first > record_count_ || count > record_count_ - first) return InvalidData();
  size_t n = static_cast<size_t>(count) * record_length_;
  size_t got = 0;
  Status s = file_->Read(RecordOffset(first), buf, n, &got);
  if (s.ok() && got != n) s = InvalidData();  // shrunk under us
  return s;
}

Status TableFile::ReadTail(uint64_t* past, bool* end_mark) const {
  *past = 0;
  *end_mark = false;
  uint64_t size = 0;
  Status s = file_->Size(&size);
  if (!s.ok()) return s;
  const uint64_t end = RecordOffset(record_count_);
  if (size <= end) return Status();
  char mark = 0;
  size_t got = 0;
  s = file_->Read(size - 1, &mark, 1, &got);
  if (!s.ok()) return s;
  *end_mark = got == 1 && mark == kEndMark;
  *past = size - end - (*end_mark ? 1 : 0);
  return Status();
}

bool TableFile::structural_flag() const { return (flags_ & kStructuralIndex) != 0; }

Status TableFile::ReadUncounted(uint32_t first, uint32_t count, char* buf) const {
  uint64_t size = 0;
  Status s = file_->Size(&size);
  if (!s.ok()) return s;
  const uint64_t from = RecordOffset(record_count_) + static_cast<uint64_t>(first) * record_length_;
  const uint64_t n = static_cast<uint64_t>(count) * record_length_;
  if (from + n > size) return InvalidData();
  size_t got = 0;
  s = file_->Read(from, buf, static_cast<size_t>(n), &got);
  if (s.ok() && got != n) s = InvalidData();
  return s;
}

Status TableFile::CountIn(uint32_t rows) {
  if (!writable_) return AccessDenied();
  if (!whole() || rows > UINT32_MAX - record_count_) return InvalidData();
  uint64_t size = 0;
  Status s = file_->Size(&size);
  if (!s.ok()) return s;
  if (RecordOffset(record_count_ + rows) > size) return InvalidData();
  s = WriteCount(record_count_ + rows);
  if (!s.ok()) return s;
  record_count_ += rows;
  return Status();
}

inline void TableFile::StampToday(unsigned char* out) {
  // Every commit stamps the date, and converting a time to a local date
  // costs more than the rest of a commit's own work. The date changes only
  // at a local midnight, which falls on a whole minute: look it up again
  // once the minute it was looked up in is over, or when the clock went
  // back before it.
  const std::time_t now = std::time(nullptr);
  if (!has_date_ || static_cast<uint64_t>(now - date_minute_) >= 60) LookUpToday(now);
  std::memcpy(out, date_, sizeof(date_));
}

void TableFile::LookUpToday(std::time_t now) {
  Today(date_);
  date_minute_ = now - now % 60;
  has_date_ = true;
}

Status TableFile::WriteCount(uint32_t count) {
  unsigned char h[7];
  StampToday(h);
  StoreLe32(h + 3, count);
  // Once per commit: straight into the mapping where the writer has one.
  const FilePatch patch = {1, h, sizeof(h)};
  Status s = file_->StorePatches(&patch, 1) ? Status() : file_->Update(1, h, sizeof(h));
  if (s.ok()) header_count_ = count;
  return s;
}

Status TableFile::WriteEnd(uint32_t count) {
  Status s = file_->Truncate(RecordOffset(count));
  if (s.ok()) s = file_->Write(RecordOffset(count), &kEndMark, 1);
  return s;
}

Status TableFile::AppendUncounted(const char* record) {
  std::memcpy(append_buf_.data(), record, record_length_);
  return AppendUncountedWithRoom(append_buf_.data());
}

Status TableFile::AppendUncountedWithRoom(char* record) {
  if (!writable_) return AccessDenied();
  if (record_count_ == UINT32_MAX) return DiskFull();
  record[record_length_] = static_cast<char>(kEndMark);
  Status s = file_->Write(RecordOffset(record_count_), record, record_length_ + 1);
  if (!s.ok()) (void)WriteEnd(record_count_);
  return s;
}

Status TableFile::CountAppended() {
  Status s = WriteCount(record_count_ + 1);
  if (!s.ok()) {
    (void)WriteEnd(record_count_);
    return s;
  }
  ++record_count_;
  return Status();
}

Status TableFile::Clear() {
  if (!writable_) return AccessDenied();
  // The count first: once it is 0 the records are gone for every reader,
  // whatever happens to the truncation.
  Status s = WriteCount(0);
  if (!s.ok()) return s;
  record_count_ = 0;
  return WriteEnd(0);
}

Status TableFile::WritePacked(File* out,
                              const std::function<void(uint32_t, const char*)>& kept) const {
  std::vector<unsigned char> header(header_length_);
  size_t got = 0;
  Status s = file_->Read(0, header.data(), header.size(), &got);
  if (s.ok() && got != header.size()) s = InvalidData();
  if (s.ok()) s = out->Truncate(0);
  if (!s.ok()) return s;
  size_t per_block = kBlockBytes / record_length_;
  if (per_block == 0) per_block = 1;
  std::vector<char> in(per_block * record_length_);
  std::vector<char> live(per_block * record_length_);
  uint32_t written = 0;
  for (uint32_t first = 0; s.ok() && first < record_count_;) {
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(per_block, record_count_ - first));
    s = ReadRecords(first, n, in.data());
    if (!s.ok()) break;
    size_t k = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const char* rec = in.data() + static_cast<size_t>(i) * record_length_;
      if (*rec == kDeleted) continue;
      char* to = live.data() + k * record_length_;
      std::memcpy(to, rec, record_length_);
      kept(written + static_cast<uint32_t>(k) + 1, to);
      ++k;
    }
    if (k > 0) s = out->Write(RecordOffset(written), live.data(), k * record_length_);
    written += static_cast<uint32_t>(k);
    first += n;
  }
  if (s.ok()) s = out->Write(RecordOffset(written), &kEndMark, 1);
  if (s.ok()) {
    Today(header.data() + 1);
    StoreLe32(header.data() + 4, written);
    s = out->Write(0, header.data(), header.size());
  }
  if (s.ok()) s = out->Sync();
  return s;
}

Status TableFile::Tidy(Mended* mended) {
  Mended unused;
  if (mended == nullptr) mended = &unused;
  *mended = Mended();
  if (!writable_) return AccessDenied();
  // Rows the header does not count were never committed; mending a file
  // that lacks counted rows would lose them for good.
  if (!whole()) return InvalidData();
  if ((flags_ & kStructuralIndex) == 0) {
    unsigned char flags = flags_ | kStructuralIndex;
    Status s = file_->Write(28, &flags, 1);
    if (!s.ok()) return s;
    flags_ = flags;
    mended->structural_flag = true;
  }
  uint64_t past = 0;
  bool end_mark = false;
  Status s = ReadTail(&past, &end_mark);
  if (!s.ok()) return s;
  uint64_t size = 0;
  s = file_->Size(&size);
  if (!s.ok()) return s;
  if (past == 0 && end_mark && size == RecordOffset(record_count_) + 1) return Status();
  mended->bytes_dropped = past;
  mended->end_mark = past == 0;
  return WriteEnd(record_count_);
}

Status TableFile::Sync() { return file_->Sync(); }

}  // namespace orvanel
