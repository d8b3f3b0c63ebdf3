// Writing an archive front to back: entries deflated from files, or copied
// unchanged from another archive, then the central directory and the end
// record.
//
// Each local header is written first with blank sizes and CRC and patched
// once the data is out, so entries never need a trailing data descriptor;
// every reader, old or new, finds the sizes where it looks first.

#ifndef ORVANEL_TOOLS_ZIP_ZIP_WRITER_H_
#define ORVANEL_TOOLS_ZIP_ZIP_WRITER_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zip/byte_source.h"
#include "zip/zip_reader.h"

namespace orvanel::zip {

// What the caller says about a file it adds; the writer works out the rest.
struct FileEntry {
  std::string name;  // UTF-8, "/" between directories
  uint16_t dos_time = 0;
  uint16_t dos_date = 0;
  uint16_t version_made_by = 0;  // the system whose attributes follow
  uint32_t external_attributes = 0;
};

// A file's contents compressed ahead of writing, so that several files can
// be compressed at once, each on its own thread.
struct CompressedFile {
  std::string data;     // raw deflate stream, or nothing for an empty file
  bool stored = false;  // an empty file: stored, as deflate would still
                        // take two bytes
  uint32_t crc32 = 0;
  uint64_t size = 0;  // uncompressed
};

// How many of zlib's stream settings CompressFile chooses from, and how
// much of a file it packs with each to choose (see zip_writer.cc).
constexpr int kDeflateSettings = 2;
constexpr uint64_t kDeflateTrialBytes = 512 * 1024;

// Reads all of in (named name, for messages; about size_hint bytes long)
// and compresses it at level, with the stream setting that packs its first
// kDeflateTrialBytes smallest. With a setting (0 to kDeflateSettings - 1),
// with that one alone: a file no longer than the trial is packed whole by
// each setting anyway, which a caller may do on several threads at once,
// keeping the smallest. Safe to call from several threads at once.
bool CompressFile(std::FILE* in, const std::string& name, uint64_t size_hint, int level,
                  CompressedFile* out, std::string* error, int setting = -1);

class ArchiveWriter {
 public:
  // Writes to out, a seekable stream positioned at its start; level is
  // zlib's deflate level (1 fastest .. 9 smallest).
  ArchiveWriter(std::FILE* out, int level) : out_(out), level_(level) {}
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // Adds the contents of in under file.name, deflated as it is read: for
  // files too large to hold compressed in memory.
  bool AddFile(const FileEntry& file, std::FILE* in, std::string* error);

  // Adds contents compressed beforehand under file.name.
  bool AddCompressed(const FileEntry& file, const CompressedFile& contents, std::string* error);

  // Adds an entry of another archive without decoding it: its compressed
  // bytes at data_offset in source are copied as they are.
  bool CopyEntry(const Entry& entry, ByteSource* source, uint64_t data_offset, std::string* error);

  // Writes the central directory and the end record.
  bool Finish(const std::string& comment, std::string* error);

 private:
  // An entry as its central record will describe it.
  struct Record : EntryFields {
    Record() : EntryFields() {}  // every field 0

    FileEntry file;
    uint64_t local_header_offset = 0;
  };

  // The fields from "version needed" to the name's length, which the local
  // and the central header hold alike.
  static void PutSharedFields(const Record& r, std::string* out);
  bool WriteLocalHeader(const Record& r, std::string* error);
  bool PatchLocalHeader(const Record& r, std::string* error);
  bool Write(const void* data, size_t n, std::string* error);
  Record StartRecord(const FileEntry& file, bool stored) const;

  std::FILE* out_;
  int level_;
  uint64_t offset_ = 0;  // bytes written so far
  std::vector<Record> written_;
};

}  // namespace orvanel::zip

#endif  // ORVANEL_TOOLS_ZIP_ZIP_WRITER_H_
