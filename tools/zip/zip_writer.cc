#include "zip/zip_writer.h"

#include <zlib.h>

#include <algorithm>

#include "fsbase/coding.h"
#include "fsbase/file_util.h"

namespace orvanel::zip {

using fsbase::LastErrorText;
using fsbase::SeekTo;
using fsbase::Set16;
using fsbase::Set32;

namespace {

constexpr size_t kChunk = 256 * 1024;

bool Fail(std::string* error, const std::string& what) {
  *error = what;
  return false;
}

void Put16(std::string* out, uint16_t v) {
  unsigned char bytes[2];
  Set16(bytes, v);
  out->append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

void Put32(std::string* out, uint32_t v) {
  unsigned char bytes[4];
  Set32(bytes, v);
  out->append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

bool HasNonAscii(const std::string& s) {
  return std::any_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) > 127; });
}

std::string TooLarge(const std::string& name) {
  return "\"" + name +
         "\" would take the archive past 4 GiB, the limit of the ZIP form "
         "we write";
}

std::string WriteError() { return std::string("cannot write the archive: ") + LastErrorText(); }

}  // namespace

bool ArchiveWriter::Write(const void* data, size_t n, std::string* error) {
  if (n > 0 && std::fwrite(data, 1, n, out_) != n) {
    return Fail(error, WriteError());
  }
  offset_ += n;
  return true;
}

void ArchiveWriter::PutSharedFields(const Record& r, std::string* out) {
  Put16(out, r.version_needed);
  Put16(out, r.flags);
  Put16(out, r.method);
  Put16(out, r.file.dos_time);
  Put16(out, r.file.dos_date);
  Put32(out, r.crc32);
  Put32(out, r.compressed_size);
  Put32(out, r.uncompressed_size);
  Put16(out, static_cast<uint16_t>(r.file.name.size()));
}

bool ArchiveWriter::WriteLocalHeader(const Record& r, std::string* error) {
  if (r.file.name.size() > 0xFFFF) {
    return Fail(error, "file name too long: " + r.file.name);
  }
  std::string h;
  Put32(&h, kLocalHeaderSignature);
  PutSharedFields(r, &h);
  Put16(&h, 0);  // no extra field
  h += r.file.name;
  return Write(h.data(), h.size(), error);
}

bool ArchiveWriter::PatchLocalHeader(const Record& r, std::string* error) {
  unsigned char fields[12];
  Set32(fields, r.crc32);
  Set32(fields + 4, r.compressed_size);
  Set32(fields + 8, r.uncompressed_size);
  if (!SeekTo(out_, r.local_header_offset + 14) ||
      std::fwrite(fields, 1, sizeof fields, out_) != sizeof fields || !SeekTo(out_, offset_)) {
    return Fail(error, WriteError());
  }
  return true;
}

namespace {

// zlib's settings for a file's deflate stream, tried in turn on its first
// kTrialBytes; the one that packs them smallest deflates the rest. Table
// files differ in which wins: measured at level 9 on the 500-service
// fixture and on catalogs of 65 535 services (bench/package_tools), a
// data file of long text rows packs up to 4% smaller filtered, an index up
// to 10% smaller with the shorter blocks of a low memory level, and a
// service table smallest with zlib's defaults. Together they pack these
// catalogs 2.3% to 8% smaller than the defaults alone, and 3% smaller than
// Info-ZIP's "-9". A longer match search (deflateTune) gained nothing
// measurable at three to five times the time, a larger memory level lost,
// and deflate's window is at its largest.
struct Setting {
  int mem_level;
  int strategy;
};
constexpr Setting kSettings[] = {{8, Z_DEFAULT_STRATEGY}, {5, Z_FILTERED}};
static_assert(sizeof kSettings / sizeof kSettings[0] == kDeflateSettings);
// A table's rows repeat their shape, so its first half megabyte picks the
// same setting as its whole did in every file measured; a smaller file is
// packed whole by each setting.
constexpr size_t kTrialBytes = kDeflateTrialBytes;

// Fills buf from in as far as it goes; false on a read error.
bool ReadFully(std::FILE* in, std::vector<unsigned char>* buf, size_t* got) {
  *got = 0;
  while (*got < buf->size()) {
    const size_t n = std::fread(buf->data() + *got, 1, buf->size() - *got, in);
    *got += n;
    if (n == 0) break;
  }
  return !std::ferror(in);
}

// Hands all that z makes of n bytes at data with flush to emit.
template <typename Emit>
bool DeflateChunk(z_stream* z, const unsigned char* data, size_t n, int flush,
                  std::vector<unsigned char>* out_buf, uint64_t* written, Emit emit) {
  z->next_in = const_cast<unsigned char*>(data);
  z->avail_in = static_cast<uInt>(n);
  do {
    z->next_out = out_buf->data();
    z->avail_out = static_cast<uInt>(out_buf->size());
    deflate(z, flush);  // cannot fail with a valid stream and buffers
    const size_t got = out_buf->size() - z->avail_out;
    *written += got;
    if (!emit(out_buf->data(), got)) return false;
  } while (z->avail_out == 0);
  return true;
}

// Deflates all of in, which is expected to hold about size_hint bytes,
// with the best of kSettings (or with only_setting alone, when it is not
// -1), handing the output to emit as it comes; gives the CRC and the sizes.
template <typename Emit>
bool Deflate(std::FILE* in, const std::string& name, uint64_t size_hint, int level,
             int only_setting, Emit emit, uint32_t* crc_out, uint64_t* size, uint64_t* compressed,
             std::string* error) {
  // Buffers fit small files: memory a file never uses still costs its
  // allocation and first touch.
  std::vector<unsigned char> in_buf(
      static_cast<size_t>(std::min<uint64_t>(kTrialBytes, size_hint + 1)));
  std::vector<unsigned char> out_buf(
      static_cast<size_t>(std::min<uint64_t>(kChunk, size_hint + 1)));
  size_t n = 0;
  if (!ReadFully(in, &in_buf, &n)) {
    return Fail(error, "cannot read \"" + name + "\": " + LastErrorText());
  }
  uLong crc = crc32(crc32(0L, Z_NULL, 0), in_buf.data(), static_cast<uInt>(n));
  uint64_t read_total = n;
  // Z_BLOCK ends the trial's last block, so that what each setting made
  // of it is all out, to the bit.
  int flush = n < in_buf.size() ? Z_FINISH : Z_BLOCK;

  // The best setting so far keeps its stream in one slot and its output in
  // best; the next one tries in the other slot.
  z_stream streams[2];
  int best_slot = -1;
  uint64_t best_bits = 0;
  std::string best, trial;
  for (int k = 0; k < kDeflateSettings; ++k) {
    if (only_setting >= 0 && k != only_setting) continue;
    const Setting& setting = kSettings[k];
    const int slot = best_slot == 0 ? 1 : 0;
    z_stream* z = &streams[slot];
    *z = z_stream{};
    if (deflateInit2(z, level, Z_DEFLATED, -MAX_WBITS, setting.mem_level, setting.strategy) !=
        Z_OK) {
      if (best_slot >= 0) deflateEnd(&streams[best_slot]);
      return Fail(error, "out of memory");
    }
    trial.clear();
    uint64_t ignored = 0;
    DeflateChunk(z, in_buf.data(), n, flush, &out_buf, &ignored,
                 [&trial](const unsigned char* data, size_t got) {
                   trial.append(reinterpret_cast<const char*>(data), got);
                   return true;
                 });
    unsigned pending = 0;
    int bits = 0;
    deflatePending(z, &pending, &bits);
    const uint64_t trial_bits = (trial.size() + pending) * 8 + bits;
    if (best_slot < 0 || trial_bits < best_bits) {
      if (best_slot >= 0) deflateEnd(&streams[best_slot]);
      best_slot = slot;
      best_bits = trial_bits;
      best.swap(trial);
    } else {
      deflateEnd(z);
    }
  }
  z_stream* z = &streams[best_slot];
  uint64_t written_total = best.size();
  bool ok = emit(reinterpret_cast<const unsigned char*>(best.data()), best.size());
  while (ok && flush != Z_FINISH) {
    n = std::fread(in_buf.data(), 1, in_buf.size(), in);
    if (std::ferror(in)) {
      ok = Fail(error, "cannot read \"" + name + "\": " + LastErrorText());
      break;
    }
    if (n < in_buf.size()) flush = Z_FINISH;
    read_total += n;
    if (read_total > kMaxClassicValue) {
      ok = Fail(error, TooLarge(name));
      break;
    }
    crc = crc32(crc, in_buf.data(), static_cast<uInt>(n));
    ok = DeflateChunk(z, in_buf.data(), n, flush, &out_buf, &written_total, emit);
  }
  deflateEnd(z);
  *crc_out = static_cast<uint32_t>(crc);
  *size = read_total;
  *compressed = written_total;
  return ok;
}

}  // namespace

bool CompressFile(std::FILE* in, const std::string& name, uint64_t size_hint, int level,
                  CompressedFile* out, std::string* error, int setting) {
  *out = CompressedFile();
  out->data.reserve(static_cast<size_t>(size_hint / 4));
  uint64_t compressed = 0;
  const auto append = [out](const unsigned char* data, size_t n) {
    out->data.append(reinterpret_cast<const char*>(data), n);
    return true;
  };
  if (!Deflate(in, name, size_hint, level, setting, append, &out->crc32, &out->size, &compressed,
               error)) {
    return false;
  }
  if (out->size == 0) {
    out->data.clear();
    out->stored = true;
  }
  return true;
}

ArchiveWriter::Record ArchiveWriter::StartRecord(const FileEntry& file, bool stored) const {
  Record r;
  r.file = file;
  r.local_header_offset = offset_;
  r.flags = HasNonAscii(file.name) ? kFlagUtf8Name : 0;
  r.method = stored ? kMethodStored : kMethodDeflated;
  r.version_needed = stored ? kVersionStored : kVersionDeflated;
  return r;
}

bool ArchiveWriter::AddCompressed(const FileEntry& file, const CompressedFile& contents,
                                  std::string* error) {
  Record r = StartRecord(file, contents.stored);
  r.crc32 = contents.crc32;
  r.uncompressed_size = static_cast<uint32_t>(contents.size);
  r.compressed_size = static_cast<uint32_t>(contents.data.size());
  if (contents.size > kMaxClassicValue ||
      offset_ + kLocalHeaderSize + file.name.size() + contents.data.size() > kMaxClassicValue) {
    return Fail(error, TooLarge(file.name));
  }
  if (!WriteLocalHeader(r, error) || !Write(contents.data.data(), contents.data.size(), error)) {
    return false;
  }
  written_.push_back(std::move(r));
  return true;
}

bool ArchiveWriter::AddFile(const FileEntry& file, std::FILE* in, std::string* error) {
  // Written with blank sizes and CRC, patched once the data is out.
  Record r = StartRecord(file, false);
  if (!WriteLocalHeader(r, error)) return false;
  uint64_t size = 0, compressed = 0;
  const auto write = [this, error](const unsigned char* data, size_t n) {
    return Write(data, n, error);
  };
  if (!Deflate(in, file.name, kTrialBytes, level_, -1, write, &r.crc32, &size, &compressed,
               error)) {
    return false;
  }
  if (offset_ > kMaxClassicValue) return Fail(error, TooLarge(file.name));
  r.uncompressed_size = static_cast<uint32_t>(size);
  r.compressed_size = static_cast<uint32_t>(compressed);
  if (!PatchLocalHeader(r, error)) return false;
  written_.push_back(std::move(r));
  return true;
}

bool ArchiveWriter::CopyEntry(const Entry& e, ByteSource* source, uint64_t data_offset,
                              std::string* error) {
  Record r;
  r.file.name.assign(e.name, e.name_size);
  r.file.dos_time = e.dos_time;
  r.file.dos_date = e.dos_date;
  r.file.version_made_by = e.version_made_by;
  r.file.external_attributes = e.external_attributes;
  static_cast<EntryFields&>(r) = e;
  // The sizes now sit in the local header, so a data descriptor would be
  // redundant; only the compressed bytes are copied, not any descriptor.
  r.flags = e.flags & static_cast<uint16_t>(~kFlagDataDescriptor);
  r.local_header_offset = offset_;
  if (offset_ + kLocalHeaderSize + e.name_size + e.compressed_size > kMaxClassicValue) {
    return Fail(error, TooLarge(r.file.name));
  }
  if (!WriteLocalHeader(r, error)) return false;
  std::vector<unsigned char> buf(kChunk);
  uint64_t remaining = e.compressed_size;
  while (remaining > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(remaining, kChunk));
    if (!source->ReadAt(data_offset, buf.data(), n)) {
      return Fail(error, "cannot read the old archive's entry \"" + r.file.name + "\"");
    }
    if (!Write(buf.data(), n, error)) return false;
    data_offset += n;
    remaining -= n;
  }
  written_.push_back(std::move(r));
  return true;
}

bool ArchiveWriter::Finish(const std::string& comment, std::string* error) {
  if (written_.size() > kMaxEntries) {
    return Fail(error,
                "too many files for one archive (at most " + std::to_string(kMaxEntries) + ")");
  }
  const uint64_t directory_offset = offset_;
  std::string cd;
  for (const Record& r : written_) {
    Put32(&cd, kCentralHeaderSignature);
    Put16(&cd, r.file.version_made_by);
    PutSharedFields(r, &cd);
    Put16(&cd, 0);  // extra field
    Put16(&cd, 0);  // file comment
    Put16(&cd, 0);  // disk number
    Put16(&cd, r.internal_attributes);
    Put32(&cd, r.file.external_attributes);
    Put32(&cd, static_cast<uint32_t>(r.local_header_offset));
    cd += r.file.name;
  }
  const std::string trimmed = comment.substr(0, kMaxCommentSize);
  if (directory_offset + cd.size() + kEndRecordSize + trimmed.size() > kMaxClassicValue) {
    return Fail(error,
                "the archive would reach 4 GiB, the limit of the ZIP "
                "form we write");
  }
  std::string end;
  Put32(&end, kEndRecordSignature);
  Put16(&end, 0);  // this disk
  Put16(&end, 0);  // the directory's disk
  Put16(&end, static_cast<uint16_t>(written_.size()));
  Put16(&end, static_cast<uint16_t>(written_.size()));
  Put32(&end, static_cast<uint32_t>(cd.size()));
  Put32(&end, static_cast<uint32_t>(directory_offset));
  Put16(&end, static_cast<uint16_t>(trimmed.size()));
  end += trimmed;
  return Write(cd.data(), cd.size(), error) && Write(end.data(), end.size(), error);
}

}  // namespace orvanel::zip
