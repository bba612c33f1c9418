// Joining texts, character boundaries of double-byte texts, centring, decimal places.
//
// add_str answers in its own results (each call takes the next of eight texts, so a result
// stays as it is across the next seven calls); the texts have no fixed length.
#pragma once

#include <string>

// The texts joined, the list ended by a null pointer; one blank when the first is null.
char* add_str(const char* text, ...);
// dst emptied, then the texts appended (the list ended by a null pointer); dst is returned, one
// blank when dst is null. dst must hold the result.
char* add_str1(char* dst, ...);
// When a double-byte character stands on places n - 1 and n (from 1), a blank is put before it
// so that it starts at n, and the last byte drops, so the length stays (a lead byte left at the
// end becomes a blank). Nothing when the text is empty or its n-th character is a blank.
void fixSpilChi(char* text, int n);
// The line-drawing control characters 1-6, 14, 15, 20 become "+", 19 "|", 21 "-".
void turTabChar(char* text);
// At position pos (from 0): 0 a single-byte character, 1 the first byte of a double-byte
// character, 2 its second byte; an empty text gives 1.
int chkDBCSstr(const char* text, int pos);
// 1 when the text holds a single-byte character other than the blank, otherwise the number of
// unfinished double-byte characters at its end (0 or 1).
int chkSBCS(const char* text);

// Centres a text within its own length.
class CenterStr {
 public:
  void assign(const char* text) { text_ = text ? text : ""; }
  void process();
  const char* getStr() const { return text_.c_str(); }

 private:
  std::string text_;
};

// The digits of a value's integer part and its decimal places (at most 8, trailing zeros not
// counted).
class GetDecLen00 {
 public:
  void assignVal(double value) { value_ = value; }
  void process();
  int getDecLen() const { return decLen_; }
  int getIntLen() const { return intLen_; }

 private:
  double value_ = 0;
  int decLen_ = 0;
  int intLen_ = 0;
};

// Keeps the item and key a choice runner was given.
class ChoRun {
 public:
  void setItm(const char* message, int first, int second);
  void assignKey(const char* key) { key_ = key ? key : ""; }
  const std::string& message() const { return message_; }
  int first() const { return first_; }
  int second() const { return second_; }
  const std::string& key() const { return key_; }

 private:
  std::string message_;
  int first_ = 0;
  int second_ = 0;
  std::string key_;
};
