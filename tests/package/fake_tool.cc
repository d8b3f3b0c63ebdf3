// A stand-in for the packaging tools and a child for the process tests.
// Copied into a catalog root's "bin" as pkzip.exe and zip2exe.exe it does
// only what its environment asks, so that packaging can be watched and made
// to meet a tool that runs and makes nothing:
//
//   ORVANEL_FAKE_TOOL_LOG=FILE   appends "NAME|DIRECTORY|FILES|ARG|ARG..."
//                                NAME: its own file name, lower case;
//                                DIRECTORY: the current one, "/" separated;
//                                FILES: the files there, sorted, ","-joined
//   ORVANEL_FAKE_TOOL_MAKES=1    as zip2exe.exe, writes ARG.exe into the
//                                current directory, "program ARG"
//
// Run with "--child" first it follows its options instead, in order:
//   --sleep-ms N   waits N milliseconds
//   --write FILE   writes FILE, "done"
//   --exit N       ends with exit status N (else 0)

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string OwnName(const char* argv0) {
  std::string path = argv0;
  std::string::size_type slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

std::string FilesHere() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ",") + name;
  return joined;
}

int RunAsChild(int argc, char** argv) {
  int status = 0;
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    const char* value = argv[i + 1];
    if (option == "--sleep-ms") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(value)));
    } else if (option == "--write") {
      std::ofstream(value, std::ios::binary) << "done";
    } else if (option == "--exit") {
      status = std::atoi(value);
    } else {
      std::fprintf(stderr, "fake_tool: unknown option %s\n", option.c_str());
      return 2;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return RunAsChild(argc, argv);

  std::string name = OwnName(argv[0]);
  if (const char* log = std::getenv("ORVANEL_FAKE_TOOL_LOG")) {
    std::ofstream out(log, std::ios::binary | std::ios::app);
    out << name << "|" << std::filesystem::current_path().generic_string() << "|" << FilesHere();
    for (int i = 1; i < argc; ++i) out << "|" << argv[i];
    out << "\n";
  }
  const char* makes = std::getenv("ORVANEL_FAKE_TOOL_MAKES");
  if (makes != nullptr && std::strcmp(makes, "1") == 0 && name == "zip2exe.exe" && argc > 1) {
    std::ofstream(std::string(argv[1]) + ".exe", std::ios::binary) << "program " << argv[1];
  }
  return 0;
}
