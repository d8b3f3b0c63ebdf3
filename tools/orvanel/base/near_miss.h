// A word the operator nearly typed: the one known word that a mistyped one
// is a single edit away from (a letter added, dropped or changed, two
// neighbours swapped, or only the letter case different), for the "did you
// mean" of a message. Two such words, or none, give no suggestion: a guess
// between two would mislead.

#ifndef ORVANEL_TOOLS_ORVANEL_BASE_NEAR_MISS_H_
#define ORVANEL_TOOLS_ORVANEL_BASE_NEAR_MISS_H_

#include <string>
#include <vector>

namespace orvanel_cli {

// The known word `typed` nearly is; "" for none.
std::string NearMiss(const std::string& typed, const std::vector<std::string>& known);

// "; did you mean WORD?" for that word, with `quote` around it; "" for
// none.
std::string DidYouMean(const std::string& typed, const std::vector<std::string>& known,
                       const std::string& quote = "");

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_BASE_NEAR_MISS_H_
