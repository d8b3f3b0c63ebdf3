// Which catalog of a directory a command works on. A directory may hold
// the catalogs of several servers side by side (the tables carry the
// server in their names); a reader of the library takes the first in name
// order. The command does not guess: with one catalog it takes that one,
// with several it is told which by --server, and without it refuses,
// naming the servers it found. Taking the first would check, dump or
// repair one server's catalog and report on "the catalog" while the
// other's went unseen.

#ifndef ORVANEL_TOOLS_ORVANEL_STORE_CATALOG_SERVERS_H_
#define ORVANEL_TOOLS_ORVANEL_STORE_CATALOG_SERVERS_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvanel_cli {

// The servers whose category table (a file named "CAT_" and the server in
// hexadecimal, as the library finds it) is in `dir`, in name order: the
// first is the one the library opens. A `dir` that is no directory is bad
// input (Failure, exit 2).
std::vector<uint16_t> CatalogServers(const std::filesystem::path& dir);

// "0x0012".
std::string ServerText(uint16_t server);

// The server a command works on in `dir`: `option` is the value of
// --server (null when not given; decimal or 0x-hexadecimal). No catalog in
// `dir`, or none of the server asked for, is a Failure (exit 1); several
// and no --server is a usage error (exit 2) naming them.
uint16_t ChooseCatalogServer(const std::filesystem::path& dir, const std::string* option);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_STORE_CATALOG_SERVERS_H_
