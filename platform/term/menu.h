// The menu bar of a window and its pull-down menus. F10 opens it (the window does that), Alt and a
// title's mnemonic opens that menu; Left/Right change menus, Up/Down move over the enabled items,
// Enter or the item's mnemonic chooses, Esc closes. Items name commands of the window's command
// table: an item is enabled exactly when its command is, and shows the command's key.
#pragma once

#include <string>
#include <vector>

#include "platform/term/commands.h"
#include "platform/term/screen.h"

namespace term {

struct MenuItem {
  std::string label;  // code-page text; "&" marks the mnemonic
  int command = 0;    // 0: a separator line
};

struct Menu {
  std::string title;  // "&" marks the mnemonic
  std::vector<MenuItem> items;
};

class MenuBar {
 public:
  // A menu at the end of the bar; before the last menus when they were added with last = true
  // (a help menu stays last when a window adds its own menus later). The reference is good until
  // the next add.
  Menu& add(std::string title, bool last = false);
  bool empty() const { return menus_.empty(); }
  const std::vector<Menu>& menus() const { return menus_; }

  bool isOpen() const { return open_ >= 0; }
  void open(int menu, const CommandTable& t);
  void close() { open_ = -1; }
  // Alt + a title's mnemonic: that menu's index, else -1.
  int byMnemonic(const Key& k) const;
  // A key while open (mouse keys in screen cells). Returns the chosen command, 0 for none.
  int onKey(const Key& k, const CommandTable& t);

  // The bar across one row, and the open menu below it (on the whole screen).
  void drawBar(Canvas& row) const;
  void drawOpen(Canvas& screen, const CommandTable& t) const;

  // The label without its "&", and its mnemonic letter (lower case; 0 when none).
  static std::string plain(std::string_view label, char* mnemonic = nullptr);

 private:
  void step(int dir, const CommandTable& t);
  std::vector<Menu> menus_;
  int lastCount_ = 0;  // how many menus at the end were added with last = true
  int open_ = -1, item_ = 0;
  mutable std::vector<int> titleCols_;  // where each title was drawn
  mutable int boxRow_ = 0, boxCol_ = 0, boxRows_ = 0, boxCols_ = 0;
};

}  // namespace term
