/*
 * Holds a list of texts with one selected index and an optional open list over it. While closed,
 * keys move cur_ directly; while open they move pick_, and cur_ follows when the choice is
 * accepted. Both paths share move, which takes the index to change by reference. onChange is
 * called from onKey alone, so select and selectPrefix change the item silently.
 */
#include "platform/term/combo.h"

#include <algorithm>

#include "platform/codepage/codepage.h"

namespace term {

// An index outside the list clears the selection instead of being clamped.
void Combo::select(int i) { cur_ = (i >= 0 && i < int(items.size())) ? i : -1; }

std::string Combo::text() const { return cur_ >= 0 ? items[std::size_t(cur_)] : std::string(); }

// The comparison is exact in case, unlike typed characters. An empty prefix matches the first
// item, and an item shorter than the prefix never matches.
bool Combo::selectPrefix(std::string_view prefix) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].compare(0, prefix.size(), prefix) == 0) {
      cur_ = int(i);
      return true;
    }
  cur_ = -1;
  return false;
}

static std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

// Returns true for a movement key even when at stays put, for example Up on the first item, so the
// key counts as handled.
bool Combo::move(const Key& k, int& at) const {
  int n = int(items.size());
  if (k.is(KeyCode::Up)) {
    if (at > 0) --at;
  } else if (k.is(KeyCode::Down)) {
    if (at + 1 < n) ++at;
  } else if (k.is(KeyCode::PgUp) || k.is(KeyCode::Home)) {
    if (n) at = 0;
  } else if (k.is(KeyCode::PgDn) || k.is(KeyCode::End)) {
    if (n) at = n - 1;
  } else if (k.isChar()) {
    // The next item after the marked one that begins with the character, wrapping.
    std::string want = folded(k.text);
    // Step n comes back to the marked item, so a sole match stays marked. With 5 items, at 4 and
    // step 1 give (4+1+5)%5 = 0, and at -1 also starts at 0.
    for (int step = 1; step <= n; ++step) {
      int i = (std::max(at, -1) + step + n) % n;
      const std::string& it = items[std::size_t(i)];
      if (!it.empty() && folded(std::string_view(it).substr(0, cp::charLen(it, 0))) == want) {
        at = i;
        break;
      }
    }
  } else {
    return false;
  }
  return true;
}

bool Combo::onKey(const Key& k) {
  int before = cur_;
  bool opener = k.is(KeyCode::F4) || k.is(KeyCode::Down, kAlt) || k.code == KeyCode::Mouse;
  if (open_) {
    if (opener || k.is(KeyCode::Enter) || k.is(KeyCode::Tab) || k.is(KeyCode::Tab, kShift)) {
      open_ = false;
      // The marked item becomes the selection here; Esc skips this line and so keeps the old one.
      cur_ = pick_;
      if (cur_ != before) changed();
      return !k.is(KeyCode::Tab) && !k.is(KeyCode::Tab, kShift);  // Tab still moves on
    }
    if (k.is(KeyCode::Esc)) {
      open_ = false;
      return true;
    }
    move(k, pick_);
    return true;  // the open list keeps every other key
  }
  if (opener) {
    // An empty list stays closed, yet the key is still handled.
    open_ = !items.empty();
    pick_ = cur_;
    return true;
  }
  if (!move(k, cur_)) return false;
  if (cur_ != before) changed();
  return true;
}

void Combo::drawOverlay(Canvas& grid) const {
  if (!open_) return;
  int n = int(items.size()), shown = std::min(n, kListRows);
  // Scrolls just enough to show the marked item: 20 items, 8 shown and pick_ 10 give top 3, so
  // item 10 is on the last row. pick_ 5 gives -2, clamped to 0.
  int top = std::clamp(pick_ - shown + 1, 0, std::max(0, n - shown));
  // On a 25-row grid a field at row 20 with 8 items would need rows up to 28, so the list starts
  // at row 12 and ends just above the field.
  int at = row + 1 + shown <= grid.rows() ? row + 1 : std::max(0, row - shown);  // below, else above
  for (int i = 0; i < shown; ++i) {
    int item = top + i;
    Attr a = item == pick_ ? Palette::selected() : Palette::popup();
    grid.text(at + i, col, items[std::size_t(item)], a, width);
  }
}

void Combo::draw(Canvas& c, bool focused) const {
  Attr a = attr(focused);
  c.fill(0, 0, 1, width, a);
  // Two cells are held back: the arrow in the last column and a blank before it.
  c.text(0, 0, text(), a, std::max(0, width - 2));
  c.glyphs(0, width - 1, "v", a);
}

}  // namespace term
