/*
 * Stores the glyph cells of a screen and draws texts, lines and frames into them through clipped
 * rectangles. A Canvas holds no cells: it checks a position against its own size, adds its origin
 * and passes the glyph to Screen::put, which keeps two-column glyphs whole. Several canvases can
 * share one Screen, so the last one to draw a cell decides what it shows. The Screen must outlive
 * them, as they hold a plain pointer to it.
 */
#include "platform/term/screen.h"

#include <algorithm>

#include "platform/codepage/codepage.h"

namespace term {

void Screen::resize(int cols, int rows) {
  // A negative size would turn into a huge cell count when converted to size_t.
  cols_ = std::max(cols, 0);
  rows_ = std::max(rows, 0);
  cells_.assign(std::size_t(cols_) * std::size_t(rows_), Cell{});
  curRow_ = curCol_ = -1;
}

void Screen::clear(Attr a) {
  Cell blank;
  blank.attr = a;
  std::fill(cells_.begin(), cells_.end(), blank);
  curRow_ = curCol_ = -1;
}

// Leaves the attribute alone, so the blanked half keeps its colours. The caller must pass a
// position inside the screen.
void Screen::blankAt(int row, int col) {
  Cell& c = cells_[std::size_t(row * cols_ + col)];
  c.ch.assign(1, ' ');  // (assign: GCC 12 warns falsely on operator= with a literal here)
  c.cont = false;
}

void Screen::put(int row, int col, std::string_view utf8, Attr a, int width) {
  if (!inside(row, col)) return;
  if (width == 2 && col + 1 >= cols_) {  // no room for the second half
    utf8 = " ";
    width = 1;
  }
  for (int i = 0; i < width; ++i) {  // break up glyphs this one overlaps
    Cell& c = cells_[std::size_t(row * cols_ + col + i)];
    // With a wide glyph in columns 4 and 5, writing to 5 blanks 4 here, and writing to 4 blanks 5
    // in the next test.
    if (c.cont && col + i > 0) blankAt(row, col + i - 1);
    if (col + i + 1 < cols_ && cells_[std::size_t(row * cols_ + col + i + 1)].cont)
      blankAt(row, col + i + 1);
  }
  Cell& c = cells_[std::size_t(row * cols_ + col)];
  c.ch.assign(utf8.data(), utf8.size());
  c.attr = a;
  c.cont = false;
  if (width == 2) {
    Cell& d = cells_[std::size_t(row * cols_ + col + 1)];
    d.ch.clear();
    d.attr = a;
    d.cont = true;
  }
}

std::string Screen::rowText(int row) const {
  std::string out;
  if (row < 0 || row >= rows_) return out;
  // The second cell of a wide glyph has empty text, so the glyph appears once.
  for (int c = 0; c < cols_; ++c) out += at(row, c).ch;
  return out;
}

std::string Screen::text() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) out += rowText(r) + "\n";
  return out;
}

Canvas::Canvas(Screen& s, int row, int col, int rows, int cols)
    : s_(&s), row0_(row), col0_(col), rows_(std::max(rows, 0)), cols_(std::max(cols, 0)) {}

Canvas Canvas::sub(int row, int col, int rows, int cols) const {
  // The sub-rectangle never reaches beyond its parent.
  int r = std::max(row, 0), c = std::max(col, 0);
  // The end is cut in parent coordinates before the start is taken off: col -2 with 10 columns in
  // a parent of 20 gives start 0 and width 8. A rectangle wholly outside gives a negative size,
  // which the constructor turns into 0.
  int h = std::min(row + rows, rows_) - r, w = std::min(col + cols, cols_) - c;
  Canvas out(*s_, row0_ + r, col0_ + c, h, w);
  return out;
}

void Canvas::put(int row, int col, std::string_view utf8, Attr a, int width) {
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return;
  // Screen::put knows the screen's edge but not this one, so without the test the second half
  // would land in the neighbouring area.
  if (width == 2 && col + 1 >= cols_) {
    utf8 = " ";
    width = 1;
  }
  s_->put(row0_ + row, col0_ + col, utf8, a, width);
}

int Canvas::text(int row, int col, std::string_view cpText, Attr a, int width) {
  std::string_view t = cpText;
  // Three two-byte characters with width 5 are cut to 4 bytes, and the loop at the end pads the
  // fifth column.
  if (width >= 0) t = t.substr(0, cp::cutPos(t, std::size_t(width)));
  std::vector<cp::Cell> cells = cp::cells(t);
  int n = int(cells.size());
  for (int i = 0; i < n; ++i) {
    const cp::Cell& c = cells[std::size_t(i)];
    if (c.wide) {
      put(row, col + i, c.utf8, a, 2);
      // Skips the entry of the second half, which put has already filled.
      ++i;
    } else if (c.utf8.empty()) {
      put(row, col + i, " ", a, 1);  // a placeholder without its glyph
    } else {
      put(row, col + i, c.utf8, a, 1);
    }
  }
  for (int i = n; i < width; ++i) put(row, col + i, " ", a, 1);
  // Counts columns laid out, including those clipped by the canvas.
  return std::max(n, width);
}

void Canvas::glyphs(int row, int col, std::string_view utf8, Attr a) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells the length of the sequence: "─" starts with 0xE2 and has 3 bytes.
    std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    put(row, col++, utf8.substr(i, len), a, 1);
    i += len;
  }
}

void Canvas::fill(int row, int col, int rows, int cols, Attr a, std::string_view utf8) {
  for (int r = row; r < row + rows; ++r)
    for (int c = col; c < col + cols; ++c) put(r, c, utf8, a, 1);
}

void Canvas::box(int row, int col, int rows, int cols, Attr a, std::string_view title) {
  if (rows < 2 || cols < 2) return;
  int r2 = row + rows - 1, c2 = col + cols - 1;
  put(row, col, "┌", a, 1);
  put(row, c2, "┐", a, 1);
  put(r2, col, "└", a, 1);
  put(r2, c2, "┘", a, 1);
  for (int c = col + 1; c < c2; ++c) put(row, c, "─", a, 1), put(r2, c, "─", a, 1);
  for (int r = row + 1; r < r2; ++r) put(r, col, "│", a, 1), put(r, c2, "│", a, 1);
  // Leaves the corner and one line cell at each side: in a box 12 wide the title has at most 8
  // cells, columns 2..9.
  if (!title.empty() && cols > 4) text(row, col + 2, title, a, std::min(int(title.size()), cols - 4));
}

void Canvas::cursor(int row, int col) {
  // A position outside leaves the cursor as it was; it does not hide it.
  if (row >= 0 && row < rows_ && col >= 0 && col < cols_) s_->setCursor(row0_ + row, col0_ + col);
}

}  // namespace term
