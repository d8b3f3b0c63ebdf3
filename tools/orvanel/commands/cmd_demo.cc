// orvanel demo: the whole road of a catalog, from the sender's description
// to what a receiver reads, in one scratch directory.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

#include "base/args.h"
#include "base/failure.h"
#include "base/host.h"
#include "base/paths.h"
#include "commands/command.h"
#include "commands/demo_sample.h"
#include "io/catalog_json.h"
#include "io/catalog_print.h"
#include "io/text_table.h"
#include "store/catalog_package.h"
#include "store/catalog_store.h"

namespace orvanel_cli {

namespace {

// Flushes after each part, so that what was told is already out while the next step runs, and also
// if that step fails.
void Say(const std::string& text) {
  Print(text);
  std::fflush(stdout);
}

// Without DIR a fresh directory is made under the system's temporary path. A DIR that was given
// must be new or empty, because the demo later counts the files it finds in receiver/ and should
// meet only its own.
fs::path DemoDir(const Args& args) {
  std::error_code error;
  if (args.positional().empty()) {
    return MakeUniqueDir(fs::temp_directory_path(), "orvanel-demo-");
  }
  fs::path dir = AbsoluteDir(args.positional()[0]);
  // Has to come before the test for emptiness: is_empty is also true for a regular file of 0
  // bytes, which would then pass as an empty directory. A path that does not exist passes both
  // tests and is made below.
  if (fs::exists(dir, error) && !fs::is_directory(dir, error)) {
    BadInput(PathText(dir) + ": not a directory: the demo needs a new or empty directory");
  }
  if (fs::exists(dir, error) && !fs::is_empty(dir, error)) {
    Failed(PathText(dir) + " is not empty: the demo needs a new or empty directory");
  }
  // create_directories returns false for a directory that already exists, which is fine here, so
  // the error code and not the result decides whether it failed.
  fs::create_directories(dir, error);
  if (error) Failed("cannot make " + PathText(dir) + ": " + error.message());
  return dir;
}

void MakeDir(const fs::path& dir) {
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) Failed("cannot make " + PathText(dir) + ": " + error.message());
}

// Shows the lookup file as a table by cutting each line at its runs of three tabs. A file that
// cannot be opened gives no rows and a count of 0.
std::string LookupList(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  TextTable table({{"Name", TextTable::Align::kLeft},
                   {"Service", TextTable::Align::kRight},
                   {"Combined id", TextTable::Align::kRight}});
  std::string line;
  size_t lines = 0;
  while (std::getline(in, line)) {
    // The file is read as binary, where getline takes off only the line feed; the carriage return
    // of a CR LF ending would otherwise stay in the last cell.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells;
    size_t start = 0;
    // The next search starts 3 characters past the separator found. With single letters as cells,
    // A, B and C, the separators are at 1 and 5, so `start` goes 0, 4, 8, and the rest from 8 on
    // is added after the loop.
    for (size_t tab; (tab = line.find("\t\t\t", start)) != std::string::npos; start = tab + 3) {
      cells.push_back(line.substr(start, tab - start));
    }
    cells.push_back(line.substr(start));
    table.AddRow(cells);
    ++lines;
  }
  return "Service lookup list, svclut.txt (" + std::to_string(lines) + " lines)\n" +
         table.Render("  ");
}

// Two columns: a path and what it holds.
std::string Listing(const std::vector<std::pair<std::string, std::string>>& entries) {
  size_t width = 0;
  for (const auto& entry : entries) width = std::max(width, entry.first.size());
  std::string out;
  for (const auto& entry : entries) {
    // The padding cannot go below zero, as `width` is the largest of the sizes. With paths of 4
    // and 9 characters the shorter gets 9 - 4 + 2 = 7 spaces and the longer 2, so the second
    // column lines up.
    out +=
        "  " + entry.first + std::string(width - entry.first.size() + 2, ' ') + entry.second + "\n";
  }
  return out;
}

std::string Heading(const std::string& title) {
  return title + "\n" + std::string(title.size(), '=') + "\n";
}

int RunDemo(const std::vector<std::string>& words) {
  Args args = Args::Parse(words, {{"keep", false}}, 0, 1);
  // The sample is parsed before a directory is made, so a failure in it leaves nothing on disk.
  Catalog sent = ReadCatalogJson(kDemoSample, "the demo's sample").catalog;
  fs::path dir = DemoDir(args);
  // A directory of its own choosing the demo removes at the end, whatever
  // the outcome, unless asked to keep it.
  const bool keep = !args.positional().empty() || args.Has("keep");
  // Two guards are needed: the object's scope covers returns and thrown failures, while a signal
  // that ends the process runs no destructors. Both get an empty path when the directory is to
  // stay.
  RemoveOnExit remove_dir(keep ? fs::path() : dir);
  RemoveOnInterrupt(keep ? fs::path() : dir);
  // Works on the text of the paths alone, so that dir/sender/db is shown as sender/db, with
  // forward slashes on every platform. It suits paths built from `dir`; the shipped tools lie
  // elsewhere and are shown with PathText.
  auto rel = [&](const fs::path& path) { return path.lexically_relative(dir).generic_string(); };

  fs::path root = dir / "sender";
  fs::path db = root / "db";
  fs::path broadcast = dir / "broadcast";
  fs::path receiver = dir / "receiver";
  MakeDir(root / "bin");
  MakeDir(db);
  MakeDir(receiver);
  // The tools must be in the root's bin/ before PackageCatalog runs. The path returned is where
  // they came from, and is used only in the listing.
  fs::path tools = CopyShippedTools(root / "bin");
  Say("Orvanel demo in " + PathText(dir) + "\n\n");

  // The order is fixed: packaging reads the catalog that BuildCatalog has just put into `db`.
  BuildCatalog(sent, db);
  Package package = PackageCatalog(sent.server, db, broadcast, root / "work");
  std::error_code error;
  std::vector<std::pair<std::string, std::string>> sender = {
      {rel(root / "bin") + "/", "pkzip.exe and zip2exe.exe, copied from " + PathText(tools)},
      {rel(db) + "/", "the catalog: " + std::to_string(sent.broadcasters.size()) +
                          " broadcasters, " + std::to_string(sent.data_paths.size()) +
                          " data paths, " + std::to_string(sent.services.size()) + " services, " +
                          std::to_string(sent.categories.size()) + " categories"},
      {rel(package.program.parent_path()) + "/",
       package.program.filename().string() + " (" +
           std::to_string(fs::file_size(package.program, error)) + " bytes) and svclut.txt"},
      {rel(package.second_copy), "the copy that goes on air"}};
  Say("Sender, with the catalog root " + rel(root) + "/\n" + Listing(sender) + "\n");
  Say(Heading("Sent catalog") + RenderCatalog(sent) + "\n" + LookupList(package.lookup) + "\n");

  // The receiver runs the program it received in a directory of its own.
  MakeRunnable(package.second_copy);
  std::string why;
  int status = RunProgram(package.second_copy, receiver, &why);
  // A negative status means the program could not be started at all, and a positive one that it
  // ran and reported trouble. In the second case `why` may be empty and is then left out.
  if (status < 0) Failed("cannot run " + PathText(package.second_copy) + ": " + why);
  if (status != 0) {
    Failed(PathText(package.second_copy) + " ended with status " + std::to_string(status) +
           (why.empty() ? "" : " (" + why + ")"));
  }
  // The directory was made empty for this run, so each regular file found in it came from the
  // program.
  size_t extracted = 0;
  for (const auto& entry : fs::directory_iterator(receiver)) extracted += entry.is_regular_file();
  Catalog received = LoadCatalog(receiver);
  char server[16];
  std::snprintf(server, sizeof server, "0x%04x", received.server);
  Say("Receiver\n" +
      Listing({{rel(receiver) + "/", "ran " + rel(package.second_copy) + " here: " +
                                         std::to_string(extracted) + " files extracted"},
               {"", "opened the catalog of server " + std::string(server)}}) +
      "\n");
  Say(Heading("Received catalog") + RenderCatalog(received) + "\n");

  // Compares the catalog as parsed from the sample with the one read back after building,
  // packaging and extracting, so a loss in any of those steps shows here. An empty text means they
  // are equal.
  std::string difference = FirstDifference(sent, received, "sent", "received");
  // Only a directory the demo chose itself needs naming, as the user knows a DIR they gave. It is
  // said before the verdict, because the help promises that the last line tells whether the two
  // are equal.
  if (keep && args.positional().empty())
    Say("The demo's files are kept in " + PathText(dir) + ".\n");
  if (!difference.empty()) {
    Say("The received catalog is NOT equal to the sent one: " + difference + ".\n");
    return kExitFailed;
  }
  Say("The received catalog is equal to the sent one.\n");
  return kExitOk;
}

}  // namespace

const Command kDemoCommand = {
    "demo",
    "[--keep] [DIR]",
    "Show the whole road of a catalog, from sender to receiver.",
    "In DIR (new or empty; without it, a fresh temporary directory that the\n"
    "demo names) it lays out a catalog root, sender/, whose bin/ holds the\n"
    "packaging tools installed beside orvanel; creates a sample catalog in\n"
    "sender/db (the catalog of examples/catalog.json: broadcasters, data paths,\n"
    "services on multicast addresses, a category tree with service entries);\n"
    "packages it into sender/Catalog/CTLG0012.exe with a copy in broadcast/;\n"
    "runs that program in the empty directory receiver/ as a receiver would;\n"
    "opens and walks the extracted catalog and prints what was sent and what\n"
    "was received. The last line says whether the two are equal.\n"
    "\n"
    "A temporary directory is removed at the end; DIR is kept.\n"
    "\n"
    "Options:\n"
    "  --keep   keep the temporary directory, and say where it is\n"
    "\n"
    "Exit status: 0 equal; 1 a step failed or the catalogs differ; 2 bad usage.\n",
    RunDemo,
};

}  // namespace orvanel_cli
