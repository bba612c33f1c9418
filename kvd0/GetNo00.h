// Document numbering.
//
// A document number is 8 characters: the date code "AMMDD" of the document's date (year code,
// month, day) and a 3-digit sequence that restarts every day for every document kind. From the
// date code "D1010" on (2004-10-10 and later, including the lower-case year codes of 2027 on) the
// sequence comes from the kind's counter of that day in AUT_MAST (AUT_NO + AUT_DAY, SEQ_NO), at
// most 999 a day; before, it continues the highest number of that date code already stored in the
// document's own table (the caller makes it current with the tag that orders its numbers).
//
// AUT_MAST is locked from the seek of the counter to its write, so two users never get one
// number; the lock is the last one taken (after MIO_MAST and a statement table) and is released
// before returning. Every table state of the caller comes back as it was.
//
// process phases: 1. save the states; 2. counter path (lock, seek, limit, raise, write) or
// 3. table path (seek past the day's numbers, step back, continue the day); 4. restore.
#pragma once

#include <string>

#include "CodGeni.h"

class GetNo00 : public CodGeni {
 public:
  GetNo00();
  virtual ~GetNo00();
  GetNo00(const GetNo00&) = delete;
  GetNo00& operator=(const GetNo00&) = delete;

  void assignKeyStr(const char* kindValue);  // kind value of the older path, e.g. "2A"
  void assignNoExp(const char* numberField);  // e.g. "MIO_NO"
  void assignKeyExp(const char* kindExpr);   // e.g. "IO_C+WAY_C"; empty: no kind test
  void assignNoDay(const char* dateCode);    // "AMMDD" of the document date
  void assignAUT_NO(const char* kindWord);   // counter kind word, at most 3 characters
  void assignAUT_DAY(const char* day);       // document date CCYYMMDD
  void assignMIO_NO(const char* typed);      // a typed number, for chkSEQ

  // 0: a number was issued (getNo). -1: none: the day's 999 numbers are used up (the message
  // "每日單號不得大於999張!" has been shown), or the counter table could not be locked
  // (lockRefused(); no message: the caller reports the lock failure).
  int process();
  const char* getNo() const { return no; }
  // Raises the day's counter to the typed number's sequence when that is higher (creates it when
  // missing). Nothing happens for a typed number that is not 8 characters or when the lock is
  // refused.
  void chkSEQ();
  // The day's counter as it stands, 0 when there is none. Changes nothing.
  int getSeqN();
  bool lockRefused() const { return lock_refused; }

 private:
  struct CounterLock;
  Data4* counterTable();  // AUT_MAST current with its tag
  // The day's counter current under the lock: 1 found, 0 appended (SEQ_NO 0), -1 refused.
  int findCounter(const CounterLock& lock);
  int counterPath();
  int tablePath();
  std::string counterKey() const;

  char key_str[80];
  char no_exp[80];
  char key_exp[80];
  char no_day[9];
  char no[9];
  char aut_no[4];
  char aut_day[9];
  char mio_no[9];
  int seq_no = 0;
  bool lock_refused = false;
};
