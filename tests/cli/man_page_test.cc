// The manual page orvanel(1) keeps in step with --help: every command the
// program lists and every option a command's help names is documented.
// (The page may document more: commands still to come are written first.)

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "orvanel_run.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

std::string ManPage() { return ReadFile(FixturesDir() + "/../../doc/orvanel.1"); }

// How roff writes a text: each "-" as "\-".
std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

// The commands of the general help: the first word of each line between
// "Commands:" and the next blank line.
std::vector<std::string> Commands() {
  std::vector<std::string> commands;
  bool in_list = false;
  for (const std::string& line : Lines(RunOrvanel({"--help"}).out)) {
    if (line == "Commands:") {
      in_list = true;
    } else if (in_list && line.empty()) {
      break;
    } else if (in_list) {
      std::istringstream words(line);
      std::string name;
      words >> name;
      commands.push_back(name);
    }
  }
  return commands;
}

// The options a command's help lists, one per line starting "  --".
std::vector<std::string> Options(const std::string& command) {
  std::vector<std::string> options;
  for (const std::string& line : Lines(RunOrvanel({command, "--help"}).out)) {
    size_t start = line.find_first_not_of(' ');
    if (start == 2 && line.compare(2, 2, "--") == 0) {
      options.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
  }
  return options;
}

// The page's section of a command: from its ".SS" heading to the next
// heading.
std::string Section(const std::string& page, const std::string& command) {
  size_t start = page.find(".SS \"orvanel " + command + " ");
  if (start == std::string::npos) start = page.find(".SS \"orvanel " + command + "\"");
  if (start == std::string::npos) return "";
  size_t end = page.find("\n.S", start + 1);
  return page.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
}

// An option is documented by a tagged paragraph of its own in the
// command's section (".TP" then ".B --name" or ".BI --name ARG").
bool DocumentsOption(const std::string& section, const std::string& option) {
  for (const char* macro : {".TP\n.B ", ".TP\n.BI ", ".TP\n.BR "}) {
    std::string tag = macro + Roff(option);
    for (size_t at = section.find(tag); at != std::string::npos; at = section.find(tag, at + 1)) {
      char next = at + tag.size() < section.size() ? section[at + tag.size()] : '\n';
      if (next == '\n' || next == ' ') return true;
    }
  }
  return false;
}

TEST(ManPage, DocumentsEveryCommandAndOptionOfTheHelp) {
  const std::string page = ManPage();
  ASSERT_FALSE(page.empty());
  std::vector<std::string> commands = Commands();
  ASSERT_GE(commands.size(), 8u);
  for (const std::string& command : commands) {
    std::string section = Section(page, command);
    EXPECT_FALSE(section.empty()) << "no section for " << command;
    for (const std::string& option : Options(command)) {
      EXPECT_TRUE(DocumentsOption(section, option)) << command << " " << option;
    }
  }
}

// A command's heading on the page is its usage line, word for word.
TEST(ManPage, HeadsEachCommandWithTheSynopsisOfItsHelp) {
  const std::string page = ManPage();
  for (const std::string& command : Commands()) {
    const std::string usage = Lines(RunOrvanel({command, "--help"}).out).front();
    ASSERT_EQ(0u, usage.find("Usage: orvanel " + command)) << usage;
    const std::string heading = ".SS \"" + Roff(usage.substr(7)) + "\"\n";
    EXPECT_NE(std::string::npos, page.find(heading)) << command << ": " << heading;
  }
}

// Each help's options stand in one column, their words in another, and
// every help says what its exit statuses mean, bad usage (2) among them.
TEST(Help, OptionsAlignAndEveryExitStatusIsSaid) {
  for (const std::string& command : Commands()) {
    SCOPED_TRACE(command);
    const std::string help = RunOrvanel({command, "--help"}).out;
    size_t column = 0;
    bool in_options = false;
    for (const std::string& line : Lines(help)) {
      if (line == "Options:") {
        in_options = true;
        continue;
      }
      if (!in_options) continue;
      if (line.empty()) break;
      if (line.compare(0, 4, "  --") == 0) {
        const size_t words = line.find_first_not_of(' ', line.find("  ", 2));
        if (column == 0) column = words;
        EXPECT_EQ(column, words) << line;
      } else {
        EXPECT_GE(line.find_first_not_of(' '), column) << line;
      }
    }
    const size_t exit = help.find("Exit status");
    ASSERT_NE(std::string::npos, exit);
    // 1 is a failure of the work, which encode and decode cannot meet.
    for (const char* status : {" 0 ", " 2 "}) {
      std::string said = help.substr(exit);
      for (char& c : said) c = c == '\n' ? ' ' : c;
      EXPECT_NE(std::string::npos, said.find(status)) << status << "\n" << help;
    }
  }
}

TEST(ManPage, SaysWhatEachExitStatusMeans) {
  const std::string page = ManPage();
  size_t section = page.find(".SH EXIT STATUS");
  ASSERT_NE(std::string::npos, section);
  for (const char* status : {".B 0\n", ".B 1\n", ".B 2\n"}) {
    EXPECT_NE(std::string::npos, page.find(status, section)) << status;
  }
}

}  // namespace
}  // namespace orvanel_test
