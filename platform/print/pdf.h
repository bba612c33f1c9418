// PDF of pages through cairo: every text at its device position with the pitch geometry of the
// print-line codes, in an embedded Ming-style font (AR PL UMing), one cell per byte.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/print/page.h"

namespace prt {

// Debian's fonts-arphic-uming.
inline constexpr const char* kMingFont = "/usr/share/fonts/truetype/arphic/uming.ttc";

struct PdfOptions {
  std::string fontFile = kMingFont;
  // Face of the collection: −1 picks by code page (the TW face for Big5, the CN face for GBK).
  int fontIndex = -1;
  std::string title;  // document title in the PDF's information
};

// A font of the print font's size: height cellH, a single-byte cell cellW wide and a two-byte
// character two cells; each byte is drawn in its own cell (Text::byteOffsets) and clipped to the
// text's rectangle. Texts of the vertical face ("@") draw their two-byte characters turned a
// quarter to the left in their cells. Pages may differ in size; memory does not grow with them.
class PdfWriter : public PageSink {
 public:
  // Writes the PDF into the file at path (made or replaced).
  explicit PdfWriter(const std::string& path, PdfOptions options = {});
  // Writes the PDF through write (false: the output failed).
  explicit PdfWriter(std::function<bool(const char*, std::size_t)> write, PdfOptions options = {});
  ~PdfWriter() override;
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  bool put(const Page& page) override;
  bool finish() override;
  const std::string& error() const override { return error_; }

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  std::string error_;
};

}  // namespace prt
