#include "zip2exe/self_extractor.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "zipfmt/byte_source.h"
#include "zipfmt/file_util.h"
#include "zipfmt/zip_format.h"
#include "zipfmt/zip_reader.h"

namespace fs = std::filesystem;

namespace orvanel::zip2exe {

namespace {

constexpr const char kTempSuffix[] = ".zip2exe-tmp";
constexpr size_t kChunk = 256 * 1024;

bool Fail(std::string* error, const std::string& what) {
  *error = what;
  return false;
}

class Output {
 public:
  explicit Output(std::FILE* f) : f_(f) {}
  bool Write(const void* data, size_t n, std::string* error) {
    if (n > 0 && std::fwrite(data, 1, n, f_) != n) {
      return Fail(error, std::string("cannot write: ") + zip::LastErrorText());
    }
    return true;
  }
  bool Copy(zip::ByteSource* src, uint64_t offset, uint64_t n,
            std::string* error) {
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
  std::FILE* f_;
};

bool WriteProgram(const unsigned char* program, size_t program_size,
                  zip::ByteSource* zip_source, const zip::Directory& dir,
                  std::FILE* out, std::string* error) {
  // Moving a position of the archive to its place in the program.
  const auto moved = [&](uint64_t pos) {
    return static_cast<uint32_t>(pos - dir.archive_start() + program_size);
  };
  Output o(out);
  if (!o.Write(program, program_size, error)) return false;
  if (!o.Copy(zip_source, dir.archive_start(),
              dir.directory_offset() - dir.archive_start(), error)) {
    return false;
  }
  std::vector<unsigned char> cd(
      dir.raw_directory(), dir.raw_directory() + dir.directory_size());
  for (const zip::Entry& e : dir) {
    zip::Set32(cd.data() + (e.central_header_offset - dir.directory_offset()) +
                   zip::kCentralLocalOffsetField,
               moved(e.local_header_offset));
  }
  if (!o.Write(cd.data(), cd.size(), error)) return false;
  unsigned char end[zip::kEndRecordSize];
  if (!zip_source->ReadAt(dir.end_record_offset(), end, sizeof end)) {
    return Fail(error, "cannot read the end record");
  }
  zip::Set32(end + zip::kEndDirectoryOffsetField, moved(dir.directory_offset()));
  return o.Write(end, sizeof end, error) &&
         o.Write(dir.comment().data, dir.comment().size, error);
}

}  // namespace

bool MakeSelfExtractor(const unsigned char* program, size_t program_size,
                       const std::string& zip_path, const std::string& exe_path,
                       std::string* error) {
  // Scoped: Windows renames no file over an open one.
  auto source = std::make_unique<zip::ByteSource>();
  zip::Directory dir;
  zip::Message message;
  if (!source->OpenFile(zip_path.c_str(), &message) ||
      !dir.Read(source.get(), &message)) {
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
    return Fail(error, exe_path + " would reach 4 GiB, more than the ZIP form "
                                  "we write can hold");
  }

  const std::string temp = exe_path + kTempSuffix;
  std::FILE* out = zip::OpenFile(temp.c_str(), "wb");
  if (out == nullptr) {
    return Fail(error, "cannot create " + temp + ": " + zip::LastErrorText());
  }
  bool ok = WriteProgram(program, program_size, source.get(), dir, out, error);
  if (std::fclose(out) != 0 && ok) {
    ok = Fail(error, "cannot write " + temp + ": " + zip::LastErrorText());
  }
  if (!ok) {
    *error = temp + ": " + *error;
    zip::RemoveFile(temp.c_str());
    return false;
  }
  std::error_code ec;
#ifndef _WIN32
  // Executable wherever it is readable, as a compiler's output would be.
  const fs::perms read_bits = fs::status(temp, ec).permissions();
  fs::perms exec_bits = fs::perms::none;
  if ((read_bits & fs::perms::owner_read) != fs::perms::none)
    exec_bits |= fs::perms::owner_exec;
  if ((read_bits & fs::perms::group_read) != fs::perms::none)
    exec_bits |= fs::perms::group_exec;
  if ((read_bits & fs::perms::others_read) != fs::perms::none)
    exec_bits |= fs::perms::others_exec;
  fs::permissions(temp, exec_bits, fs::perm_options::add, ec);
  if (ec) {
    zip::RemoveFile(temp.c_str());
    return Fail(error, "cannot make " + temp + " executable: " + ec.message());
  }
#endif
  source.reset();
  fs::rename(fs::u8path(temp), fs::u8path(exe_path), ec);
  if (ec) {
    zip::RemoveFile(temp.c_str());
    return Fail(error, "cannot replace " + exe_path + ": " + ec.message());
  }
  return true;
}

}  // namespace orvanel::zip2exe
