// Cdate: a date kept as "CCYYMMDD" (eight blanks: no date), shown and typed as the
// Republic-of-China text "YY/MM/DD", and re-coded by pictures such as the date code "AMMDD" of
// document numbers.
//
// Two flags say which hundred a shown two-digit year belongs to: the hundred flag (ROC year 100
// or more: the text shows the year minus 100) and the before-era flag (before 1912: the text
// shows 1912 minus the year). cFormat() sets them from the date; cAssign with both flags 0 reads
// a typed year through the sliding window of qmt::yearOfYy, and a set flag keeps its meaning.
// Under code page 936 the shown year is the year minus 2000 (before 2000: the before-era flag,
// 2000 minus the year).
#pragma once

#include <string>

class Cdate {
 public:
  Cdate();
  explicit Cdate(const char* ccyymmdd);

  // ---- the stored form ----
  void assign(const char* ccyymmdd);  // the stored text as it is (blanks: no date)
  void assign(long julian);           // a Julian day number, 0 none
  // A date read by an engine picture (CC YY MM MMM DD); blanks where the picture wants digits
  // count as zeros, so the compiler's "Dec  9 2026" reads with "MMM DD CCYY".
  void init(const char* value, const char* picture);
  void today();                       // qmt::today()
  const char* str() const { return date_.c_str(); }
  bool isBlank() const;
  operator long() const;              // the Julian day number, 0 for no date
  Cdate& operator+=(long days);
  Cdate& operator-=(long days);
  Cdate& operator++() { return *this += 1; }
  Cdate& operator--() { return *this -= 1; }
  int year() const;
  int month() const;
  int day() const;
  int dow() const;  // 1 Sunday .. 7 Saturday, 0 no date

  // ---- the shown form ----
  // Sets both flags, then the date from the shown text "YY/MM/DD"; a text beginning with a
  // blank gives no date. The text may be this object's own result.
  void cAssign(const char* text, int hundred, int beforeEra);
  // "YY/MM/DD" (eight blanks for no date or day 00), kept in the object; sets the flags.
  const char* cFormat();
  // The date re-coded by a picture, kept in the object. A picture holding "CC" is an engine
  // picture ("CCYYMMDD" gives the stored form). Any other picture takes, for each of its
  // letters found in "CYY/MM/DDA", the character at that place of the internal form: C "1" with
  // the hundred flag (else blank), YY/MM/DD the shown form, A the year code (y4itoa of the year
  // from 1991 in one character, "!" before 1991); other characters are copied. At most 8
  // characters; a blank date gives blanks.
  const char* cFormat(const char* picture);
  // The date from a text in an engine picture; with century set, a year before 2000 moves
  // into 2000-2099 keeping its last two digits.
  void eAssign(const char* text, const char* picture, int century);
  // The weekday as one character "日" "一" ... "六", two blanks for no date.
  const char* getWek();

  int hundredFlag() const { return hundred_; }
  int beforeEraFlag() const { return beforeEra_; }

 private:
  std::string date_ = std::string(8, ' ');
  std::string out_;   // the last result of cFormat / getWek
  int beforeEra_ = 0;
  int hundred_ = 0;
};
