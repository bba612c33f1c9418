// ESC/P stream of pages.
#include "platform/print/escp.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "platform/codepage/codepage.h"

namespace prt {

namespace {

// Turns each page into ESC/P bytes and hands them to the write callback in one piece. The writer
// remembers the form length, width, height and spacing last sent, across pages too, so all pages
// must go through the same object in order. A failed write is kept in error_, which blocks later
// pages and makes finish fail.
constexpr char kEsc = 0x1B;

std::string cmd(char c) { return std::string{kEsc, c}; }
std::string cmd(char c, int n) { return std::string{kEsc, c, static_cast<char>(n)}; }

}  // namespace

bool EscpWriter::out(const std::string& bytes) {
  if (!write_(bytes.data(), bytes.size())) {
    error_ = "cannot write to the printer";
    return false;
  }
  return true;
}

bool EscpWriter::put(const Page& page) {
  if (!error_.empty()) return false;
  std::string s;
  if (!started_) {
    s += cmd('@');
    s += cmd('x', 1);
    s += cmd('3', 30);
    started_ = true;
  }
  int lines = static_cast<int>(std::lround(page.paper.pageHeight() * 6));
  // An 11-inch page gives 66 lines; the limits keep the count a valid one-byte parameter.
  lines = std::clamp(lines, 1, 127);
  if (lines != formLines_) {
    s += cmd('C', lines);
    formLines_ = lines;
  }
  // Top to bottom; texts of one line keep their drawing order.
  std::vector<std::size_t> order(page.texts.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return page.texts[a].y < page.texts[b].y;
  });
  long curY = 0;
  for (std::size_t k : order) {
    const Text& t = page.texts[k];
    if (t.bytes.empty()) continue;
    long y = static_cast<long>(std::trunc(static_cast<double>(t.y) * 180.0 / page.dpiY));
    if (y > curY) {
      s += '\r';
      // At 360 dpi, y 720 becomes 360 units and is sent as steps of 255 and 105.
      for (long d = y - curY; d > 0; d -= std::min(d, 255L)) s += cmd('J', static_cast<int>(std::min(d, 255L)));
      curY = y;
    }
    int wide = t.codes.w >= 2 ? 1 : 0;
    int tall = t.codes.z >= 2 ? 1 : 0;
    if (wide != wide_) { s += cmd('W', wide); wide_ = wide; }
    if (tall != tall_) { s += cmd('w', tall); tall_ = tall; }
    // space_ is negative only before the first text, so the pitch is set once per stream.
    if (space_ < 0) s += cmd('g');
    int space = static_cast<int>(std::lround(t.codes.x / 2 / (wide ? 2 : 1)));
    space = std::clamp(space, 0, 127);
    if (space != space_) { s += cmd(' ', space); space_ = space; }
    long x = static_cast<long>(std::trunc(static_cast<double>(t.x) * 60.0 / page.dpiX));
    x = std::clamp(x, 0L, 65535L);
    // Low byte first: column 300 goes out as 44, 1.
    s += std::string{kEsc, '$', static_cast<char>(x & 0xFF), static_cast<char>(x >> 8)};
    // The bytes as they are, but no byte of a text may act as a printer command.
    for (std::size_t i = 0; i < t.bytes.size();) {
      std::size_t n = cp::charLen(t.bytes, i);
      unsigned char c = static_cast<unsigned char>(t.bytes[i]);
      // Only single-byte characters are tested; the bytes of a longer character pass unchanged.
      if (n == 1 && (c < 0x20 || c == 0x7F)) s += ' ';
      else s.append(t.bytes, i, n);
      i += n;
    }
  }
  s += "\r\f";
  return out(s);
}

bool EscpWriter::finish() { return error_.empty(); }

}  // namespace prt
