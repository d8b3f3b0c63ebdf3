// A table of text for a terminal: a header row, a rule, then the rows, each
// column as wide as its widest cell; numbers right-aligned, texts left.
// Cells are UTF-8 and widths count characters, not bytes.

#ifndef ORVANEL_TOOLS_ORVANEL_IO_TEXT_TABLE_H_
#define ORVANEL_TOOLS_ORVANEL_IO_TEXT_TABLE_H_

#include <string>
#include <vector>

namespace orvanel_cli {

class TextTable {
 public:
  enum class Align { kLeft, kRight };
  struct Column {
    std::string title;
    Align align;
  };

  explicit TextTable(std::vector<Column> columns) : columns_(std::move(columns)) {}

  // A row with one cell per column.
  void AddRow(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }

  // The table, each line starting with `indent`, no trailing blanks.
  std::string Render(const std::string& indent) const;

 private:
  std::vector<Column> columns_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_IO_TEXT_TABLE_H_
