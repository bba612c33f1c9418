// Small field and date helpers of the slip body.
#pragma once

#include <cstring>
#include <string>

#include "P0cdate.h"
#include "P0mov.h"
#include "amount.h"
#include "platform/xbase/d4all.h"

namespace slip {

// A field's stored text (its whole width), "" for a missing field or table.
inline std::string fieldStr(Data4* d, const char* name) {
  Field4* f = d ? d4field(d, name) : nullptr;
  return f ? std::string(f4ptr(f), std::size_t(f4len(f))) : std::string();
}
inline double fieldNum(Data4* d, const char* name) {
  Field4* f = d ? d4field(d, name) : nullptr;
  return f ? f4double(f) : 0.0;
}
inline void put(Data4* d, const char* name, const std::string& v) {
  if (Field4* f = d ? d4field(d, name) : nullptr) f4assign(f, v.c_str());
}
inline void putNum(Data4* d, const char* name, double v) {
  if (Field4* f = d ? d4field(d, name) : nullptr) f4assignDouble(f, v);
}
// s cut or blank-padded to width.
inline std::string padded(const char* s, std::size_t width) {
  std::string r(s ? s : "");
  r.resize(width, ' ');
  return r;
}
inline std::string padded(const std::string& s, std::size_t width) { return padded(s.c_str(), width); }
inline std::string trimmed(const std::string& s) {
  std::size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}
// Stored CCYYMMDD -> shown "YY/MM/DD" (blanks stay blanks).
inline std::string showDate(const std::string& stored) {
  if (stored.find_first_not_of(' ') == std::string::npos) return std::string(8, ' ');
  Cdate d(stored.c_str());
  return d.cFormat();
}
// Shown "YY/MM/DD" -> stored CCYYMMDD, or a picture of it ("AMMDD").
inline std::string storeDate(const char* shown, const char* picture = "CCYYMMDD") {
  Cdate d;
  d.cAssign(padded(shown, 8).c_str(), 0, 0);
  return d.cFormat(picture);
}
// Seeks key (a prefix) on a table by tag without changing the caller's current table. 0 found.
inline int seekIn(Data4* d, const char* tag, const std::string& key) {
  if (!d) return 3;
  if (Tag4* t = d4tag(d, tag)) d4tagSelect(d, t);
  return seek1(d, key.c_str(), "slip", __LINE__);
}

}  // namespace slip
