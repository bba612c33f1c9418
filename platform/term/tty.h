// The real terminal. The one file that calls ncursesw: it sets the terminal up (raw mode, so flow
// control is off and Ctrl+S / Ctrl+Q arrive; no echo; the alternate screen; mouse reports), shows
// screens cell by cell, reads the input bytes itself and hands them to the input parser, and turns
// SIGWINCH into a Resize key; SIGTERM ends the input, so the program ends its loops and gives the
// terminal back. Waiting for input blocks in poll, so an idle program uses no CPU.
#pragma once

#include <bitset>
#include <cstdio>
#include <string>

#include "platform/term/input_parser.h"
#include "platform/term/terminal.h"

struct screen;  // ncurses

namespace term {

class Tty : public Terminal {
 public:
  // Over the given descriptors (the process's terminal by default). termName overrides $TERM.
  explicit Tty(int inFd = 0, int outFd = 1, const char* termName = nullptr);
  ~Tty() override;
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  int cols() const override { return cols_; }
  int rows() const override { return rows_; }
  void present(const Screen& s) override;
  std::optional<Key> read(int timeoutMs) override;
  bool closed() const override { return closed_; }
  std::int64_t nowMs() override;
  void copyOut(std::string_view utf8) override;

 private:
  void applySize();
  short pairOf(const Attr& a);

  int in_, out_;
  FILE* inFile_ = nullptr;
  FILE* outFile_ = nullptr;
  ::screen* scr_ = nullptr;
  int cols_ = 80, rows_ = 24;
  bool closed_ = false;
  bool colours_ = false;
  std::bitset<65> pairMade_;  // colour pairs 1 + fg * 8 + bg already set up
  Screen shown_;
  bool full_ = true;  // the next present redraws every cell
  InputParser parser_;
};

}  // namespace term
