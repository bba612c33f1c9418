// End-to-end test harness: runs a real program in a pseudo-terminal of a given size and reads its
// screen through a terminal emulator (libvterm), as a user at an xterm would see it.
//
//   e2e::Pty t({TB_BINARY_DIR "/platform/term/term_demo"}, 24, 80);
//   ASSERT_TRUE(t.waitFor("名稱"));
//   t.send(e2e::keys::F(2));
//   ASSERT_TRUE(t.waitFor("訊息"));
//   e2e::Cell c = t.cell(1, 10);  // row 1, column 10, from 0
//
// Texts are UTF-8 as the screen shows them. The program runs with TERM=xterm-256color and a UTF-8
// locale. A lone Esc is recognised by the programs after 25 ms: wait for its effect (waitFor)
// before sending the next key.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace e2e {

struct Cell {
  std::string text;  // UTF-8 of the glyph; "" for the second column of a wide glyph
  int width = 1;     // 2 for a wide glyph
  bool bold = false, reverse = false;
  int fg = -1, bg = -1;  // palette index; -1 the default colour
};

class Pty {
 public:
  // argv[0] is the program's path; env adds or replaces variables ("NAME=value").
  Pty(const std::vector<std::string>& argv, int rows, int cols, const std::vector<std::string>& env = {});
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  void send(std::string_view bytes);
  // Reads the program's output until text stands on the screen (true) or timeoutMs passed.
  bool waitFor(std::string_view text, int timeoutMs = 5000);
  bool waitGone(std::string_view text, int timeoutMs = 5000);
  void settle(int ms = 100);  // reads output for ms milliseconds
  void resize(int rows, int cols);
  // Waits for the program to end; its exit status (as waitpid gives it), -1 on time-out.
  int waitExit(int timeoutMs = 5000);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  Cell cell(int row, int col) const;
  std::string row(int r) const;  // the row's text, placeholders of wide glyphs left out
  std::string screen() const;    // every row, each ended by "\n"
  // Position (row, column) of the first occurrence of text; false when it is not on the screen.
  bool find(std::string_view text, int* row, int* col) const;
  pid_t pid() const { return pid_; }
  struct Impl;

 private:
  bool pump(int timeoutMs);  // reads what the program wrote; false when it has ended
  Impl* impl_;
  int master_ = -1;
  pid_t pid_ = -1;
  int rows_, cols_;
  bool exited_ = false;
  int status_ = 0;
};

namespace keys {
inline constexpr std::string_view Esc = "\x1b", Enter = "\r", Tab = "\t", ShiftTab = "\x1b[Z",
                                  Backspace = "\x7f", Up = "\x1b[A", Down = "\x1b[B", Right = "\x1b[C",
                                  Left = "\x1b[D", Home = "\x1b[H", End = "\x1b[F", Ins = "\x1b[2~",
                                  Del = "\x1b[3~", PgUp = "\x1b[5~", PgDn = "\x1b[6~";
std::string F(int n, bool shift = false, bool ctrl = false);  // xterm function keys
std::string Ctrl(char letter);
std::string Alt(char letter);
std::string Click(int row, int col);  // an SGR mouse press and release of the left button
}  // namespace keys

}  // namespace e2e
