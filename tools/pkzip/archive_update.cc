#include "pkzip/archive_update.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>

#include "fsbase/file_util.h"
#include "fsbase/replacing_file.h"
#include "orvanel/dos_pattern.h"
#include "pkzip/file_attributes.h"
#include "pkzip/file_job.h"
#include "zip/byte_source.h"
#include "zip/dos_time.h"
#include "zip/zip_reader.h"
#include "zip/zip_writer.h"

namespace fs = std::filesystem;

namespace orvanel::pkzip {

using orvanel_maintenance::MatchesDosPattern;

namespace {

constexpr const char kTempSuffix[] = ".pkzip-tmp";
constexpr const char kFreshPrefix[] = ".orvanel-";

bool Fail(std::string* error, const std::string& what) {
  *error = what;
  return false;
}

std::string Utf8(const fs::path& p) {
  const auto u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
}

fs::path FromUtf8(const std::string& s) { return fs::u8path(s); }

bool Matches(const std::string& name, const std::vector<std::string>& pats) {
  return std::any_of(pats.begin(), pats.end(),
                     [&](const std::string& p) { return MatchesDosPattern(p, name); });
}

// The matching files of the directory, by name, each with its full path.
bool ListFiles(const UpdateOptions& o, const fs::path& archive,
               std::map<std::string, std::string>* out, std::string* error) {
  std::error_code ec;
  fs::directory_iterator it(FromUtf8(o.directory), ec);
  if (ec) {
    return Fail(error, "cannot list " + o.directory + ": " + ec.message());
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = Utf8(it->path().filename());
    if (!Matches(name, o.patterns)) continue;
    std::error_code type_ec;
    if (!fs::is_regular_file(it->path(), type_ec)) continue;
    // The archive must not swallow itself, nor a file on its way to a name
    // (ours or another writer's) left by an interrupted run, nor one of the
    // temporary files older versions made.
    std::error_code eq_ec;
    if (fs::equivalent(it->path(), archive, eq_ec) || name.rfind(kFreshPrefix, 0) == 0 ||
        (name.size() > sizeof kTempSuffix - 1 &&
         name.compare(name.size() - (sizeof kTempSuffix - 1), std::string::npos, kTempSuffix) ==
             0)) {
      continue;
    }
    (*out)[name] = Utf8(it->path());
  }
  if (ec) {
    return Fail(error, "cannot list " + o.directory + ": " + ec.message());
  }
  return true;
}

// What the central directory says about the file besides its contents.
zip::FileEntry DescribeFile(const std::string& name, const std::string& path,
                            const fsbase::PathInfo& info) {
  zip::FileEntry e;
  e.name = name;
  const zip::DosTime t = zip::ToDosTime(info.mtime);
  e.dos_time = t.time;
  e.dos_date = t.date;
  DescribeAttributes(path, &e);
  return e;
}

bool MakeJob(const std::string& name, const std::string& path, FileJob* job, std::string* error) {
  const fsbase::PathInfo info = fsbase::Stat(path.c_str());
  if (info.kind != fsbase::PathKind::kFile) {
    return Fail(error, "cannot read " + path + ": " + fsbase::LastErrorText());
  }
  if (info.size > zip::kMaxClassicValue) {
    return Fail(error, path +
                           " is 4 GiB or larger, more than the ZIP form "
                           "we write can hold");
  }
  job->entry = DescribeFile(name, path, info);
  job->path = path;
  job->size = info.size;
  return true;
}

// Writes the new archive to temp: the old entries in their order, each
// replaced by its file when there is one, then the new files.
bool WriteArchive(const UpdateOptions& o, zip::ByteSource* old, const zip::Directory& old_dir,
                  std::map<std::string, std::string> files, fsbase::ReplacingFile* temp,
                  std::string* error) {
  // What goes where: old entry i is copied when copies[i], else it is
  // replaced by jobs[replaced_by[i]]; the remaining jobs follow.
  std::vector<FileJob> jobs;
  std::vector<size_t> replaced_by(old_dir.size(), SIZE_MAX);
  for (size_t i = 0; i < old_dir.size(); ++i) {
    auto file = files.find(std::string(old_dir[i].name, old_dir[i].name_size));
    if (file == files.end()) continue;
    jobs.emplace_back();
    if (!MakeJob(file->first, file->second, &jobs.back(), error)) return false;
    replaced_by[i] = jobs.size() - 1;
    files.erase(file);
  }
  const size_t first_new = jobs.size();
  for (const auto& [name, path] : files) {
    jobs.emplace_back();
    if (!MakeJob(name, path, &jobs.back(), error)) return false;
  }
  CompressAhead(&jobs, o.level, o.ahead_budget);

  std::FILE* out = temp->file()->OpenStream();
  if (out == nullptr) {
    return Fail(error,
                "cannot write " + std::string(temp->fresh_path()) + ": " + fsbase::LastErrorText());
  }
  zip::ArchiveWriter writer(out, o.level);
  bool ok = true;
  for (size_t i = 0; ok && i < old_dir.size(); ++i) {
    if (replaced_by[i] != SIZE_MAX) {
      ok = AddJob(&writer, jobs[replaced_by[i]], error);
      continue;
    }
    uint64_t data_offset = 0;
    fsbase::Message message;
    ok = zip::LocateData(old, old_dir, old_dir[i], &data_offset, &message);
    if (!ok) *error = o.archive + ": " + message.c_str();
    ok = ok && writer.CopyEntry(old_dir[i], old, data_offset, error);
  }
  for (size_t j = first_new; ok && j < jobs.size(); ++j) {
    ok = AddJob(&writer, jobs[j], error);
  }
  const fsbase::Piece comment = old_dir.comment();
  ok = ok && writer.Finish(std::string(comment.data, comment.size), error);
  if ((std::fclose(out) != 0 || !temp->Finish()) && ok) {
    ok = Fail(error,
              "cannot write " + std::string(temp->fresh_path()) + ": " + fsbase::LastErrorText());
  }
  return ok;
}

}  // namespace

std::string ArchivePathFor(const std::string& argument) {
  const size_t last_sep = argument.find_last_of("/\\");
  const size_t name_start = last_sep == std::string::npos ? 0 : last_sep + 1;
  const size_t dot = argument.find('.', name_start);
  // A leading dot (".hidden") starts a name, not an extension; a trailing
  // one ("name.") is an empty extension, which DOS fills in.
  if (dot == std::string::npos || dot == name_start) return argument + ".zip";
  if (dot + 1 == argument.size()) return argument + "zip";
  return argument;
}

bool UpdateArchive(const UpdateOptions& o, std::string* error) {
  const fsbase::PathInfo archive_info = fsbase::Stat(o.archive.c_str());
  if (archive_info.kind != fsbase::PathKind::kMissing &&
      archive_info.kind != fsbase::PathKind::kFile) {
    return Fail(error, o.archive + " exists and is not a file");
  }

  std::map<std::string, std::string> files;
  if (!ListFiles(o, FromUtf8(o.archive), &files, error)) return false;
  if (files.empty()) {
    return Fail(error, "nothing to do: no file matches in " + o.directory);
  }

  // Removed again on every way out but the last rename.
  fsbase::ReplacingFile temp;
  {
    // Scoped: Windows renames no file over an open one.
    zip::Directory old_dir;
    zip::ByteSource old;
    if (archive_info.kind == fsbase::PathKind::kFile) {
      fsbase::Message message;
      if (!old.OpenFile(o.archive.c_str(), &message) || !old_dir.Read(&old, &message)) {
        return Fail(error, o.archive + ": " + message.c_str());
      }
    }
    if (!temp.Create(o.archive.c_str())) {
      return Fail(error, "cannot create " + o.archive + ": " + fsbase::LastErrorText());
    }
    if (!WriteArchive(o, &old, old_dir, files, &temp, error)) return false;
  }
  if (!temp.MoveIntoPlace()) {
    return Fail(error, "cannot replace " + o.archive + ": " + fsbase::LastErrorText());
  }
  return true;
}

}  // namespace orvanel::pkzip
