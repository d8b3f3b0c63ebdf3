/*
 * Runs the child program on a thread of its own or in the caller's, and polls for files it leaves.
 */
#include "sharing/sharing_helper.h"

#include <chrono>
#include <filesystem>

#include "support/test_support.h"

namespace orvanel_test {

namespace {

std::string ChildPath() {
  return BinDir() + (OnWindows() ? "/orvanel_sharing_child.exe" : "/orvanel_sharing_child");
}

}  // namespace

Child::Child(const std::vector<std::string>& args)
    : thread_([this, args] { result_ = RunProgram(ChildPath(), args); }) {}

// Blocks until the program ends, even when a failed assertion leaves the scope; destroying a still
// joinable std::thread would terminate the test.
Child::~Child() { Join(); }

ProcessResult Child::Join() {
  // The destructor calls this again after a test's own Join, and a second thread_.join() would
  // throw.
  if (!joined_) {
    thread_.join();
    joined_ = true;
  }
  return result_;
}

ProcessResult RunChild(const std::vector<std::string>& args) {
  return RunProgram(ChildPath(), args);
}

std::string AwaitFile(const std::string& path) {
  for (int i = 0; i < 6000; ++i) {
    // The child writes its files whole under another name first.
    if (std::filesystem::exists(path)) return ReadFile(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "";
}

}  // namespace orvanel_test
