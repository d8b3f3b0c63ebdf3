// Which opens of the seam take what stands at a name (file.h): writers
// only a plain file of that name, never through a link; readers follow a
// link; nobody takes a pipe. One table of cases over every way to open.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/env.h"
#include "platform/system_error.h"
#include "support/test_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace orvanel {
namespace {

namespace fs = std::filesystem;
using orvanel_test::FileExists;
using orvanel_test::OnWindows;
using orvanel_test::ReadFile;
using orvanel_test::ScratchDir;
using orvanel_test::WriteFile;

// The code expected where a link, device or pipe stands at the name. Opening "exclusive, made new"
// is checked apart, because there the name being taken is reported first.
constexpr unsigned long kNotPlain = system_error::kNotPlainFile;

// One way of opening, as the library's callers open.
struct Opening {
  // More than a trace label: the tests compare this text to choose the expected result, so a
  // changed name must be changed in those comparisons too.
  const char* name;
  bool writes;
  // Gives back only the status. The file is closed by the time it returns, so the tests can read
  // the bytes back at once.
  Status (*open)(const std::string& path);
};

// Takes the address of the caller's pointer because the open that fills it is an argument of the
// same call; the pointer is read only in the body, after the open has run. A failed open keeps its
// own status and writes nothing.
Status Opened(Status s, std::unique_ptr<File>* file, bool writes) {
  // What a writer does with what it opened: the target must not see it.
  if (s.ok() && writes) s = (*file)->Write(0, "written", 7);
  return s;
}

const LockRange kRange = {0x7FFFFFFE, 1, false};

Status Exclusive(const std::string& path, File::Making making) {
  std::unique_ptr<File> file;
  return Opened(Env::Current()->OpenExclusive(path.c_str(), making, &kRange, 1, &file), &file,
                true);
}

Status Shared(const std::string& path, File::Mode mode) {
  std::unique_ptr<File> file;
  return Opened(Env::Current()->OpenFile(path.c_str(), mode, &file), &file,
                mode != File::kReadOnly);
}

const Opening kOpenings[] = {
    {"read only", false, [](const std::string& path) { return Shared(path, File::kReadOnly); }},
    {"read and write", true,
     [](const std::string& path) { return Shared(path, File::kReadWrite); }},
    {"create or empty", true,
     [](const std::string& path) { return Shared(path, File::kCreateTruncate); }},
    {"exclusive, existing", true,
     [](const std::string& path) { return Exclusive(path, File::kOpenOnly); }},
    {"exclusive, made when missing", true,
     [](const std::string& path) { return Exclusive(path, File::kOpenOrMake); }},
    {"exclusive, made new", true,
     [](const std::string& path) { return Exclusive(path, File::kMakeNew); }},
    {"copied to", true,
     [](const std::string& path) {
       // This opening does not pass through Opened, so a target it succeeds on holds "copied" and
       // not "written".
       ScratchDir scratch;
       const std::string from = scratch / "source";
       WriteFile(from, "copied");
       return Env::Current()->CopyWholeFile(from.c_str(), path.c_str());
     }},
};

// The error_code overload makes a refusal come back as false instead of an exception, so the
// caller can skip. The target need not exist, which is how the dangling links are made.
bool PlantLink(const std::string& to, const std::string& at) {
  std::error_code error;
  fs::create_symlink(to, at, error);
  return !error;
}

TEST(PlainFileTest, AWriterNeverOpensThroughALinkAReaderFollowsIt) {
  for (const Opening& opening : kOpenings) {
    // The dangling case shows whether a writer creates the missing target through the link, which
    // an existing target could not show.
    for (const bool dangling : {false, true}) {
      SCOPED_TRACE(std::string(opening.name) + (dangling ? ", a dangling link" : ", a link"));
      // Link and target lie in separate directories, new for each case, so nothing left by one
      // opening can affect the next.
      ScratchDir dir, outside;
      const std::string target = outside / "target";
      if (!dangling) WriteFile(target, "the target's bytes");
      if (!PlantLink(target, dir / "t.dat")) {
        GTEST_SKIP() << "this system makes no symbolic links for the tests";
      }
      const Status s = opening.open(dir / "t.dat");
      if (!opening.writes) {
        EXPECT_EQ(dangling ? system_error::kFileNotFound : 0u, s.code());
      } else if (std::string(opening.name) == "exclusive, made new") {
        // The name is taken, by a link as by anything.
        EXPECT_EQ(system_error::kAlreadyExists, s.code());
      } else {
        // Holds for a dangling link too: even "exclusive, existing" must report the link itself,
        // not a missing file.
        EXPECT_EQ(kNotPlain, s.code());
      }
      EXPECT_EQ(dangling ? "" : "the target's bytes", ReadFile(target));
      // A missing target and an empty one both read as "", so existence is checked separately.
      EXPECT_EQ(!dangling, FileExists(target));
    }
  }
}

TEST(PlainFileTest, APlainFileOpensAsBeforeAndIsEmptiedOnlyWhereAsked) {
  for (const Opening& opening : kOpenings) {
    SCOPED_TRACE(opening.name);
    ScratchDir dir;
    const std::string path = dir / "t.dat";
    WriteFile(path, "old bytes, longer");
    const Status s = opening.open(path);
    const std::string name = opening.name;
    if (name == "exclusive, made new") {
      EXPECT_EQ(system_error::kAlreadyExists, s.code());
      EXPECT_EQ("old bytes, longer", ReadFile(path));
      continue;
    }
    ASSERT_EQ(0u, s.code());
    // Openings that do not empty the file overwrite only its start: the 7 bytes of "written"
    // replace "old byt" and leave "es, longer", hence "writtenes, longer".
    const std::string want = name == "read only"         ? "old bytes, longer"
                             : name == "create or empty" ? "written"
                             : name == "copied to"       ? "copied"
                                                         : "writtenes, longer";
    EXPECT_EQ(want, ReadFile(path));
  }
}

TEST(PlainFileTest, AFileMadeNewOrWhenMissingIsMade) {
  for (const File::Making making : {File::kOpenOrMake, File::kMakeNew}) {
    ScratchDir dir;
    EXPECT_EQ(0u, Exclusive(dir / "t.dat", making).code());
    EXPECT_EQ("written", ReadFile(dir / "t.dat"));
  }
  // A new directory, since the loop's files are gone with theirs and the name must be missing for
  // kOpenOnly to fail.
  ScratchDir dir;
  EXPECT_EQ(system_error::kFileNotFound, Exclusive(dir / "t.dat", File::kOpenOnly).code());
}

TEST(PlainFileTest, NobodyOpensADevice) {
  const std::string device = OnWindows() ? "NUL" : "/dev/null";
  for (const Opening& opening : kOpenings) {
    SCOPED_TRACE(opening.name);
    const Status s = opening.open(device);
    if (std::string(opening.name) == "exclusive, made new") {
      EXPECT_FALSE(s.ok());  // the name is taken, or the device refused
    } else {
      EXPECT_EQ(kNotPlain, s.code());
    }
  }
}

#ifndef _WIN32

// A plain blocking open of a pipe waits for its other end, and nobody opens that here, so a
// regression would show as a hang and not as a failed check.
TEST(PlainFileTest, NobodyWaitsOnAPipe) {
  for (const Opening& opening : kOpenings) {
    SCOPED_TRACE(opening.name);
    ScratchDir dir;
    const std::string path = dir / "t.dat";
    ASSERT_EQ(0, ::mkfifo(path.c_str(), 0666));
    const unsigned long want = std::string(opening.name) == "exclusive, made new"
                                   ? system_error::kAlreadyExists
                                   : kNotPlain;
    EXPECT_EQ(want, opening.open(path).code());
  }
  // The source of a copy too.
  ScratchDir dir;
  ASSERT_EQ(0, ::mkfifo((dir / "pipe").c_str(), 0666));
  // The table has the pipe only as the copy's target; here it is the source, which must be refused
  // with the same code.
  EXPECT_EQ(kNotPlain,
            Env::Current()->CopyWholeFile((dir / "pipe").c_str(), (dir / "copy").c_str()).code());
  bool held = true;
  // Unlike the opens, asking about the range on a pipe is expected to succeed, and also without
  // waiting.
  EXPECT_EQ(0u, Env::Current()->TestExclusive((dir / "pipe").c_str(), &kRange, 1, &held).code());
}

#endif

}  // namespace
}  // namespace orvanel
