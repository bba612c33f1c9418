// A drop-down list of texts (code page) showing its selected item. Up/Down, PgUp/PgDn and
// Home/End change the item; a typed character selects the next item that begins with it (ASCII
// letters in either case), so typing the code of an item picks it. F4, Alt+Down or a click opens
// the list below the field: the same keys move in it, Enter or Tab takes the item, Esc closes it
// unchanged.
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

  bool isOpen() const { return open_; }
  static constexpr int kListRows = 8;

  bool onKey(const Key& k) override;
  void draw(Canvas& c, bool focused) const override;
  void drawOverlay(Canvas& grid) const override;
  void focusOut() override { open_ = false; }

 private:
  bool move(const Key& k, int& at) const;  // the keys that move over the items
  int cur_ = -1;
  bool open_ = false;
  int pick_ = -1;  // the item marked in the open list
};

}  // namespace term
