// A terminal in memory for unit tests: a fixed-size screen that keeps what was last shown, and a
// script of keys, pauses and resizes. Time is virtual: waiting advances the clock at once, so
// timers are tested without sleeping. The input ends when the script does.
#pragma once

#include <deque>
#include <string>

#include "platform/term/terminal.h"

namespace term {

class Headless : public Terminal {
 public:
  explicit Headless(int cols = 100, int rows = 30) : cols_(cols), rows_(rows) {}

  void push(Key k);
  void type(std::string_view cpText);  // each character as one key
  void pause(int ms);                  // no key for ms milliseconds
  void resizeTo(int cols, int rows);   // the terminal resizes (a Resize key follows)

  const Screen& screen() const { return shown_; }
  int presented() const { return presented_; }
  const std::string& lastCopy() const { return copy_; }

  int cols() const override { return cols_; }
  int rows() const override { return rows_; }
  void present(const Screen& s) override;
  std::optional<Key> read(int timeoutMs) override;
  bool closed() const override { return closed_; }
  std::int64_t nowMs() override { return now_; }
  void copyOut(std::string_view utf8) override { copy_ = std::string(utf8); }

 private:
  struct Item {
    enum { kKey, kPause, kResize } kind;
    Key key;
    int ms = 0, cols = 0, rows = 0;
  };
  std::deque<Item> script_;
  int cols_, rows_;
  Screen shown_;
  int presented_ = 0;
  std::int64_t now_ = 0;
  bool closed_ = false;
  std::string copy_;
};

}  // namespace term
