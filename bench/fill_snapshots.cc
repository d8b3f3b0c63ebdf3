// fill_snapshots DIR [ROWS [SEED]]: how often a copy of a table's two files,
// taken at a random moment while another process fills the table, is a
// sound table. A child process commits ROWS rows (default 20 000) to a table
// in DIR one at a time; the parent, after a random pause (up to a
// millisecond), stops the child (SIGSTOP), copies the .dbf and the .cdx,
// checks the copy with the store's checker and lets the child go on, until
// the fill ends. A stop lands between two of the child's system calls or in
// its own code, so the moments inside a commit's writes are the ones an
// outside reader or a backup can meet.
//
// Prints "moments N", "passed P" and, for each kind of failure, how often
// it was met.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "support/bench_table.h"
#include "xbase/table_check.h"

namespace {

namespace fs = std::filesystem;

// The store's own checker: a copy passes when a reader meets nothing wrong
// in it (bytes past the header's count, a commit not yet counted, are what
// a reader ignores). Empty when the copy is sound, else what is wrong.
std::string CheckCopy(const std::string& table) {
  std::vector<orvanel::TableFinding> findings;
  const unsigned long code = orvanel::CheckTable(table.c_str(), &findings).code();
  if (code != 0) return "the copy does not open: system error " + std::to_string(code);
  std::string why;
  for (const orvanel::TableFinding& f : findings) {
    if (f.severity != orvanel::TableFinding::kError) continue;
    if (!why.empty()) why += "; ";
    why += f.text;
  }
  return why;
}

// A failure's kind: its text without the copy's directory and with every
// number as "#", so that the same fault at different rows counts as one.
std::string Kind(std::string why, const std::string& dir) {
  for (size_t at = why.find(dir); at != std::string::npos; at = why.find(dir)) {
    why.erase(at, dir.size());
  }
  std::string kind;
  for (size_t i = 0; i < why.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(why[i]))) {
      if (kind.empty() || kind.back() != '#') kind += '#';
    } else {
      kind += why[i];
    }
  }
  return kind;
}

bool CopyFile(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

void PauseMicroseconds(long us) {
  struct timespec t;
  t.tv_sec = us / 1000000;
  t.tv_nsec = (us % 1000000) * 1000;
  nanosleep(&t, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: fill_snapshots DIR [ROWS [SEED]]\n");
    return 2;
  }
  const fs::path dir = argv[1];
  const int rows = argc > 2 ? std::atoi(argv[2]) : 20000;
  const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1u;
  const std::string table = (dir / "SVC_fill").string();
  const std::string copy = (dir / "SVC_copy").string();

  pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) _exit(orvanel_bench::FillServiceTable(table, rows) ? 0 : 1);

  std::mt19937 random(seed);
  std::uniform_int_distribution<long> pause(0, 1000);
  int moments = 0, passed = 0, before_files = 0;
  std::map<std::string, int> failures;
  int status = 0;
  for (;;) {
    PauseMicroseconds(pause(random));
    if (kill(child, SIGSTOP) != 0) break;
    if (waitpid(child, &status, WUNTRACED) != child || !WIFSTOPPED(status)) break;
    // Until the fill has made both files there is no table to copy.
    if (CopyFile(table + ".dbf", copy + ".dbf") && CopyFile(table + ".cdx", copy + ".cdx")) {
      ++moments;
      std::string why = CheckCopy(copy);
      if (why.empty()) {
        ++passed;
      } else {
        ++failures[Kind(why, (dir / "").string())];
      }
    } else {
      ++before_files;
    }
    kill(child, SIGCONT);
  }
  // The loop ends when the child has exited (its status is then known).
  if (!WIFEXITED(status) && !WIFSIGNALED(status)) waitpid(child, &status, 0);
  const bool filled = WIFEXITED(status) && WEXITSTATUS(status) == 0;

  std::printf("rows %d\nmoments %d\npassed %d\nbefore_files %d\n", rows, moments, passed,
              before_files);
  for (const auto& f : failures) std::printf("failure %d %s\n", f.second, f.first.c_str());
  if (!filled) std::fprintf(stderr, "fill_snapshots: the fill failed\n");
  return filled ? 0 : 1;
}
