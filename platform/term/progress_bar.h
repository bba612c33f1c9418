// A progress bar: the part of its width that position has covered between lower and upper, in
// reverse cells. Takes no focus.
#pragma once

#include "platform/term/control.h"

namespace term {

class ProgressBar : public Control {
 public:
  ProgressBar(int row, int col, int width) : Control(row, col, width) { tabStop = false; }
  int lower = 0, upper = 100, position = 0;
  int filled() const;  // cells covered
  void draw(Canvas& c, bool focused) const override;
};

}  // namespace term
