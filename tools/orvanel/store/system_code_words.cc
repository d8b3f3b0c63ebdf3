/*
 * Turns system codes into words in two independent steps: one function takes the number out of a
 * message, the other looks it up in a fixed table. Neither keeps state, and the words are string
 * literals, valid for the whole run.
 */
#include "store/system_code_words.h"

#include <cstdlib>
#include <cstring>

namespace orvanel_cli {

namespace {

struct CodeWords {
  unsigned long code;
  const char* words;
};

// Every code the operating-system seam gives (src/platform's system
// errors, mapped from errno on posix), and those the table store and the
// packaging steps add.
const CodeWords kCodeWords[] = {
    {2, "No such file or directory"},
    {3, "No such file or directory (a directory of the path is missing)"},
    {4, "Too many open files"},
    {5, "Permission denied"},
    {8, "Not enough memory"},
    {13, "the file's contents are invalid (damaged, or not of the kind expected)"},
    {17, "the file cannot be moved to another device"},
    {19, "Read-only file system"},
    {31, "a device attached to the system is not working"},
    {32, "the file is in use by another program"},
    {33, "a part of the file is locked by another program"},
    {39, "No space left on device"},
    {80, "File exists"},
    {87, "Invalid argument"},
    {112, "No space left on device"},
    {145, "Directory not empty"},
    {161, "the path is not valid"},
    {183, "File exists"},
    {193, "not a program this system can run"},
    {223, "File too large"},
    {267, "Not a directory"},
    {1003, "the operation could not be completed"},
    {1117, "Input/output error"},
    {1920, "a link, a pipe or a device, not a plain file"},
};

}  // namespace

// A linear scan, so the table's order does not matter. Several codes share their words (39 and
// 112, 80 and 183), so words cannot be turned back into a code.
const char* SystemCodeWords(unsigned long code) {
  for (const CodeWords& known : kCodeWords) {
    if (known.code == code) return known.words;
  }
  return nullptr;
}

bool SystemCodeOfMessage(const char* message, unsigned long* code) {
  const char* at = nullptr;
  // Keeps the last match, as earlier text may hold the same mark: "NT #5: NT #2" gives 2.
  for (const char* p = std::strstr(message, "NT #"); p != nullptr; p = std::strstr(p + 1, "NT #")) {
    at = p;
  }
  if (at == nullptr) return false;
  char* end = nullptr;
  const unsigned long value = std::strtoul(at + 4, &end, 10);
  // No digits followed the mark; *code is left unwritten.
  if (end == at + 4) return false;
  *code = value;
  return true;
}

}  // namespace orvanel_cli
