// A vertical scroll indicator: where the rows shown stand in all rows. It takes no focus; a click
// on an arrow asks to move one row, above or below the thumb one page (onScroll with -1, 1,
// -page, page).
#pragma once

#include <functional>

#include "platform/term/control.h"

namespace term {

class ScrollBar : public Control {
 public:
  ScrollBar(int row, int col, int height);
  int minimum = 1, maximum = 1, position = 1, page = 16;
  std::function<void(int)> onScroll;
  bool onKey(const Key& k) override;
  void draw(Canvas& c, bool focused) const override;
  int thumbRow() const;  // the row of the thumb, 1 .. height - 2
};

}  // namespace term
