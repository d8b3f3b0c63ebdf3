/*
 * Lays the table out in two passes: it measures the widest title or cell of each column, then
 * writes titles, rule and rows through one shared lambda, so that they all line up.
 */
#include "io/text_table.h"

#include <algorithm>

#include "io/code_page.h"

namespace orvanel_cli {

namespace {

void TrimRight(std::string* line) {
  while (!line->empty() && line->back() == ' ') line->pop_back();
}

}  // namespace

std::string TextTable::Render(const std::string& indent) const {
  std::vector<size_t> widths;
  for (const Column& column : columns_) widths.push_back(CharacterCount(column.title));
  for (const auto& row : rows_) {
    // Cells beyond the last column are neither measured nor printed; a short row is filled with
    // empty cells below.
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
      widths[i] = std::max(widths[i], CharacterCount(row[i]));
    }
  }
  auto line = [&](const std::vector<std::string>& cells) {
    std::string text = indent;
    for (size_t i = 0; i < columns_.size(); ++i) {
      const std::string cell = i < cells.size() ? cells[i] : "";
      std::string pad(widths[i] - std::min(widths[i], CharacterCount(cell)), ' ');
      text += columns_[i].align == Align::kRight ? pad + cell : cell + pad;
      if (i + 1 < columns_.size()) text += "  ";
    }
    // A left-aligned last column pads its cells, which would leave blanks at the line's end.
    TrimRight(&text);
    return text + "\n";
  };
  std::vector<std::string> titles, rules;
  for (size_t i = 0; i < columns_.size(); ++i) {
    titles.push_back(columns_[i].title);
    rules.push_back(std::string(widths[i], '-'));
  }
  std::string out = line(titles) + line(rules);
  for (const auto& row : rows_) out += line(row);
  return out;
}

}  // namespace orvanel_cli
