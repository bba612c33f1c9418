// ESC/P for dot-matrix form printers (a raw queue): the code-page bytes of every text sent as
// they are, each text placed at its position, with the width, height and spacing of its codes.
#pragma once

#include <functional>
#include <string>

#include "platform/print/page.h"

namespace prt {

// The stream, at 180 dots per inch vertically and 60 horizontally:
//   document  ESC @ (reset), ESC x 1 (letter quality), ESC 3 30 (1/6-inch lines)
//   page      ESC C n (form length in lines of 1/6 inch, when it changes), texts, CR FF
//   text      CR and ESC J n (paper down to the text's top, steps of at most 255/180 inch),
//             ESC W 0/1 (double width from W 2), ESC w 0/1 (double height from Z 2),
//             ESC g (15 characters per inch: a cell 12/180 inch), ESC SP n (extra space X/2 in
//             1/180 inch, halved again under double width, which doubles it), ESC $ nL nH (the
//             text's column in 1/60 inch), the bytes (control bytes of the text become blanks)
// Width, height and spacing commands are sent only when they change. Texts are sent top to
// bottom (the paper only moves forward); on one line in drawing order.
class EscpWriter : public PageSink {
 public:
  explicit EscpWriter(std::function<bool(const char*, std::size_t)> write)
      : write_(std::move(write)) {}
  bool put(const Page& page) override;
  bool finish() override;
  const std::string& error() const override { return error_; }

 private:
  bool out(const std::string& bytes);

  std::function<bool(const char*, std::size_t)> write_;
  std::string error_;
  bool started_ = false;
  int formLines_ = -1;
  int wide_ = -1, tall_ = -1, space_ = -1;
};

}  // namespace prt
