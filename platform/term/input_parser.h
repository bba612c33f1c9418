// Decodes the bytes a terminal sends into keys. Pure: it is fed bytes and the time they arrived
// and never reads a file, so a table of byte sequences tests it.
//
// A lone Esc and the start of an escape sequence look alike. The parser holds an Esc (or an
// unfinished sequence) until either more bytes complete it or kEscWaitMs have passed without them
// (tick); then it stands for itself. Esc followed at once by a character is Alt + that character.
// Knows the xterm / VT220 / rxvt / Linux-console forms of cursor, editing and function keys with
// their modifier parameter, and SGR and X10 mouse reports (a press is a click; releases, motion
// and wheel are dropped).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/term/key.h"

namespace term {

class InputParser {
 public:
  static constexpr int kEscWaitMs = 25;

  void feed(std::string_view bytes, std::int64_t nowMs);
  // Lets time pass: an Esc or unfinished sequence held since kEscWaitMs stands for itself.
  void tick(std::int64_t nowMs);
  // Milliseconds until tick would release what is held; -1 when nothing is held.
  int msUntilRelease(std::int64_t nowMs) const;
  std::optional<Key> next();
  bool holding() const { return !buf_.empty(); }
  bool ready() const { return !out_.empty(); }

 private:
  void parse(bool force);
  // Decodes one key at the front of buf_; returns the bytes it used, 0 when more are needed.
  std::size_t decode(bool force);
  std::size_t decodeCsi(bool force);
  std::size_t decodeSs3(bool force);
  std::size_t decodePlain(std::size_t at, unsigned mods, bool force);
  void emit(Key k) { out_.push_back(std::move(k)); }

  std::string buf_;
  std::int64_t since_ = 0;  // arrival of the first byte held in buf_
  std::deque<Key> out_;
};

}  // namespace term
