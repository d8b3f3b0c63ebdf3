// A receiver takes only a fresh catalog from its operator: beside the
// catalog it installed, `unpack --key` keeps the trusted comment of the
// signature it accepted, in DIR/.orvanel-accepted-SSSS (SSSS the server
// identifier text, as in the tables' names), and refuses a package of the
// same server signed earlier. `check` and `repair` know the name and leave
// the file alone. A receiver that loses it is back to trusting the first
// package it is given.
//
// The record is the comment's one line and a line end, written under a
// fresh name beside it and renamed into place; neither name is written
// through a link.

#ifndef ORVANEL_TOOLS_ORVANEL_SIGNING_FRESHNESS_H_
#define ORVANEL_TOOLS_ORVANEL_SIGNING_FRESHNESS_H_

#include <filesystem>
#include <string>

#include "signing/package_signature.h"

namespace orvanel_cli {

// ".orvanel-accepted-0012" for the server identifier text "0012".
std::string AcceptedRecordName(const std::string& sid);

// A Failure (exit 1) naming both times when the catalog of server `sid`
// installed in `dir` was signed later than `package` (`verified`), unless
// `allow_older`; also when the signature names another server than the one
// whose catalog the package holds.
void CheckFresh(const std::filesystem::path& dir, const std::string& sid,
                const std::string& package, const Verified& verified, bool allow_older);

// Keeps `verified`'s trusted comment as the record of server `sid` in `dir`.
void RecordAccepted(const std::filesystem::path& dir, const std::string& sid,
                    const Verified& verified);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_SIGNING_FRESHNESS_H_
