// orvanel create: a catalog from a JSON description.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "args.h"
#include "catalog_install.h"
#include "catalog_json.h"
#include "catalog_references.h"
#include "command.h"
#include "failure.h"
#include "paths.h"
#include "printable.h"

namespace orvanel_cli {

namespace {

// Makes a catalog on disk from a JSON description read from a file or standard input. The text is
// read whole, parsed into a catalog, given its server identifier and checked for dangling
// references before the install step touches the database path. That order matters: a bad
// description, a missing server or a strict refusal all end the command while nothing has been
// written.
std::string ReadAll(const std::string& name) {
  std::FILE* file = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
  if (file == nullptr) Failed(name + ": cannot be read: " + std::strerror(errno));
  std::string text;
  char buffer[65536];
  // A count of zero means either the end of the input or a read error, and the loop cannot tell
  // which; ferror decides afterwards.
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  // The error state belongs to the stream, so it is taken before fclose ends the stream's life.
  bool failed = std::ferror(file) != 0;
  // Standard input was not opened here and is left open.
  if (file != stdin) std::fclose(file);
  // Reported only after the close, so that a failed read does not leave the file open.
  if (failed) Failed(name + ": cannot be read");
  return text;
}

// The catalog is created with its dangling references: the tables can hold
// them and a receiver copes. The operator is told, and --strict refuses.
void WarnAboutReferences(const Catalog& catalog, const std::string& source, bool strict) {
  // The findings describe references in the parsed catalog, so each can be reported by its JSON
  // path and identifier, and no table needs to exist yet.
  std::vector<ReferenceFinding> findings = CheckReferences(catalog);
  for (const ReferenceFinding& f : findings) {
    // Every finding is printed before strict is acted on, so a refused run still shows the whole
    // list and not just the first problem. The texts come from the description and pass through
    // PrintableText on their way to the terminal.
    std::fprintf(stderr, "orvanel create: %s: %s: %s (id %u): %s\n", strict ? "error" : "warning",
                 PrintableText(source).c_str(), PrintableText(JsonPath(f)).c_str(),
                 static_cast<unsigned>(f.id), PrintableText(f.problem).c_str());
  }
  // With two findings the message ends in "2 warnings counted as errors"; with none, strict
  // changes nothing.
  if (strict && !findings.empty()) {
    BadInput(source + ": " + std::to_string(findings.size()) +
             (findings.size() == 1 ? " warning" : " warnings") +
             " counted as errors (--strict); nothing was written");
  }
}

int RunCreate(const std::vector<std::string>& words) {
  Args args = Args::Parse(
      words, {{"server", true}, {"db", true}, {"force", false}, {"strict", false}}, 1, 1);
  fs::path db = AbsoluteDir(args.Required("db"));
  // Kept apart from the value because 0 is a valid identifier and cannot stand for "not given".
  bool has_server = args.Has("server");
  uint32_t server =
      has_server ? ParseNumber(args.Required("server"), kMaxIdentifier, "--server") : 0;

  const std::string& input = args.positional()[0];
  // The name "-" is standard input and not a file, so the file check is skipped for it.
  if (input != "-") RequireFileToRead(input);
  const std::string source = input == "-" ? "<stdin>" : input;
  Description description = ReadCatalogJson(ReadAll(input), source);
  // The option wins over the description's own "server". The number was already held to
  // kMaxIdentifier, which the help gives as 65535, so it fits 16 bits.
  if (has_server) {
    description.catalog.server = static_cast<uint16_t>(server);
  } else if (!description.has_server) {
    // This can be decided only after parsing, since the description may supply the identifier
    // itself.
    UsageError("no server identifier: give --server ID or \"server\" in the description");
  }
  // Must come before InstallCatalog: with --strict it ends the command, and the message promises
  // that nothing was written.
  WarnAboutReferences(description.catalog, source, args.Has("strict"));
  InstallCatalog(description.catalog, db, args.Has("force"));
  return kExitOk;
}

}  // namespace

// The option names and value flags in RunCreate's Args::Parse call must stay in step with the
// usage line and option list here.
const Command kCreateCommand = {
    "create",
    "[--server ID] --db DIR [--force] [--strict] FILE|-",
    "Create a catalog from a JSON description.",
    "Reads the description from FILE (or standard input for -), checks all of\n"
    "it, then writes the catalog's four tables and its service lookup file\n"
    "svclut.txt into DIR, the database path. The catalog is built in a scratch\n"
    "directory inside DIR and moved in only when every record was added, so a\n"
    "failure leaves DIR as it was.\n"
    "\n"
    "Options:\n"
    "  --server ID  the server identifier, decimal or 0x-hexadecimal, 0 to 65535;\n"
    "               overrides \"server\" in the description\n"
    "  --db DIR     the database path; made when missing (its parent must exist)\n"
    "  --force      replace a catalog that DIR already holds: only this server's\n"
    "               tables, as their writer, and svclut.txt\n"
    "  --strict     count the warnings below as errors: nothing is written\n"
    "\n"
    "The description:\n"
    "  {\"server\": 18,\n"
    "   \"broadcasters\": [{\"id\": 1, \"acronym\": \"NORDSAT\"}],\n"
    "   \"dataPaths\":    [{\"id\": 10, \"broadcaster\": 1, \"linkType\": 1}],\n"
    "   \"services\":     [{\"id\": 101, \"address\": \"239.192.0.10\", \"free\": true,\n"
    "                     \"dataChannel\": 1, \"type\": 1, \"dataPaths\": [10]}],\n"
    "   \"categories\":   [{\"id\": 1, \"parent\": 0, \"name\": \"News\", \"service\": 0,\n"
    "                     \"infoFile\": \"news.htm\"}]}\n"
    "Identifiers are 0 to 65535; dataChannel, type and linkType 0 to 99999; an\n"
    "address is a 32-bit number or a dotted quad; an acronym has 1 to 8\n"
    "characters, a name at most 30, an info file at most 253; a service has at\n"
    "most 10 data paths. Only \"id\", \"acronym\" and \"address\" are required.\n"
    "The description is UTF-8; its texts are stored in code page 1252, and a\n"
    "character 1252 cannot hold is refused; lengths count characters of 1252.\n"
    "A number is taken by its value, whatever its spelling (-0 is 0, 1.0 is\n"
    "1); one with a fraction or outside its field's range is refused, and so\n"
    "is a key given twice in one object.\n"
    "\n"
    "Warnings, on standard error with the place in the description, for what\n"
    "the tables can hold but a receiver cannot follow; the catalog is created\n"
    "all the same: an identifier used twice in a table, a data path whose\n"
    "broadcaster is missing, a service's data path that is missing, a service\n"
    "entry whose service is missing, a category whose parent is neither 0 nor\n"
    "a category, a cycle in the category tree.\n"
    "\n"
    "Exit status: 0 created; 1 not created (DIR holds a catalog and --force is\n"
    "missing, or a file could not be written); 2 bad usage or description, or\n"
    "warnings with --strict.\n",
    RunCreate,
};

}  // namespace orvanel_cli
