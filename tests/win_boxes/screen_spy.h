// A headless terminal that keeps the screen as it stood each time a key was read, so a test sees
// what the user saw before each key; and the text of a stretch of cells.
#pragma once

#include <string>
#include <vector>

#include "platform/term/headless.h"

struct ScreenSpy : term::Headless {
  using term::Headless::Headless;
  std::vector<term::Screen> shots;  // shots[i]: the screen before the i-th read
  std::optional<term::Key> read(int timeoutMs) override {
    shots.push_back(screen());
    return term::Headless::read(timeoutMs);
  }
};

// The UTF-8 of n cells of a row from col on (the second cell of a wide glyph adds nothing).
inline std::string cellsText(const term::Screen& s, int row, int col, int n) {
  std::string out;
  for (int c = col; c < col + n && c < s.cols(); ++c) out += s.at(row, c).ch;
  return out;
}

// The first column of a row holding the glyph, -1 when none.
inline int findGlyph(const term::Screen& s, int row, const std::string& glyph) {
  for (int c = 0; c < s.cols(); ++c)
    if (s.at(row, c).ch == glyph) return c;
  return -1;
}

// Whether any row of the screen holds the text.
inline bool shows(const term::Screen& s, const std::string& utf8) { return s.text().find(utf8) != std::string::npos; }
