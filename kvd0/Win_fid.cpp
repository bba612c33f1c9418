// Screen-field records and the number texts of the fields (see Win_fid.h).
#include "Win_fid.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/codepage/codepage.h"
#include "platform/term/menu.h"

// Case counts, and a null on either side matches nothing, not even another null.
bool scrfid_st::is(const char* k) const { return kind != nullptr && k != nullptr && std::strcmp(kind, k) == 0; }

// With limit 5 and three two-byte characters, the cut falls at 4, one blank fills byte 4 and the
// zero goes to byte 5. t must not lie inside the value buffer, because memcpy does not allow
// overlap.
void scrfid_st::setText(std::string_view t, bool pad) const {
  if ((type != 'C' && type != 'D') || value == nullptr) return;
  int n = limit();
  if (n <= 0) return;  // a text of width 0 keeps its value
  std::size_t cut = cp::cutPos(t, std::size_t(n));
  char* out = text();
  std::memcpy(out, t.data(), cut);
  std::size_t end = cut;
  if (pad)
    while (end < std::size_t(n)) out[end++] = ' ';
  out[end] = '\0';
}

std::string scrfid_st::trimmed() const {
  if ((type != 'C' && type != 'D') || value == nullptr) return {};
  std::string s(text());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

scrfid_st fid(int row, int col, char type, int width, int decimals, char attr, void* value, const char* kind,
              const char* mask) {
  scrfid_st f;
  f.row = row;
  f.col = col;
  f.type = type;
  f.width = short(width);
  f.decimals = short(decimals);
  f.attr = attr;
  f.value = value;
  f.kind = kind;
  f.mask = mask;
  return f;
}

// The width is a minimum: 1234.5 in width 4 with one decimal gives "1234.5". Decimals are held to
// 0 to 15 and the padding width to 0 to 40.
std::string fidNumber(double value, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 15) decimals = 15;
  // A value that would round to zero is made a plain zero: -0.004 with two decimals lies below
  // 0.005 and prints "0.00".
  if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0.0;  // never "-0.00"
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", width < 0 ? 0 : (width > 40 ? 40 : width), decimals, value);
  std::string s(buf);
  return s;
}

// The accepted characters are gathered without separators, because strtod would stop at a comma.
// "1,234.50 x" gives 1234.5, and "1.2.3" ends at the second point and gives 1.2.
double fidParse(std::string_view text) {
  std::string digits;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) digits += text[i++];
  bool point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') digits += c;
    else if (c == '.' && !point) point = true, digits += c;
    else if (c == ',') continue;
    else break;
  }
  if (digits.empty() || digits == "-" || digits == "+") return 0.0;
  return std::strtod(digits.c_str(), nullptr);
}

void CButton1::draw(term::Canvas& c, bool focused) const {
  std::string shown = term::MenuBar::plain(label);
  // The brackets need two cells: "..." takes 3 + 2 = 5, so in a button of width 3 it is drawn by
  // the code below.
  if (int(shown.size()) + 2 <= width) {
    term::Button::draw(c, focused);
    return;
  }
  // A "..." three cells wide: the label alone, without brackets.
  term::Attr a = colour ? *colour : focused ? term::Palette::selected() : term::Palette::field();
  // Comes last so that a disabled button looks locked even when a colour is set or it has the
  // focus.
  if (!enabled) a = term::Palette::locked();
  c.fill(0, 0, 1, width, a);
  c.text(0, 0, shown, a, width);
}
