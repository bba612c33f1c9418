// Document numbering.
#include "GetNo00.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "P0cdate.h"
#include "P0msg.h"
#include "amount.h"
#include "platform/codepage/codepage.h"

namespace {
const char kSrc[] = "Kvd\\GetNo00";
const char kLimit[] = "每日單號不得大於999張!";
const int kMaxPerDay = 999;

void showLimit() { msg(3, cp::tr(kLimit).c_str(), nullptr); }

// The numeric value of the digits at the start of n characters of s (atoi over a cut copy).
int seqValue(const char* s, size_t n) {
  std::string part(s, strnlen(s, n));
  return std::atoi(part.c_str());
}
}  // namespace

// The whole-table lock of the counter table from the seek of a counter to its write: taken
// through fil_lock2 (which waits while another user holds it and gives up on Esc) unless this
// instance holds it already, and released, once the counter is on disk, only when taken here.
struct GetNo00::CounterLock {
  CounterLock(GetNo00& owner, Data4* table)
      : d(table), mine(d && !d4lockTest(d, 0)), held(d && (!mine || owner.fil_lock2(kSrc, __LINE__) == 0)) {}
  ~CounterLock() { release(); }
  void release() {
    if (!d) return;
    d4flush(d);
    if (mine && held) d4unlock(d);
    d = nullptr;
  }
  Data4* d;
  bool mine;
  bool held;
};

GetNo00::GetNo00() {
  key_str[0] = no_exp[0] = key_exp[0] = no_day[0] = 0;
  aut_no[0] = aut_day[0] = mio_no[0] = 0;
  copyPadded(no, "", 8);
}

GetNo00::~GetNo00() = default;

void GetNo00::assignKeyStr(const char* s) { copyCut(key_str, s, 79); }
void GetNo00::assignNoExp(const char* s) { copyCut(no_exp, s, 79); }
void GetNo00::assignKeyExp(const char* s) { copyCut(key_exp, s, 79); }
void GetNo00::assignNoDay(const char* s) { copyCut(no_day, s, 8); }
void GetNo00::assignAUT_NO(const char* s) { copyCut(aut_no, s, 3); }
void GetNo00::assignAUT_DAY(const char* s) { copyCut(aut_day, s, 8); }
void GetNo00::assignMIO_NO(const char* s) { copyCut(mio_no, s, 8); }

std::string GetNo00::counterKey() const {
  char word[4];
  copyPadded(word, aut_no, 3);
  return std::string(word) + aut_day;
}

int GetNo00::process() {
  // 1. Save the states.
  saveData();
  copyPadded(no, "", 8);
  lock_refused = false;
  // 2./3. Dates from 2004-10-10 on are numbered by the day counters (byte order: every year code
  // of 2005 on, the lower-case ones of 2027 on included, sorts after "D").
  int result = std::strcmp(no_day, "D1010") >= 0 ? counterPath() : tablePath();
  // 4. Restore.
  restoreData(1);
  return result;
}

Data4* GetNo00::counterTable() {
  select2("AUT_MAST", kSrc, __LINE__);
  order("AUT_MAST");
  return cur_data;
}

int GetNo00::findCounter(const CounterLock& lock) {
  if (!lock.held) {
    lock_refused = true;
    return -1;
  }
  Data4* aut = cur_data;
  const std::string key = counterKey();
  if (seek2(key.c_str(), kSrc, __LINE__) == 0) return 1;
  if (add_rec2(kSrc, __LINE__) != 0) {
    lock_refused = true;
    return -1;
  }
  f4assign(d4field(aut, "AUT_NO"), key.substr(0, 3).c_str());
  f4assign(d4field(aut, "AUT_DAY"), aut_day);
  f4assignInt(d4field(aut, "SEQ_NO"), 0);
  return 0;
}

int GetNo00::counterPath() {
  Data4* aut = counterTable();
  CounterLock lock(*this, aut);
  if (findCounter(lock) < 0) return -1;
  seq_no = f4int(d4field(aut, "SEQ_NO"));
  if (seq_no >= kMaxPerDay) {
    lock.release();
    showLimit();
    return -1;
  }
  ++seq_no;
  f4assignInt(d4field(aut, "SEQ_NO"), seq_no);
  lock.release();

  Cdate day;
  day.assign(aut_day);
  const size_t width = 8 - std::strlen(no_day);
  std::snprintf(no, sizeof no, "%s%0*d", day.cFormat("AMMDD"), static_cast<int>(width), seq_no);
  return 0;
}

int GetNo00::tablePath() {
  Data4* d = cur_data;
  const size_t codeLen = std::strlen(no_day);
  const size_t width = 8 - codeLen;
  // "~" sorts after every character of a number, so the seek lands past the day's last one.
  const std::string key = std::string(key_str) + no_day + "~";
  seek2(key.c_str(), kSrc, __LINE__);
  skip2(-1, kSrc, __LINE__);
  seq_no = 1;
  Field4* number = d ? d4field(d, no_exp) : nullptr;
  if (number && !d4bof(d) && !d4eof(d) && fieldStarts(number, no_day) &&
      (key_exp[0] == 0 || std::strcmp(e0eval(key_exp), key_str) == 0)) {
    seq_no = seqValue(f4ptr(number) + codeLen, width) + 1;
  }
  // Three digits hold 999 numbers a day on this path too.
  if (seq_no > kMaxPerDay) {
    showLimit();
    return -1;
  }
  std::snprintf(no, sizeof no, "%s%0*d", no_day, static_cast<int>(width), seq_no);
  return 0;
}

void GetNo00::chkSEQ() {
  saveData();
  lock_refused = false;
  if (std::strlen(mio_no) == 8) {
    const int typed = seqValue(mio_no + 5, 3);
    Data4* aut = counterTable();
    CounterLock lock(*this, aut);
    const int found = findCounter(lock);
    if (found >= 0) {
      seq_no = f4int(d4field(aut, "SEQ_NO"));
      if (found == 0 || typed > seq_no) {  // a new counter takes the typed value, whatever it is
        seq_no = typed;
        f4assignInt(d4field(aut, "SEQ_NO"), typed);
      }
    }
  }
  restoreData(1);
}

int GetNo00::getSeqN() {
  saveData();
  counterTable();
  const std::string key = counterKey();
  seq_no = seek2(key.c_str(), kSrc, __LINE__) == 0 ? f4int(d4field(cur_data, "SEQ_NO")) : 0;
  restoreData(1);
  return seq_no;
}
