// A text on the grid: a prompt or a label. Takes no focus.
#pragma once

#include <string>

#include "platform/term/control.h"

namespace term {

class StaticText : public Control {
 public:
  StaticText(int row, int col, std::string text, int width = -1);
  std::string text;  // code-page text
  void draw(Canvas& c, bool focused) const override;
};

}  // namespace term
