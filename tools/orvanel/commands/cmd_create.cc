// orvanel create: a catalog from a JSON description.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/args.h"
#include "base/failure.h"
#include "base/paths.h"
#include "base/printable.h"
#include "commands/command.h"
#include "io/catalog_json.h"
#include "model/catalog_references.h"
#include "store/catalog_install.h"
#include "store/catalog_servers.h"

namespace orvanel_cli {

namespace {

// Gathers the whole input in memory, in blocks, because standard input has no size to ask for
// beforehand. The file is opened as binary so that its bytes reach the JSON reader unchanged.
std::string ReadAll(const std::string& name) {
  std::FILE* file = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
  if (file == nullptr) Failed(name + ": cannot be read: " + std::strerror(errno));
  std::string text;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  // fread returns 0 at the end of the input and on an error alike, so the stream itself is asked
  // which it was. This has to come before fclose, after which the stream may not be used.
  bool failed = std::ferror(file) != 0;
  // Standard input was not opened here and is left open. The failure is raised only after this
  // line, so a file that could not be read to its end is closed too.
  if (file != stdin) std::fclose(file);
  if (failed) Failed(name + ": cannot be read");
  return text;
}

// What cannot be right (model/catalog_references.h) is refused before anything
// is written; what may be is told, and --strict refuses it too. Each
// finding names its place in the description twice: line and column, and
// record and field.
// With `as_is` (--no-check) the errors are told as warnings and the
// catalog is created all the same, as one that another program made is
// recreated from its dump.
void JudgeReferences(const Description& description, const std::string& source, bool strict,
                     bool as_is) {
  size_t errors = 0;
  size_t warnings = 0;
  for (const ReferenceFinding& f : CheckReferences(description.catalog)) {
    // With as_is no finding counts as an error, so `errors` stays 0 and each one lands in
    // `warnings`. The original severity is still looked at below, to mark those that were let
    // through.
    const bool error = f.severity == ReferenceFinding::kError && !as_is;
    (error ? errors : warnings) += 1;
    const std::string path = JsonPath(f);
    // The label follows what the finding will lead to: under --strict a warning is already printed
    // as "error", because it stops the command below. PlaceOf needs the parsed JSON that the
    // description still holds at this point.
    std::fprintf(stderr, "orvanel create: %s: %s%s: %s (id %u): %s%s\n",
                 error || strict ? "error" : "warning", PrintableText(source).c_str(),
                 description.PlaceOf(path).c_str(), PrintableText(path).c_str(),
                 static_cast<unsigned>(f.id), PrintableText(f.problem).c_str(),
                 f.severity == ReferenceFinding::kError && as_is
                     ? " (an error; created all the same, --no-check)"
                     : "");
  }
  // All findings have been printed by now, so one run shows every problem. With 0 errors and 2
  // warnings this returns normally, but goes on to refuse under --strict. With --no-check it
  // returns whatever was found, as RunCreate does not let that option meet --strict.
  if (errors == 0 && (warnings == 0 || !strict)) return;
  auto count = [](size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  std::string said = count(errors, "error");
  // For 2 errors and 1 warning under --strict the text is "2 errors and 1 warning counted as
  // errors (--strict)". Without --strict the warnings are left out, since they are not why the
  // description is refused.
  if (strict && warnings != 0) {
    said += " and " + count(warnings, "warning") + " counted as errors (--strict)";
  }
  BadInput(source + ": " + said + " in the description; nothing was written");
}

// Joins the identifiers as in a sentence: "A", "A and B", "A, B and C". The test for the first
// element comes before the one for the last, so a single server, being both, gets no "and".
std::string ServerList(const std::vector<uint16_t>& servers) {
  std::string text;
  for (size_t i = 0; i < servers.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == servers.size() ? " and " : ", ") + ServerText(servers[i]);
  }
  return text;
}

// The catalogs already in `db`, judged before anything is built: this
// server's own is replaced only with --force, and another server's is
// added beside only with --beside, because the directory's one svclut.txt
// then serves the new catalog alone. The servers beside, to be told.
std::vector<uint16_t> JudgeDirectory(const fs::path& db, uint16_t server, bool force, bool beside) {
  std::error_code error;
  // A directory that is not there yet holds no catalog to protect, so neither --force nor --beside
  // is needed and there is nothing to report beside the new one.
  if (!fs::exists(db, error)) return {};
  std::vector<uint16_t> others = CatalogServers(db);
  const auto own = std::find(others.begin(), others.end(), server);
  // This must be settled before the erase, which invalidates `own`. From there on `others` holds
  // only the servers that are not being created, and the second test and the return value rely on
  // that.
  const bool has_own = own != others.end();
  if (has_own) others.erase(own);
  // The two permissions are separate, and this one is asked for first. If the directory holds
  // servers 18 and 19 and 18 is created, --force alone passes here but is stopped by the next
  // test, and --beside alone is stopped here; both are needed.
  if (has_own && !force) {
    Failed(PathText(db) + " already holds the catalog of server " + ServerText(server) +
           "; give --force to replace it");
  }
  if (!others.empty() && !beside) {
    const bool one = others.size() == 1;
    Failed(PathText(db) + " holds the catalog" + (one ? " of server " : "s of servers ") +
           ServerList(others) + ", not of server " + ServerText(server) +
           "; give --beside to add server " + ServerText(server) + "'s catalog beside " +
           (one ? "it" : "them") + " (" + (one ? "its" : "their") +
           " tables stay as they are, but the directory's one svclut.txt is then written "
           "for server " +
           ServerText(server) + " alone)");
  }
  // Not empty only when --beside was given and there are other catalogs. RunCreate takes this as
  // the sign that it has a warning to print.
  return others;
}

// Everything that can refuse the request runs before InstallCatalog: the options, the description,
// its references, then what the directory already holds. A new check belongs above that call, so
// that a refusal still leaves the existing catalog alone.
int RunCreate(const std::vector<std::string>& words) {
  Args args = Args::Parse(words,
                          {{"server", true},
                           {"db", true},
                           {"force", false},
                           {"beside", false},
                           {"strict", false},
                           {"no-check", false}},
                          1, 1);
  fs::path db = DirToWrite(args.Required("db"));
  bool has_server = args.Has("server");
  // The 0 is only a filler for a missing option. As 0 is also a valid identifier, `has_server` and
  // not the value says whether one was given. The upper limit checked here is what lets the value
  // be narrowed to 16 bits further down.
  uint32_t server =
      has_server ? ParseNumber(args.Required("server"), kMaxIdentifier, "--server") : 0;

  const std::string& input = args.positional()[0];
  if (input != "-") RequireFileToRead(input);
  const std::string source = input == "-" ? "<stdin>" : input;
  Description description = ReadCatalogJson(ReadAll(input), source);
  // The option wins over the description's own "server", which makes it possible to create one
  // description for several servers. The description is read first, as only then is it known
  // whether it names a server at all.
  if (has_server) {
    description.catalog.server = static_cast<uint16_t>(server);
  } else if (!description.has_server) {
    UsageError("no server identifier: give --server ID or \"server\" in the description");
  }
  // One option turns warnings into errors and the other errors into warnings. JudgeReferences
  // counts on never getting both, so this has to stand before it.
  if (args.Has("no-check") && args.Has("strict")) {
    UsageError("--strict and --no-check contradict each other");
  }
  JudgeReferences(description, source, args.Has("strict"), args.Has("no-check"));
  description.json.reset();  // its places were for the findings alone
  // Taken only after the override above, so that the directory is judged for the same server that
  // InstallCatalog writes.
  const uint16_t sid = description.catalog.server;
  const std::vector<uint16_t> beside =
      JudgeDirectory(db, sid, args.Has("force"), args.Has("beside"));
  // Either option becomes the one permission to write into a directory already in use. That is not
  // too wide, because JudgeDirectory has just refused each case where the option given does not
  // fit what is there.
  InstallCatalog(description.catalog, db, args.Has("force") || args.Has("beside"));
  // Told only once the installation has succeeded, because the message speaks of svclut.txt as
  // written. It goes to standard error and does not change the exit status, which stays 0.
  if (!beside.empty()) {
    std::fprintf(stderr,
                 "orvanel create: warning: %s: the catalog of server %s is added beside that "
                 "of %s %s, whose tables are left as they are; svclut.txt is written for server "
                 "%s alone and no longer lists the services of %s, so 'orvanel package' "
                 "refuses %s until %s again\n",
                 PrintableText(PathText(db)).c_str(), ServerText(sid).c_str(),
                 beside.size() == 1 ? "server" : "servers", ServerList(beside).c_str(),
                 ServerText(sid).c_str(), ServerList(beside).c_str(),
                 beside.size() == 1 ? "that catalog" : "those catalogs",
                 beside.size() == 1 ? "it is created" : "they are created");
  }
  return kExitOk;
}

}  // namespace

// The options here are written out a second time in the list RunCreate gives to Args::Parse, and
// neither is made from the other, so an option added or renamed has to change in both.
const Command kCreateCommand = {
    "create",
    "[--server ID] --db DIR [--force] [--beside] [--strict|--no-check] FILE|-",
    "Create a catalog from a JSON description.",
    "Reads the description from FILE (or standard input for -), checks all of\n"
    "it, then writes the catalog's four tables and its service lookup file\n"
    "svclut.txt into DIR, the database path. The catalog is built in a scratch\n"
    "directory inside DIR and moved in only when every record was added, so a\n"
    "failure leaves DIR as it was; so does an interrupt, a request to\n"
    "terminate or a closed terminal, after which it ends by that signal.\n"
    "\n"
    "Options:\n"
    "  --server ID  the server identifier, decimal or 0x-hexadecimal, 0 to 65535;\n"
    "               overrides \"server\" in the description\n"
    "  --db DIR     the database path; made when missing (its parent must exist)\n"
    "  --force      replace this server's catalog if DIR holds one: its tables,\n"
    "               as their writer, and svclut.txt\n"
    "  --beside     add the catalog beside another server's that DIR holds:\n"
    "               its tables stay, but DIR's one svclut.txt is written for\n"
    "               this server alone, and 'orvanel package' refuses the other\n"
    "               catalog until it is created again\n"
    "  --strict     count the warnings below as errors: nothing is written\n"
    "  --no-check   create the catalog even with the errors below, told as\n"
    "               warnings (to recreate one that another program made from\n"
    "               its 'orvanel dump --json'); 'orvanel package' refuses it\n"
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
    "address is a 32-bit number, a dotted quad or \"0x\" and hex digits (as\n"
    "'orvanel encode' takes it); an acronym has 1 to 8\n"
    "characters, a name at most 30, an info file at most 253; a service has at\n"
    "most 10 data paths. Only \"id\", \"acronym\" and \"address\" are required.\n"
    "The description is UTF-8; its texts are stored in code page 1252, and a\n"
    "character 1252 cannot hold is refused; lengths count characters of 1252.\n"
    "A number is taken by its value, whatever its spelling (-0 is 0, 1.0 is\n"
    "1); one with a fraction or outside its field's range is refused, and so\n"
    "is a key given twice in one object.\n"
    "\n"
    "Errors, on standard error with the place in the description, for what\n"
    "cannot be right; nothing is written: an identifier used twice in a table,\n"
    "a data path whose broadcaster (other than 0) is missing, a service's data\n"
    "path that is missing, a service entry whose service is missing, a\n"
    "category whose parent is neither 0 nor a category.\n"
    "Warnings, likewise, for what the tables hold but a receiver may not\n"
    "expect; the catalog is created all the same: a cycle in the category\n"
    "tree, a category at the top (parent 0) that names a service, which the\n"
    "library stores as a plain category with no line in svclut.txt.\n"
    "\n"
    "Exit status: 0 created; 1 not created (DIR holds this server's catalog\n"
    "and --force is missing, or another's and --beside is missing, or a file\n"
    "could not be written); 2 bad usage, DIR or a part of its path not a\n"
    "directory, or a description that is bad, has errors, or has warnings\n"
    "with --strict.\n",
    RunCreate,
};

}  // namespace orvanel_cli
