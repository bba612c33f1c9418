// Small helpers of the statement window's two source files: texts of fixed width, fields of the
// current record, the shown and stored forms of dates and amounts, the message box.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "P0cdate.h"
#include "P0msg.h"
#include "P0str.h"
#include "P0traday.h"
#include "Win_fid.h"
#include "platform/codepage/codepage.h"
#include "platform/xbase/d4all.h"

namespace kvd1::cash {

inline void say(int level, const char* utf8) { msg(level, cp::tr(utf8).c_str(), nullptr); }
inline void say(const char* utf8) { say(0, utf8); }

inline std::string padded(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

inline std::string rtrim(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

inline bool blank(const char* s) {
  for (; *s; ++s)
    if (*s != ' ') return false;
  return true;
}

// A date field's text without a date in it ("", blanks, or the mask's "  /  /  ").
inline bool blankDate(const char* s) {
  for (; *s; ++s)
    if (*s != ' ' && *s != '/') return false;
  return true;
}

inline std::string fstr(Data4* d, const char* name) {
  Field4* f = d ? d4field(d, name) : nullptr;
  return f ? std::string(f4ptr(f), std::size_t(f4len(f))) : std::string();
}

inline double fnum(Data4* d, const char* name) {
  Field4* f = d ? d4field(d, name) : nullptr;
  return f ? f4double(f) : 0.0;
}

inline void copyText(char* dst, const std::string& src, std::size_t width) {
  std::string s = padded(src.substr(0, width), width);
  std::memcpy(dst, s.c_str(), width + 1);
}

// "YY/MM/DD" of a stored CCYYMMDD (8 blanks for none), and back.
inline std::string shownDate(const std::string& stored) {
  if (rtrim(stored).empty()) return std::string(8, ' ');
  Cdate c(stored.c_str());
  return c.cFormat();
}

inline std::string storedDate(const char* shown) {
  if (blankDate(shown)) return std::string(8, ' ');
  Cdate c;
  c.cAssign(shown, 0, 0);
  return c.str();
}

inline std::string todayShown() {
  Cdate c;
  c.today();
  return c.cFormat();
}

// An amount of a list row or a hint: 8 places, no decimals, thousands separators.
inline std::string amountText(double v) {
  std::string t = pic_num(fidNumber(v, 8, 0).c_str(), 0);
  t.erase(0, std::min(t.find_first_not_of(' '), t.size()));
  if (t.size() < 8) t.insert(0, 8 - t.size(), ' ');
  return t;
}

inline std::string seqText(int n) {
  char s[3] = {};
  y4itoa(n, s, 2);
  s[2] = '\0';
  return s;
}

}  // namespace kvd1::cash
