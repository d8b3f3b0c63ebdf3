#include "pkzip/file_job.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "zipfmt/file_util.h"

namespace orvanel::pkzip {

namespace {

constexpr unsigned kMaxThreads = 8;
// A thread costs about as much as deflating this much (its stack, its heap
// arena, its first touch of the compressor's memory): catalogs of a few
// hundred services are packed fastest on one.
constexpr uint64_t kBytesPerThread = 4u << 20;

bool Compress(FileJob* job, int level) {
  std::FILE* in = zip::OpenFile(job->path.c_str(), "rb");
  if (in == nullptr) {
    job->error = "cannot open " + job->path + ": " + zip::LastErrorText();
    return false;
  }
  const bool ok =
      zip::CompressFile(in, job->entry.name, job->size, level, &job->contents, &job->error);
  std::fclose(in);
  return ok;
}

}  // namespace

void CompressAhead(std::vector<FileJob>* jobs, int level, uint64_t budget) {
  // Deflate output is never much larger than its input, so the budget
  // bounds the memory held too.
  std::vector<FileJob*> ahead;
  const uint64_t full_budget = budget;
  for (FileJob& job : *jobs) {
    if (job.size > budget) continue;
    budget -= job.size;
    job.compressed_ahead = true;
    ahead.push_back(&job);
  }
  const uint64_t total = full_budget - budget;
  if (ahead.empty()) return;

  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i; (i = next++) < ahead.size();) Compress(ahead[i], level);
  };
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  const size_t threads = std::min<uint64_t>(
      {ahead.size(), hardware, kMaxThreads, 1 + total / kBytesPerThread});
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();  // this thread takes a share too
  for (std::thread& t : pool) t.join();
}

bool AddJob(zip::ArchiveWriter* writer, const FileJob& job,
            std::string* error) {
  if (job.compressed_ahead) {
    if (!job.error.empty()) {
      *error = job.error;
      return false;
    }
    return writer->AddCompressed(job.entry, job.contents, error);
  }
  std::FILE* in = zip::OpenFile(job.path.c_str(), "rb");
  if (in == nullptr) {
    *error = "cannot open " + job.path + ": " + zip::LastErrorText();
    return false;
  }
  const bool ok = writer->AddFile(job.entry, in, error);
  std::fclose(in);
  return ok;
}

}  // namespace orvanel::pkzip
