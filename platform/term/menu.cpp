/*
 * Keeps the menus of a bar, moves a highlight through the open one and turns keys and clicks into
 * command numbers. open_ and item_ hold the state, and a CommandTable passed to each call decides
 * which items can be chosen. Drawing also feeds input: drawBar records where the titles stand and
 * drawOpen where the box stands, both in screen cells, and onKey tests clicks against these. So
 * drawBar must run before drawOpen, and both before a click can be placed correctly.
 */
#include "platform/term/menu.h"

#include <algorithm>

#include "platform/codepage/codepage.h"
#include "platform/term/control.h"

namespace term {

Menu& MenuBar::add(std::string title, bool last) {
  if (last) {
    ++lastCount_;
    menus_.push_back(Menu{std::move(title), {}});
    return menus_.back();
  }
  // The menus added with last = true form the tail of the vector; inserting lastCount_ places
  // before the end keeps them there.
  auto at = menus_.insert(menus_.end() - lastCount_, Menu{std::move(title), {}});
  return *at;
}

std::string MenuBar::plain(std::string_view label, char* mnemonic) {
  if (mnemonic) *mnemonic = 0;
  std::string out;
  for (std::size_t i = 0; i < label.size();) {
    std::size_t n = cp::charLen(label, i);
    // An "&" at the very end has nothing to mark and stays as text. Stepping by charLen keeps a
    // trail byte from being taken for "&".
    if (n == 1 && label[i] == '&' && i + 1 < label.size()) {
      ++i;
      n = cp::charLen(label, i);
      // The first marked single-byte character wins: "E&xit" gives "Exit" and 'x'.
      if (mnemonic && n == 1 && !*mnemonic) {
        char c = label[i];
        *mnemonic = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
      }
    }
    out.append(label.substr(i, n));
    i += n;
  }
  return out;
}

static bool choosable(const MenuItem& it, const CommandTable& t) {
  return it.command != 0 && t.enabled(it.command);
}

void MenuBar::open(int menu, const CommandTable& t) {
  if (menu < 0 || menu >= int(menus_.size())) return;
  open_ = menu;
  // With no item selected, step(1) starts at item 0 and stops at the first one that can be chosen.
  item_ = -1;
  step(1, t);
}

void MenuBar::step(int dir, const CommandTable& t) {
  const auto& items = menus_[std::size_t(open_)].items;
  int n = int(items.size());
  // Tries n places, the current item last, so a sole enabled item stays selected. Adding n * 2
  // keeps the sum from going negative before the remainder: with 4 items, Up from item 0 gives (0
  // - 1 + 8) % 4 = 3.
  for (int i = 1; i <= n; ++i) {
    int j = ((item_ < 0 && dir > 0 ? -1 : item_) + dir * i + n * 2) % std::max(n, 1);
    if (choosable(items[std::size_t(j)], t)) {
      item_ = j;
      return;
    }
  }
  // Nothing can be chosen, so Enter will return 0.
  item_ = -1;
}

int MenuBar::byMnemonic(const Key& k) const {
  // The modifiers must be Alt alone. The text is compared as it is with the lower-case mnemonic
  // from plain, so the key must carry a lower-case letter, as alt() makes it.
  if (k.code != KeyCode::Char || k.mods != kAlt || k.text.size() != 1) return -1;
  for (std::size_t i = 0; i < menus_.size(); ++i) {
    char m;
    plain(menus_[i].title, &m);
    if (m && m == k.text[0]) return int(i);
  }
  return -1;
}

int MenuBar::onKey(const Key& k, const CommandTable& t) {
  if (!isOpen()) return 0;
  const auto& items = menus_[std::size_t(open_)].items;
  int n = int(menus_.size());
  auto choose = [&](int i) {
    // A separator, a disabled item or an index out of range returns 0 and leaves the menu open.
    if (i < 0 || i >= int(items.size()) || !choosable(items[std::size_t(i)], t)) return 0;
    int cmd = items[std::size_t(i)].command;
    close();
    return cmd;
  };
  if (k.is(KeyCode::Esc) || k.is(KeyCode::F10)) {
    close();
  } else if (k.is(KeyCode::Left)) {
    open((open_ + n - 1) % n, t);
  } else if (k.is(KeyCode::Right)) {
    open((open_ + 1) % n, t);
  } else if (k.is(KeyCode::Up)) {
    step(-1, t);
  } else if (k.is(KeyCode::Down)) {
    step(1, t);
  } else if (k.is(KeyCode::Enter)) {
    return choose(item_);
  } else if (k.code == KeyCode::Mouse) {
    if (k.row == boxRow_ - 1 || k.row < 1) {  // on the bar
      // Searched from the right, so the first title starting at or before the click is the one
      // hit. A click left of all titles finds none and closes the menu below.
      for (int i = int(titleCols_.size()) - 1; i >= 0; --i)
        if (k.col >= titleCols_[std::size_t(i)]) {
          open(i, t);
          return 0;
        }
    }
    // The frame is left out at top and bottom; the line below the top frame is item 0.
    if (k.row > boxRow_ && k.row < boxRow_ + boxRows_ - 1 && k.col >= boxCol_ && k.col < boxCol_ + boxCols_)
      return choose(k.row - boxRow_ - 1);
    // A click elsewhere closes the menu.
    close();
  } else if (int m = byMnemonic(k); m >= 0) {
    open(m, t);
  } else if (k.code == KeyCode::Char && (k.mods & kCtrl) == 0 && k.text.size() == 1) {
    char c = k.text[0];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    for (std::size_t i = 0; i < items.size(); ++i) {
      char m;
      plain(items[i].label, &m);
      if (m && m == c) return choose(int(i));
    }
  }
  return 0;
}

void MenuBar::drawBar(Canvas& row) const {
  row.fill(0, 0, 1, row.cols(), Palette::bar());
  titleCols_.clear();
  int col = 1;
  for (std::size_t i = 0; i < menus_.size(); ++i) {
    std::string t = plain(menus_[i].title);
    // Stored in screen cells, as mouse keys arrive, while col counts from the canvas.
    titleCols_.push_back(col + row.originCol());
    Attr a = int(i) == open_ ? Palette::selected() : Palette::bar();
    row.text(0, col, " " + t + " ", a);
    col += int(t.size()) + 2;
  }
}

void MenuBar::drawOpen(Canvas& screen, const CommandTable& t) const {
  if (!isOpen()) return;
  const Menu& m = menus_[std::size_t(open_)];
  int labelW = 0, keyW = 0;
  for (const MenuItem& it : m.items) {
    labelW = std::max(labelW, int(plain(it.label).size()));
    if (const Command* c = t.find(it.command)) keyW = std::max(keyW, int(CommandTable::shownKey(*c).size()));
  }
  // The 5 is two frame cells, a blank inside each and one between label and key. With label width
  // 8 and key width 2, w is 15: the label takes cells 2..9, the key 11..12.
  int w = labelW + keyW + 5, h = int(m.items.size()) + 2;
  int col = titleCols_.empty() ? 0 : titleCols_[std::size_t(open_)] - screen.originCol();
  // Moves the box left until it fits; the outer max keeps it at column 0 when it is wider than the
  // screen.
  col = std::max(0, std::min(col, screen.cols() - w));
  int row = 1;
  boxRow_ = row + screen.originRow(), boxCol_ = col + screen.originCol(), boxRows_ = h, boxCols_ = w;
  screen.fill(row, col, h, w, Palette::popup());
  screen.box(row, col, h, w, Palette::popup());
  for (std::size_t i = 0; i < m.items.size(); ++i) {
    const MenuItem& it = m.items[i];
    int r = row + 1 + int(i);
    if (it.command == 0) {
      for (int c = col + 1; c < col + w - 1; ++c) screen.glyphs(r, c, "─", Palette::popup());
      continue;
    }
    bool on = t.enabled(it.command);
    Attr a = int(i) == item_ ? Palette::selected() : on ? Palette::popup() : Palette::popupOff();
    screen.fill(r, col + 1, 1, w - 2, a);
    screen.text(r, col + 2, plain(it.label), a);
    if (const Command* c = t.find(it.command)) {
      std::string k = CommandTable::shownKey(*c);
      screen.text(r, col + w - 2 - int(k.size()), k, a);
    }
  }
}

}  // namespace term
