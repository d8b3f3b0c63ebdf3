// A small file system of its own for tests of a full or read-only disk: a
// tmpfs of a chosen size mounted on a directory, seen only by this process
// (it is mounted in a private mount namespace, so nothing outside the test
// sees it and it cannot outlive the process). Needs the right to mount
// (root in a machine or container that allows it); tests skip without it.
// Posix only.

#ifndef ORVANEL_TESTS_CRASH_SCRATCH_MOUNT_HELPER_H_
#define ORVANEL_TESTS_CRASH_SCRATCH_MOUNT_HELPER_H_

#include <cstddef>
#include <memory>
#include <string>

namespace orvanel_test {

class ScratchMount {
 public:
  // Mounts an empty tmpfs of `bytes` on the existing directory `dir`. Null,
  // with the reason in *why_not, when this process may not mount.
  static std::unique_ptr<ScratchMount> Mount(const std::string& dir, size_t bytes,
                                             std::string* why_not);
  ~ScratchMount();  // unmounts; what it held is gone
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  // Changes the size (files are kept; a size below what they use is
  // refused) or makes the file system read-only or writable again. True on
  // success.
  bool Resize(size_t bytes);
  bool SetReadOnly(bool read_only);

  const std::string& dir() const { return dir_; }

 private:
  ScratchMount(const std::string& dir, size_t bytes) : dir_(dir), bytes_(bytes) {}
  bool Remount();

  std::string dir_;
  size_t bytes_;
  bool read_only_ = false;
};

// Fills the free space of the file system holding `dir` with a file named
// `name` there, so that the next write that needs a new block fails.
void FillDisk(const std::string& dir, const std::string& name);

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_CRASH_SCRATCH_MOUNT_HELPER_H_
