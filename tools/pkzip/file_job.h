// A file on its way into the archive, and the compression of many such
// files at once.
//
// Deflate dominates the archiver's time, and a catalog's table files are
// independent of each other, so they are compressed on several threads into
// memory and then written in archive order. Memory is bounded: only files up
// to a total budget are compressed ahead; the rest are deflated straight
// into the archive as it is written.

#ifndef ORVANEL_TOOLS_PKZIP_FILE_JOB_H_
#define ORVANEL_TOOLS_PKZIP_FILE_JOB_H_

#include <cstdint>
#include <string>
#include <vector>

#include "zip/zip_writer.h"

namespace orvanel::pkzip {

struct FileJob {
  zip::FileEntry entry;  // the entry's name and attributes
  std::string path;      // where the file is read from
  uint64_t size = 0;     // as the file was listed
  bool compressed_ahead = false;
  zip::CompressedFile contents;  // when compressed_ahead
  std::string error;             // when compressing ahead failed
};

// Compresses ahead those of jobs that fit in budget bytes, on up to the
// machine's number of threads. Failures are kept in each job's error, to be
// reported in archive order.
void CompressAhead(std::vector<FileJob>* jobs, int level, uint64_t budget);

// Writes the job's file into the archive, from memory or straight from
// the file.
bool AddJob(zip::ArchiveWriter* writer, const FileJob& job, std::string* error);

}  // namespace orvanel::pkzip

#endif  // ORVANEL_TOOLS_PKZIP_FILE_JOB_H_
