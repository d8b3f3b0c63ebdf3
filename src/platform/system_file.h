// The platform's own File: a descriptor on posix, a handle on Windows. Only
// the platform's Env makes them; each half defines the members.

#ifndef ORVANEL_PLATFORM_SYSTEM_FILE_H_
#define ORVANEL_PLATFORM_SYSTEM_FILE_H_

#include <cstddef>
#include <cstdint>

#include "platform/file.h"

namespace orvanel {

class SystemFile final : public File {
 public:
  // As Env's OpenFile, OpenExclusive and TestExclusive (env.h).
  static Status Open(const char* path, Mode mode, File** out);
  static Status OpenExclusive(const char* path, Making making, const LockRange* ranges,
                              size_t count, File** out);
  static Status TestExclusive(const char* path, const LockRange* ranges, size_t count, bool* held);

  ~SystemFile() override;

  Status Read(uint64_t offset, void* buf, size_t n, size_t* got) override;
  Status Write(uint64_t offset, const void* buf, size_t n) override;
  Status Size(uint64_t* size) override;
  Status Truncate(uint64_t size) override;
  Status Sync() override;
  char* MappedAt(uint64_t offset, size_t n) override;

 private:
  struct Rep;
  explicit SystemFile(Rep* rep);
  Rep* rep_;
};

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_SYSTEM_FILE_H_
