#include "io/catalog_print.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "base/printable.h"
#include "io/code_page.h"
#include "io/text_table.h"
#include "model/address_text.h"

namespace orvanel_cli {

namespace {

using Align = TextTable::Align;

std::string Title(const char* name, size_t count) {
  return std::string(name) + " (" + std::to_string(count) + ")\n";
}

std::string List(const std::vector<uint16_t>& ids) {
  std::string text;
  for (size_t i = 0; i < ids.size(); ++i) text += (i ? "," : "") + std::to_string(ids[i]);
  return text;
}

const char* Kind(const Category& c) {
  if (c.id == 0) return "undefined";
  return IsServiceEntry(c) ? "service" : "category";
}

std::string Broadcasters(const Catalog& catalog) {
  TextTable table({{"ID", Align::kRight}, {"Acronym", Align::kLeft}});
  for (const Broadcaster& b : catalog.broadcasters)
    table.AddRow({std::to_string(b.id), PrintableText(b.acronym)});
  return Title("Broadcasters", catalog.broadcasters.size()) + table.Render("  ");
}

std::string DataPaths(const Catalog& catalog) {
  TextTable table(
      {{"ID", Align::kRight}, {"Broadcaster", Align::kRight}, {"Link type", Align::kRight}});
  for (const DataPath& d : catalog.data_paths) {
    table.AddRow(
        {std::to_string(d.id), std::to_string(d.broadcaster), std::to_string(d.link_type)});
  }
  return Title("Data paths", catalog.data_paths.size()) + table.Render("  ");
}

std::string Services(const Catalog& catalog) {
  TextTable table({{"ID", Align::kRight},
                   {"Address", Align::kRight},
                   {"Hex", Align::kLeft},
                   {"Dotted quad", Align::kLeft},
                   {"Free", Align::kLeft},
                   {"Channel", Align::kRight},
                   {"Type", Align::kRight},
                   {"Data paths", Align::kLeft}});
  for (const Service& s : catalog.services) {
    if (s.address_valid) {
      table.AddRow({std::to_string(s.id), std::to_string(s.address), Hex32(s.address),
                    DottedQuad(s.address), s.free ? "yes" : "no", std::to_string(s.data_channel),
                    std::to_string(s.type), List(s.data_paths)});
    } else {
      table.AddRow({std::to_string(s.id), "-", "fails check", "-", "-",
                    std::to_string(s.data_channel), std::to_string(s.type), List(s.data_paths)});
    }
  }
  return Title("Services", catalog.services.size()) + table.Render("  ");
}

std::string Categories(const Catalog& catalog) {
  TextTable table({{"ID", Align::kRight},
                   {"Parent", Align::kRight},
                   {"Kind", Align::kLeft},
                   {"Name", Align::kLeft},
                   {"Service", Align::kRight},
                   {"Info file", Align::kLeft}});
  for (const Category& c : catalog.categories) {
    table.AddRow({std::to_string(c.id), std::to_string(c.parent), Kind(c), PrintableText(c.name),
                  std::to_string(c.service), PrintableText(c.info_file)});
  }
  return Title("Categories", catalog.categories.size()) + table.Render("  ");
}

// The tree hangs each node under the category its parent names; nodes whose
// parent is 0 or names no category are roots. A node is shown once, so a
// cycle of parents cannot make the tree endless.
class Tree {
 public:
  explicit Tree(const Catalog& catalog) : catalog_(catalog) {
    std::set<uint16_t> ids;
    for (const Category& c : catalog.categories) ids.insert(c.id);
    for (size_t i = 0; i < catalog.categories.size(); ++i) {
      const Category& c = catalog.categories[i];
      bool root = c.parent == 0 || c.parent == c.id || ids.count(c.parent) == 0;
      if (root) {
        roots_.push_back(i);
      } else {
        children_[c.parent].push_back(i);
      }
    }
  }

  std::string Render() {
    for (size_t root : roots_) Node(root, 1);
    // Nodes reached only through a cycle of parents.
    for (size_t i = 0; i < catalog_.categories.size(); ++i) {
      if (shown_.count(i) == 0) Node(i, 1);
    }
    // The service notes line up in one column.
    size_t width = 0;
    for (const Line& line : lines_) {
      if (!line.note.empty()) width = std::max(width, CharacterCount(line.node));
    }
    std::string out;
    for (const Line& line : lines_) {
      out += line.note.empty() ? line.node
                               : line.node + std::string(width - CharacterCount(line.node), ' ') +
                                     "  " + line.note;
      out += "\n";
    }
    return out;
  }

 private:
  struct Line {
    std::string node;
    std::string note;
  };

  void Node(size_t index, int depth) {
    if (!shown_.insert(index).second) return;
    const Category& c = catalog_.categories[index];
    Line line{std::string(2 * depth, ' ') + (c.name.empty() ? "(no name)" : PrintableText(c.name)),
              ""};
    if (IsServiceEntry(c)) {
      line.note = "-> service " + std::to_string(c.service);
      for (const Service& s : catalog_.services) {
        if (s.id == c.service && s.address_valid) line.note += " at " + DottedQuad(s.address);
      }
    }
    lines_.push_back(line);
    auto found = children_.find(c.id);
    if (found == children_.end()) return;
    for (size_t child : found->second) Node(child, depth + 1);
  }

  const Catalog& catalog_;
  std::vector<size_t> roots_;
  std::map<uint16_t, std::vector<size_t>> children_;
  std::set<size_t> shown_;
  std::vector<Line> lines_;
};

}  // namespace

std::string RenderCatalog(const Catalog& catalog) {
  char server[32];
  std::snprintf(server, sizeof server, "%u (0x%04x)", catalog.server, catalog.server);
  std::string out = "Server " + std::string(server) + "\n\n";
  out += Broadcasters(catalog) + "\n";
  out += DataPaths(catalog) + "\n";
  out += Services(catalog) + "\n";
  out += Categories(catalog);
  if (!catalog.categories.empty()) out += "\nCategory tree\n" + Tree(catalog).Render();
  return out;
}

}  // namespace orvanel_cli
