// Preloaded into a command under test (posix only): kills the process with
// SIGKILL just before its n-th rename, or its n-th write into a file whose
// path holds "/.orvanel-" (a replacement's staged files and its mark), as
// ORVANEL_TEST_KILL_AT says ("rename:N" or "write:N"). Nothing else changes.

#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

long g_rename_at = -1;
long g_write_at = -1;
long g_renames = 0;
long g_writes = 0;
bool g_read = false;

void ReadSetting() {
  if (g_read) return;
  g_read = true;
  const char* at = getenv("ORVANEL_TEST_KILL_AT");
  if (at == nullptr) return;
  if (strncmp(at, "rename:", 7) == 0) g_rename_at = atol(at + 7);
  if (strncmp(at, "write:", 6) == 0) g_write_at = atol(at + 6);
}

bool IntoReplacementFile(int fd) {
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  return strstr(path, "/.orvanel-") != nullptr;
}

void BeforeRename() {
  ReadSetting();
  if (g_rename_at > 0 && ++g_renames == g_rename_at) raise(SIGKILL);
}

void BeforeWrite(int fd) {
  ReadSetting();
  if (g_write_at > 0 && IntoReplacementFile(fd) && ++g_writes == g_write_at) raise(SIGKILL);
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int rename(const char* from, const char* to) {
  BeforeRename();
  return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  BeforeRename();
  return Next<int (*)(int, const char*, int, const char*)>("renameat")(from_dir, from, to_dir, to);
}

ssize_t write(int fd, const void* data, size_t n) {
  BeforeWrite(fd);
  return Next<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, n);
}

ssize_t pwrite(int fd, const void* data, size_t n, off_t at) {
  BeforeWrite(fd);
  return Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, data, n, at);
}

ssize_t pwrite64(int fd, const void* data, size_t n, off_t at) {
  BeforeWrite(fd);
  return Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64")(fd, data, n, at);
}

}  // extern "C"
