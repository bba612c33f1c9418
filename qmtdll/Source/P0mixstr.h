// Fitting texts into a width, and the half-width / full-width forms of the active code page.
//
// to_dup and to_haf answer in their results, to_dup1 and to_haf1 in theirs: each call takes the
// next of eight texts of its pair, so a result stays as it is across the next seven calls.
#pragma once

#include <string>

// Each printable single byte (0x20-0x7E) as its full-width character; double-byte characters
// and other bytes are copied.
char* to_dup(const char* text);
// Each full-width character of the table as its single byte; anything else is copied.
char* to_haf(const char* text);
// The same of the text without trailing blanks, cut (on a character boundary) or blank-padded
// to the text's own length.
char* to_dup1(const char* text);
char* to_haf1(const char* text);

// Collects texts and fits them into a width: a double-byte character cut by the width is left
// out and its place padded.
class mixStr00 {
 public:
  void setLen(int width) { width_ = width > 0 ? width : 0; }
  void addStr(const char* text);  // appended without its trailing blanks
  void addSpc(const char* text);  // appended as it is
  void process();
  const char* getStr() const { return result_.c_str(); }

 private:
  std::string source_;
  std::string result_;
  int width_ = 0;
};

// A text of full-width characters, one blank between two converted characters.
class Dword {
 public:
  void assignHalf(const char* text);
  const char* ptr() const { return text_.c_str(); }
  const std::string& str() const { return text_; }
  unsigned len() const { return static_cast<unsigned>(text_.size()); }

 private:
  std::string text_;
};
