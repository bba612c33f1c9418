// The rows a pick list draws in: a header of column titles, a number of rows of texts split into
// columns at "^" (an empty column stays empty; later columns do not shift), an optional key
// column ("0".."9", "A".."F") at the left and the current row highlighted. The list window owns
// the data and the movement; the view only shows them and reports clicks on rows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/term/control.h"

namespace term {

class ListView : public Control {
 public:
  ListView(int row, int col, int width, int rows);
  bool rowKeys = true;                 // the key column, 3 cells wide
  std::string keyTitle;                // the key column's title
  int gap = 1;                         // cells between two columns
  std::vector<std::string> titles;     // code-page texts
  std::vector<int> widths;             // columns, in cells
  void setRow(int r, std::string_view text);  // columns split at "^"
  const std::vector<std::string>& row(int r) const { return rows_[std::size_t(r)]; }
  int rowCount() const { return int(rows_.size()); }
  int current = 0;
  std::function<void(int)> onClick;  // a click on row r

  bool onKey(const Key& k) override;
  void draw(Canvas& c, bool focused) const override;

  static std::vector<std::string> split(std::string_view text);  // at every "^" character

 private:
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace term
