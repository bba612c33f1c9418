/*
 * Holds one line of code-page bytes with a cursor and one selection, and turns keys into edits of
 * it. Cursor, selection and scroll are byte offsets; boundary, prev and next place them on
 * character starts, so a double-byte character is not split. onKey erases the selection before it
 * inserts, and calls changed() only when the text differs afterwards, while setText does not call
 * it. draw works out scroll_ and col_, so cursorCol() gives the column of the last draw.
 */
#include "platform/term/edit.h"

#include <algorithm>

#include "platform/codepage/codepage.h"
#include "platform/term/clipboard.h"

namespace term {

Edit::Edit(int row, int col, int width, int lim) : Control(row, col, width), limit(lim < 0 ? width : lim) {}

int Edit::boundary(std::string_view t, int pos) {
  if (pos <= 0) return 0;
  if (pos >= int(t.size())) return int(t.size());
  return int(cp::cutPos(t, std::size_t(pos)));
}

int Edit::prev(std::string_view t, int pos) {
  // Walks from the start, because in a double-byte code page a byte alone does not tell whether it
  // begins a character. With characters starting at 0, 1 and 3, pos 3 gives 1; pos 0 gives 0.
  int at = 0, last = 0;
  while (at < pos && at < int(t.size())) {
    last = at;
    at += int(cp::charLen(t, std::size_t(at)));
  }
  return last;
}

int Edit::next(std::string_view t, int pos) {
  if (pos >= int(t.size())) return int(t.size());
  // pos must already be a character start, as the length is read from the byte there.
  return pos + int(cp::charLen(t, std::size_t(pos)));
}

void Edit::setText(std::string_view t) {
  // A negative limit counts as 0 and stores nothing.
  std::string v(t.substr(0, cp::cutPos(t, std::size_t(std::max(limit, 0)))));
  text_ = upperCase ? cp::upper(v) : v;
  cur_ = int(text_.size());
  selStart_ = selLen_ = 0;
  scroll_ = 0;
}

void Edit::setCursor(int pos) {
  cur_ = boundary(text_, pos);
  selLen_ = 0;
}

void Edit::select(int start, int length) {
  int a = boundary(text_, start);
  int b = std::min(int(text_.size()), start + std::max(length, 0));
  // An end inside a character moves past it: with a double-byte character at 0, select(0, 1) gets
  // a length of 2.
  if (b > a && boundary(text_, b) < b) b = next(text_, boundary(text_, b));
  selStart_ = a;
  selLen_ = std::max(0, b - a);
  cur_ = a + selLen_;
}

void Edit::focusIn() { selectAll(); }

void Edit::eraseSelection() {
  if (selLen_ <= 0) return;
  text_.erase(std::size_t(selStart_), std::size_t(selLen_));
  cur_ = selStart_;
  selLen_ = 0;
}

bool Edit::insert(std::string_view ch) {
  // Counts bytes, not characters: with a limit of 4 and 3 bytes stored, a double-byte character is
  // refused.
  if (int(text_.size() + ch.size()) > limit) return false;
  text_.insert(std::size_t(cur_), ch);
  cur_ += int(ch.size());
  return true;
}

bool Edit::onKey(const Key& k) {
  std::string before = text_;
  if (k.isChar()) {
    std::string ch = upperCase ? cp::upper(k.text) : k.text;
    int saved = cur_;
    std::string keep = text_;
    // Erased first, so that the bytes of the selection count as free when insert checks the limit.
    eraseSelection();
    if (!insert(ch)) {  // does not fit: the text stays as it was, selection included
      text_ = keep;
      cur_ = saved;
    }
  } else if (k.is(KeyCode::Backspace)) {
    if (selLen_ > 0) {
      eraseSelection();
    } else if (cur_ > 0) {
      int p = prev(text_, cur_);
      text_.erase(std::size_t(p), std::size_t(cur_ - p));
      cur_ = p;
    }
  } else if (k.is(KeyCode::Del)) {
    if (selLen_ > 0) {
      eraseSelection();
    } else if (cur_ < int(text_.size())) {
      text_.erase(std::size_t(cur_), std::size_t(next(text_, cur_) - cur_));
    }
  } else if (k.is(KeyCode::Left)) {
    // With a selection, Left and Right drop it and land on its start or end instead of moving by
    // one character.
    setCursor(selLen_ > 0 ? selStart_ : prev(text_, cur_));
  } else if (k.is(KeyCode::Right)) {
    setCursor(selLen_ > 0 ? selStart_ + selLen_ : next(text_, cur_));
  } else if (k.is(KeyCode::Home)) {
    setCursor(0);
  } else if (k.is(KeyCode::End)) {
    setCursor(int(text_.size()));
  } else if (password && (sameKey(k, ctrl('c')) || sameKey(k, ctrl('x')))) {
    // a password never leaves the edit
  } else if (sameKey(k, ctrl('c')) || sameKey(k, ctrl('x'))) {
    // With nothing selected the whole text is copied, and Ctrl+X then empties the field.
    std::string part = selLen_ > 0 ? text_.substr(std::size_t(selStart_), std::size_t(selLen_)) : text_;
    clipboard::put(part);
    if (k.text == "x") {
      if (selLen_ > 0) eraseSelection();
      else text_.clear(), cur_ = 0;
    }
  } else if (sameKey(k, ctrl('v'))) {
    std::string in = clipboard::get();
    eraseSelection();
    for (std::size_t i = 0; i < in.size();) {
      std::size_t n = cp::charLen(in, i);
      // Pasting stops at the first line break or at the first character that does not fit; what
      // went in before it stays.
      if (in[i] == '\n' || in[i] == '\r' || !insert(upperCase ? cp::upper(in.substr(i, n)) : in.substr(i, n)))
        break;
      i += n;
    }
  } else {
    return false;
  }
  if (text_ != before) changed();
  return true;
}

void Edit::draw(Canvas& c, bool focused) const {
  Attr a = attr(focused);
  int w = width;
  // One star per byte, not per character, so the cursor, scroll and selection offsets fit the
  // stars unchanged.
  std::string shown = password ? std::string(text_.size(), '*') : text_;
  // Keep the cursor in view; the view starts on a character boundary.
  if (cur_ < scroll_) scroll_ = boundary(shown, cur_);
  // A full field with the cursor at its end keeps its first character in view (the cursor then
  // stands on the last cell).
  while ((cur_ - scroll_ > w || (cur_ - scroll_ == w && cur_ < int(shown.size()))) && scroll_ < int(shown.size()))
    scroll_ = next(shown, scroll_);
  if (!focused) scroll_ = 0;
  std::string_view view = std::string_view(shown).substr(std::size_t(std::min<int>(scroll_, int(shown.size()))));
  int used = int(cp::cutPos(view, std::size_t(w)));
  // Padded only when the whole text is in view with room left: 3 bytes in a width of 10 start at
  // column 7.
  int lead = rightAlign && scroll_ == 0 && int(shown.size()) < w ? w - int(shown.size()) : 0;
  c.fill(0, 0, 1, w, a);
  c.text(0, lead, view.substr(0, std::size_t(used)), a);
  if (focused && selLen_ > 0) {  // the selection in reverse
    // Clips the selection to the view: with a scroll of 3, a selection from 1 up to 6 reverses
    // view bytes 0 to 2.
    int s = std::max(selStart_, scroll_) - scroll_, e = std::min(selStart_ + selLen_ - scroll_, used);
    if (e > s) {
      Attr r = a;
      r.style ^= kReverse;
      std::string_view part = view.substr(std::size_t(s), std::size_t(e - s));
      c.text(0, lead + s, part, r);
    }
  }
  // A cursor past the last cell is held on it: lead 7 and cursor 3 in a width of 10 give 9.
  col_ = std::min(lead + cur_ - scroll_, w - 1);
}

}  // namespace term
