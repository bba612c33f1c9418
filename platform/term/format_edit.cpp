/*
 * Edits one field in a form chosen by type_: the text form hands over to plain_, the number form
 * keeps its value as a string in num_, and the mask form keeps one byte per mask position in val_.
 * trail_ marks the second halves of double-byte characters; setMask sizes both strings with the
 * mask, so all three share one index. onKey sends characters to typeMask or typeNumber and calls
 * changed() when text() differs from before. text() is the plain value, while display() adds
 * prompts or separators.
 */
#include "platform/term/format_edit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/codepage/codepage.h"

namespace term {

namespace {
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// ASCII only: bytes from 0x80 up are no letters here, so the places A, a and ? refuse them.
bool isLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool anyPlace(char m) { return m == 'X' || m == 'C' || m == '&'; }
}  // namespace

FormatEdit::FormatEdit(int row, int col, int width)
    : Control(row, col, width), maxLen_(width), plain_(0, 0, width, width) {}

void FormatEdit::setFormatType(int t) {
  type_ = t;
  // Runs after type_ is set, so it empties the store of the new form; what the old form held stays
  // until that form is chosen again.
  setText("");
}

void FormatEdit::setMaxLength(int n) {
  maxLen_ = std::max(n, 0);
  plain_.limit = maxLen_;
  // Setting the text again cuts it to the new limit. A number already in num_ is not cut; maxLen_
  // matters there at the next typed digit or sign.
  plain_.setText(plain_.text());
}

void FormatEdit::setMask(std::string_view m) {
  mask_ = std::string(m);
  val_.assign(mask_.size(), '\0');
  trail_.assign(mask_.size(), 0);
  cur_ = nextPlace(-1);
}

bool FormatEdit::isPlace(int i) const {
  // The cursor may equal the mask's size, as after the last place; the range test lets clearAt
  // take it and do nothing.
  if (i < 0 || i >= int(mask_.size())) return false;
  char m = mask_[std::size_t(i)];
  return m == '9' || m == '#' || m == 'A' || m == 'a' || m == '?' || anyPlace(m);
}

bool FormatEdit::accepts(int i, unsigned char c) const {
  if (!isPlace(i)) return false;
  // Tested before the mask character, so with '0' as the prompt a '0' is refused even at a digit
  // place unless allowPrompt_ is on.
  if (c == static_cast<unsigned char>(prompt_) && !allowPrompt_) return false;
  switch (mask_[std::size_t(i)]) {
    case '9': case '#': return isDigit(c);
    case 'A': case 'a': return isDigit(c) || isLetter(c);
    case '?': return isLetter(c);
    default: return c >= 0x20;
  }
}

int FormatEdit::nextPlace(int i) const {
  for (int j = i + 1; j < int(mask_.size()); ++j)
    if (isPlace(j) && !trail_[std::size_t(j)]) return j;
  return int(mask_.size());
}

int FormatEdit::prevPlace(int i) const {
  // Literals are skipped and a second half leads back to its first: in "99/99", position 3 gives
  // 1.
  for (int j = i - 1; j >= 0; --j)
    if (isPlace(j)) return trail_[std::size_t(j)] ? j - 1 : j;
  return -1;
}

void FormatEdit::clearAt(int i) {
  if (!isPlace(i)) return;
  // Starting from the first half lets the loop empty both, so neither a lone half nor its trail
  // mark remains.
  if (trail_[std::size_t(i)]) --i;
  std::size_t n = (i + 1 < int(mask_.size()) && trail_[std::size_t(i + 1)]) ? 2 : 1;
  for (std::size_t k = 0; k < n; ++k) {
    val_[std::size_t(i) + k] = '\0';
    trail_[std::size_t(i) + k] = 0;
  }
}

std::string FormatEdit::text() const {
  if (type_ == kNumber) return num_;
  if (type_ != kMask) return plain_.text();
  std::string out;
  for (std::size_t i = 0; i < mask_.size(); ++i) {
    // An empty place gives a blank, which keeps later characters in position: "99/99" with only 12
    // typed gives "12/" and two blanks, or "12" and two blanks when stripping.
    if (isPlace(int(i))) out += val_[i] ? val_[i] : ' ';
    else if (!stripping_) out += mask_[i];
  }
  return out;
}

void FormatEdit::setText(std::string_view t) {
  selStart_ = selLen_ = 0;
  if (type_ == kNumber) {
    std::string s;
    for (char c : t)
      if (c != ' ' && c != thouChar_) s += c;
    num_.clear();
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // The whole string must parse, otherwise the value stays empty: "12x" leaves num_ clear, while
    // "1,234.5" with ',' as separator and two decimals becomes "1234.50".
    if (!s.empty() && end && *end == '\0') {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.*f", decimals_, v);
      num_ = buf;
      // Rounding can leave a signed zero: -0.001 with two decimals prints "-0.00" and loses its
      // sign, while "-0.50" is not zero and keeps it.
      if (num_ == "-0" || num_.rfind("-0.", 0) == 0) {
        if (std::strtod(num_.c_str(), nullptr) == 0) num_.erase(0, 1);
      }
    }
    return;
  }
  if (type_ != kMask) {
    plain_.setText(t);
    return;
  }
  val_.assign(mask_.size(), '\0');
  trail_.assign(mask_.size(), 0);
  // Stripped texts fill the places in order; others stand at their positions, literals included.
  int place = stripping_ ? nextPlace(-1) : 0;
  for (std::size_t i = 0; i < t.size();) {
    std::size_t n = cp::charLen(t, i);
    int at = stripping_ ? place : int(i);
    if (at >= int(mask_.size())) break;
    unsigned char c = static_cast<unsigned char>(t[i]);
    if (n == 2) {
      // Both halves need any-character places side by side; otherwise the character is left out
      // and reading goes on after it.
      if (anyPlace(mask_[std::size_t(at)]) && at + 1 < int(mask_.size()) && anyPlace(mask_[std::size_t(at + 1)])) {
        val_[std::size_t(at)] = t[i];
        val_[std::size_t(at + 1)] = t[i + 1];
        trail_[std::size_t(at + 1)] = 1;
      }
      if (stripping_) place = nextPlace(at + 1);
    } else {
      // Blanks and prompts leave the place empty, so a result of text() can be set again under the
      // same stripping. A refused byte still uses up its place: stripped "1x34" in "99/99" leaves
      // the second place empty.
      if (c != ' ' && c != static_cast<unsigned char>(prompt_) && accepts(at, c)) val_[std::size_t(at)] = char(c);
      if (stripping_) place = nextPlace(at);
    }
    i += n;
  }
  cur_ = nextPlace(-1);
}

int FormatEdit::selStart() const { return type_ == kText ? plain_.selStart() : selStart_; }
int FormatEdit::selLength() const { return type_ == kText ? plain_.selLength() : selLen_; }

void FormatEdit::setSelStart(int n) {
  if (type_ == kText) return plain_.select(n, 0);
  selStart_ = std::max(n, 0);
  // Setting the start drops the length, so the start has to be set before the length.
  selLen_ = 0;
  if (type_ == kMask) {
    cur_ = isPlace(selStart_) && !trail_[std::size_t(selStart_)] ? selStart_ : nextPlace(selStart_);
  }
}

void FormatEdit::setSelLength(int n) {
  if (type_ == kText) return plain_.select(plain_.selStart(), n);
  // Not capped here: typeMask stops at the mask's end, and the number form only tests for more
  // than 0.
  selLen_ = std::max(n, 0);
}

void FormatEdit::focusIn() {
  if (type_ == kText) return plain_.focusIn();
  selStart_ = 0;
  selLen_ = type_ == kMask ? int(mask_.size()) : int(display().size());
  if (type_ == kMask) cur_ = nextPlace(-1);
}

double FormatEdit::value() const {
  // A value still being typed also converts: "-" gives 0 and "12." gives 12.
  return num_.empty() ? 0.0 : std::strtod(num_.c_str(), nullptr);
}

std::string FormatEdit::grouped(std::string_view plain) const {
  std::string sign, intPart, rest;
  std::size_t i = 0;
  if (i < plain.size() && plain[i] == '-') sign = "-", ++i;
  std::size_t dot = plain.find('.', i);
  intPart = std::string(plain.substr(i, dot == std::string_view::npos ? std::string_view::npos : dot - i));
  if (dot != std::string_view::npos) rest = std::string(plain.substr(dot));
  if (thou_) {
    std::string g;
    int n = int(intPart.size());
    for (int k = 0; k < n; ++k) {
      // A separator goes in where a multiple of three digits remains: in 1234567 that is before
      // indexes 1 and 4, which gives 1,234,567.
      if (k > 0 && (n - k) % 3 == 0) g += thouChar_;
      g += intPart[std::size_t(k)];
    }
    intPart = g;
  }
  return sign + intPart + rest;
}

std::string FormatEdit::display() const {
  if (type_ == kNumber) return grouped(num_);
  if (type_ != kMask) return plain_.text();
  std::string out;
  for (std::size_t i = 0; i < mask_.size(); ++i) {
    if (!isPlace(int(i))) out += mask_[i];
    else out += val_[i] ? val_[i] : prompt_;
  }
  return out;
}

int FormatEdit::cursor() const {
  if (type_ == kNumber) return int(num_.size());
  if (type_ != kMask) return plain_.cursor();
  return cur_;
}

int FormatEdit::cursorCol() const {
  if (type_ == kNumber) return width - 1;
  if (type_ != kMask) return plain_.cursorCol();
  // Mask position and column agree, because display() gives one byte per mask position.
  return std::min(cur_, width - 1);
}

bool FormatEdit::typeMask(std::string_view ch) {
  if (selLen_ > 0) {  // the first key replaces what is selected
    for (int i = selStart_; i < selStart_ + selLen_ && i < int(mask_.size()); ++i) clearAt(i);
    // The clearing above also removed trail marks, so a selection that began on a second half puts
    // the cursor right there.
    cur_ = isPlace(selStart_) && !trail_[std::size_t(selStart_)] ? selStart_ : nextPlace(selStart_);
    selLen_ = 0;
  }
  int p = cur_;
  if (p >= int(mask_.size())) return false;
  if (ch.size() == 2) {
    if (!anyPlace(mask_[std::size_t(p)]) || p + 1 >= int(mask_.size()) || !anyPlace(mask_[std::size_t(p + 1)]))
      return false;  // a double-byte character needs two adjacent places
    clearAt(p);
    // Place p + 1 may begin another double-byte character; without this call its trail mark would
    // remain at p + 2.
    clearAt(p + 1);
    val_[std::size_t(p)] = ch[0];
    val_[std::size_t(p + 1)] = ch[1];
    trail_[std::size_t(p + 1)] = 1;
    cur_ = nextPlace(p + 1);
    return true;
  }
  if (ch.size() != 1 || !accepts(p, static_cast<unsigned char>(ch[0]))) return false;
  // If a double-byte character stood here its second half is emptied too, and p + 1 becomes the
  // next place.
  clearAt(p);
  val_[std::size_t(p)] = ch[0];
  cur_ = nextPlace(p);
  return true;
}

bool FormatEdit::typeNumber(std::string_view ch) {
  if (ch.size() != 1) return false;
  char c = ch[0];
  if (c == thouChar_ && thou_) return false;
  // A selection of any length stands for the whole number. The work is done on the copy n, so a
  // refused key leaves num_ and the selection as they were.
  std::string n = selLen_ > 0 ? std::string() : num_;
  bool neg = !n.empty() && n[0] == '-';
  std::size_t dot = n.find('.');
  if (isDigit(static_cast<unsigned char>(c))) {
    if (dot != std::string::npos) {
      if (int(n.size() - dot - 1) >= decimals_) return false;
    } else {
      int digits = int(n.size()) - (neg ? 1 : 0);
      // Sets aside the point, the decimals and the sign: maxLen_ 8 with two decimals leaves 5
      // whole digits, or 4 with a sign. The test below still admits one digit when nothing is
      // left.
      int room = maxLen_ - (decimals_ > 0 ? decimals_ + 1 : 0) - (neg ? 1 : 0);
      // A lone zero is replaced, not extended: "0" followed by 5 gives "5".
      if (n == "0" || n == "-0") n.pop_back(), digits = 0;
      if (digits + 1 > std::max(room, 1)) return false;
    }
    n += c;
  } else if (c == '.') {
    if (decimals_ == 0 || dot != std::string::npos) return false;
    // A point needs a digit before it: an empty value becomes "0." and "-" becomes "-0.".
    if (n.empty() || n == "-") n += '0';
    n += '.';
  } else if (c == '-') {
    // Toggles the sign whatever was typed before: "12" becomes "-12", and a second minus gives
    // "12" again.
    if (neg) n.erase(0, 1);
    else if (int(n.size()) + 1 <= maxLen_) n.insert(0, "-");
    else return false;
  } else if (c == '+') {
    if (neg) n.erase(0, 1);
  } else {
    return false;
  }
  num_ = n;
  selLen_ = 0;
  return true;
}

bool FormatEdit::onKey(const Key& k) {
  if (type_ == kText) {
    std::string before = plain_.text();
    bool used = plain_.onKey(k);
    // plain_.onKey calls changed() on plain_, not on this field, so the field makes its own call.
    if (plain_.text() != before) changed();
    return used;
  }
  std::string before = text();
  bool used = true;
  if (k.isChar()) {
    // The results are ignored: a refused character still counts as used, and the comparison of
    // text() at the end decides about changed().
    if (type_ == kMask) typeMask(k.text);
    else typeNumber(k.text);
  } else if (k.is(KeyCode::Backspace) || k.is(KeyCode::Del)) {
    if (selLen_ > 0) {
      if (type_ == kMask) setText("");
      else num_.clear();
      selLen_ = 0;
    } else if (type_ == kNumber) {
      if (k.is(KeyCode::Del)) num_.clear();
      else if (!num_.empty()) num_.pop_back();
      // Backspace on "-5" leaves a bare sign, which is dropped as well.
      if (num_ == "-") num_.clear();
    } else if (k.is(KeyCode::Backspace)) {
      int p = prevPlace(cur_);
      // The place is emptied without closing the gap: in "12/34" with the cursor at 3, the 2 goes
      // and the cursor stands at 1.
      if (p >= 0) clearAt(p), cur_ = p;
    } else {
      clearAt(cur_);
    }
  } else if (type_ == kMask && (k.is(KeyCode::Left) || k.is(KeyCode::Right) || k.is(KeyCode::Home) ||
                                k.is(KeyCode::End))) {
    selLen_ = 0;
    if (k.is(KeyCode::Left)) {
      int p = prevPlace(cur_);
      if (p >= 0) cur_ = p;
    } else if (k.is(KeyCode::Right)) {
      cur_ = nextPlace(cur_);
    } else if (k.is(KeyCode::Home)) {
      cur_ = nextPlace(-1);
    } else {
      // Past the last place, where typeMask refuses characters until the cursor moves back;
      // Backspace works from here.
      cur_ = int(mask_.size());
    }
  } else {
    used = false;
  }
  if (text() != before) changed();
  return used;
}

void FormatEdit::draw(Canvas& c, bool focused) const {
  if (type_ == kText) return plain_.draw(c, focused);
  Attr a = attr(focused);
  c.fill(0, 0, 1, width, a);
  if (type_ == kNumber) {
    std::string s = num_;
    if (!focused && !s.empty()) {  // at rest the value shows all its decimals
      char buf[64];
      // Only the drawn string is padded: "12.5" with two decimals shows as "12.50", while num_
      // stays "12.5".
      std::snprintf(buf, sizeof buf, "%.*f", decimals_, value());
      s = buf;
    }
    std::string d = grouped(s);
    int lead = std::max(0, width - int(d.size()));
    // The background is already filled, so only the cells of the number are reversed.
    if (focused && selLen_ > 0) a.style ^= kReverse;
    c.text(0, lead, d, a);
    return;
  }
  std::string d = display();
  if (focused && selLen_ > 0) {
    Attr r = a;
    r.style ^= kReverse;
    c.text(0, 0, d, r);
  } else {
    c.text(0, 0, d, a);
  }
}

}  // namespace term
