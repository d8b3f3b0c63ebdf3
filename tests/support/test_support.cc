/*
 * Helpers for files, directories and the process environment. The working directory is shared
 * state: RunDir keeps the one current at its first call, ScratchDir and BinDir build on it, and
 * InDirectory moves the process and puts it back. Scratch names come from the running test, the
 * clock and a counter. For a path that cannot be read, ReadFile and ListDir give an empty result,
 * while CopyDirFiles lets the std::filesystem exception through.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace orvanel_test {

namespace {

std::string Generic(const fs::path& p) { return p.generic_string(); }

// Read once, at the first call, which must therefore come before an InDirectory moves the process;
// later calls give the same path wherever the process then is.
const std::string& RunDir() {
  static const std::string dir = Generic(fs::current_path());
  return dir;
}

std::string UniqueName() {
  static std::atomic<unsigned> counter{0};
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::ostringstream name;
  if (info != nullptr) {
    name << info->test_suite_name() << "." << info->name();
  } else {
    name << "scratch";
  }
  // The counter keeps apart two names made in one tick of the clock.
  name << "-" << std::chrono::steady_clock::now().time_since_epoch().count() << "-" << counter++;
  std::string text = name.str();
  for (char& c : text) {
    // Names of parameterized tests contain "/", which would make nested directories; ":" and "\"
    // cannot stand in a Windows file name.
    if (c == '/' || c == '\\' || c == ':') c = '_';
  }
  return text;
}

}  // namespace

ScratchDir::ScratchDir() {
  fs::path dir = fs::path(RunDir()) / "scratch" / UniqueName();
  fs::create_directories(dir);
  path_ = Generic(dir);
}

ScratchDir::~ScratchDir() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::error_code error;
    fs::remove_all(path_, error);
    // Done only when neither the removal nor the check reports an error; otherwise there are up to
    // 50 tries 20 ms apart, about a second of waiting.
    if (!error && !fs::exists(path_, error)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string ScratchDir::operator/(const std::string& name) const { return path_ + "/" + name; }

InDirectory::InDirectory(const std::string& dir) : previous_(fs::current_path()) {
  fs::current_path(dir);
}

InDirectory::~InDirectory() {
  // Takes an error code because an exception leaving a destructor would end the whole process.
  std::error_code error;
  fs::current_path(previous_, error);
  // Every later test of the process would run in the wrong place.
  if (error) ADD_FAILURE() << "cannot go back to " << Generic(previous_) << ": " << error.message();
}

std::string FixturesDir() { return std::string(ORVANEL_TEST_SOURCE_DIR) + "/fixtures"; }

std::string BinDir() { return RunDir(); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

std::vector<std::string> ListDir(const std::string& path) {
  std::vector<std::string> names;
  std::error_code error;
  // For a directory that cannot be opened the iterator starts at its end, so the list stays empty.
  for (const auto& entry : fs::directory_iterator(path, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void CopyDirFiles(const std::string& from, const std::string& to) {
  for (const auto& entry : fs::directory_iterator(from)) {
    if (entry.is_regular_file()) {
      fs::copy_file(entry.path(), fs::path(to) / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
    }
  }
}

uint32_t LittleEndian(const std::string& bytes, size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    // Goes from the highest byte down: bytes 34 12 (hex) with width 2 give 0x12, then 0x1234. The
    // range check is at()'s.
    value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<size_t>(i)));
  }
  return value;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> TableFileNames(const std::string& sid) {
  std::vector<std::string> names;
  // For "0012" the list starts CAT_0012.dbf, CAT_0012.cdx, SVC_0012.dbf.
  for (const char* prefix : {"CAT_", "SVC_", "BRDC", "DPAT"}) {
    for (const char* extension : {".dbf", ".cdx"}) names.push_back(prefix + sid + extension);
  }
  return names;
}

void SetEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());  // an empty value removes the variable
#else
  if (value.empty()) {
    unsetenv(name);
  } else {
    setenv(name, value.c_str(), 1);
  }
#endif
}

void GiveToAnotherUser(const std::string& path) {
#ifndef _WIN32
  // Only root may give a file away, so for other users the file stays as it is.
  if (::geteuid() != 0) return;
  EXPECT_EQ(0, ::chown(path.c_str(), 65534, 65534)) << path;
  EXPECT_EQ(0, ::chmod(path.c_str(), 0600)) << path;
#else
  (void)path;
#endif
}

bool OnWindows() {
#ifdef _WIN32
  return true;
#else
  return false;
#endif
}

}  // namespace orvanel_test
