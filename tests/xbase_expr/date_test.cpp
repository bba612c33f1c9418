// Dates: true Julian day numbers, calendar ends, pictures in both directions.
#include <gtest/gtest.h>

#include <string>

#include "platform/xbase/d4all.h"

namespace {

// Checks the date calls, which take dates as eight-character CCYYMMDD texts and turn them into
// Julian day numbers and back. Two shared tables serve both directions: kDays for text and day
// number, kFormats for writing and reading by picture. A blank text and day 0 both mean no date,
// and impossible dates end up there too.
struct DayCase {
  const char* date8;
  long julian;
};

// The pairs sit on calendar edges: 1900 has no leap day, so February 28 and March 1 are one day
// apart.
const DayCase kDays[] = {
    {"20261219", 2461394}, {"20000101", 2451545}, {"19000228", 2415079}, {"19000301", 2415080},
    {"20000229", 2451604}, {"20240229", 2460370}, {"20241231", 2460676}, {"20250101", 2460677},
    {"00010101", 1721426}, {"99991231", 5373484},
};

TEST(Date4, JulianDayNumbersBothWays) {
  for (const DayCase& c : kDays) {
    SCOPED_TRACE(c.date8);
    EXPECT_EQ(date4long(c.date8), c.julian);
    // Eight characters and a terminator.
    char out[9] = {};
    date4assign(out, c.julian);
    EXPECT_STREQ(out, c.date8);
  }
  // no date: blanks, and texts that are no date
  EXPECT_EQ(date4long("        "), 0);
  EXPECT_EQ(date4long("20260229"), 0);
  EXPECT_EQ(date4long("20261301"), 0);
  EXPECT_EQ(date4long("2026 219"), 0);
  char out[9] = {};
  date4assign(out, 0);
  EXPECT_STREQ(out, "        ");
}

TEST(Date4, AssignLowTakesJulianOrOleDays) {
  char out[9] = {};
  date4assignLow(out, 2461394, 0);
  EXPECT_STREQ(out, "20261219");
  date4assignLow(out, 2, 1);  // OLE day 2 is 1900-01-01
  EXPECT_STREQ(out, "19000101");
  // Day 0 means no date in the OLE count too, although that count has a real day there,
  // 1899-12-30.
  date4assignLow(out, 0, 1);
  EXPECT_STREQ(out, "        ");
}

TEST(Date4, PartsAndDayOfWeek) {
  EXPECT_EQ(date4year("20261219"), 2026);
  EXPECT_EQ(date4month("20261219"), 12);
  EXPECT_EQ(date4day("20261219"), 19);
  EXPECT_EQ(date4dow("20261219"), 7);  // a Saturday
  EXPECT_EQ(date4dow("20261220"), 1);  // Sunday
  EXPECT_EQ(date4dow("        "), 0);
  EXPECT_EQ(date4yymmddToLong(2026, 12, 19), 2461394);
  EXPECT_EQ(date4yymmddToLong(2026, 2, 29), 0);
  EXPECT_EQ(date4yymmddToLong(2026, 0, 1), 0);
  // 2100 divides by 100 but not by 400, so it has no leap day, unlike 2000.
  EXPECT_EQ(date4yymmddToLong(2100, 2, 29), 0);
  EXPECT_EQ(date4yymmddToLong(2000, 2, 29), 2451604);
}

TEST(Date4, TodayIsAValidDate) {
  char d[9] = {};
  date4today(d);
  // The bound lies 394 days before 2026-12-19, so a clock set earlier fails.
  EXPECT_GT(date4long(d), 2461000);
}

struct FormatCase {
  const char* date8;
  const char* picture;
  const char* text;
};

const FormatCase kFormats[] = {
    {"20261219", "MM/DD/YY", "12/19/26"},     {"20261219", "CCYYMMDD", "20261219"},
    {"20261219", "YY/MM/DD", "26/12/19"},     {"20261219", "MMM DD, CCYY", "Dec 19, 2026"},
    {"20260105", "MMMMMMMMM DD", "January   05"}, {"20260105", "DD.MM.CCYY", "05.01.2026"},
    {"        ", "MM/DD/YY", "  /  /  "},     {"20091231", "YY/MM/DD", "09/12/31"},
};

TEST(Date4, FormatByPicture) {
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.picture);
    char out[32];
    date4format(c.date8, out, c.picture);
    EXPECT_STREQ(out, c.text);
  }
}

TEST(Date4, ReadByPicture) {
  for (const FormatCase& c : kFormats) {
    // A picture without a year cannot give the full date back.
    if (c.date8[0] == ' ' || std::string(c.picture).find("YY") == std::string::npos) continue;
    SCOPED_TRACE(c.picture);
    char d[9] = {};
    date4init(d, c.text, c.picture);
    EXPECT_STREQ(d, c.date8);
  }
  char d[9] = {};
  date4init(d, "02/30/26", "MM/DD/YY");  // no such day
  EXPECT_STREQ(d, "        ");
  date4init(d, "  /  /  ", "MM/DD/YY");
  EXPECT_STREQ(d, "        ");
  // two-digit years fall within the hundred years ending 20 years from now
  date4init(d, "01/01/99", "MM/DD/YY");
  EXPECT_STREQ(d, "19990101");
  // In 2026 the window runs from 1947 to 2046, so 30 is 2030 and 99 is 1999.
  date4init(d, "01/01/30", "MM/DD/YY");
  EXPECT_STREQ(d, "20300101");
}

}  // namespace
