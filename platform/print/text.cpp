// Text rendering of pages.
#include "platform/print/text.h"

#include "platform/codepage/codepage.h"

namespace prt {

namespace {

// Puts bytes into line at col; blanks the half of a two-byte character that the text cuts.
void place(std::string& line, int col, const std::string& bytes) {
  if (col < 0 || bytes.empty()) return;
  std::size_t at = static_cast<std::size_t>(col);
  std::size_t end = at + bytes.size();
  if (line.size() < end) line.resize(end, ' ');
  // A character of the old line that starts before at and reaches into it, and one that
  // starts inside and reaches past the end (both judged before anything changes).
  bool cutBefore = at > 0 && cp::charKind(line, at) == 2;
  bool cutAfter = end < line.size() && cp::charKind(line, end) == 2;
  if (cutBefore) line[at - 1] = ' ';
  if (cutAfter) line[end] = ' ';
  line.replace(at, bytes.size(), bytes);
}

}  // namespace

std::vector<std::string> textLines(const Page& page) {
  std::vector<std::string> lines(static_cast<std::size_t>(page.rows()));
  for (const Text& t : page.texts) {
    if (t.row < 0) continue;
    place(lines[static_cast<std::size_t>(t.row)], t.col, t.bytes);
  }
  for (std::string& l : lines) {
    std::size_t n = l.find_last_not_of(' ');
    l.resize(n == std::string::npos ? 0 : n + 1);
  }
  return lines;
}

bool TextWriter::put(const Page& page) {
  if (!error_.empty()) return false;
  for (const std::string& l : textLines(page)) {
    out_ << (utf8_ ? cp::toUtf8(l, page.codePage) : l) << '\n';
  }
  out_ << '\f';
  if (!out_) {
    error_ = "cannot write the text of the pages";
    return false;
  }
  return true;
}

bool TextWriter::finish() {
  out_.flush();
  if (!out_ && error_.empty()) error_ = "cannot write the text of the pages";
  return error_.empty();
}

}  // namespace prt
