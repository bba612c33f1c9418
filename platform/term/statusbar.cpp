/*
 * Holds a list of panes and lays them out left to right on one row, with a line between
 * neighbours. Widths are worked out at each draw, so the bar follows the width of the canvas.
 */
#include "platform/term/statusbar.h"

#include "platform/term/control.h"

namespace term {

void StatusBar::setPanes(std::vector<int> widths) {
  panes_.clear();
  for (int w : widths) panes_.push_back({w < 0 ? 0 : w, {}});
  // An empty list becomes one free pane, so pane 0 exists.
  if (panes_.empty()) panes_.push_back({0, {}});
}

void StatusBar::setText(int pane, std::string text) {
  if (pane >= 0 && pane < int(panes_.size())) panes_[std::size_t(pane)].text = std::move(text);
}

const std::string& StatusBar::text(int pane) const {
  // Static, so the reference returned for a bad index stays valid.
  static const std::string none;
  return pane >= 0 && pane < int(panes_.size()) ? panes_[std::size_t(pane)].text : none;
}

void StatusBar::draw(Canvas& row) const {
  int fixed = 0, frees = 0;
  // Each fixed pane is charged one cell more for a separator. Widths 0 and 6 on 80 columns leave
  // 80 - 7 = 73 for the free pane.
  for (const Pane& p : panes_) p.width ? fixed += p.width + 1 : ++frees;
  int freeW = frees ? std::max(0, (row.cols() - fixed) / frees) : 0;
  row.fill(0, 0, 1, row.cols(), Palette::bar());
  int col = 0;
  for (std::size_t i = 0; i < panes_.size(); ++i) {
    int w = panes_[i].width ? panes_[i].width : freeW;
    if (i > 0) row.glyphs(0, col++, "│", Palette::bar());
    row.text(0, col, panes_[i].text, Palette::bar(), w);
    col += w;
  }
}

}  // namespace term
