// Reading an archive's central directory, and then each entry's data, from
// bytes we do not trust: archives that arrive over a broadcast, or a damaged
// file a user points us at.
//
// Every length and offset is checked against the source before it is used,
// so reading a hostile archive ends in an error message, never in a read
// outside the source; what is allocated stays proportional to the size of
// the source, whatever the archive claims.

#ifndef ORVANEL_TOOLS_ZIP_ZIP_READER_H_
#define ORVANEL_TOOLS_ZIP_ZIP_READER_H_

#include <cstddef>
#include <cstdint>

#include "fsbase/message.h"
#include "zip/byte_source.h"
#include "zip/zip_format.h"

namespace orvanel::zip {

// One entry as the central directory describes it. Offsets are positions in
// the source, with any data in front of the archive (a self-extractor's
// program) already accounted for.
struct Entry : EntryFields {
  uint16_t version_made_by;
  uint16_t dos_time;
  uint16_t dos_date;
  uint32_t external_attributes;
  uint64_t local_header_offset;    // position of the local header
  uint64_t central_header_offset;  // position of this entry's central record
  const char* name;                // NUL-terminated copy, owned by the Directory
  size_t name_size;                // the name may hold a NUL of its own: trust this

  bool IsDirectory() const { return name_size > 0 && name[name_size - 1] == '/'; }
  fsbase::Piece quoted_name() const { return fsbase::Piece{name, name_size}; }
};

class Directory {
 public:
  Directory() = default;
  ~Directory();
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  // Finds the end record at the end of the source and reads every central
  // directory entry it announces.
  bool Read(ByteSource* source, fsbase::Message* error);

  size_t size() const { return count_; }
  const Entry& operator[](size_t i) const { return entries_[i]; }
  const Entry* begin() const { return entries_; }
  const Entry* end() const { return entries_ + count_; }

  // Bytes in front of the archive proper: a self-extractor's program whose
  // archive offsets were not adjusted. 0 for a plain archive and for one
  // whose offsets count from the start of the file.
  uint64_t archive_start() const { return archive_start_; }
  uint64_t directory_offset() const { return directory_offset_; }
  uint64_t directory_size() const { return directory_size_; }
  uint64_t end_record_offset() const { return end_record_offset_; }
  // The central directory exactly as stored, directory_size() bytes.
  const unsigned char* raw_directory() const { return raw_; }
  fsbase::Piece comment() const { return fsbase::Piece{comment_, comment_size_}; }

 private:
  void Clear();

  unsigned char* raw_ = nullptr;
  Entry* entries_ = nullptr;
  char* names_ = nullptr;
  char* comment_ = nullptr;
  size_t count_ = 0;
  size_t comment_size_ = 0;
  uint64_t archive_start_ = 0;
  uint64_t directory_offset_ = 0;
  uint64_t directory_size_ = 0;
  uint64_t end_record_offset_ = 0;
};

// Checks the entry's local header and gives the position of its data.
bool LocateData(ByteSource* source, const Directory& dir, const Entry& entry, uint64_t* data_offset,
                fsbase::Message* error);

// Receives an entry's contents piece by piece; returns false (with *error
// set) to stop.
struct Sink {
  bool (*write)(void* context, const unsigned char* data, size_t n, fsbase::Message* error);
  void* context;
};

// Decodes the entry's data (stored or deflated) into sink, which may be null
// to only verify it. Fails unless the data decodes to exactly the declared
// size with the declared CRC-32, using exactly the declared compressed
// bytes.
bool DecodeEntry(ByteSource* source, const Entry& entry, uint64_t data_offset, const Sink* sink,
                 fsbase::Message* error);

}  // namespace orvanel::zip

#endif  // ORVANEL_TOOLS_ZIP_ZIP_READER_H_
