// A drop-down list of texts (code page) showing its selected item. Up/Down, PgUp/PgDn and
// Home/End change the item; a typed character selects the next item that begins with it (ASCII
// letters in either case), so typing the code of an item picks it.
#pragma once

#include <string>
#include <vector>

#include "platform/term/control.h"

namespace term {

class Combo : public Control {
 public:
  Combo(int row, int col, int width) : Control(row, col, width) {}
  std::vector<std::string> items;

  int current() const { return cur_; }
  void select(int i);  // -1: none
  std::string text() const;  // the selected item, "" when none
  // Selects the first item that begins with prefix; none: no item is selected, false.
  bool selectPrefix(std::string_view prefix);

  bool onKey(const Key& k) override;
  void draw(Canvas& c, bool focused) const override;

 private:
  int cur_ = -1;
};

}  // namespace term
