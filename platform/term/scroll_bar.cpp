/*
 * Draws arrows, track and thumb in one column, and turns a click into a signed row count for
 * onScroll.
 */
#include "platform/term/scroll_bar.h"

#include <algorithm>

namespace term {

ScrollBar::ScrollBar(int row, int col, int h) : Control(row, col, 1) {
  height = h;
  tabStop = false;
}

int ScrollBar::thumbRow() const {
  int track = height - 2;
  // Also avoids a division by zero when the range is empty.
  if (track <= 1 || maximum <= minimum) return 1;
  int p = std::clamp(position, minimum, maximum);
  // With height 12 and range 1..100, position 50 gives 1 + 49 * 9 / 99 = 5, and position 100 gives
  // 10, the last track row.
  return 1 + int((long long)(p - minimum) * (track - 1) / (maximum - minimum));
}

bool ScrollBar::onKey(const Key& k) {
  if (k.code != KeyCode::Mouse) return false;
  // The arrows are tested before the thumb; a click on the thumb itself gives 0 and reports
  // nothing.
  int d = k.row <= 0 ? -1 : k.row >= height - 1 ? 1 : k.row < thumbRow() ? -page : k.row > thumbRow() ? page : 0;
  if (d && onScroll) onScroll(d);
  return true;
}

void ScrollBar::draw(Canvas& c, bool) const {
  Attr a = colour ? *colour : Palette::bar();
  c.glyphs(0, 0, "^", a);
  for (int r = 1; r < height - 1; ++r) c.glyphs(r, 0, r == thumbRow() ? "#" : "|", a);
  if (height > 1) c.glyphs(height - 1, 0, "v", a);
}

}  // namespace term
