/*
 * Sorts a command's words into options and positional arguments and turns number texts into
 * checked values. Parse walks the words once, looks each option up in the command's specs and
 * throws a usage error at the first word that does not fit. The count of positional arguments is
 * checked after the walk, so a bad option is reported before a missing argument. SetSynopsis has
 * to run before Parse for a missing argument to be named.
 */
#include "base/args.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "base/failure.h"
#include "base/near_miss.h"

namespace orvanel_cli {

namespace {

// The result points into options and lasts no longer than that vector.
const OptionSpec* FindOption(const std::vector<OptionSpec>& options, const std::string& name) {
  for (const OptionSpec& option : options) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// Only the pointer is kept, so the text given to SetSynopsis must outlive the parsing.
const char* g_synopsis = "";

// The names of the positional arguments in a synopsis: its words outside
// brackets that are neither an option nor an option's value.
std::vector<std::string> PositionalNames(const std::string& synopsis) {
  std::vector<std::string> names;
  int depth = 0;
  bool value_next = false;
  size_t at = 0;
  while (at < synopsis.size()) {
    size_t end = synopsis.find(' ', at);
    if (end == std::string::npos) end = synopsis.size();
    const std::string word = synopsis.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    // The depth before the word decides: in "[--x Y] FILE" the word "Y]" closes the bracket but
    // still counts as inside it, and only FILE is a name.
    const int before = depth;
    for (char c : word) depth += c == '[' ? 1 : c == ']' ? -1 : 0;
    if (before > 0 || word[0] == '[') continue;
    if (value_next) {
      value_next = false;
      continue;
    }
    // An option outside brackets is taken to have a value: in "--db DIR FILE|-" the word DIR is
    // skipped and "FILE|-" is the first name.
    if (word.rfind("--", 0) == 0) {
      value_next = true;
      continue;
    }
    names.push_back(word);
  }
  return names;
}

// The number of arguments given is also the index of the first missing one: with 1 given, names[1]
// is reported. The general message serves when the synopsis names too few.
[[noreturn]] void MissingArgument(size_t given) {
  const std::vector<std::string> names = PositionalNames(g_synopsis);
  if (given < names.size()) UsageError("the argument " + names[given] + " is missing");
  UsageError("an argument is missing");
}

std::string NearOption(const std::vector<OptionSpec>& options, const std::string& typed) {
  std::vector<std::string> known;
  for (const OptionSpec& option : options) known.push_back(std::string("--") + option.name);
  return DidYouMean(typed, known);
}

}  // namespace

void SetSynopsis(const char* synopsis) { g_synopsis = synopsis; }

Args Args::Parse(const std::vector<std::string>& words, const std::vector<OptionSpec>& options,
                 size_t min_positional, size_t max_positional) {
  Args args;
  bool options_ended = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // The size test makes a lone "-" and an empty word positional, and keeps word[1] below in
    // range.
    if (options_ended || word.size() < 2 || word[0] != '-') {
      args.positional_.push_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    // The typed word keeps its single dash for the comparison, so "-db" is one letter short of
    // "--db" and gets the suggestion.
    if (word[1] != '-') UsageError("unknown option " + word + NearOption(options, word));
    std::string name = word.substr(2);
    std::string value;
    bool has_inline_value = false;
    // Only the first "=" splits: "--a=b=c" gives the name "a" and the value "b=c". "--a=" gives an
    // empty value, which still counts as given.
    size_t equals = name.find('=');
    if (equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
      has_inline_value = true;
    }
    const OptionSpec* spec = FindOption(options, name);
    if (spec == nullptr) UsageError("unknown option --" + name + NearOption(options, "--" + name));
    if (args.options_.count(name) != 0 && !spec->repeatable) {
      UsageError("--" + name + " given twice");
    }
    if (spec->takes_value && !has_inline_value) {
      if (i + 1 == words.size()) UsageError("--" + name + " needs a value");
      // The next word is the value whatever it looks like, even if it begins with "--"; advancing
      // i keeps it from being parsed again.
      value = words[++i];
    } else if (!spec->takes_value && has_inline_value) {
      UsageError("--" + name + " takes no value");
    }
    // options_ holds the last value, for Has and Required, while repeated_ holds them in order,
    // for All. A flag stores an empty text.
    args.options_[name] = value;
    args.repeated_[name].push_back(value);
  }
  if (args.positional_.size() < min_positional) {
    MissingArgument(args.positional_.size());
  }
  if (args.positional_.size() > max_positional) {
    UsageError("unexpected argument " + args.positional_[max_positional]);
  }
  return args;
}

bool Args::Has(const std::string& name) const { return options_.count(name) != 0; }

std::vector<std::string> Args::All(const std::string& name) const {
  auto found = repeated_.find(name);
  return found == repeated_.end() ? std::vector<std::string>() : found->second;
}

const std::string& Args::Required(const std::string& name) const {
  auto found = options_.find(name);
  if (found == options_.end()) UsageError("--" + name + " is required");
  return found->second;
}

uint32_t ParseNumber(const std::string& text, uint32_t max, const std::string& what) {
  int base = 10;
  std::string digits = text;
  // "0x" alone stays decimal and is refused at the "x". As the base is passed on explicitly, "010"
  // is 10, not octal.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits = digits.substr(2);
  }
  // strtoull would accept a sign and leading blanks; an operator's typo
  // should not turn into a number.
  bool all_digits = !digits.empty();
  for (char c : digits) {
    bool ok =
        base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c >= '0' && c <= '9');
    all_digits = all_digits && ok;
  }
  if (!all_digits) BadInput(what + ": \"" + text + "\" is not a number");
  // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
  // refuse a good number.
  errno = 0;
  unsigned long long value = std::strtoull(digits.c_str(), nullptr, base);
  if (errno == ERANGE || value > max) {
    BadInput(what + ": " + text + " is out of range (0 to " + std::to_string(max) + ")");
  }
  // The value is at most max here, so the cast loses nothing.
  return static_cast<uint32_t>(value);
}

}  // namespace orvanel_cli
