#include "zip2exe/self_extractor.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "fsbase/file_util.h"
#include "fsbase/replacing_file.h"
#include "zip/byte_source.h"
#include "zip/zip_format.h"
#include "zip/zip_reader.h"

namespace orvanel::zip2exe {

namespace {

constexpr size_t kChunk = 256 * 1024;

// Returns false so that a caller can set the message and leave in one statement.
bool Fail(std::string* error, const std::string& what) {
  *error = what;
  return false;
}

class Output {
 public:
  explicit Output(fsbase::FreshFile* f) : f_(f) {}
  bool Write(const void* data, size_t n, std::string* error) {
    if (!f_->Write(static_cast<const unsigned char*>(data), n)) {
      return Fail(error, std::string("cannot write: ") + fsbase::LastErrorText());
    }
    return true;
  }
  bool Copy(zip::ByteSource* src, uint64_t offset, uint64_t n, std::string* error) {
    std::vector<unsigned char> buf(kChunk);
    while (n > 0) {
      const size_t len = static_cast<size_t>(std::min<uint64_t>(n, kChunk));
      if (!src->ReadAt(offset, buf.data(), len)) {
        return Fail(error, "cannot read the archive");
      }
      if (!Write(buf.data(), len, error)) return false;
      offset += len;
      n -= len;
    }
    return true;
  }

 private:
  fsbase::FreshFile* f_;
};

bool WriteProgram(const unsigned char* program, size_t program_size, zip::ByteSource* zip_source,
                  const zip::Directory& dir, fsbase::FreshFile* out, std::string* error) {
  // Moving a position of the archive to its place in the program.
  const auto moved = [&](uint64_t pos) {
    return static_cast<uint32_t>(pos - dir.archive_start() + program_size);
  };
  Output o(out);
  if (!o.Write(program, program_size, error)) return false;
  if (!o.Copy(zip_source, dir.archive_start(), dir.directory_offset() - dir.archive_start(),
              error)) {
    return false;
  }
  std::vector<unsigned char> cd(dir.raw_directory(), dir.raw_directory() + dir.directory_size());
  for (const zip::Entry& e : dir) {
    fsbase::Set32(cd.data() + (e.central_header_offset - dir.directory_offset()) +
                      zip::kCentralLocalOffsetField,
                  moved(e.local_header_offset));
  }
  if (!o.Write(cd.data(), cd.size(), error)) return false;
  unsigned char end[zip::kEndRecordSize];
  if (!zip_source->ReadAt(dir.end_record_offset(), end, sizeof end)) {
    return Fail(error, "cannot read the end record");
  }
  fsbase::Set32(end + zip::kEndDirectoryOffsetField, moved(dir.directory_offset()));
  return o.Write(end, sizeof end, error) && o.Write(dir.comment().data, dir.comment().size, error);
}

}  // namespace

bool MakeSelfExtractor(const unsigned char* program, size_t program_size,
                       const std::string& zip_path, const std::string& exe_path,
                       std::string* error) {
  // Scoped: Windows renames no file over an open one.
  auto source = std::make_unique<zip::ByteSource>();
  zip::Directory dir;
  fsbase::Message message;
  if (!source->OpenFile(zip_path.c_str(), &message) || !dir.Read(source.get(), &message)) {
    return Fail(error, zip_path + ": " + message.c_str());
  }
  // Check each entry's header too: a program that cannot unpack its own
  // archive is better not made at all.
  for (const zip::Entry& e : dir) {
    uint64_t data_offset = 0;
    if (!zip::LocateData(source.get(), dir, e, &data_offset, &message)) {
      return Fail(error, zip_path + ": " + message.c_str());
    }
  }
  const uint64_t total = program_size + (source->Size() - dir.archive_start());
  if (total > zip::kMaxClassicValue) {
    return Fail(error, exe_path +
                           " would reach 4 GiB, more than the ZIP form "
                           "we write can hold");
  }

  // Removed again on every way out but the last rename.
  fsbase::ReplacingFile temp;
  if (!temp.Create(exe_path.c_str())) {
    return Fail(error, "cannot create " + exe_path + ": " + fsbase::LastErrorText());
  }
  const std::string temp_path = temp.fresh_path();
  // Executable wherever it is readable, as a compiler's output would be.
  if (!temp.file()->MakeExecutable()) {
    return Fail(error, "cannot make " + temp_path + " executable: " + fsbase::LastErrorText());
  }
  bool ok = WriteProgram(program, program_size, source.get(), dir, temp.file(), error);
  if (!temp.Finish() && ok) {
    ok = Fail(error, "cannot write " + temp_path + ": " + fsbase::LastErrorText());
  }
  if (!ok) {
    *error = temp_path + ": " + *error;
    return false;
  }
  source.reset();
  if (!temp.MoveIntoPlace()) {
    return Fail(error, "cannot replace " + exe_path + ": " + fsbase::LastErrorText());
  }
  return true;
}

}  // namespace orvanel::zip2exe
