// The commands that make files, ended from outside at a step where they
// have made some (an interrupt, a request to terminate, a closed
// terminal), remove what they made, leave what was there as it was and end
// by the signal; killed outright, they leave only what check names and
// repair removes, also where no catalog is yet; and packaging's scratch
// directories of dead runs go while a live run's stays.
//
// The step is reached through ORVANEL_TEST_STOP, at which the command
// stops itself (SIGSTOP), or through a packaging tool that stops its
// caller: the signal is sent while it is stopped and arrives when it goes
// on. Posix signals only: a Windows console's events are not sent to a
// test under Wine.

#ifndef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "orvanel_run.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

namespace fs = std::filesystem;

// Every file and directory below `dir`, by its path there, with a file's
// bytes.
std::map<std::string, std::string> Tree(const std::string& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    tree[name] = entry.is_directory() ? "<directory>" : ReadFile(entry.path().string());
  }
  return tree;
}

// A program started stopped at a step: it runs with `env` added until it
// stops itself (or another stops it), and is then ended from outside.
class StoppedRun {
 public:
  StoppedRun(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env) {
    pid_ = fork();
    if (pid_ == 0) {
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid_, &status, WUNTRACED);
    stopped_ = WIFSTOPPED(status);
    if (!stopped_) pid_ = -1;
  }
  ~StoppedRun() {
    if (pid_ > 0) EndedBy(SIGKILL);
  }

  bool stopped() const { return stopped_; }

  // Sends `signal_number` and lets the program go on; the signal that ended
  // it, or 0 when it exited.
  int EndedBy(int signal_number) {
    kill(pid_, signal_number);
    kill(pid_, SIGCONT);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

 private:
  pid_t pid_ = -1;
  bool stopped_ = false;
};

std::string Orvanel() { return BinDir() + "/orvanel"; }

// Makes `root`/db with the sample catalog and a packaging root whose
// archiver stops the packaging run that calls it and fails.
void StoppingRoot(const std::string& root) {
  fs::create_directories(root + "/bin");
  ASSERT_EQ(0,
            RunOrvanel({"create", "--db", root + "/db", ExamplesDir() + "/catalog.json"}).status);
  WriteFile(root + "/bin/pkzip.exe", "#!/bin/sh\nkill -STOP $PPID\nexit 1\n");
  fs::permissions(root + "/bin/pkzip.exe", fs::perms::owner_all);
  fs::copy_file(BinDir() + "/zip2exe.exe", root + "/bin/zip2exe.exe");
}

const char kOtherCatalog[] =
    "{\"server\": 18, \"broadcasters\": [{\"id\": 9, \"acronym\": \"NEW\"}]}";

// The catalog of kOtherCatalog in `db`.
void OtherCatalog(const std::string& db, const std::string& scratch) {
  WriteFile(scratch + "/other.json", kOtherCatalog);
  ASSERT_EQ(0, RunOrvanel({"create", "--force", "--db", db, scratch + "/other.json"}).status);
  fs::remove(scratch + "/other.json");
}

struct Step {
  const char* name;
  // Lays out what is there before, in `dir` (also the temporary
  // directory's parent: dir/tmp exists); `shared` holds what the cases
  // share (a package made by this build).
  std::function<void(const std::string& dir, const std::string& shared)> before;
  // The program (orvanel when "") and its arguments.
  std::function<std::string(const std::string& shared)> program;
  std::function<std::vector<std::string>(const std::string& dir)> args;
  const char* stop;  // the ORVANEL_TEST_STOP step; "" when a tool stops it
};

void PrintTo(const Step& s, std::ostream* os) { *os << s.name; }

std::string TheCommand(const std::string&) { return Orvanel(); }
std::string ThePackage(const std::string& shared) { return shared + "/sent/CTLG0012.exe"; }
void Nothing(const std::string&, const std::string&) {}

class EndedFromOutside : public ::testing::TestWithParam<Step> {
 protected:
  static void SetUpTestSuite() {
    shared_ = new ScratchDir;
    fs::create_directories(*shared_ / "root");
    ASSERT_EQ(0,
              RunOrvanel({"create", "--db", *shared_ / "root/db", ExamplesDir() + "/catalog.json"})
                  .status);
    ASSERT_EQ(0, RunOrvanel({"package", "--server", "0x12", "--db", *shared_ / "root/db",
                             "--catalog", *shared_ / "sent"})
                     .status);
  }
  static void TearDownTestSuite() { delete shared_; }
  static ScratchDir* shared_;
};

ScratchDir* EndedFromOutside::shared_ = nullptr;

TEST_P(EndedFromOutside, RemovesWhatItMadeAndEndsByTheSignal) {
  const Step& step = GetParam();
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    ScratchDir scratch;
    fs::create_directories(scratch / "tmp");
    step.before(scratch.path(), shared_->path());
    const auto before = Tree(scratch.path());
    StoppedRun run(step.program(shared_->path()), step.args(scratch.path()),
                   {{"ORVANEL_TEST_STOP", step.stop}, {"TMPDIR", scratch / "tmp"}});
    ASSERT_TRUE(run.stopped()) << "the step was not reached";
    EXPECT_EQ(signal_number, run.EndedBy(signal_number));
    EXPECT_EQ(before, Tree(scratch.path()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, EndedFromOutside,
    ::testing::Values(
        Step{"CreateOfANewDirectoryBuilt", Nothing, TheCommand,
             [](const std::string& d) -> std::vector<std::string> {
               return {"create", "--db", d + "/db", ExamplesDir() + "/catalog.json"};
             },
             "create-built"},
        Step{"CreateForceBuilt",
             [](const std::string& d, const std::string&) { OtherCatalog(d + "/db", d); },
             TheCommand,
             [](const std::string& d) -> std::vector<std::string> {
               return {"create", "--force", "--db", d + "/db", ExamplesDir() + "/catalog.json"};
             },
             "create-built"},
        Step{"CreateForceAfterItsFirstRename",
             [](const std::string& d, const std::string&) { OtherCatalog(d + "/db", d); },
             TheCommand,
             [](const std::string& d) -> std::vector<std::string> {
               return {"create", "--force", "--db", d + "/db", ExamplesDir() + "/catalog.json"};
             },
             "create-renamed"},
        Step{"PackageRunningItsArchiver",
             [](const std::string& d, const std::string&) { StoppingRoot(d + "/root"); },
             TheCommand,
             [](const std::string& d) -> std::vector<std::string> {
               return {"package",      "--server",  "0x12",     "--db",
                       d + "/root/db", "--catalog", d + "/sent"};
             },
             ""},
        Step{"SignedPackageRunningItsArchiver",
             [](const std::string& d, const std::string&) {
               StoppingRoot(d + "/root");
               ASSERT_EQ(0, RunOrvanel({"keygen", d + "/op"}).status);
             },
             TheCommand,
             [](const std::string& d) -> std::vector<std::string> {
               return {"package", "--sign",       d + "/op.key", "--server", "0x12",
                       "--db",    d + "/root/db", "--catalog",   d + "/sent"};
             },
             ""},
        Step{"UnpackStaged",
             [](const std::string& d, const std::string&) { OtherCatalog(d + "/out", d); },
             TheCommand,
             [](const std::string& d) -> std::vector<std::string> {
               return {"unpack", FixturesDir() + "/packages/linux/CTLG0012.exe", d + "/out"};
             },
             "extract-staged"},
        Step{"UnpackAfterItsFirstRename",
             [](const std::string& d, const std::string&) { OtherCatalog(d + "/out", d); },
             TheCommand,
             [](const std::string& d) -> std::vector<std::string> {
               return {"unpack", FixturesDir() + "/packages/linux/CTLG0012.exe", d + "/out"};
             },
             "extract-renamed"},
        Step{"UnpackIntoANewDirectory", Nothing, TheCommand,
             [](const std::string& d) -> std::vector<std::string> {
               return {"unpack", FixturesDir() + "/packages/linux/CTLG0012.exe", d + "/new/out"};
             },
             "extract-staged"},
        Step{"PackageProgramStaged",
             [](const std::string& d, const std::string&) { OtherCatalog(d + "/out", d); },
             ThePackage,
             [](const std::string& d) -> std::vector<std::string> { return {d + "/out"}; },
             "extract-staged"},
        Step{"PackageProgramAfterItsFirstRename",
             [](const std::string& d, const std::string&) { OtherCatalog(d + "/out", d); },
             ThePackage,
             [](const std::string& d) -> std::vector<std::string> { return {d + "/out"}; },
             "extract-renamed"},
        Step{"KeygenWritingANewPair", Nothing, TheCommand,
             [](const std::string& d) -> std::vector<std::string> {
               return {"keygen", d + "/op"};
             },
             "keygen-written"},
        Step{"KeygenReplacingAPair",
             [](const std::string& d, const std::string&) {
               ASSERT_EQ(0, RunOrvanel({"keygen", d + "/op"}).status);
             },
             TheCommand,
             [](const std::string& d) -> std::vector<std::string> {
               return {"keygen", "--force", d + "/op"};
             },
             "keygen-written"}),
    [](const ::testing::TestParamInfo<Step>& info) { return info.param.name; });

// Killed outright, create leaves its staging directory in a directory that
// holds no catalog yet, and packaging its staged lookup file in the root's
// Catalog: check names each, repair removes it.
TEST(KilledOutright, CheckNamesWhatIsLeftWhereNoCatalogIsAndRepairRemovesIt) {
  ScratchDir scratch;
  fs::create_directories(scratch / "tmp");
  {
    StoppedRun create(Orvanel(),
                      {"create", "--db", scratch / "db", ExamplesDir() + "/catalog.json"},
                      {{"ORVANEL_TEST_STOP", "create-built"}});
    ASSERT_TRUE(create.stopped());
    EXPECT_EQ(SIGKILL, create.EndedBy(SIGKILL));
  }
  StoppingRoot(scratch / "root");
  {
    StoppedRun package(
        Orvanel(),
        {"package", "--server", "0x12", "--db", scratch / "root/db", "--catalog", scratch / "sent"},
        {{"TMPDIR", scratch / "tmp"}});
    ASSERT_TRUE(package.stopped());
    EXPECT_EQ(SIGKILL, package.EndedBy(SIGKILL));
  }
  for (const std::string& dir : {scratch / "db", scratch / "root/Catalog"}) {
    SCOPED_TRACE(dir);
    ASSERT_EQ(1u, ListDir(dir).size());
    const std::string left = ListDir(dir)[0];
    EXPECT_EQ(0u, left.find(".orvanel-new-")) << left;
    Outcome check = RunOrvanel({"check", dir});
    EXPECT_EQ(1, check.status);
    EXPECT_NE(std::string::npos, check.out.find("error: " + left + ": left by an interrupted "))
        << check.out;
    Outcome repair = RunOrvanel({"repair", dir});
    EXPECT_EQ(0, repair.status) << repair.err;
    EXPECT_EQ(left + ": removed\n", repair.out);
    EXPECT_EQ(std::vector<std::string>(), ListDir(dir));
    EXPECT_TRUE(FailsWith(RunOrvanel({"check", dir}), 1, "no catalog here"));
  }
}

// Packaging removes the scratch directories that killed runs left in the
// temporary directory, and leaves alone that of a run still at work.
TEST(KilledOutright, PackagingRemovesTheScratchOfDeadRunsOnly) {
  ScratchDir scratch;
  const std::string tmp = scratch / "tmp";
  fs::create_directories(tmp);
  StoppingRoot(scratch / "root");
  const std::vector<std::string> package = {
      "package", "--server", "0x12", "--db", scratch / "root/db", "--catalog", scratch / "sent"};
  {
    StoppedRun dead(Orvanel(), package, {{"TMPDIR", tmp}});
    ASSERT_TRUE(dead.stopped());
    EXPECT_EQ(SIGKILL, dead.EndedBy(SIGKILL));
  }
  const std::vector<std::string> dead_left = ListDir(tmp);
  ASSERT_EQ(1u, dead_left.size());
  EXPECT_EQ(0u, dead_left[0].find("orvanel-package-"));
  // One left by an earlier version, which held no lock.
  fs::create_directories(tmp + "/orvanel-package-abcdefgh/sub");
  WriteFile(tmp + "/orvanel-package-abcdefgh/sub/CAT_0012.dbf", "old scratch");

  StoppedRun live(Orvanel(), package, {{"TMPDIR", tmp}});
  ASSERT_TRUE(live.stopped());
  std::vector<std::string> live_left;
  for (const std::string& name : ListDir(tmp)) {
    if (name != dead_left[0] && name != "orvanel-package-abcdefgh") live_left.push_back(name);
  }
  ASSERT_EQ(1u, live_left.size());

  // A run of a root with the real tools, in the same temporary directory.
  fs::create_directories(scratch / "good");
  ASSERT_EQ(
      0,
      RunOrvanel({"create", "--db", scratch / "good/db", ExamplesDir() + "/catalog.json"}).status);
  SetEnvironment("TMPDIR", tmp);
  Outcome good = RunOrvanel({"package", "--server", "0x12", "--db", scratch / "good/db",
                             "--catalog", scratch / "good/sent"});
  SetEnvironment("TMPDIR", "");
  EXPECT_EQ(0, good.status) << good.err;
  EXPECT_EQ(live_left, ListDir(tmp));
  EXPECT_EQ(SIGTERM, live.EndedBy(SIGTERM));
  EXPECT_EQ(std::vector<std::string>(), ListDir(tmp));
}

}  // namespace
}  // namespace orvanel_test

#endif  // _WIN32
