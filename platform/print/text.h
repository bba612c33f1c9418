// The text rendering of pages: each line of a page as code-page bytes laid out in columns (a
// two-byte character two columns), for export, the terminal preview and tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/print/page.h"

namespace prt {

// The lines of a page, rows 0 … rows() − 1, trailing blanks removed. Every text stands at its
// visual column; a later text that overlaps an earlier one covers it, and a two-byte character
// it cuts in half leaves a blank in place of the other half (so no line holds half a character).
std::vector<std::string> textLines(const Page& page);

// Pages as text: every line ended by "\n" and every page by "\f" (as pdftotext ends them).
// utf8 converts the lines from the page's code page for display or export.
class TextWriter : public PageSink {
 public:
  explicit TextWriter(std::ostream& out, bool utf8 = false) : out_(out), utf8_(utf8) {}
  bool put(const Page& page) override;
  bool finish() override;
  const std::string& error() const override { return error_; }

 private:
  std::ostream& out_;
  bool utf8_;
  std::string error_;
};

}  // namespace prt
