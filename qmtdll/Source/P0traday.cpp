// Free date routines, YmLast, turDays00 / turTime00 and the counter codes of y4itoa.
#include "P0traday.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "P0cdate.h"
#include "P0str.h"
#include "platform/codepage/codepage.h"
#include "platform/xbase/d4all.h"

namespace qmt {
namespace {
// Reads shown dates with two-digit years, turns them into stored CCYYMMDD dates, and derives day
// counts, ages, weekdays, month ends and spans in words. chk_day, tra_mdy and days read their text
// through storedOf, which leaves the century to yearOfYy; outside the GBK code page that choice
// depends on today, so setToday can change how a date is read. Differences are taken between day
// numbers. The day set here is shared by all threads, while the text results belong to one thread
// each.
std::atomic<long> g_today{0};  // Julian day set for tests, 0: the clock

thread_local ResultRing dateResults;

std::string fourDigits(int year) {
  char y4[8];
  std::snprintf(y4, sizeof y4, "%04d", year < 0 ? 0 : year % 10000);
  return y4;
}
}  // namespace

std::string today() {
  char d[9] = {};
  long j = g_today.load();
  if (j > 0)
    date4assign(d, j);
  else
    date4today(d);
  return std::string(d, 8);
}

void setToday(const char* ccyymmdd) {
  // Null or an empty text stores 0, which returns today to the clock.
  g_today.store(ccyymmdd && *ccyymmdd ? date4long(ccyymmdd) : 0);
}

int currentYear() { return date4year(today().c_str()); }

int yearOfYy(int yy, int beforeEra) {
  if (cp::active() == cp::kGbk) return beforeEra ? 2000 - yy : 2000 + yy;
  if (beforeEra) return 1912 - yy;
  // The later reading holds while it lies at most 20 years ahead. With 2024 as the current year,
  // 33 gives 2044, while 34 would give 2045 and becomes 1945.
  return 2011 + yy - currentYear() <= 20 ? 2011 + yy : 1911 + yy;
}

int twoDigits(const char* text) {
  if (!text) return -1;
  int n = 0, digits = 0;
  std::size_t i = 0;
  while (text[i] == ' ') ++i;
  // Stops after two digits, so "113" gives 11, and " 5/" gives 5.
  for (; digits < 2 && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) n = n * 10 + text[i] - '0';
  return digits == 0 ? -1 : n;
}

std::string periodKey(const char* yyMm) {
  int yy = yyMm && yyMm[0] != ' ' ? twoDigits(yyMm) : -1;
  // A null text already has yy = -1, so strlen is not reached with it. The month is taken from
  // places 4 and 5, as in "13/05".
  if (yy < 0 || std::strlen(yyMm) < 5) return std::string(6, ' ');
  return fourDigits(yearOfYy(yy)) + std::string(yyMm + 3, 2);
}

}  // namespace qmt

namespace {

// The calendar date "CCYYMMDD" of a shown date through the year rule of mode; "" when the text
// has no year.
std::string storedOf(int mode, const char* text) {
  if (!text || text[0] == ' ' || text[0] == '\0') return {};
  std::string t = text;
  // A short text is padded so that the cuts below stay in range. A missing month or day then shows
  // up as blanks, which chk_day rejects as non-digits.
  t.resize(8, ' ');
  int yy = qmt::twoDigits(t.c_str());
  if (yy < 0) return {};
  return qmt::fourDigits(qmt::yearOfYy(yy, mode == 1)) + t.substr(3, 2) + t.substr(6, 2);
}

}  // namespace

int chk_day(int mode, const char* text) {
  // A text starting with a blank counts as not filled in and gives 0; null and an empty text give
  // -1.
  if (text && text[0] == ' ') return 0;
  std::string d = storedOf(mode, text);
  for (char c : d)
    if (c < '0' || c > '9') return -1;
  return !d.empty() && date4long(d.c_str()) > 0 ? 1 : -1;
}

int chk_tim(const char* text) {
  std::string t = text ? text : "";
  while (!t.empty() && t.back() == ' ') t.pop_back();
  // The length is settled first because part reads fixed places: 0 and 3, and 6 only when there
  // are seconds.
  if (t.size() != 5 && t.size() != 8) return 1;
  auto part = [&](std::size_t at) {
    if (t[at] < '0' || t[at] > '9' || t[at + 1] < '0' || t[at + 1] > '9') return -1;
    return (t[at] - '0') * 10 + (t[at + 1] - '0');
  };
  int h = part(0), m = part(3), s = t.size() == 8 ? part(6) : 0;
  if (t[2] != ':' || (t.size() == 8 && t[5] != ':')) return 1;
  if (h < 0 || m < 0 || s < 0 || h > 24 || m > 59 || s > 59) return 1;
  // 24:00 and 24:00:00 pass as the end of the day, 24:01 does not. Here 0 means valid.
  if (h == 24 && (m != 0 || s != 0)) return 1;
  return 0;
}

void y4itoa(int n, char* dst, int width) {
  if (!dst || width <= 0) return;
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // Fills exactly width places from the right, with leading zeros and no terminator.
  auto fill = [&](long v, int base) {
    for (int i = width - 1; i >= 0; --i) {
      dst[i] = kDigits[v % base];
      v /= base;
    }
  };
  long limit = 1;
  for (int i = 0; i < width && limit < 1000000000L; ++i) limit *= 10;
  if (n < 0) {
    std::memset(dst, '~', static_cast<std::size_t>(width));
  } else if (width == 1) {
    if (n < 62)
      dst[0] = kDigits[n];
    else
      dst[0] = '~';
  } else if (n < limit) {
    fill(n, 10);
  } else if (width == 2 && n <= 1035) {
    // Codes go on where two digits end: 100 + 260 = 360 is "A0" in base 36, and 1035 + 260 = 1295
    // is "ZZ", the last one. The first character is thus a letter, so no code equals a decimal
    // one.
    fill(n + 260, 36);
  } else if (width == 3 && n <= 34695) {
    // The same for three places: 1000 + 11960 = 12960 is "A00", and 34695 + 11960 = 46655 is
    // "ZZZ".
    fill(n + 11960, 36);
  } else {
    std::memset(dst, '~', static_cast<std::size_t>(width));
  }
}

char* tra_day1(const char* mmddccyy) {
  std::string t = mmddccyy ? mmddccyy : "";
  if (t.empty() || t[0] == ' ') return qmt::dateResults.put(std::string(8, ' '));
  t.resize(10, ' ');
  // Month, day and year are cut from places 1, 4 and 7, so "05/31/2024" is handed on as
  // "20240531".
  Cdate d((t.substr(6, 4) + t.substr(0, 2) + t.substr(3, 2)).c_str());
  return qmt::dateResults.put(d.cFormat());
}

char* tra_mdy(int mode, const char* text) {
  std::string d = storedOf(mode, text);
  if (d.empty()) return qmt::dateResults.put(std::string(10, ' '));
  return qmt::dateResults.put(d.substr(4, 2) + "/" + d.substr(6, 2) + "/" + d.substr(0, 4));
}

double days(int mode, const char* text) {
  std::string d = storedOf(mode, text);
  return d.empty() ? 0.0 : static_cast<double>(date4long(d.c_str()));
}

char* to_date(double julian) {
  Cdate d;
  d.assign(static_cast<long>(julian));
  return qmt::dateResults.put(d.cFormat());
}

int get_age(const char* birth) {
  if (!birth || (birth[0] == ' ' && birth[1] == ' ') || birth[0] == '\0') return 0;
  double born = days(0, birth);
  if (born <= 0) return 0;
  long now = date4long(qmt::today().c_str());
  // Counting starts at 1 and a year is 365 days, leap days ignored: 364 days after birth gives 1,
  // 365 days gives 2. A birth date after today gives 0 or less.
  return 1 + static_cast<int>(std::floor((now - born) / 365.0));
}

int get_wek(const char* text) {
  // 0 is Sunday and 6 Saturday: day 2451545, a Saturday, gives 2451546 % 7 = 6. A text without a
  // year counts as day 0 and gives 1.
  return static_cast<int>((static_cast<long>(days(0, text)) + 1) % 7);
}

void chi_year(char* dst, double year) {
  if (!dst) return;
  static const char* const kTens[2] = {"八十", "九十"};
  static const char* const kUnits[10] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  int y = static_cast<int>(year);
  std::string out;
  // Only whole years from 85 to 99 have words, which also keeps the index into kTens at 0 or 1.
  // Others, 85.5 included, give six blanks.
  if (y >= 85 && y <= 99 && y == year) {
    out = cp::tr(kTens[y / 10 - 8]) + cp::tr(kUnits[y % 10]);
  } else {
    out = "      ";
  }
  std::memcpy(dst, out.c_str(), out.size() + 1);
}

// ---- YmLast ------------------------------------------------------------------------------------

void YmLast::cAssign(const char* year, const char* month) {
  year_ = std::string(year ? year : "").substr(0, 2);
  month_ = std::string(month ? month : "").substr(0, 2);
  process();
}

void YmLast::cAssignDate(const char* text) {
  std::string t = text ? text : "";
  t.resize(8, ' ');
  cAssign(t.substr(0, 2).c_str(), t.substr(3, 2).c_str());
}

void YmLast::assignYear(const char* year, int first) { cAssign(year, first == 1 ? "01" : "12"); }

void YmLast::assignDate(const char* ccyymmdd) {
  // The stored date knows its year: its shown two digits are not read back through the window.
  Cdate d(ccyymmdd);
  std::string shown = d.cFormat();
  year_ = shown.substr(0, 2);
  month_ = shown.substr(3, 2);
  // A blank shown date passes 0, and process then blanks the results. Otherwise the real year goes
  // along, so the 20-year window cannot move it to another century.
  process(shown[0] == ' ' ? 0 : d.year());
}

void YmLast::process(int knownYear) {
  year_.resize(2, ' ');
  month_.resize(2, ' ');
  int yy = year_[0] == ' ' ? -1 : qmt::twoDigits(year_.c_str());
  int mm = qmt::twoDigits(month_.c_str());
  if (yy < 0 || mm < 1 || mm > 12) {
    // All five results are blanked together, so nothing from an earlier assignment remains after a
    // bad year or month.
    lasShown_ = oneShown_ = las_ = one_ = std::string(8, ' ');
    ccyy_ = std::string(4, ' ');
    return;
  }
  int year = knownYear > 0 ? knownYear : qmt::yearOfYy(yy);
  ccyy_ = qmt::fourDigits(year);
  static const int kLast[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // February 2024 gives 28 + 1 = 29.
  int last = kLast[mm - 1] + (mm == 2 && leap ? 1 : 0);
  char mmText[3] = {static_cast<char>('0' + mm / 10), static_cast<char>('0' + mm % 10), 0};
  one_ = ccyy_ + mmText + "01";
  las_ = ccyy_ + mmText + std::to_string(last);
  oneShown_ = year_ + "/" + mmText + "/01";
  Cdate d(las_.c_str());
  lasShown_ = d.cFormat();
}

// ---- spans in words ----------------------------------------------------------------------------

void turDays00::process() {
  long total = days_ > 0 ? static_cast<long>(days_) : 0;
  // Years count 365 days and months 30, so 400 days are 1 year, 1 month and 5 days. The months can
  // reach 12: 364 days are 12 months and 4 days.
  long years = total / 365, months = total % 365 / 30, rest = total % 365 % 30;
  char num[3][24];
  std::snprintf(num[0], sizeof num[0], "%02ld", years);
  std::snprintf(num[1], sizeof num[1], "%02ld", months);
  std::snprintf(num[2], sizeof num[2], "%02ld", rest);
  text_ = std::string(num[0]) + " " + cp::tr("年") + num[1] + " " + cp::tr("月") + num[2] + " " +
          cp::tr("日");
}

void turTime00::process() {
  long total = seconds_ > 0 ? static_cast<long>(seconds_) : 0;
  long h = total / 3600, m = total % 3600 / 60, s = total % 60;
  const std::string& sec = cp::tr("秒");
  const std::string& min = cp::tr("分");
  // Leading units that are zero are left out, but inner ones stay: 3605 seconds show 1 hour, 0
  // minutes and 5 seconds.
  if (total >= 3600)
    text_ = std::to_string(h) + cp::tr("時", "时") + std::to_string(m) + min + std::to_string(s) + sec;
  else if (total >= 60)
    text_ = std::to_string(m) + min + std::to_string(s) + sec;
  else
    text_ = std::to_string(s) + sec;
}
