// Joining texts, character boundaries, centring and decimal places.
#include "P0str1.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "P0str.h"
#include "platform/codepage/codepage.h"

namespace {
// Joins argument lists and edits fixed-width texts so that double-byte characters stay whole, with
// small classes for centring, counting decimal places and holding a choice. Joined texts use this
// ring of their own, so they do not displace the results of the P0str routines. CenterStr and
// GetDecLen00 need their input assigned first and process called next; until then their getters do
// not reflect that input.
thread_local qmt::ResultRing joinResults;
}

char* add_str(const char* text, ...) {
  // A null first text returns before the list is opened, so later arguments are ignored.
  if (!text) return joinResults.put(" ");
  std::string out = text;
  va_list args;
  va_start(args, text);
  while (const char* more = va_arg(args, const char*)) out += more;
  va_end(args);
  return joinResults.put(std::move(out));
}

char* add_str1(char* dst, ...) {
  static char blank[] = " ";
  if (!dst) return blank;
  // The result is put together apart from dst, so an argument may point into dst itself.
  std::string out;
  va_list args;
  va_start(args, dst);
  while (const char* more = va_arg(args, const char*)) out += more;
  va_end(args);
  std::memcpy(dst, out.c_str(), out.size() + 1);
  return dst;
}

void fixSpilChi(char* text, int n) {
  if (!text || n < 2) return;
  std::string s(text);
  std::size_t at = static_cast<std::size_t>(n) - 1;  // the n-th character
  if (s.empty() || at >= s.size() || s[at] == ' ') return;
  if (cp::charKind(s, at - 1) != 1) return;  // no character on places n - 1 and n
  // With n = 3, "a", a double-byte character and "b" become "a", a blank and the character; the
  // "b" drops off.
  s.insert(at - 1, 1, ' ');
  s.pop_back();
  std::size_t last = s.size() - 1;
  // isLead alone is not enough, since a second byte can have a value in the lead range. cutPos
  // confirms that a character starts here.
  if (cp::cutPos(s, last) == last && cp::isLead(static_cast<unsigned char>(s[last]))) s[last] = ' ';
  std::memcpy(text, s.data(), s.size());
}

void turTabChar(char* text) {
  if (!text) return;
  std::string_view s(text);
  for (std::size_t pos = 0; pos < s.size(); pos += cp::charLen(s, pos)) {
    if (cp::charLen(s, pos) != 1) continue;
    switch (text[pos]) {
      case 1: case 2: case 3: case 4: case 5: case 6: case 14: case 15: case 20:
        text[pos] = '+';
        break;
      case 19:
        text[pos] = '|';
        break;
      case 21:
        text[pos] = '-';
        break;
      default:
        break;
    }
  }
}

int chkDBCSstr(const char* text, int pos) {
  if (!text || !*text) return 1;
  if (pos < 0) return 0;
  return cp::charKind(text, static_cast<std::size_t>(pos));
}

int chkSBCS(const char* text) {
  std::string_view s = text ? std::string_view(text) : std::string_view();
  int unfinished = 0;
  for (std::size_t pos = 0; pos < s.size(); pos += cp::charLen(s, pos)) {
    if (cp::charLen(s, pos) == 2) continue;
    unsigned char c = static_cast<unsigned char>(s[pos]);
    // A lead byte with nothing behind it is half a character, so it is not counted as single-byte
    // text.
    if (cp::isLead(c) && pos + 1 == s.size())
      unfinished = 1;
    else if (c != ' ')
      return 1;
  }
  return unfinished;
}

void CenterStr::process() {
  std::size_t length = text_.size();
  std::size_t first = text_.find_first_not_of(' ');
  if (first == std::string::npos) return;
  std::size_t last = text_.find_last_not_of(' ');
  std::string core = text_.substr(first, last - first + 1);
  // An odd gap leaves the extra blank on the right: "ab   " becomes " ab  ".
  std::string out = std::string((length - core.size()) / 2, ' ') + core;
  out.resize(length, ' ');
  text_ = out;
}

void GetDecLen00::process() {
  char text[64];
  std::snprintf(text, sizeof text, "%.8f", std::fabs(value_));
  std::string s = text;
  std::size_t point = s.find('.');
  std::string whole = s.substr(0, point), fraction = s.substr(point + 1);
  // The sign is already gone, and a lone zero before the point counts as no digits: 0.25 gives
  // lengths 0 and 2, 12.5 gives 2 and 1.
  intLen_ = whole == "0" ? 0 : static_cast<int>(whole.size());
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  decLen_ = static_cast<int>(fraction.size());
}

void ChoRun::setItm(const char* message, int first, int second) {
  message_ = message ? message : "";
  first_ = first;
  second_ = second;
}
