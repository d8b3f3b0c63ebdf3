// pkzip and zip2exe write their outputs into directories others may share:
// whatever was planted there beforehand, at the names a run would try for
// its new file or at the output's own name, is never written through, and
// the output still comes out whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "extract_helper.h"
#include "pkzip/archive_update.h"
#include "support/test_support.h"
#include "test_zip_helper.h"
#include "zip/byte_source.h"
#include "zip/zip_reader.h"
#include "zip2exe/self_extractor.h"

namespace fs = std::filesystem;

namespace orvanel_test {
namespace {

const std::string& VictimBytes() {
  // An archive, so that a tool reading through a link at its output's name
  // (the operator's own path) finds what it expects.
  static const std::string bytes = BuildTestZip({{"victim.txt", "the victim's"}}).bytes;
  return bytes;
}

const std::string& FakeProgram() {
  static const std::string program = "MZ" + NoiseBytes(777, 3);
  return program;
}

// The names of the entries of the archive in bytes; empty when it is none.
std::vector<std::string> EntryNames(const std::string& bytes, size_t* archive_start) {
  orvanel::zip::ByteSource source(bytes.data(), bytes.size());
  orvanel::zip::Directory dir;
  orvanel::fsbase::Message message;
  std::vector<std::string> names;
  if (!dir.Read(&source, &message)) return names;
  *archive_start = dir.archive_start();
  for (const orvanel::zip::Entry& e : dir) names.emplace_back(e.name, e.name_size);
  return names;
}

struct Tool {
  const char* name;
  const char* output;    // made in the directory
  const char* old_temp;  // the temporary name older versions wrote through
  std::function<bool(const fs::path& dir, std::string* error)> run;
};

const Tool kPkzip{"Pkzip", "out.zip", "out.zip.pkzip-tmp",
                  [](const fs::path& dir, std::string* error) {
                    orvanel::pkzip::UpdateOptions o;
                    o.archive = (dir / "out.zip").string();
                    o.patterns = {"*.*"};
                    o.directory = dir.string();
                    return orvanel::pkzip::UpdateArchive(o, error);
                  }};

const Tool kZip2exe{
    "Zip2exe", "out.exe", "out.exe.zip2exe-tmp", [](const fs::path& dir, std::string* error) {
      return orvanel::zip2exe::MakeSelfExtractor(
          reinterpret_cast<const unsigned char*>(FakeProgram().data()), FakeProgram().size(),
          (dir / "in.zip").string(), (dir / "out.exe").string(), error);
    }};

bool Symlink(const fs::path& to, const fs::path& at) {
  std::error_code error;
  fs::create_symlink(to, at, error);
  return !error;
}

bool PlainFile(const fs::path&, const fs::path& at) {
  WriteFile(at.string(), "planted");
  return true;
}

enum PlantKind { kPlantLink, kPlantFile };

bool PlantAt(PlantKind kind, const fs::path& to, const fs::path& at) {
  return kind == kPlantLink ? Symlink(to, at) : PlainFile(to, at);
}

// The names a run tries first for its new file: the first 64 of this
// process, every one taken, so the run must go on to others.
std::vector<std::string> FreshNames(const Tool& tool) { return FirstFreshNames(tool.output); }

struct Planted {
  const char* name;
  std::function<std::vector<std::string>(const Tool&)> names;
  bool to_the_victim;  // else to a name in the other directory that is not there
  PlantKind plant;
};

void PrintTo(const Planted& c, std::ostream* os) { *os << c.name; }
void PrintTo(const Tool& t, std::ostream* os) { *os << t.name; }

const Planted kPlanted[] = {
    {"LinksAtTheFreshNames", FreshNames, true, kPlantLink},
    {"DanglingLinksAtTheFreshNames", FreshNames, false, kPlantLink},
    {"FilesAtTheFreshNames", FreshNames, true, kPlantFile},
    {"LinkAtTheOldTemporaryName",
     [](const Tool& t) { return std::vector<std::string>{t.old_temp}; }, true, kPlantLink},
    {"LinkAtTheOutputsName", [](const Tool& t) { return std::vector<std::string>{t.output}; }, true,
     kPlantLink},
};

class PlantedInOutputDir : public ::testing::TestWithParam<std::tuple<Tool, Planted>> {};

TEST_P(PlantedInOutputDir, IsNeverWrittenThroughAndTheOutputIsWhole) {
  const Tool& tool = std::get<0>(GetParam());
  const Planted& planted = std::get<1>(GetParam());
  ScratchDir scratch;
  const fs::path dir = scratch / "dir", elsewhere = scratch / "elsewhere";
  fs::create_directories(dir);
  fs::create_directories(elsewhere);
  WriteFile((elsewhere / "victim").string(), VictimBytes());
  WriteFile((dir / "data.txt").string(), "the data");
  WriteFile((dir / "in.zip").string(), BuildTestZip({{"data.txt", "the data"}}).bytes);
  const fs::path to = elsewhere / (planted.to_the_victim ? "victim" : "absent");
  const std::vector<std::string> names = planted.names(tool);
  for (const std::string& name : names) {
    if (!PlantAt(planted.plant, to, dir / name)) GTEST_SKIP() << "no links here (Wine makes none)";
  }
  const bool output_was_planted = names == std::vector<std::string>{tool.output};

  std::string error;
  ASSERT_TRUE(tool.run(dir, &error)) << error;

  EXPECT_EQ(ListDir(elsewhere.string()), std::vector<std::string>{"victim"});
  EXPECT_EQ(ReadFile((elsewhere / "victim").string()), VictimBytes());
  // What was planted stays as it was, but at the output's own name, which
  // is replaced as a name.
  if (!output_was_planted) {
    for (const std::string& name : names) {
      std::error_code ec;
      if (planted.plant == kPlantFile) {
        EXPECT_EQ(ReadFile((dir / name).string()), "planted") << name;
      } else {
        EXPECT_EQ(fs::read_symlink(dir / name, ec), to) << name;
      }
    }
  }
  std::error_code ec;
  EXPECT_EQ(fs::symlink_status(dir / tool.output, ec).type(), fs::file_type::regular);
  const std::string output = ReadFile((dir / tool.output).string());
  size_t archive_start = 0;
  const std::vector<std::string> entries = EntryNames(output, &archive_start);
  EXPECT_NE(std::find(entries.begin(), entries.end(), "data.txt"), entries.end())
      << tool.output << " holds no data.txt";
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                          [](const std::string& e) { return e.rfind(".orvanel-", 0) == 0; }),
            0);
  if (std::string(tool.name) == "Zip2exe") {
    EXPECT_EQ(output.substr(0, FakeProgram().size()), FakeProgram());
  }
  for (const std::string& name : ListDir(dir.string())) {
    const bool was_there = std::find(names.begin(), names.end(), name) != names.end();
    EXPECT_TRUE(was_there || name.rfind(".orvanel-", 0) != 0) << "left behind: " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedInOutputDir,
                         ::testing::Combine(::testing::Values(kPkzip, kZip2exe),
                                            ::testing::ValuesIn(kPlanted)),
                         [](const ::testing::TestParamInfo<std::tuple<Tool, Planted>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace orvanel_test
