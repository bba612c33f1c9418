// Dates as the screens type and show them: checks of date and time texts, conversions between
// shown dates "YY/MM/DD", "MM/DD/CCYY" texts and day numbers, ages, weekdays, the first and last
// day of a month (YmLast), spans of days and seconds in words, and the counter codes of y4itoa.
//
// A shown two-digit year without a known hundred is read through the sliding window:
// 1911 + YY, plus 100 when 2011 + YY is no more than 20 years after the current year (in 2026,
// "15" is 2026 and "40" is 1951). Mode 1 of the routines that take one marks a year before 1912
// (1912 - YY). Under code page 936 a shown year is 2000 + YY (mode 1: 2000 - YY).
//
// tra_day1, tra_mdy and to_date answer in the library's date results: each call takes the next
// of eight texts, so a result stays as it is across the next seven of these calls.
#pragma once

#include <string>

namespace qmt {
// Today "CCYYMMDD": the clock, or the day set by setToday (tests); nullptr or "" gives the clock
// back.
std::string today();
void setToday(const char* ccyymmdd);
int currentYear();
// The calendar year of a shown two-digit year: the window above (950), 2000 + yy (936); with
// beforeEra 1912 - yy (950) or 2000 - yy (936).
int yearOfYy(int yy, int beforeEra = 0);
// The two-digit number at the start of a text (blanks before it allowed), -1 when none.
int twoDigits(const char* text);
// "CCYYMM" of a period "YY/MM" through the window, so periods order as their keys do; blanks
// for a period without a year.
std::string periodKey(const char* yyMm);
}  // namespace qmt

int chk_day(int mode, const char* text);  // 0 begins with a blank; 1 a valid date; -1 not
int chk_tim(const char* text);            // "HH:MM" or "HH:MM:SS": 0 valid, 1 invalid
// n in exactly width characters, no terminator. Width 1: 0-9, "A"-"Z" for 10-35, "a"-"z" for
// 36-61. Width 2: two digits below 100, from 100 upper-case base 36 of n + 260 ("A0") up to
// "ZZ" (1035). Width 3: three digits below 1000, from 1000 base 36 of n + 11960 ("A00") up to
// "ZZZ" (34695). Other widths: decimal with leading zeros. A number beyond its width's last code
// (or negative) gives "~" in every place: a code never repeats an earlier one.
void y4itoa(int n, char* dst, int width);
char* tra_day1(const char* mmddccyy);      // "MM/DD/CCYY" -> "YY/MM/DD"; blanks if it begins blank
char* tra_mdy(int mode, const char* text);  // "YY/MM/DD" -> "MM/DD/CCYY"
double days(int mode, const char* text);    // the Julian day number of a shown date, 0 none
char* to_date(double julian);               // the shown date of a day number
int get_age(const char* birth);  // 0 for a text beginning with two blanks; 1 + whole 365-day spans
int get_wek(const char* text);   // (day number + 1) mod 7: 0 Sunday .. 6 Saturday
// The shown years 85 to 99 in Chinese numerals ("八十五" ... "九十九"), six blanks otherwise;
// dst must hold 7 bytes.
void chi_year(char* dst, double year);

// First and last day of a month.
class YmLast {
 public:
  void cAssign(const char* year, const char* month);  // shown two-digit year, "MM"
  void cAssignDate(const char* text);                 // a shown date: its year and month
  void assignYear(const char* year, int first);       // month 01 when first is 1, else 12
  void assignDate(const char* ccyymmdd);
  const char* cGetOne() const { return oneShown_.c_str(); }  // "YY/MM/01"
  const char* cGetLas() const { return lasShown_.c_str(); }  // "YY/MM/DD", the last day
  const char* getOne() const { return one_.c_str(); }        // "CCYYMM01"
  const char* getLas() const { return las_.c_str(); }        // "CCYYMMDD"
  const char* getYear() const { return ccyy_.c_str(); }      // "CCYY"

 private:
  // year: the calendar year when it is known (assignDate), else 0: the shown year's window
  void process(int year = 0);
  std::string year_ = "  ";
  std::string month_ = "  ";
  std::string lasShown_ = std::string(8, ' ');
  std::string oneShown_ = std::string(8, ' ');
  std::string las_ = std::string(8, ' ');
  std::string one_ = std::string(8, ' ');
  std::string ccyy_ = std::string(4, ' ');
};

// A number of days as "YY 年MM 月DD 日" (365-day years, 30-day months).
class turDays00 {
 public:
  void assignDay(double d) { days_ = d; }
  void process();
  const char* getStr() const { return text_.c_str(); }

 private:
  double days_ = 0;
  std::string text_;
};

// A number of seconds as hours "時", minutes "分" and seconds "秒" (the larger ones only when
// needed).
class turTime00 {
 public:
  void assignSec(double s) { seconds_ = s; }
  void process();
  const char* getStr() const { return text_.c_str(); }

 private:
  double seconds_ = 0;
  std::string text_;
};
