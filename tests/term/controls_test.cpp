// The controls on the headless screen: key sequences in, text, value, cursor and what the screen
// shows out. Texts are Big5 bytes, as inside the system.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/codepage/codepage.h"
#include "platform/term/app.h"
#include "platform/term/combo.h"
#include "platform/term/edit.h"
#include "platform/term/format_edit.h"
#include "platform/term/headless.h"

namespace term {
namespace {

// The texts are Big5 bytes while the expected screen contents are UTF-8 literals, so the same
// character appears as kZhong in a row's text and as a plain literal in its shown.
const std::string kZhong = cp::tr("中");  // two bytes
const std::string kWen = cp::tr("文");
// Upper-casing byte by byte would turn the trail byte 0x61 into 0x41 and so make another
// character; the upper-casing row types this one to prove that it stays whole.
const std::string kLowTrail = "\xA4\x61";  // a Big5 character whose trail byte is "a"

// Chooses the class that run builds. Mask and Number both give a FormatEdit, and the row's setup
// then sets the format type, so kind and setup must agree.
enum class Kind { Edit, Mask, Number, Combo };

// One row of the table: setup prepares the control, keys are played into it, and the rest is what
// must come out. For a Combo, cursor holds the index of the selected item, and value stays 0 for
// both Edit and Combo.
struct Case {
  const char* rule;
  Kind kind;
  std::function<void(Control&)> setup;
  std::vector<Key> keys;
  std::string text;
  double value;
  int cursor;
  std::string shown;  // the control's cells on the screen, UTF-8 ("" : not checked)
};

// Makes one key per character, not per byte: "A" followed by a double-byte character is three
// bytes but two keys. The step is the length charLen gives, so a trail byte is not sent as a key
// of its own.
std::vector<Key> typed(std::string_view t) {
  std::vector<Key> ks;
  for (std::size_t i = 0; i < t.size();) {
    std::size_t n = cp::charLen(t, i);
    ks.push_back(chr(t.substr(i, n)));
    i += n;
  }
  return ks;
}

// The left side is taken by value, so the keys are appended to a copy and the caller's sequence
// stays as it was.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::vector<Key> operator+(std::vector<Key> a, const Key& b) {
  a.push_back(b);
  return a;
}
// Lets a row begin with a single key, as in kHome + typed("09"). Two single keys have no overload
// here, which is why such rows write out a std::vector<Key>.
std::vector<Key> operator+(const Key& a, const std::vector<Key>& b) { return std::vector<Key>{a} + b; }

const Key kBk = key(KeyCode::Backspace), kDel = key(KeyCode::Del), kHome = key(KeyCode::Home),
          kLeft = key(KeyCode::Left), kRight = key(KeyCode::Right), kEnd = key(KeyCode::End),
          kUp = key(KeyCode::Up), kDown = key(KeyCode::Down);

// The setup runs later, inside run, so the lambda keeps copies of the arguments. The cast is
// unchecked: the row's kind must be Edit. The limit is set before the text so that the start text
// meets it: with limit 3, "A", a double-byte character and "B" keep their first three bytes.
auto edit(int limit, bool upper = false, std::string start = {}) {
  return [=](Control& c) {
    auto& e = static_cast<Edit&>(c);
    e.limit = limit;
    e.upperCase = upper;
    e.setText(start);
  };
}
// The maximum length is the mask's own length in bytes, literals included: "99/99/99" gives 8, of
// which six are places to type in.
auto mask(std::string m, std::string start = {}) {
  return [=](Control& c) {
    auto& f = static_cast<FormatEdit&>(c);
    f.setFormatType(FormatEdit::kMask);
    f.setMask(m);
    f.setMaxLength(int(m.size()));
    f.setText(start);
  };
}
// maxLen counts the digits and the point but not the thousands separators. With 10 and 2 decimals,
// seven integer digits remain: typing 123456789.8765 drops the 8 and 9, takes the point and 87,
// and drops 65. The text is then the 10 characters 1234567.87, shown in 12 cells.
auto number(int maxLen, int decimals, bool thou, std::string start = {}) {
  return [=](Control& c) {
    auto& f = static_cast<FormatEdit&>(c);
    f.setFormatType(FormatEdit::kNumber);
    f.setMaxLength(maxLen);
    f.setDecimals(decimals);
    f.setThouSeparatorEnabled(thou);
    f.setText(start);
  };
}
// A start of -1 means no selection. The items "B ..." and "b2" both answer to the letter b
// whatever its case, so typing "bb" selects index 1 and then index 3.
auto combo(int start = -1) {
  return [=](Control& c) {
    auto& b = static_cast<Combo&>(c);
    b.items = {"A " + cp::tr("現金"), "B " + cp::tr("支票"), "C " + cp::tr("轉帳"), "b2"};
    b.select(start);
  };
}

struct Result {
  std::string text, shown;
  double value = 0;
  int cursor = 0;
};

// Runs the keys in a window holding only the control (it has the focus from the start), on a
// headless screen; the loop ends with the script.
Result run(const Case& c) {
  Headless term(60, 10);
  App app(term);
  Window w(30, 3, Window::Kind::Popup);
  std::unique_ptr<Control> ctl;
  // The expected combo pictures rely on this width: "C ", two double-width characters, seven
  // blanks and the "v" fill exactly 14 cells. An Edit gets 10 cells instead, which the scrolling
  // row relies on.
  const int width = 14;
  switch (c.kind) {
    case Kind::Edit: ctl = std::make_unique<Edit>(1, 2, 10); break;
    case Kind::Mask:
    case Kind::Number: ctl = std::make_unique<FormatEdit>(1, 2, width); break;
    case Kind::Combo: ctl = std::make_unique<Combo>(1, 2, width); break;
  }
  // Set up before the control joins the window, so a start text is already there when the focus
  // arrives and the entry selection covers it.
  c.setup(*ctl);
  w.add(*ctl);
  // The whole script is queued before the loop starts, because runModal returns here once no keys
  // are left.
  for (const Key& k : c.keys) term.push(k);
  app.runModal(w);
  Result r;
  if (auto* e = dynamic_cast<Edit*>(ctl.get())) {
    r.text = e->text();
    r.cursor = e->cursor();
  } else if (auto* f = dynamic_cast<FormatEdit*>(ctl.get())) {
    r.text = f->text();
    r.value = f->value();
    r.cursor = f->cursor();
  } else if (auto* b = dynamic_cast<Combo*>(ctl.get())) {
    // A Combo has no text cursor to compare, so the selected index takes that place in the result.
    r.text = b->text();
    r.cursor = b->current();
  }
  // The control's cells, blanks around them left out, as the focused control shows them (the
  // last screen of the loop).
  const Screen& s = term.screen();
  // Row 1 and column 2 repeat the position given to the constructors above. A double-width
  // character covers two cells but adds its text once, so the joined string can be compared with a
  // plain UTF-8 literal.
  for (int i = 0; i < ctl->width; ++i) r.shown += s.at(w.gridRow() + 1, w.gridCol() + 2 + i).ch;
  while (!r.shown.empty() && r.shown.back() == ' ') r.shown.pop_back();
  // Leading blanks go too, so a row need not say where in the field the text stands. A field of
  // blanks is already empty here; the search then finds nothing and zero bytes are erased.
  r.shown.erase(0, r.shown.find_first_not_of(' ') == std::string::npos ? r.shown.size() : r.shown.find_first_not_of(' '));
  return r;
}

TEST(Controls, TableOfKeySequences) {
  const std::string zh = kZhong, wen = kWen;
  // Positions are byte offsets, with mask literals counted. In the Backspace row "151" leaves the
  // cursor at 4; the first Backspace empties place 3, the second passes back over the slash and
  // empties place 1, where the cursor stays. In the half-overtyped row Right goes from 0 to 2, and
  // "Z" empties bytes 2 and 3 before it takes place 2.
  const Case cases[] = {
      // Edit: a byte length; whole characters.
      {"the first key replaces the text selected on entry", Kind::Edit, edit(10, false, "OLD"), typed("AB"), "AB", 0, 2, "AB"},
      {"Backspace removes a whole double-byte character", Kind::Edit, edit(10), typed("A" + zh) + kBk, "A", 0, 1, "A"},
      {"Delete removes a whole double-byte character", Kind::Edit, edit(10), typed(zh + "A") + kHome + kDel, "A", 0, 0, "A"},
      {"Left passes over a whole character", Kind::Edit, edit(10), typed(zh + wen) + kLeft + kDel, zh, 0, 2, "中"},
      {"a double-byte character that does not fit is refused", Kind::Edit, edit(5), typed("ABCD" + zh), "ABCD", 0, 4, "ABCD"},
      {"a double-byte character that fits exactly is taken", Kind::Edit, edit(5), typed("ABC" + zh), "ABC" + zh, 0, 5, "ABC中"},
      {"a single byte after a full double-byte text is refused", Kind::Edit, edit(4), typed(zh + wen + "x"), zh + wen, 0, 4, "中文"},
      {"upper-casing changes ASCII letters only, never a trail byte", Kind::Edit, edit(10, true),
       typed("ab" + kLowTrail), "AB" + kLowTrail, 0, 4, ""},
      {"a full field keeps its first character in view", Kind::Edit, edit(10), typed("ABCDEFGHIJ"), "ABCDEFGHIJ", 0, 10,
       "ABCDEFGHIJ"},
      {"a text longer than the field scrolls by whole characters", Kind::Edit, edit(14), typed("ABCDEFGHI" + zh + "XY"),
       "ABCDEFGHI" + zh + "XY", 0, 13, "DEFGHI中XY"},
      {"a start text longer than the length is cut on a character boundary", Kind::Edit, edit(3, false, "A" + zh + "B"),
       {}, "A" + zh, 0, 3, "A中"},
      // Masks: "_" places, literals passed over, overtype.
      {"a date mask takes digits and passes over the slashes", Kind::Mask, mask("99/99/99"), typed("151219"),
       "15/12/19", 0, 8, "15/12/19"},
      {"a letter in a digit place is refused", Kind::Mask, mask("99/99/99"), typed("1a5"), "15/  /  ", 0, 3, "15/__/__"},
      {"Backspace empties the place before the cursor", Kind::Mask, mask("99/99/99"), typed("151") + kBk + kBk,
       "1 /  /  ", 0, 1, "1_/__/__"},
      {"entry selects all: the first key replaces the value", Kind::Mask, mask("99/99/99", "15/12/19"), typed("2"),
       "2 /  /  ", 0, 1, "2_/__/__"},
      {"after Home the keys overtype", Kind::Mask, mask("99/99/99", "15/12/19"), kHome + typed("09"), "09/12/19",
       0, 3, "09/12/19"},
      {"a period mask", Kind::Mask, mask("99/99"), typed("1231"), "12/31", 0, 5, "12/31"},
      {"an any-character mask takes double-byte characters", Kind::Mask, mask("XXXXXXXX"), typed("AB" + zh),
       "AB" + zh + "    ", 0, 4, "AB中____"},
      {"a double-byte character refused at the last place", Kind::Mask, mask("XXXXXXXX"), typed("ABCDEFG" + zh),
       "ABCDEFG ", 0, 7, "ABCDEFG_"},
      {"overtyping the first half of a double-byte character empties both", Kind::Mask, mask("XXXXXXXX", zh + wen),
       std::vector<Key>{kHome, kRight} + typed("Z"), zh + "Z     ", 0, 3, "中Z_____"},
      {"Delete empties a whole double-byte character", Kind::Mask, mask("XXXXXXXX", zh + "AB"), std::vector<Key>{kHome, kDel},
       "  AB    ", 0, 0, "__AB____"},
      // Numbers: decimals, separators, the whole number.
      {"entry selects all: the first digit replaces the number", Kind::Number, number(10, 2, true, "1234.5"),
       typed("7"), "7", 7, 1, "7"},
      {"integer digits stop where the decimals need their room", Kind::Number, number(10, 2, true),
       typed("123456789.8765"), "1234567.87", 1234567.87, 10, "1,234,567.87"},
      {"a number without decimals refuses the point", Kind::Number, number(4, 0, false), typed("12.3"), "123", 123, 3, "123"},
      {"minus changes the sign, Backspace takes the last character", Kind::Number, number(10, 2, false),
       typed("12-") + kBk, "-1", -1, 2, "-1"},
      {"the point first gives a leading zero", Kind::Number, number(10, 2, false), typed(".5"), "0.5", 0.5, 3, "0.5"},
      {"a full-width value is returned whole", Kind::Number, number(10, 2, true, " 1234567.89"), {}, "1234567.89",
       1234567.89, 10, "1,234,567.89"},
      {"Delete clears the number", Kind::Number, number(10, 2, true, "55"), std::vector<Key>{kEnd, kDel}, "", 0, 0, ""},
      // Combo: a typed character selects the item it begins.
      {"a typed letter selects the item it begins", Kind::Combo, combo(), typed("c"), "C " + cp::tr("轉帳"), 0, 2, "C 轉帳       v"},
      {"the same letter again goes on to the next such item", Kind::Combo, combo(), typed("bb"), "b2", 0, 3, "b2           v"},
      {"a letter that begins no item leaves the selection", Kind::Combo, combo(1), typed("z"), "B " + cp::tr("支票"), 0, 1, ""},
      {"Up and Down move through the items", Kind::Combo, combo(0), std::vector<Key>{kDown, kDown, kUp}, "B " + cp::tr("支票"), 0, 1, ""},
      {"the open list takes the marked item on Enter", Kind::Combo, combo(0),
       std::vector<Key>{fkey(4), kDown, kDown, key(KeyCode::Enter)}, "C " + cp::tr("轉帳"), 0, 2, ""},
      {"Esc closes the open list unchanged", Kind::Combo, combo(0),
       std::vector<Key>{key(KeyCode::Down, kAlt), kDown, key(KeyCode::Esc)}, "A " + cp::tr("現金"), 0, 0, ""},
  };
  // Each row gets its own terminal, window and control, so no state passes between rows. The
  // checks do not stop the test, and the rule in the message tells which row failed.
  for (const Case& c : cases) {
    Result r = run(c);
    EXPECT_EQ(r.text, c.text) << c.rule;
    EXPECT_DOUBLE_EQ(r.value, c.value) << c.rule;
    EXPECT_EQ(r.cursor, c.cursor) << c.rule;
    // An empty shown skips the screen check, so a row that expects a blank field, such as the
    // cleared number, is checked by text, value and cursor alone.
    if (!c.shown.empty()) {
      EXPECT_EQ(r.shown, c.shown) << c.rule;
    }
  }
}

TEST(Controls, ComboSelectPrefixClearsWhenNoItemBeginsWithTheValue) {
  Combo b(0, 0, 10);
  b.items = {"1 A", "2 B"};
  EXPECT_TRUE(b.selectPrefix("2"));
  EXPECT_EQ(b.current(), 1);
  // A failed search drops the earlier selection of "2 B". Typing differs: in the table a letter
  // that begins no item leaves the selection as it was.
  EXPECT_FALSE(b.selectPrefix("9"));
  EXPECT_EQ(b.current(), -1);
  EXPECT_EQ(b.text(), "");
}

TEST(Controls, TheOpenComboListStandsBelowTheFieldOverOtherControls) {
  Headless term(60, 12);
  App app(term);
  Window w(30, 6, Window::Kind::Popup);
  Combo b(1, 2, 10);
  Edit under(2, 2, 10);
  under.setText("UNDER");
  b.items = {"A " + cp::tr("現金"), "B " + cp::tr("支票")};
  b.select(0);
  w.add(b);
  // This edit lies on row 2, where the open list puts its first item, and is added after the
  // combo. If controls were simply drawn in that order, "UNDER" would cover the item.
  w.add(under);
  term.push(fkey(4));
  // Moves the mark from item 0 to item 1. The script ends without Enter or Esc, so the list is
  // still open when the screen is read.
  term.push(key(KeyCode::Down));
  app.runModal(w);
  auto cells = [&](int row) {
    std::string s;
    for (int i = 0; i < 10; ++i) s += term.screen().at(w.gridRow() + row, w.gridCol() + 2 + i).ch;
    return s;
  };
  EXPECT_EQ(cells(2), "A 現金    ");
  EXPECT_EQ(cells(3), "B 支票    ");
  // The first item is on row 2, so the marked second item is on row 3.
  EXPECT_EQ(term.screen().at(w.gridRow() + 3, w.gridCol() + 2).attr, Palette::selected());
  EXPECT_TRUE(b.isOpen());
}

TEST(Controls, MaskTextWithFormatStrippingHasThePlacesOnly) {
  FormatEdit f(0, 0, 8);
  f.setFormatType(FormatEdit::kMask);
  f.setMask("99/99/99");
  f.setText("15/12/19");
  // Stripping acts when the text is read: the value set before with slashes now comes back as its
  // six places.
  f.setFormatStripping(true);
  EXPECT_EQ(f.text(), "151219");
  f.setText("0102");
  // Four digits fill the first four places and the other two come back as blanks, so the stripped
  // text keeps its length of six. The display still has the slashes and shows "_" for the empty
  // places.
  EXPECT_EQ(f.text(), "0102  ");
  EXPECT_EQ(f.display(), "01/02/__");
}

TEST(Controls, EditChangeNoticeOnlyWhenTheTextChanges) {
  Headless term(40, 8);
  App app(term);
  Window w(20, 3, Window::Kind::Popup);
  // The last argument limits the text to two bytes in a field five cells wide.
  Edit e(0, 0, 5, 2);
  int notices = 0;
  e.onChange = [&] { ++notices; };
  w.add(e);
  term.type("ABC");  // C does not fit
  term.push(key(KeyCode::Left));
  app.runModal(w);
  EXPECT_EQ(e.text(), "AB");
  // One notice each for A and B; the refused C and the cursor movement give none.
  EXPECT_EQ(notices, 2);
}

}  // namespace
}  // namespace term
