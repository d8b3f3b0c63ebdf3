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
#include "model/record_fields.h"

namespace orvanel_cli {

namespace {

std::string Title(const char* name, size_t count) {
  return std::string(name) + " (" + std::to_string(count) + ")\n";
}

// A value as its column shows it, unless its field has columns of its own.
std::string Shown(uint16_t value) { return std::to_string(value); }
std::string Shown(uint32_t value) { return std::to_string(value); }
std::string Shown(const std::string& text) { return PrintableText(text); }
std::string Shown(bool value) { return value ? "yes" : "no"; }
std::string Shown(const std::vector<uint16_t>& ids) {
  std::string text;
  for (size_t i = 0; i < ids.size(); ++i) text += (i ? "," : "") + std::to_string(ids[i]);
  return text;
}

TextTable::Align Aligned(Align align) {
  return align == Align::kRight ? TextTable::Align::kRight : TextTable::Align::kLeft;
}

// Calls visit(heading, align, cell) for each column `field` prints, where
// cell(record) is the column's text for a record.
template <typename Record, typename T, typename Visit>
void ForEachColumn(const RecordField<Record, T>& field, Visit visit) {
  for (size_t i = 0; i < field.column_count; ++i) {
    const Column<Record>& column = field.columns[i];
    visit(column.heading, column.align, [&column](const Record& r) { return column.cell(r); });
  }
  if (field.column_count == 0 && field.heading != nullptr) {
    visit(field.heading, AlignOf(field.kind),
          [&field](const Record& r) { return Shown(r.*field.member); });
  }
}

// A kind's records as a table, with the columns of each field in turn.
template <typename Record>
std::string Records(const std::vector<Record>& records) {
  std::vector<TextTable::Column> columns;
  ForEachField<Record>([&](const auto& field) {
    ForEachColumn(field, [&](const char* heading, Align align, const auto&) {
      columns.push_back({heading, Aligned(align)});
    });
  });
  TextTable table(columns);
  for (const Record& record : records) {
    std::vector<std::string> cells;
    ForEachField<Record>([&](const auto& field) {
      ForEachColumn(field,
                    [&](const char*, Align, const auto& cell) { cells.push_back(cell(record)); });
    });
    table.AddRow(cells);
  }
  return Title(RecordKind<Record>::kTitle, records.size()) + table.Render("  ");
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
  out += Records(catalog.broadcasters) + "\n";
  out += Records(catalog.data_paths) + "\n";
  out += Records(catalog.services) + "\n";
  out += Records(catalog.categories);
  if (!catalog.categories.empty()) out += "\nCategory tree\n" + Tree(catalog).Render();
  return out;
}

}  // namespace orvanel_cli
