#include "pkzip/file_job.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "fsbase/file_util.h"

namespace orvanel::pkzip {

namespace {

constexpr unsigned kMaxThreads = 8;
// A thread costs about as much as deflating this much at level 9 (its
// stack, its heap arena, its first touch of the compressor's memory).
constexpr uint64_t kBytesPerThread = 64u << 10;

// One compression of a file: with the setting that packs its start
// smallest, or (setting >= 0) with that setting alone.
struct Task {
  FileJob* job;
  int setting;
  zip::CompressedFile contents;
  std::string error;
};

void Compress(Task* task, int level) {
  FileJob* job = task->job;
  std::FILE* in = fsbase::OpenFile(job->path.c_str(), "rb");
  if (in == nullptr) {
    task->error = "cannot open " + job->path + ": " + fsbase::LastErrorText();
    return;
  }
  if (!zip::CompressFile(in, job->entry.name, job->size, level, &task->contents, &task->error,
                         task->setting)) {
    task->contents = zip::CompressedFile();
  }
  std::fclose(in);
}

}  // namespace

void CompressAhead(std::vector<FileJob>* jobs, int level, uint64_t budget) {
  // Deflate output is never much larger than its input, so the budget
  // bounds the memory held too. A file no longer than the trial of
  // settings would be packed whole by each setting in turn: it is split
  // into one task a setting, run at once, and the smallest is kept.
  std::vector<Task> tasks;
  const uint64_t full_budget = budget;
  for (FileJob& job : *jobs) {
    const bool split = job.size <= zip::kDeflateTrialBytes;
    const uint64_t cost = split ? job.size * zip::kDeflateSettings : job.size;
    if (cost > budget) continue;
    budget -= cost;
    job.compressed_ahead = true;
    for (int k = 0; k < (split ? zip::kDeflateSettings : 1); ++k) {
      tasks.push_back({&job, split ? k : -1, {}, {}});
    }
  }
  const uint64_t total = full_budget - budget;
  if (tasks.empty()) return;

  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i; (i = next++) < tasks.size();) Compress(&tasks[i], level);
  };
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  const size_t threads =
      std::min<uint64_t>({tasks.size(), hardware, kMaxThreads, 1 + total / kBytesPerThread});
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();  // this thread takes a share too
  for (std::thread& t : pool) t.join();

  // A job's tasks are adjacent: the first failure, else the smallest.
  for (size_t i = 0; i < tasks.size();) {
    FileJob* job = tasks[i].job;
    Task* kept = &tasks[i];
    for (; i < tasks.size() && tasks[i].job == job; ++i) {
      Task& t = tasks[i];
      if (!kept->error.empty()) continue;
      if (!t.error.empty() || t.contents.data.size() < kept->contents.data.size()) {
        kept = &t;
      }
    }
    job->contents = std::move(kept->contents);
    job->error = std::move(kept->error);
  }
}

bool AddJob(zip::ArchiveWriter* writer, const FileJob& job, std::string* error) {
  if (job.compressed_ahead) {
    if (!job.error.empty()) {
      *error = job.error;
      return false;
    }
    return writer->AddCompressed(job.entry, job.contents, error);
  }
  std::FILE* in = fsbase::OpenFile(job.path.c_str(), "rb");
  if (in == nullptr) {
    *error = "cannot open " + job.path + ": " + fsbase::LastErrorText();
    return false;
  }
  const bool ok = writer->AddFile(job.entry, in, error);
  std::fclose(in);
  return ok;
}

}  // namespace orvanel::pkzip
