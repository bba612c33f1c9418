/*
 * Reads the print codes embedded in report text, which start at "~" and run to a ";" or blank, and
 * applies them to a Codes value. scanText handles a whole piece of text through decodeET and finds
 * the part to print; LineCodes::place passes changed codes to the page builder and corrects the
 * column for the code characters seen so far on the line. endLine must follow the last piece, or
 * those counts carry over into the next line.
 */
#include "prn_codes.h"

#include "platform/codepage/codepage.h"

namespace prn {

const std::string& horizontalFace() { return cp::tr("細明體", "新宋体"); }
const std::string& verticalFace() { return cp::tr("@細明體", "@宋体"); }

Codes startCodes() {
  Codes c;
  c.face = horizontalFace();
  return c;
}

// scale is 0 until the point is met and then the weight of the next digit: "12.5" gives 12, then 5
// * 0.1. Text without a leading number gives 0.
double getETdig(std::string_view text) {
  double value = 0, scale = 0;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') {
      if (scale == 0) {
        value = value * 10 + (ch - '0');
      } else {
        value += (ch - '0') * scale;
        scale /= 10;
      }
    } else if (ch == '.') {
      if (scale != 0) break;  // a second point ends the number
      scale = 0.1;
    } else {
      break;
    }
  }
  return value;
}

namespace {

// Length of the token at the start of text: up to the first ";" or blank that is a character of
// its own.
std::size_t tokenLength(std::string_view text) {
  // Steps by whole characters, so a second byte that equals ";" does not end the token.
  std::size_t i = 0;
  while (i < text.size() && text[i] != ';' && text[i] != ' ') i += cp::charLen(text, i);
  return i;
}

bool isNumberByte(char c) { return (c >= '0' && c <= '9') || c == '.'; }

}  // namespace

int decodeET(Codes& codes, std::string_view text, bool* closedBySemicolon) {
  std::size_t n = tokenLength(text);
  if (closedBySemicolon) *closedBySemicolon = n < text.size() && text[n] == ';';
  std::string_view token = text.substr(0, n);
  for (std::size_t i = 0; i < token.size();) {
    std::size_t len = cp::charLen(token, i);
    if (len != 1) {  // a double-byte character is never a code letter
      i += len;
      continue;
    }
    // Clearing this bit turns small letters into capitals, so "w2" works like "W2".
    char letter = char(token[i] & ~0x20);
    ++i;
    if (letter == 'H') {
      codes.face = horizontalFace();
      continue;
    }
    if (letter == 'V') {
      codes.face = verticalFace();
      continue;
    }
    if (letter != 'W' && letter != 'Z' && letter != 'X' && letter != 'L') continue;
    std::size_t j = i;
    while (j < token.size() && isNumberByte(token[j])) ++j;
    // A letter without digits sets its value to 0.
    double value = getETdig(token.substr(i, j - i));
    i = j;
    switch (letter) {
      case 'W': codes.w = value; break;
      case 'Z': codes.z = value; break;
      case 'X': codes.x = value; break;
      case 'L': codes.l = value; break;
    }
  }
  return int(n);
}

TextScan scanText(Codes& codes, std::string_view text) {
  TextScan r;
  bool textBeforeCode = false;
  std::size_t pos = 0;
  for (;;) {
    std::size_t tilde = cp::findChar(text, '~', pos);
    if (tilde == std::string_view::npos) break;
    if (tilde > pos) textBeforeCode = true;
    r.hasCode = true;
    bool closed = false;
    int n = decodeET(codes, text.substr(tilde + 1), &closed);
    // The 2 stands for the "~" and the closing character: "~W2;AB" has n = 2, so codeChars and pos
    // both become 4 and printing starts at "AB". The closing character is counted even when the
    // text ends without one.
    r.codeChars += n + 2;
    // The last code decides: one ended by a blank or by the end of the text counts as open, and
    // then nothing of this text prints.
    r.codeOpen = !closed;
    pos = tilde + 1 + std::size_t(n);
    if (pos < text.size()) ++pos;  // the closing ";" or blank
  }
  if (!r.codeOpen && !textBeforeCode && pos < text.size()) r.printFrom = pos;
  return r;
}

bool LineCodes::place(Codes& codes, prt::PageBuilder& builder, int col, std::string_view text, int& visualCol,
                      std::string_view& printed) {
  Codes before = codes;
  TextScan scan = scanText(codes, text);
  if (!(codes == before)) builder.setCodes(codes);
  bool prints = scan.printFrom != TextScan::npos;
  if (prints) {
    // Codes take no columns: those of the line before and of this text up to the printed part.
    int v = col + int(scan.printFrom) - (codeChars_ + scan.codeChars);
    // At col 10, "~W2;AB" gives 10 + 4 - 4 = 10; with 4 code characters earlier on the line it
    // gives 6. A negative result becomes column 0.
    visualCol = v < 0 ? 0 : v;
    printed = text.substr(scan.printFrom);
  }
  // Added after the placing, so the next text on the line moves left by these characters as well.
  codeChars_ += scan.codeChars;
  codeOpen_ = scan.codeOpen;
  return prints;
}

bool LineCodes::endLine() {
  // Read before clear() so that the state of the finished line decides: a line whose last text
  // left a code open takes no line on the page.
  bool takesLine = !codeOpen_;
  clear();
  return takesLine;
}

void deAllcodeET(Codes& codes, std::string_view line) {
  std::size_t pos = 0;
  for (;;) {
    std::size_t tilde = cp::findChar(line, '~', pos);
    if (tilde == std::string_view::npos) return;
    int n = decodeET(codes, line.substr(tilde + 1));
    // pos stays on the closing character, which the next search passes over; the text between
    // codes is ignored.
    pos = tilde + 1 + std::size_t(n);
  }
}

}  // namespace prn
