/*
 * Reads a ZIP archive starting from its end: the end record is found first, it gives the place of
 * the central directory, and the directory is parsed into entries held in memory. Directory::Read
 * must succeed before LocateData, which uses the directory's offset as its bound, checks an
 * entry's local header against the central one and yields where the data starts. DecodeEntry takes
 * that offset, copies or inflates the data in chunks and passes them to the sink. Size and CRC are
 * settled only after the last chunk, so a sink may already have received data of an entry that is
 * then refused.
 */
#include "zip/zip_reader.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace orvanel::zip {

using fsbase::Get16;
using fsbase::Get32;
using fsbase::Message;

namespace {

constexpr uint32_t kZip64Sentinel32 = 0xFFFFFFFFu;
constexpr uint16_t kZip64Sentinel16 = 0xFFFF;
constexpr size_t kChunk = 64 * 1024;

uint64_t Min(uint64_t a, uint64_t b) { return a < b ? a : b; }

// A buffer from malloc, released on every way out of a function.
class Buffer {
 public:
  // malloc(0) may return null, which callers would take for lack of memory; asking for one byte
  // keeps an empty directory or comment from failing.
  explicit Buffer(size_t n) : p_(static_cast<unsigned char*>(std::malloc(n ? n : 1))) {}
  ~Buffer() { std::free(p_); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  unsigned char* get() const { return p_; }
  // Hands the memory to the caller, who must free it; the destructor then frees null, which does
  // nothing.
  unsigned char* release() {
    unsigned char* p = p_;
    p_ = nullptr;
    return p;
  }

 private:
  unsigned char* p_;
};

bool OutOfMemory(Message* error) {
  error->Set() << "out of memory";
  return false;
}

// Looks for the end record in the last bytes of the source. The record must
// end the source exactly (its comment reaching the last byte): that keeps a
// stray signature inside a self-extractor's program, or inside an entry's
// data, from being taken for it.
bool FindEndRecord(ByteSource* source, uint64_t* offset, Message* error) {
  const uint64_t size = source->Size();
  if (size < kEndRecordSize) {
    error->Set() << "not a ZIP archive: too short for an end record";
    return false;
  }
  // The comment length is a 16-bit field, so the record starts at most 22 + 65535 = 65557 bytes
  // before the end.
  const size_t tail_len = static_cast<size_t>(Min(size, kEndRecordSize + kMaxCommentSize));
  Buffer tail(tail_len);
  if (tail.get() == nullptr) return OutOfMemory(error);
  const uint64_t tail_start = size - tail_len;
  if (!source->ReadAt(tail_start, tail.get(), tail_len)) {
    error->Set() << "cannot read the end of the archive";
    return false;
  }
  // Runs backwards from the last place where a whole record fits, so the match nearest the end
  // wins. The decrement sits in the condition so that the body still sees i = 0 and the unsigned i
  // is never used below it. In a 100-byte source with a 5-byte comment the match is at i = 73, as
  // 73 + 22 + 5 = 100.
  for (size_t i = tail_len - kEndRecordSize + 1; i-- > 0;) {
    const unsigned char* p = tail.get() + i;
    if (Get32(p) == kEndRecordSignature && i + kEndRecordSize + Get16(p + 20) == tail_len) {
      *offset = tail_start + i;
      return true;
    }
  }
  error->Set() << "not a ZIP archive, or a truncated one: no end of central "
                  "directory record at its end";
  return false;
}

}  // namespace

Directory::~Directory() { Clear(); }

// Nulling the pointers lets this run again on an empty directory, as it does when Read is followed
// by the destructor.
void Directory::Clear() {
  std::free(raw_);
  std::free(entries_);
  std::free(names_);
  std::free(comment_);
  raw_ = nullptr;
  entries_ = nullptr;
  names_ = nullptr;
  comment_ = nullptr;
  count_ = comment_size_ = 0;
  archive_start_ = directory_offset_ = directory_size_ = end_record_offset_ = 0;
}

// Works in local buffers and fills the members only after the last check, so a failed call leaves
// the directory empty, not half filled. Entries and their names live in memory the directory owns:
// a later Read or Clear invalidates pointers to them.
bool Directory::Read(ByteSource* source, Message* error) {
  Clear();
  uint64_t end_offset = 0;
  if (!FindEndRecord(source, &end_offset, error)) return false;

  unsigned char end[kEndRecordSize];
  if (!source->ReadAt(end_offset, end, sizeof end)) {
    error->Set() << "cannot read the end record";
    return false;
  }
  const uint16_t disk = Get16(end + 4);
  const uint16_t directory_disk = Get16(end + 6);
  const uint16_t count_on_disk = Get16(end + 8);
  const uint16_t count = Get16(end + 10);
  const uint32_t size = Get32(end + 12);
  const uint32_t rel = Get32(end + kEndDirectoryOffsetField);
  const uint16_t comment_len = Get16(end + 20);

  if (count == kZip64Sentinel16 || size == kZip64Sentinel32 || rel == kZip64Sentinel32) {
    error->Set() << "archives in the 64-bit ZIP form are not supported";
    return false;
  }
  if (disk != 0 || directory_disk != 0 || count_on_disk != count) {
    error->Set() << "archives split over several disks are not supported";
    return false;
  }
  // The sum is formed in 64 bits; in 32 bits two large values could wrap to a small one and pass.
  // The test also keeps the subtraction that gives start from going below zero.
  if (static_cast<uint64_t>(size) + rel > end_offset) {
    error->Set() << "damaged archive: the central directory lies outside "
                    "the file";
    return false;
  }
  // Whatever lies between the directory's declared position and its real
  // one is data in front of the archive.
  const uint64_t start = end_offset - size - rel;
  // The directory thus ends exactly where the end record begins. With 1000 bytes of program in
  // front, rel 500 and size 100, end_offset is 1600, start 1000 and the directory is at 1500.
  const uint64_t directory_offset = start + rel;

  // Every allocation below is bounded by the directory's size, which is
  // bounded by the source's: a count of 65535 in a tiny file fails at the
  // first missing entry.
  Buffer raw(size);
  // The names all come out of the directory's size bytes, and count adds room for one terminator
  // each.
  Buffer names(size + count);
  Buffer comment(comment_len);
  // A directory of 460 bytes has room for at most 10 entries, whatever count says. The loop cannot
  // write past the array, because each entry it stores has first been found to have its 46 bytes.
  const size_t max_entries = size / kCentralHeaderSize;
  Buffer entries(sizeof(Entry) * (count < max_entries ? count : max_entries));
  if (!raw.get() || !names.get() || !comment.get() || !entries.get()) {
    return OutOfMemory(error);
  }
  if (!source->ReadAt(directory_offset, raw.get(), size) ||
      !source->ReadAt(end_offset + kEndRecordSize, comment.get(), comment_len)) {
    error->Set() << "cannot read the central directory";
    return false;
  }

  Entry* out = reinterpret_cast<Entry*>(entries.get());
  char* name_out = reinterpret_cast<char*>(names.get());
  size_t pos = 0;
  for (unsigned i = 0; i < count; ++i) {
    // pos never exceeds size, so the subtraction cannot wrap, and the length is tested before the
    // signature is read.
    if (size - pos < kCentralHeaderSize || Get32(raw.get() + pos) != kCentralHeaderSignature) {
      error->Set() << "damaged archive: central directory entry " << uint64_t{i + 1u}
                   << " is missing or broken";
      return false;
    }
    const unsigned char* p = raw.get() + pos;
    const size_t name_len = Get16(p + 28);
    const size_t var_len = name_len + Get16(p + 30) + Get16(p + 32);
    // Name, extra field and comment must all fit in what is left; the copy of the name below
    // relies on it.
    if (size - pos - kCentralHeaderSize < var_len) {
      error->Set() << "damaged archive: central directory entry " << uint64_t{i + 1u}
                   << " runs past its end";
      return false;
    }
    Entry& e = out[i];
    e.version_made_by = Get16(p + 4);
    e.version_needed = Get16(p + 6);
    e.flags = Get16(p + 8);
    e.method = Get16(p + 10);
    e.dos_time = Get16(p + 12);
    e.dos_date = Get16(p + 14);
    e.crc32 = Get32(p + 16);
    e.compressed_size = Get32(p + 20);
    e.uncompressed_size = Get32(p + 24);
    e.internal_attributes = Get16(p + 36);
    e.external_attributes = Get32(p + 38);
    const uint32_t local_rel = Get32(p + kCentralLocalOffsetField);
    std::memcpy(name_out, p + kCentralHeaderSize, name_len);
    name_out[name_len] = '\0';
    e.name = name_out;
    e.name_size = name_len;
    name_out += name_len + 1;
    // The recorded offset counts from the archive's own start; adding start makes it a position in
    // the source, so that an archive behind a program reads the same way.
    e.local_header_offset = start + local_rel;
    e.central_header_offset = directory_offset + pos;
    // Tested only after the name is stored, since the message quotes it.
    if (e.compressed_size == kZip64Sentinel32 || e.uncompressed_size == kZip64Sentinel32 ||
        local_rel == kZip64Sentinel32) {
      error->Set() << "entry \"" << e.quoted_name()
                   << "\" is in the 64-bit ZIP form, which is not supported";
      return false;
    }
    if (e.local_header_offset + kLocalHeaderSize > directory_offset) {
      error->Set() << "damaged archive: entry \"" << e.quoted_name()
                   << "\" points outside the archive";
      return false;
    }
    pos += kCentralHeaderSize + var_len;
  }
  // Catches a count lower than the number of records present, which would leave bytes that no
  // entry accounts for.
  if (pos != size) {
    error->Set() << "damaged archive: the central directory's size does not "
                    "match its entries";
    return false;
  }

  // Nothing from here on can fail, so ownership moves to the members in one go.
  raw_ = raw.release();
  entries_ = reinterpret_cast<Entry*>(entries.release());
  names_ = reinterpret_cast<char*>(names.release());
  comment_ = reinterpret_cast<char*>(comment.release());
  count_ = count;
  comment_size_ = comment_len;
  archive_start_ = start;
  directory_offset_ = directory_offset;
  directory_size_ = size;
  end_record_offset_ = end_offset;
  return true;
}

// The data's position cannot be computed from the central record alone, as the local header has
// its own extra field length. A header at 100 with an 8-byte name and 4 bytes of extra field puts
// the data at 100 + 30 + 8 + 4 = 142.
bool LocateData(ByteSource* source, const Directory& dir, const Entry& entry, uint64_t* data_offset,
                Message* error) {
  unsigned char h[kLocalHeaderSize];
  if (!source->ReadAt(entry.local_header_offset, h, sizeof h) ||
      Get32(h) != kLocalHeaderSignature) {
    error->Set() << "damaged archive: no local header for entry \"" << entry.quoted_name() << "\"";
    return false;
  }
  const size_t name_len = Get16(h + 26);
  const size_t extra_len = Get16(h + 28);
  if (Get16(h + 8) != entry.method) {
    error->Set() << "damaged archive: the headers of entry \"" << entry.quoted_name()
                 << "\" disagree on its compression method";
    return false;
  }
  // A local name that differs from the central one would let two readers
  // see two different archives in the same bytes.
  bool same_name = name_len == entry.name_size;
  unsigned char chunk[256];
  // A name can be 65535 bytes long, so it is compared in pieces through a small stack buffer,
  // stopping at the first difference or failed read.
  for (size_t done = 0; same_name && done < name_len;) {
    const size_t n = name_len - done < sizeof chunk ? name_len - done : sizeof chunk;
    same_name = source->ReadAt(entry.local_header_offset + kLocalHeaderSize + done, chunk, n) &&
                std::memcmp(chunk, entry.name + done, n) == 0;
    done += n;
  }
  if (!same_name) {
    error->Set() << "damaged archive: the headers of entry \"" << entry.quoted_name()
                 << "\" disagree on its name";
    return false;
  }
  const uint64_t start = entry.local_header_offset + kLocalHeaderSize + name_len + extra_len;
  if (start + entry.compressed_size > dir.directory_offset()) {
    error->Set() << "damaged archive: the data of entry \"" << entry.quoted_name()
                 << "\" runs past the end of the archive";
    return false;
  }
  *data_offset = start;
  return true;
}

namespace {

// Decoding state shared by the stored and deflated paths.
class Decoder {
 public:
  Decoder(const Entry& entry, const Sink* sink, Message* error)
      : entry_(entry), sink_(sink), error_(error) {}

  // Passes decoded bytes on, checking them against the declared size.
  bool Emit(const unsigned char* data, size_t n) {
    // Counted and tested before the sink is called, so the sink never receives more than the
    // declared size, however far the data would expand.
    produced_ += n;
    if (produced_ > entry_.uncompressed_size) {
      return Damaged("holds more data than its declared size");
    }
    crc_ = crc32(crc_, data, static_cast<uInt>(n));
    // A null sink turns decoding into a pure check of size and CRC.
    return sink_ == nullptr || sink_->write(sink_->context, data, n, error_);
  }

  bool Damaged(const char* what) {
    error_->Set() << "damaged archive: entry \"" << entry_.quoted_name() << "\" " << what;
    return false;
  }

  // Must follow the last Emit. Excess data has been refused there, so only a shortage can still
  // show up as a wrong size.
  bool Finish() {
    if (produced_ != entry_.uncompressed_size) {
      return Damaged("holds less data than its declared size");
    }
    if (static_cast<uint32_t>(crc_) != entry_.crc32) {
      return Damaged("fails its CRC check");
    }
    return true;
  }

 private:
  const Entry& entry_;
  const Sink* sink_;
  Message* error_;
  uint64_t produced_ = 0;
  // This call returns zlib's starting value; Emit then carries the sum from chunk to chunk.
  uLong crc_ = crc32(0L, Z_NULL, 0);
};

// DecodeEntry has already required both sizes to be equal. An empty entry skips the loop and goes
// straight to Finish.
bool DecodeStored(ByteSource* source, const Entry& entry, uint64_t offset, Decoder* d,
                  unsigned char* buf, Message* error) {
  uint64_t remaining = entry.compressed_size;
  while (remaining > 0) {
    const size_t n = static_cast<size_t>(Min(remaining, kChunk));
    if (!source->ReadAt(offset, buf, n)) {
      error->Set() << "cannot read the data of entry \"" << entry.quoted_name() << "\"";
      return false;
    }
    if (!d->Emit(buf, n)) return false;
    offset += n;
    remaining -= n;
  }
  return d->Finish();
}

bool DecodeDeflated(ByteSource* source, const Entry& entry, uint64_t offset, Decoder* d,
                    unsigned char* in, unsigned char* out, Message* error) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  // Negative window bits select raw deflate data, which is what ZIP holds: no zlib header or
  // checksum around it.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return OutOfMemory(error);
  uint64_t remaining = entry.compressed_size;
  bool ok = true;
  bool ended = false;
  while (ok && !ended) {
    // Refills only once inflate has used up the buffer; doing so earlier would overwrite input it
    // has not read.
    if (z.avail_in == 0 && remaining > 0) {
      const size_t n = static_cast<size_t>(Min(remaining, kChunk));
      if (!source->ReadAt(offset, in, n)) {
        error->Set() << "cannot read the data of entry \"" << entry.quoted_name() << "\"";
        ok = false;
        break;
      }
      offset += n;
      remaining -= n;
      z.next_in = in;
      z.avail_in = static_cast<uInt>(n);
    }
    // The whole output buffer is offered anew on each pass, so kChunk - avail_out is what this one
    // call produced. It also means a lack of output room cannot be the cause of Z_BUF_ERROR.
    z.next_out = out;
    z.avail_out = static_cast<uInt>(kChunk);
    const int rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_BUF_ERROR) {
      // No progress was possible: all input used up, stream not ended.
      ok = d->Damaged("has compressed data that ends too early");
    } else if (rc != Z_OK && rc != Z_STREAM_END) {
      ok = d->Damaged("has corrupt compressed data");
    } else {
      ok = d->Emit(out, kChunk - z.avail_out);
      ended = rc == Z_STREAM_END;
    }
  }
  // The loop is left by break, not return, so that this runs after every outcome. It frees zlib's
  // state but leaves avail_in readable for the test below.
  inflateEnd(&z);
  if (!ok) return false;
  // If 1000 bytes are declared and the stream ends after 990, the other ten belong to nothing and
  // the entry is refused.
  if (z.avail_in > 0 || remaining > 0) {
    return d->Damaged("has bytes after the end of its compressed data");
  }
  return d->Finish();
}

}  // namespace

// data_offset must come from LocateData for the same entry: the data's range is checked against
// the directory there, not here.
bool DecodeEntry(ByteSource* source, const Entry& entry, uint64_t data_offset, const Sink* sink,
                 Message* error) {
  if (entry.flags & kFlagEncrypted) {
    error->Set() << "entry \"" << entry.quoted_name() << "\" is encrypted, which is not supported";
    return false;
  }
  if (entry.method != kMethodStored && entry.method != kMethodDeflated) {
    error->Set() << "entry \"" << entry.quoted_name() << "\" uses compression method "
                 << uint64_t{entry.method} << ", which is not supported";
    return false;
  }
  Decoder d(entry, sink, error);
  if (entry.method == kMethodStored && entry.compressed_size != entry.uncompressed_size) {
    return d.Damaged("is stored with two different sizes");
  }
  Buffer in(kChunk), out(kChunk);
  if (in.get() == nullptr || out.get() == nullptr) return OutOfMemory(error);
  return entry.method == kMethodStored
             ? DecodeStored(source, entry, data_offset, &d, in.get(), error)
             : DecodeDeflated(source, entry, data_offset, &d, in.get(), out.get(), error);
}

}  // namespace orvanel::zip
