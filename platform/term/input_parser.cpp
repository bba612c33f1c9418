/*
 * Turns terminal bytes, arriving in pieces of any size, into keys. feed appends to buf_ and parse
 * calls decode until the buffer is empty; a decoder returns how many bytes it used, or 0 to hold
 * an unfinished sequence for more. Since a lone Esc may be a key or the start of a sequence, the
 * owner has to call tick as time passes, with msUntilRelease telling how long to wait; decoding is
 * then forced and nothing stays held. Keys are taken out with next().
 */
#include "platform/term/input_parser.h"

#include <cstdlib>
#include <vector>

namespace term {

void InputParser::feed(std::string_view bytes, std::int64_t nowMs) {
  if (bytes.empty()) return;
  tick(nowMs);  // an Esc that waited long enough is not the start of these bytes
  // The wait runs from the first bytes held; later pieces of the same sequence do not restart it.
  if (buf_.empty()) since_ = nowMs;
  buf_.append(bytes);
  parse(false);
}

void InputParser::tick(std::int64_t nowMs) {
  if (!buf_.empty() && nowMs - since_ >= kEscWaitMs) parse(true);
}

int InputParser::msUntilRelease(std::int64_t nowMs) const {
  // -1 means nothing is held and no wait is needed; 0 means tick would release the bytes now.
  if (buf_.empty()) return -1;
  std::int64_t left = since_ + kEscWaitMs - nowMs;
  return left < 0 ? 0 : int(left);
}

std::optional<Key> InputParser::next() {
  if (out_.empty()) return std::nullopt;
  Key k = std::move(out_.front());
  out_.pop_front();
  return k;
}

void InputParser::parse(bool force) {
  while (!buf_.empty()) {
    std::size_t used = decode(force);
    if (used == 0) return;  // held for more bytes (never when forced)
    buf_.erase(0, used);
  }
}

std::size_t InputParser::decode(bool force) {
  if (buf_[0] != '\x1b') return decodePlain(0, 0, force);
  if (buf_.size() == 1) {
    if (!force) return 0;
    emit(key(KeyCode::Esc));
    return 1;
  }
  char c = buf_[1];
  if (c == '[') {
    std::size_t n = decodeCsi(force);
    if (n) return n;
    if (!force) return 0;
  } else if (c == 'O') {
    std::size_t n = decodeSs3(force);
    if (n) return n;
    if (!force) return 0;
  } else if (c == '\x1b') {
    // Only the first Esc is used up; the second stays in the buffer, as it may begin a sequence.
    emit(key(KeyCode::Esc));
    return 1;
  } else {
    std::size_t n = decodePlain(1, kAlt, force);
    // One more for the Esc itself, while 0 is passed on so that Esc and a cut-off character are
    // held together.
    return n ? n + 1 : 0;
  }
  // A forced, unfinished "Esc [" or "Esc O": Alt + that letter.
  emit(alt(c));
  // Only two bytes are used, so after a forced "Esc [ 5" the 5 is read as a plain key.
  return 2;
}

// One character or control byte at position at, with mods added.
std::size_t InputParser::decodePlain(std::size_t at, unsigned mods, bool force) {
  unsigned char b = static_cast<unsigned char>(buf_[at]);
  Key k;
  if (b == '\r' || b == '\n') {
    k = key(KeyCode::Enter, mods);
  } else if (b == '\t') {
    k = key(KeyCode::Tab, mods);
  } else if (b == 0x7F || b == 0x08) {
    k = key(KeyCode::Backspace, mods);
  } else if (b == 0) {
    k = chr(" ");
    k.mods = mods | kCtrl;
  } else if (b < 0x20) {
    // Byte 3 gives Ctrl+C. Enter, Tab and Backspace share this range and were taken above, so 13
    // is Enter and not Ctrl+M.
    if (b <= 26) {
      k = ctrl(char('a' + b - 1));
      k.mods |= mods;
    } else {
      return 1;  // Ctrl+\ ] ^ _: no key of the system
    }
  } else {
    // The first byte of a UTF-8 character tells its length: 0xE2 means three bytes, and fewer in
    // the buffer means waiting.
    std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (b >= 0x80 && b < 0xC0) return 1;  // a stray continuation byte
    if (buf_.size() - at < len) {
      if (!force) return 0;
      return buf_.size() - at;  // a cut-off character: dropped
    }
    k = chr(std::string_view(buf_).substr(at, len));
    k.mods = mods;
    // Alt with a capital letter becomes Alt with the small one, so both give the same key text.
    if (mods & kAlt)
      for (char& ch : k.text)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    emit(std::move(k));
    return len;
  }
  emit(std::move(k));
  return 1;
}

static unsigned modsOf(int param) {  // xterm: 1 + (shift 1 | alt 2 | ctrl 4)
  if (param < 2) return 0;
  // Works because the parameter less one has the key flags as its bits: 5 gives 4, Ctrl; 6 gives
  // 5, Shift and Ctrl. Higher bits are dropped.
  return unsigned(param - 1) & (kShift | kAlt | kCtrl);
}

// The codes skip 16 and 22, so the key cannot be computed from the number. Unknown codes give
// None, and decodeCsi then uses up the sequence without a key.
static KeyCode tildeKey(int n) {
  switch (n) {
    case 1: case 7: return KeyCode::Home;
    case 2: return KeyCode::Ins;
    case 3: return KeyCode::Del;
    case 4: case 8: return KeyCode::End;
    case 5: return KeyCode::PgUp;
    case 6: return KeyCode::PgDn;
    case 11: return KeyCode::F1;
    case 12: return KeyCode::F2;
    case 13: return KeyCode::F3;
    case 14: return KeyCode::F4;
    case 15: return KeyCode::F5;
    case 17: return KeyCode::F6;
    case 18: return KeyCode::F7;
    case 19: return KeyCode::F8;
    case 20: return KeyCode::F9;
    case 21: return KeyCode::F10;
    case 23: return KeyCode::F11;
    case 24: return KeyCode::F12;
    default: return KeyCode::None;
  }
}

static KeyCode letterKey(char c) {
  switch (c) {
    case 'A': return KeyCode::Up;
    case 'B': return KeyCode::Down;
    case 'C': return KeyCode::Right;
    case 'D': return KeyCode::Left;
    case 'H': return KeyCode::Home;
    case 'F': return KeyCode::End;
    case 'P': return KeyCode::F1;
    case 'Q': return KeyCode::F2;
    case 'R': return KeyCode::F3;
    case 'S': return KeyCode::F4;
    default: return KeyCode::None;
  }
}

std::size_t InputParser::decodeCsi(bool force) {
  const std::string& s = buf_;
  (void)force;
  if (s.size() < 3) return 0;
  if (s[2] == '[') {  // Linux console F1..F5: Esc [ [ A..E
    if (s.size() < 4) return 0;
    // Relies on F1 to F5 being consecutive in KeyCode.
    if (s[3] >= 'A' && s[3] <= 'E') emit(key(KeyCode(int(KeyCode::F1) + s[3] - 'A')));
    return 4;
  }
  if (s[2] == 'M') {  // X10 mouse: Esc [ M b x y, each + 32
    if (s.size() < 6) return 0;
    int b = static_cast<unsigned char>(s[3]) - 32;
    // Button value 3 is a release, 32 marks motion and 64 the wheel; these give no event, but all
    // six bytes are still used up so that they are not read as typing.
    if ((b & 3) != 3 && (b & (32 | 64)) == 0)
      emit(mouse(static_cast<unsigned char>(s[5]) - 33, static_cast<unsigned char>(s[4]) - 33, b & 3));
    return 6;
  }
  // Parameters and intermediates (0x20-0x3F) up to a final byte 0x40-0x7E.
  std::size_t end = 2;
  while (end < s.size() && static_cast<unsigned char>(s[end]) >= 0x20 &&
         static_cast<unsigned char>(s[end]) <= 0x3F && !(s[end] == '$' && end > 2))  // rxvt's Shift "$" ends it
    ++end;
  if (end >= s.size()) return 0;
  unsigned char fin = static_cast<unsigned char>(s[end]);
  if ((fin < 0x40 || fin > 0x7E) && fin != '$') {  // not a sequence: drop the Esc [ and read on
    return 2;
  }
  // Leaves out "Esc [" and the final byte: "Esc [ 1 ; 5 C" has the parameters 1 and 5 and the
  // final C, which is Ctrl+Right.
  std::string_view params(s.data() + 2, end - 2);
  bool sgrMouse = !params.empty() && params[0] == '<';
  if (sgrMouse) params.remove_prefix(1);
  std::vector<int> p;
  {
    std::string cur;
    for (char ch : params) {
      if (ch == ';') {
        // An empty parameter counts as 1, so ";5" reads like "1;5".
        p.push_back(cur.empty() ? 1 : std::atoi(cur.c_str()));
        cur.clear();
      } else {
        cur += ch;
      }
    }
    if (!params.empty()) p.push_back(cur.empty() ? 1 : std::atoi(cur.c_str()));
  }
  if (sgrMouse) {
    // Positions count from 1 here, hence the minus 1, and the row comes third. A release ends in a
    // small m and is used up without an event.
    if (fin == 'M' && p.size() >= 3 && (p[0] & (32 | 64)) == 0)
      emit(mouse(p[2] - 1, p[1] - 1, p[0] & 3));
    return end + 1;
  }
  KeyCode code = KeyCode::None;
  unsigned mods = 0;
  if (fin == '~' || fin == '^' || fin == '$') {  // rxvt marks Ctrl by "^" and Shift by "$"
    if (!p.empty()) code = tildeKey(p[0]);
    if (p.size() >= 2) mods = modsOf(p[1]);
    if (fin == '^') mods |= kCtrl;
    if (fin == '$') mods |= kShift;
    // The Linux console sends Shift+F1..F8 as F13..F20.
    static const int consoleShiftF[] = {25, 26, 28, 29, 31, 32, 33, 34};
    // The index in the table is the offset from F1: 25 gives Shift+F1 and 34 gives Shift+F8.
    // Without this loop tildeKey leaves these codes without a key.
    for (int i = 0; i < 8; ++i)
      if (!p.empty() && p[0] == consoleShiftF[i] && fin == '~') code = KeyCode(int(KeyCode::F1) + i), mods = kShift;
  } else if (fin == 'Z') {
    code = KeyCode::Tab;
    mods = kShift;
  } else {
    code = letterKey(char(fin));
    if (p.size() >= 2) mods = modsOf(p[1]);
    else if (p.size() == 1) mods = modsOf(p[0]);  // some terminals send Esc [ 5 A
  }
  if (code != KeyCode::None) emit(key(code, mods));
  return end + 1;
}

std::size_t InputParser::decodeSs3(bool force) {
  (void)force;
  const std::string& s = buf_;
  std::size_t i = 2;
  // Digits before the letter are a modifier parameter: "Esc O 5 P" is Ctrl+F1. Without digits m
  // stays 0, which means no modifiers.
  int m = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') m = m * 10 + (s[i++] - '0');
  if (i >= s.size()) return 0;
  char fin = s[i];
  KeyCode code = letterKey(fin);
  if (fin == 'M') code = KeyCode::Enter;  // keypad Enter
  if (code != KeyCode::None) emit(key(code, modsOf(m)));
  return i + 1;
}

}  // namespace term
