// Running the sharing tests' second process (sharing_child.cc) beside the
// test, and waiting for what it leaves.

#ifndef ORVANEL_TESTS_SHARING_SHARING_HELPER_H_
#define ORVANEL_TESTS_SHARING_SHARING_HELPER_H_

#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

namespace orvanel_test {

// The child program runs while the test goes on; Join waits for its end.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args);
  ~Child();  // joins
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ProcessResult Join();

 private:
  std::thread thread_;
  ProcessResult result_;
  bool joined_ = false;
};

// Runs the child program to its end.
ProcessResult RunChild(const std::vector<std::string>& args);

// The content of `path` once it exists (up to 60 s; "" after that).
std::string AwaitFile(const std::string& path);

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_SHARING_SHARING_HELPER_H_
