// The command line of one command: its options ("--name VALUE",
// "--name=VALUE" or a bare "--flag") and its positional arguments. A lone
// "-" is a positional argument (standard input); "--" ends the options.

#ifndef ORVANEL_TOOLS_ORVANEL_BASE_ARGS_H_
#define ORVANEL_TOOLS_ORVANEL_BASE_ARGS_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvanel_cli {

struct OptionSpec {
  const char* name;  // without the leading "--"
  bool takes_value;
  bool repeatable = false;  // may be given more than once (All gives every value)
};

class Args {
 public:
  // Parses `words` (the words after the command's name) against `options`.
  // Unknown options (with the option meant, when one is a single edit
  // away), a missing value, a repeated option and a count of positional
  // arguments outside [min_positional, max_positional] are usage errors
  // (Failure, exit 2); a missing argument is named as the synopsis given
  // to SetSynopsis names it.
  static Args Parse(const std::vector<std::string>& words, const std::vector<OptionSpec>& options,
                    size_t min_positional, size_t max_positional);

  bool Has(const std::string& name) const;
  // The option's value; a usage error when it was not given.
  const std::string& Required(const std::string& name) const;
  // Every value of a repeatable option, in the order given.
  std::vector<std::string> All(const std::string& name) const;
  const std::vector<std::string>& positional() const { return positional_; }

 private:
  std::map<std::string, std::string> options_;
  std::map<std::string, std::vector<std::string>> repeated_;
  std::vector<std::string> positional_;
};

// The synopsis of the command being run ("--db DIR FILE|-"), from which a
// missing positional argument takes its name. main sets it.
void SetSynopsis(const char* synopsis);

// An unsigned number in decimal or, with "0x", hexadecimal, at most `max`.
// `what` names the value in the message of a bad input (exit 2).
uint32_t ParseNumber(const std::string& text, uint32_t max, const std::string& what);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_BASE_ARGS_H_
