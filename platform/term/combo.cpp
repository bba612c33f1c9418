#include "platform/term/combo.h"

#include <algorithm>

#include "platform/codepage/codepage.h"

namespace term {

void Combo::select(int i) { cur_ = (i >= 0 && i < int(items.size())) ? i : -1; }

std::string Combo::text() const { return cur_ >= 0 ? items[std::size_t(cur_)] : std::string(); }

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

bool Combo::onKey(const Key& k) {
  int n = int(items.size()), before = cur_;
  if (k.is(KeyCode::Up)) {
    if (cur_ > 0) --cur_;
  } else if (k.is(KeyCode::Down)) {
    if (cur_ + 1 < n) ++cur_;
  } else if (k.is(KeyCode::PgUp) || k.is(KeyCode::Home)) {
    if (n) cur_ = 0;
  } else if (k.is(KeyCode::PgDn) || k.is(KeyCode::End)) {
    if (n) cur_ = n - 1;
  } else if (k.code == KeyCode::Mouse) {
    if (n) cur_ = (cur_ + 1) % n;
  } else if (k.isChar()) {
    // The next item after the selected one that begins with the character, wrapping.
    std::string want = folded(k.text);
    for (int step = 1; step <= n; ++step) {
      int i = (std::max(cur_, -1) + step + n) % n;
      const std::string& it = items[std::size_t(i)];
      std::string first = folded(std::string_view(it).substr(0, cp::charLen(it, 0)));
      if (!it.empty() && first == want) {
        cur_ = i;
        break;
      }
    }
  } else {
    return false;
  }
  if (cur_ != before) changed();
  return true;
}

void Combo::draw(Canvas& c, bool focused) const {
  Attr a = attr(focused);
  c.fill(0, 0, 1, width, a);
  c.text(0, 0, text(), a, std::max(0, width - 2));
  c.glyphs(0, width - 1, "v", a);
}

}  // namespace term
