// Dates of the engine: "CCYYMMDD" texts (8 blanks: no date) and true Julian day numbers (0: no
// date), today's date, and formatting and reading dates by pictures.
//
// Picture letters: C century digits, Y year digits (YY the last two, CCYY all four), MM the
// month number, MMM and longer the month's English name (as many letters as the picture has M,
// blank padded), DD the day. Any other character is copied.
#include <cctype>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <sys/time.h>

#include "platform/xbase/d4all.h"
#include "platform/xbase/date4.h"

namespace xb_date {

// The term (153 * m + 2) / 5 counts the days before month m, where March is 0 and February 11: m =
// 1 gives 31, m = 2 gives 61. January and February get a = 1 and so belong to the year before. For
// 2000-01-01, y is 6799 and m is 10, and the sum comes to 2451545.
long julianOf(int year, int month, int day) {
  // days from March of year y, which puts the leap day at the end of the counted year
  long a = (14 - month) / 12;
  // The shift by 4800 keeps y positive for years from 0 on; integer division rounds toward zero
  // and would miscount leap years below it.
  long y = static_cast<long>(year) + 4800 - a;
  long m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// Undoes julianOf by peeling off cycles: 146097 days make 400 years, 1461 days make 4. Then e is
// the day counted from March 1 and m the month from March, so m / 10 is 1 just for January and
// February, which puts them into the next calendar year.
void civilOf(long julian, int* year, int* month, int* day) {
  long a = julian + 32044;
  long b = (4 * a + 3) / 146097;
  long c = a - 146097 * b / 4;
  long d = (4 * c + 3) / 1461;
  long e = c - 1461 * d / 4;
  long m = (5 * e + 2) / 153;
  *day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  *month = static_cast<int>(m + 3 - 12 * (m / 10));
  *year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

bool isValid(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= last;
}

void writeDate8(char* out, long julian) {
  if (julian <= 0) {
    std::memset(out, ' ', 8);
    return;
  }
  int y, m, d;
  civilOf(julian, &y, &m, &d);
  // The text has four places for the year, so a day after 9999-12-31 is written as no date.
  if (y < 0 || y > 9999) {
    std::memset(out, ' ', 8);
    return;
  }
  int v[8] = {y / 1000, y / 100 % 10, y / 10 % 10, y % 10, m / 10, m % 10, d / 10, d % 10};
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>('0' + v[i]);
}

static void localNow(struct tm* out, long* ms) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  time_t t = tv.tv_sec;
  localtime_r(&t, out);
  if (ms) *ms = tv.tv_usec / 1000;
}

long todayJulian() {
  struct tm tm;
  localNow(&tm, nullptr);
  return julianOf(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

long long nowMilliseconds() {
  struct tm tm;
  long ms = 0;
  localNow(&tm, &ms);
  // A long long keeps the product with the milliseconds of a day in 64 bits even where long has
  // 32.
  long long day = julianOf(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return day * 86400000LL + ((tm.tm_hour * 60LL + tm.tm_min) * 60 + tm.tm_sec) * 1000 + ms;
}

int yearOfTwoDigits(int yy) {
  struct tm tm;
  localNow(&tm, nullptr);
  int now = tm.tm_year + 1900;
  // Starts in the current century, then moves by 100 so that the result falls between now - 79 and
  // now + 20. With now = 2024, 44 stays 2044 and 45 becomes 1945; with now = 2090, 5 goes from
  // 2005 to 2105.
  int year = now / 100 * 100 + yy;
  if (year > now + 20) year -= 100;
  if (year <= now - 80) year += 100;
  return year;
}

}  // namespace xb_date

namespace {

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// The result -1 marks a non-digit and so stays distinct from a true 0. Reading stops at the first
// one, hence at a terminator too.
int digitsAt(const char* s, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// length of the run of letter c starting at picture[i]
size_t runLength(const char* picture, size_t i) {
  size_t n = 1;
  while (picture[i + n] == picture[i]) ++n;
  return n;
}

// Fills from the right, so short numbers get leading zeros and surplus high digits drop off: 7 in
// two places is 07, 1999 in two is 99.
void putNumber(char* out, size_t n, long v) {
  for (size_t k = n; k > 0; --k) {
    out[k - 1] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
}

}  // namespace

long date4yymmddToLong(int year, int month, int day) {
  if (!xb_date::isValid(year, month, day)) return 0;
  return xb_date::julianOf(year, month, day);
}

long date4long(const char* date8) {
  if (date8 == nullptr) return 0;
  // All three parts are read before the test, so date8 must have its eight bytes even when the
  // year already fails.
  int y = digitsAt(date8, 4), m = digitsAt(date8 + 4, 2), d = digitsAt(date8 + 6, 2);
  if (y < 0 || m < 0 || d < 0) return 0;  // blanks or a text that is no date
  return date4yymmddToLong(y, m, d);
}

void date4assign(char* date8, long julian) {
  if (date8 != nullptr) xb_date::writeDate8(date8, julian);
}

void date4assignLow(char* date8, long day, int isOle) {
  constexpr long kOleDayZero = 2415019;  // Julian day of 1899-12-30
  if (date8 == nullptr) return;
  // Day 0 stays no date in both countings instead of becoming 1899-12-30; OLE day 1 becomes
  // 2415020, written 18991231.
  xb_date::writeDate8(date8, isOle ? (day == 0 ? 0 : day + kOleDayZero) : day);
}

void date4today(char* date8) {
  if (date8 != nullptr) xb_date::writeDate8(date8, xb_date::todayJulian());
}

int date4year(const char* date8) {
  int v = date8 ? digitsAt(date8, 4) : -1;
  return v < 0 ? 0 : v;
}

int date4month(const char* date8) {
  int v = date8 ? digitsAt(date8 + 4, 2) : -1;
  return v < 0 ? 0 : v;
}

int date4day(const char* date8) {
  int v = date8 ? digitsAt(date8 + 6, 2) : -1;
  return v < 0 ? 0 : v;
}

int date4dow(const char* date8) {
  long j = date4long(date8);
  if (j <= 0) return 0;
  // Sunday is 1 and Saturday 7, which leaves 0 for no date: 2451545 gives 2451546 % 7 = 6, so 7.
  return static_cast<int>((j + 1) % 7) + 1;  // Julian day 0 was a Monday
}

// Each picture character yields one output character, so result needs the picture's length plus
// one byte.
void date4format(const char* date8, char* result, const char* picture) {
  if (result == nullptr) return;
  if (picture == nullptr) picture = "";
  long j = date4long(date8);
  int y = 0, m = 0, d = 0;
  if (j > 0) xb_date::civilOf(j, &y, &m, &d);
  size_t out = 0;
  for (size_t i = 0; picture[i] != '\0';) {
    char c = picture[i];
    if (c != 'C' && c != 'Y' && c != 'M' && c != 'D') {
      result[out++] = c;
      ++i;
      continue;
    }
    size_t n = runLength(picture, i);
    // No date keeps the layout, with separators copied and the parts blank. The test also keeps m
    // = 0 away from the month table.
    if (j <= 0) {
      std::memset(result + out, ' ', n);
    } else if (c == 'M' && n >= 3) {
      const char* name = kMonthNames[m - 1];
      size_t len = std::strlen(name);
      for (size_t k = 0; k < n; ++k) result[out + k] = k < len ? name[k] : ' ';
    } else {
      long v = c == 'C' ? y / 100 : c == 'Y' ? (n <= 2 ? y % 100 : y) : c == 'M' ? m : d;
      putNumber(result + out, n, v);
    }
    out += n;
    i += n;
  }
  result[out] = '\0';
}

// Value and picture are matched by position; separators in the value are not compared. The blanks
// written first are the answer of each early return.
void date4init(char* date8, const char* value, const char* picture) {
  if (date8 == nullptr) return;
  std::memset(date8, ' ', 8);
  if (value == nullptr || picture == nullptr) return;
  size_t valueLen = std::strlen(value);
  int century = -1, year = -1, yearDigits = 0, month = -1, day = -1;
  for (size_t i = 0; picture[i] != '\0';) {
    char c = picture[i];
    size_t n = (c == 'C' || c == 'Y' || c == 'M' || c == 'D') ? runLength(picture, i) : 1;
    if (i + n > valueLen) break;
    const char* v = value + i;
    if (c == 'M' && n >= 3) {
      // Three letters tell the months apart, in either case. With no match month stays -1 and the
      // date stays blank.
      for (int k = 0; k < 12; ++k)
        if (strncasecmp(v, kMonthNames[k], 3) == 0) month = k + 1;
    } else if (c == 'C' || c == 'Y' || c == 'M' || c == 'D') {
      int num = digitsAt(v, static_cast<int>(n));
      if (num < 0) return;  // a blank or stray character in a digit place: no date
      if (c == 'C') century = num;
      if (c == 'Y') year = num, yearDigits = static_cast<int>(n);
      if (c == 'M') month = num;
      if (c == 'D') day = num;
    }
    i += n;
  }
  if (year < 0 || month < 0 || day < 0) return;
  // CCYY arrives as two runs: 1999 gives century 19 and year 99. Without a century a year of one
  // or two digits goes through the sliding window, while YYYY is taken as read.
  if (century >= 0)
    year = century * 100 + year % 100;
  else if (yearDigits <= 2)
    year = xb_date::yearOfTwoDigits(year);
  long j = date4yymmddToLong(year, month, day);
  if (j > 0) xb_date::writeDate8(date8, j);
}
