/*
 * Gives a test a tmpfs whose size and writability it can change, and a way to use up its space.
 * Mount enters the private namespace before it mounts, and the object it returns unmounts in its
 * destructor. Resize and SetReadOnly each record the wanted state in the object, then have Remount
 * apply size and flags together.
 */
#include "crash/scratch_mount_helper.h"

#ifndef _WIN32

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace orvanel_test {
namespace {

// Moves this process into a mount namespace of its own, once, so that its
// mounts are private to it and vanish with it.
bool PrivateMounts(std::string* why_not) {
  static int done = -1;
  static std::string reason;
  // -1 is untried, 0 failed, 1 done: the process tries once, and a failure hands its first reason
  // to each later call.
  if (done < 0) {
    if (unshare(CLONE_NEWNS) != 0) {
      reason = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
      done = 0;
    } else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      reason = std::string("making mounts private: ") + std::strerror(errno);
      done = 0;
    } else {
      done = 1;
    }
  }
  if (done == 0) *why_not = reason;
  return done == 1;
}

std::string Options(size_t bytes) { return "size=" + std::to_string(bytes) + ",mode=0755"; }

}  // namespace

std::unique_ptr<ScratchMount> ScratchMount::Mount(const std::string& dir, size_t bytes,
                                                  std::string* why_not) {
  if (!PrivateMounts(why_not)) return nullptr;
  if (mount("orvanel-test", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, Options(bytes).c_str()) !=
      0) {
    *why_not = "mounting a tmpfs: " + std::string(std::strerror(errno));
    return nullptr;
  }
  return std::unique_ptr<ScratchMount>(new ScratchMount(dir, bytes));
}

// MNT_DETACH detaches the mount even while a file on it is still open.
ScratchMount::~ScratchMount() { umount2(dir_.c_str(), MNT_DETACH); }

bool ScratchMount::Remount() {
  // A remount sets these flags anew, so those to keep are named again; a Resize while read-only
  // stays read-only.
  unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (read_only_ ? MS_RDONLY : 0);
  return mount("orvanel-test", dir_.c_str(), "tmpfs", flags, Options(bytes_).c_str()) == 0;
}

bool ScratchMount::Resize(size_t bytes) {
  size_t before = bytes_;
  // Set first because Remount reads it, and put back on refusal so that a later remount does not
  // ask for the refused size.
  bytes_ = bytes;
  if (Remount()) return true;
  bytes_ = before;
  return false;
}

bool ScratchMount::SetReadOnly(bool read_only) {
  read_only_ = read_only;
  if (Remount()) return true;
  read_only_ = !read_only;
  return false;
}

void FillDisk(const std::string& dir, const std::string& name) {
  int fd = open((dir + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  std::vector<char> block(4096, 'x');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  // The last partial block too.
  while (write(fd, block.data(), 1) > 0) {
  }
  close(fd);
}

}  // namespace orvanel_test

#endif  // _WIN32
