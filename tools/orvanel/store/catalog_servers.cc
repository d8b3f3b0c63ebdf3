/*
 * Lists a directory's file names, has the library turn them into server numbers, and picks one of
 * those numbers for a command. ChooseCatalogServer starts from a new listing each time, so nothing
 * is kept between calls. Problems leave through BadInput, Failed or UsageError, not a return
 * value, so a server that is returned was in the listing.
 */
#include "store/catalog_servers.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/args.h"
#include "base/failure.h"
#include "base/paths.h"
#include "model/catalog_model.h"
#include "orvanel/maintenance.h"
#include "store/catalog_check.h"

namespace orvanel_cli {

namespace {

std::string List(const std::vector<uint16_t>& servers) {
  std::string text;
  for (size_t i = 0; i < servers.size(); ++i) {
    // Three servers read "0x0001, 0x0002 and 0x0003"; a single one stands alone.
    text += (i == 0 ? "" : i + 1 == servers.size() ? " and " : ", ") + ServerText(servers[i]);
  }
  return text;
}

}  // namespace

std::vector<uint16_t> CatalogServers(const fs::path& dir) {
  std::error_code error;
  if (!fs::is_directory(dir, error)) {
    BadInput(PathText(dir) +
             (fs::exists(dir, error) ? ": not a directory" : ": no such directory"));
  }
  // Of each file, the server as the library reads it from the name.
  std::vector<std::string> names;
  std::vector<const char*> texts;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    names.push_back(entry.path().filename().string());
  }
  if (error) Failed(PathText(dir) + ": cannot be listed: " + error.message());
  // Pointers are taken only once names is complete: a push_back that reallocates would move the
  // strings and leave earlier pointers dangling.
  for (const std::string& name : names) texts.push_back(name.c_str());
  // Room for one server per file name; found tells how many were filled in, and the rest is cut
  // off below.
  std::vector<uint16_t> servers(names.size());
  size_t found = 0;
  const unsigned long code = orvanel_maintenance::CatalogServersOfNames(texts.data(), texts.size(),
                                                                        servers.data(), &found);
  if (code != 0) Failed(PathText(dir) + ": cannot be listed: " + CodeInWords(code));
  servers.resize(found);
  return servers;
}

std::string ServerText(uint16_t server) {
  // Holds "0x", the at most four hex digits of a uint16_t, and the terminator: seven characters.
  char text[8];
  std::snprintf(text, sizeof text, "0x%04x", server);
  return text;
}

uint16_t ChooseCatalogServer(const fs::path& dir, const std::string* option) {
  const std::vector<uint16_t> servers = CatalogServers(dir);
  if (servers.empty()) Failed(PathText(dir) + ": no catalog here (no CAT_ table file)");
  if (option == nullptr) {
    if (servers.size() == 1) return servers.front();
    UsageError(PathText(dir) + " holds the catalogs of " + std::to_string(servers.size()) +
               " servers, " + List(servers) + ": give --server ID to say which");
  }
  const uint16_t wanted = static_cast<uint16_t>(ParseNumber(*option, kMaxIdentifier, "--server"));
  if (std::find(servers.begin(), servers.end(), wanted) == servers.end()) {
    Failed(PathText(dir) + ": no catalog of server " + ServerText(wanted) + " here (" +
           (servers.size() == 1 ? "only that of server " : "only those of servers ") +
           List(servers) + ")");
  }
  return wanted;
}

}  // namespace orvanel_cli
