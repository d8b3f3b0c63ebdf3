// What the test suites share: scratch directories and the current
// directory, and where the fixtures and the built programs are.

#ifndef ORVANEL_TESTS_SUPPORT_TEST_SUPPORT_H_
#define ORVANEL_TESTS_SUPPORT_TEST_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvanel_test {

// A fresh, empty directory under the directory the tests run in, removed
// with everything in it when the object goes. Removal is retried briefly:
// under Wine a directory in which a child just ran may refuse deletion for
// a few milliseconds.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory, with "/" separators and no trailing one.
  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string operator/(const std::string& name) const;

 private:
  std::string path_;
};

// Makes `dir` the process's current directory for the object's life and
// goes back to the one before when it goes, also when a failed assertion
// ends the test early. The catalog creates its tables in the current
// directory, and packaging and receivers work there.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir);
  ~InDirectory();
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// tests/fixtures in the source tree.
std::string FixturesDir();
// The directory holding the built programs and libraries (the tests run
// there).
std::string BinDir();

// The whole content of a file ("" when it cannot be read).
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// Names of the entries of a directory, sorted.
std::vector<std::string> ListDir(const std::string& path);
// Copies every regular file of `from` into `to` (which must exist).
void CopyDirFiles(const std::string& from, const std::string& to);

// The number of `width` bytes (1 to 4) at `at` in `bytes`, least
// significant byte first, as the file formats under test store numbers.
// Throws std::out_of_range for bytes past the end rather than read them.
uint32_t LittleEndian(const std::string& bytes, size_t at, int width);

// The names in order.
std::vector<std::string> Sorted(std::vector<std::string> names);

// The lines of a text, without their line ends; a last line without one
// counts too.
std::vector<std::string> Lines(const std::string& text);

// The eight files of a catalog's tables for the server identifier text
// `sid`, in the order packaging copies them: category, service,
// broadcaster and data path table, each with its data file first.
std::vector<std::string> TableFileNames(const std::string& sid);

// Sets an environment variable of this process, which the children it
// starts inherit; "" removes it.
void SetEnvironment(const char* name, const std::string& value);

// Where the tests run as root (posix), gives the file `path` to another
// user (65534, nobody) and lets only that user read or write it: what an
// attack through a planted link would have root's commands write.
// Elsewhere nothing.
void GiveToAnotherUser(const std::string& path);

// True on the Windows build (the tests then run under Wine).
bool OnWindows();

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_SUPPORT_TEST_SUPPORT_H_
