// A screen of character cells: what the windows draw into and what a terminal shows.
//
// A cell holds the UTF-8 of the glyph that starts there. Code-page texts are laid out one cell per
// byte (the two-column rule): a two-byte character takes two cells; when the terminal draws it
// in one column the second cell holds a blank, so byte position and column never drift apart.
// The second cell of a two-column glyph is a placeholder (cont). Writing over either half of a
// glyph blanks the other half, so no half glyph is ever left on the screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace term {

enum Color : std::uint8_t { kBlack, kRed, kGreen, kYellow, kBlue, kMagenta, kCyan, kWhite };
enum Style : std::uint8_t { kBold = 1, kReverse = 2, kUnderline = 4, kDim = 8 };

struct Attr {
  std::uint8_t fg = kWhite, bg = kBlack, style = 0;
  bool operator==(const Attr&) const = default;
};

struct Cell {
  std::string ch = " ";  // "" for the second cell of a two-column glyph
  Attr attr;
  bool cont = false;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  Screen(int cols = 0, int rows = 0) { resize(cols, rows); }
  void resize(int cols, int rows);
  int cols() const { return cols_; }
  int rows() const { return rows_; }
  const Cell& at(int row, int col) const { return cells_[std::size_t(row * cols_ + col)]; }
  bool inside(int row, int col) const { return row >= 0 && row < rows_ && col >= 0 && col < cols_; }

  void clear(Attr a = {});
  // One glyph of width 1 or 2 at (row, col); outside the screen nothing; a two-column glyph
  // without room for its second half becomes a blank.
  void put(int row, int col, std::string_view utf8, Attr a, int width = 1);
  void setCursor(int row, int col) { curRow_ = row, curCol_ = col; }  // -1: hidden
  int cursorRow() const { return curRow_; }
  int cursorCol() const { return curCol_; }

  // The text of one row in UTF-8, placeholders left out (tests compare it).
  std::string rowText(int row) const;
  std::string text() const;  // every row, each ended by "\n"

 private:
  void blankAt(int row, int col);
  int cols_ = 0, rows_ = 0, curRow_ = -1, curCol_ = -1;
  std::vector<Cell> cells_;
};

// A rectangle of a screen with its own origin: what a window or control draws into. Everything
// outside the rectangle is clipped.
class Canvas {
 public:
  Canvas(Screen& s, int row, int col, int rows, int cols);
  Canvas sub(int row, int col, int rows, int cols) const;
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  int originRow() const { return row0_; }
  int originCol() const { return col0_; }

  // A code-page text at (row, col). width < 0: the whole text; else cut on a character boundary
  // (a character that would be split is left out) and padded with blanks to width columns.
  // Returns the columns used.
  int text(int row, int col, std::string_view cpText, Attr a = {}, int width = -1);
  // A UTF-8 text of single-column glyphs (the toolkit's own marks and lines).
  void glyphs(int row, int col, std::string_view utf8, Attr a);
  void fill(int row, int col, int rows, int cols, Attr a, std::string_view utf8 = " ");
  // A frame of single lines; a title stands in its top line (a group box).
  void box(int row, int col, int rows, int cols, Attr a, std::string_view cpTitle = {});
  void cursor(int row, int col);  // shows the cursor there when inside

 private:
  void put(int row, int col, std::string_view utf8, Attr a, int width);
  Screen* s_;
  int row0_, col0_, rows_, cols_;
};

}  // namespace term
