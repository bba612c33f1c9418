/*
 * Keeps each row as a list of column texts and paints the rows under a header line. setRow splits
 * a text once, draw lays the pieces out by the shared widths and gap, and onKey turns a clicked
 * line back into a row number for onClick.
 */
#include "platform/term/list_view.h"

#include "platform/codepage/codepage.h"

namespace term {

ListView::ListView(int row, int col, int width, int rows) : Control(row, col, width), rows_(std::size_t(rows)) {
  height = rows + 1;
}

std::vector<std::string> ListView::split(std::string_view t) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    std::size_t at = cp::findChar(t, '^', from);  // a "^" trail byte is no separator
    if (at == std::string_view::npos) {
      // The rest after the last "^" is a column too: "a^^b" gives "a", "", "b", and "a^" gives
      // "a", "".
      out.emplace_back(t.substr(from));
      return out;
    }
    out.emplace_back(t.substr(from, at - from));
    from = at + 1;
  }
}

void ListView::setRow(int r, std::string_view text) {
  // An empty text leaves the row without columns, where split would return one empty column.
  if (r >= 0 && r < int(rows_.size())) rows_[std::size_t(r)] = text.empty() ? std::vector<std::string>{} : split(text);
}

bool ListView::onKey(const Key& k) {
  if (k.code != KeyCode::Mouse) return false;
  int r = k.row - 1;
  if (r >= 0 && r < int(rows_.size()) && onClick) onClick(r);
  return true;
}

void ListView::draw(Canvas& c, bool) const {
  static const char keys[] = "0123456789ABCDEF";
  Attr head = Palette::bar(), normal = Palette::field(), cur = Palette::selected();
  int x0 = rowKeys ? 3 : 0;
  c.fill(0, 0, 1, width, head);
  if (rowKeys && !keyTitle.empty()) c.text(0, 0, keyTitle, head, 3);
  int x = x0;
  for (std::size_t i = 0; i < titles.size() && i < widths.size(); ++i) {
    c.text(0, x, titles[i], head, widths[i]);
    x += widths[i] + gap;
  }
  for (int r = 0; r < int(rows_.size()); ++r) {
    Attr a = r == current ? cur : normal;
    c.fill(r + 1, 0, 1, width, a);
    // There are 16 key characters; rows from 16 on are drawn without one.
    if (rowKeys && r < 16) c.text(r + 1, 0, std::string(" ") + keys[r] + " ", head);
    int xx = x0;
    const auto& cols = rows_[std::size_t(r)];
    for (std::size_t i = 0; i < cols.size() && i < widths.size(); ++i) {
      c.text(r + 1, xx, cols[i], a, widths[i]);
      xx += widths[i] + gap;
    }
  }
}

}  // namespace term
