// The print-line codes of report and slip lines.
//
// A code is "~" followed by letters and numbers, closed by ";", a blank or the end of the text;
// letters are not case-sensitive. W n, Z n, X n, L n set the character width and height factors,
// the extra space between characters (1/360 inch) and between lines (1/180 inch); H and V choose
// the horizontal and the vertical face; other letters are ignored, and a letter with no number
// after it gives 0. With the start codes W 1, Z 1, X 12, L 6 a column is 0.1 inch and a line 1/6.
//
// Which part of one text prints (the rules the report texts rely on):
//   - a text without a code prints whole;
//   - codes at the start of a text apply, and the text after the last of them prints when that
//     code is closed by ";" (closed by a blank or by the end of the text, nothing more prints);
//   - when text stands before a code, nothing of the text prints; its codes still apply.
// Codes take no columns. A line whose last text ends in a code not closed by ";" takes no line.
//
// Texts are code-page bytes: they are walked by characters from the start, so a trail byte "~"
// (or a trail byte that looks like a letter or digit) is never taken for a code.
#pragma once

#include <string>
#include <string_view>

#include "platform/print/page.h"

namespace prn {

// The print-code state (W, Z, X, L and the face) is the page model's.
using Codes = prt::Codes;

// W 1, Z 1, X 12, L 6 and the horizontal face of the active code page.
Codes startCodes();

// The faces by code page: "細明體" / "新宋体" and their vertical forms "@細明體" / "@宋体".
const std::string& horizontalFace();
const std::string& verticalFace();

// The number after a code letter: the longest run of digits and points at the start, as a
// decimal number ("1.5x" gives 1.5, "x" gives 0).
double getETdig(std::string_view text);

// One code: text is what follows the "~". Applies the letters of its first token (up to the
// first ";" or blank) and gives the token's length; closedBySemicolon tells how it ended.
int decodeET(Codes& codes, std::string_view text, bool* closedBySemicolon = nullptr);

// Every code of a line in turn.
void deAllcodeET(Codes& codes, std::string_view line);

// What one text does: its codes are applied to codes; printFrom is the first byte that prints
// (npos: nothing prints); the printed part runs to the end of the text.
struct TextScan {
  static constexpr std::size_t npos = std::string_view::npos;
  std::size_t printFrom = npos;
  int codeChars = 0;     // bytes taken by its codes ("~", token and closing character)
  bool codeOpen = false; // its last code was not closed by ";" (false when it has none)
  bool hasCode = false;
};
TextScan scanText(Codes& codes, std::string_view text);

// The codes of the line being drawn on one print context: the columns its codes took so far
// and whether its last text ended in a code not closed by ";". The report engine and the slip
// printer draw every text through it.
class LineCodes {
 public:
  // A text put at column col: its codes go into codes and, when they changed, into the
  // builder's pitch. Gives the part that prints and its visual column (never left of 0);
  // false when nothing of the text prints.
  bool place(Codes& codes, prt::PageBuilder& builder, int col, std::string_view text, int& visualCol,
             std::string_view& printed);
  // The line ends: false when it takes no line (codes only, the last not closed by ";").
  // Either way the next line starts clear.
  bool endLine();
  void clear() { codeChars_ = 0, codeOpen_ = false; }

 private:
  int codeChars_ = 0;
  bool codeOpen_ = false;
};

}  // namespace prn
