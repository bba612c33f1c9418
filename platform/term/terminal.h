// What the window system needs of a terminal: its size, showing a screen, the next key within a
// time-out, a clock, and the OSC 52 clipboard. Two kinds: Tty (the real one, over ncursesw) and
// Headless (a screen in memory with scripted keys, for tests).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/term/key.h"
#include "platform/term/screen.h"

namespace term {

class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual int cols() const = 0;
  virtual int rows() const = 0;
  virtual void present(const Screen& s) = 0;
  // The next key, waiting at most timeoutMs (-1: as long as it takes); nullopt on time-out or
  // when the input has ended (closed() tells).
  virtual std::optional<Key> read(int timeoutMs) = 0;
  virtual bool closed() const = 0;
  virtual std::int64_t nowMs() = 0;
  // Hands a text (UTF-8) to the terminal's own clipboard; terminals without it ignore it.
  virtual void copyOut(std::string_view utf8) = 0;
};

}  // namespace term
