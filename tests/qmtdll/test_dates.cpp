// Dates: the shown Republic-of-China form, the sliding window for two-digit years, the year code
// of document numbers, periods and the free date routines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "P0cdate.h"
#include "P0traday.h"
#include "platform/codepage/codepage.h"

namespace {

// Checks the date routines both ways: stored CCYYMMDD texts to the shown year/month/day form, and
// shown texts back through a window that depends on the current year. Most tests walk a table of
// inputs and expected results, often chosen at the edges where a year code, flag or century
// changes. Expected Chinese words are converted from UTF-8 to the code page under test, because
// the results are compared byte by byte. Today's date and the active code page are shared
// settings, so the fixture sets or restores them around each test and a test may change them
// freely.
std::string big5(const char* utf8) { return cp::fromUtf8(utf8, cp::kBig5); }
std::string gbk(const char* utf8) { return cp::fromUtf8(utf8, cp::kGbk); }

// Every test runs on a known "today"; the window follows the current year.
class Dates : public testing::Test {
 protected:
  void SetUp() override { qmt::setToday("20261219"); }
  // Both settings outlive a test object. Without the reset, a test that switched to code page 936
  // would leave the next one with years counted from 2000.
  void TearDown() override {
    qmt::setToday(nullptr);
    cp::setActive(cp::kBig5);
  }
};

TEST_F(Dates, ShownFormFlagsYearCodeAndReadBack) {
  struct Case {
    const char* stored;
    const char* shown;
    int hundred, beforeEra;
    const char* code;      // cFormat("AMMDD")
    const char* readBack;  // cAssign(shown, 0, 0): the sliding window of 2026
  };
  // The shown year is the year less 1911, cut to two digits: 2008 gives 97, and 2011 gives 100,
  // shown as "00" with the hundred flag. 1911 counts backwards as year 1 before the era, so it
  // shows "01" just as 1912 does. The year code is one character: "!" before 1991, 0 to 9 for 1991
  // to 2000, A to Z for 2001 to 2026, a to z for 2027 to 2052, then "~".
  const Case cases[] = {
      {"19110501", "01/05/01", 0, 1, "!0501", "20120501"},  // before the era: needs its flag
      {"19120101", "01/01/01", 0, 0, "!0101", "20120101"},
      {"19471231", "36/12/31", 0, 0, "!1231", "19471231"},
      {"19901231", "79/12/31", 0, 0, "!1231", "19901231"},
      {"19910101", "80/01/01", 0, 0, "00101", "19910101"},
      {"20001231", "89/12/31", 0, 0, "91231", "20001231"},
      {"20010101", "90/01/01", 0, 0, "A0101", "20010101"},
      {"20081215", "97/12/15", 0, 0, "H1215", "20081215"},
      {"20101231", "99/12/31", 0, 0, "J1231", "20101231"},
      {"20110101", "00/01/01", 1, 0, "K0101", "20110101"},
      {"20261231", "15/12/31", 1, 0, "Z1231", "20261231"},
      {"20270101", "16/01/01", 1, 0, "a0101", "20270101"},
      {"20461231", "35/12/31", 1, 0, "t1231", "20461231"},  // 20 years ahead: still in the window
      {"20470101", "36/01/01", 1, 0, "u0101", "19470101"},  // beyond it: needs its flag
      {"20521231", "41/12/31", 1, 0, "z1231", "19521231"},
      {"20530101", "42/01/01", 1, 0, "~0101", "19530101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Cdate d(c.stored);
    EXPECT_STREQ(d.cFormat(), c.shown);
    EXPECT_EQ(d.hundredFlag(), c.hundred);
    EXPECT_EQ(d.beforeEraFlag(), c.beforeEra);
    EXPECT_STREQ(d.cFormat("AMMDD"), c.code);
    EXPECT_STREQ(d.cFormat("CCYYMMDD"), c.stored);
    Cdate window;
    window.cAssign(c.shown, 0, 0);
    EXPECT_STREQ(window.str(), c.readBack);
    // A set flag the date was shown with reads it back as the same date; both flags 0 mean
    // "hundred not known", read through the window.
    Cdate flagged;
    // For 2047 the shown text is "36/01/01"; the hundred flag makes it 100 + 36 + 1911 = 2047,
    // while the window alone gives 1947.
    flagged.cAssign(c.shown, c.hundred, c.beforeEra);
    EXPECT_STREQ(flagged.str(), c.hundred || c.beforeEra ? c.stored : c.readBack);
  }
}

TEST_F(Dates, YearCodesStayInOrder) {
  // A document number's date code sorts as its date does, 1991 to 2052.
  std::string previous;
  // The 62 years use up the ten digits, 26 capitals and 26 small letters, which rise in that order
  // in ASCII. The empty start value sorts before the first code, so 1991 passes too.
  for (int year = 1991; year <= 2052; ++year) {
    Cdate d((std::to_string(year) + "0101").c_str());
    std::string code = d.cFormat("AMMDD");
    EXPECT_LT(previous, code) << year;
    previous = code;
  }
}

TEST_F(Dates, WindowFollowsTheCurrentYear) {
  struct Case {
    const char* today;
    const char* yy;
    int year;
  };
  // The window covers 100 years and ends 20 years after the current one. With today in 2026 it
  // runs from 1947 to 2046, so "15" is 2026 and "40" is 1951. In 2010 it ends at 2030, which is
  // why "19" gives 2030 but "20" falls back to 1931.
  const Case cases[] = {
      {"20261219", "15", 2026}, {"20261219", "40", 1951}, {"20261219", "00", 2011},
      {"20261219", "99", 2010}, {"20101231", "19", 2030}, {"20101231", "20", 1931},
      {"20110101", "00", 2011}, {"20300101", "39", 2050}, {"20300101", "40", 1951},
  };
  for (const Case& c : cases) {
    qmt::setToday(c.today);
    EXPECT_EQ(qmt::yearOfYy(qmt::twoDigits(c.yy)), c.year) << c.today << " " << c.yy;
  }
}

TEST_F(Dates, PicturesAndOtherForms) {
  Cdate d("20081215");
  EXPECT_STREQ(d.cFormat("YY/MM"), "97/12");
  EXPECT_STREQ(d.cFormat("CYY/MM/DDA"), " 97/12/1");  // at most 8 characters
  Cdate later("20270315");
  // C is the hundreds digit of the shown year: 2027 is year 116, while 2008 is year 97 and gets a
  // blank there.
  EXPECT_STREQ(later.cFormat("CYY/MM"), "116/03");
  Cdate none;
  EXPECT_STREQ(none.cFormat(), "        ");
  EXPECT_STREQ(none.cFormat("AMMDD"), "     ");
  EXPECT_STREQ(none.cFormat("CCYYMMDD"), "        ");
  // Day 00 makes the whole date count as blank, although its year and month are valid.
  Cdate dayZero("20081200");
  EXPECT_STREQ(dayZero.cFormat(), "        ");
  // Typed texts beginning with a blank are no date; the object's own result may be passed in.
  d.cAssign("  /  /  ", 0, 0);
  EXPECT_TRUE(d.isBlank());
  Cdate own("20270102");
  own.cAssign(own.cFormat(), own.hundredFlag(), own.beforeEraFlag());
  EXPECT_STREQ(own.str(), "20270102");
  // The compiler's build date, and the century move of eAssign.
  Cdate built;
  // The day is padded with a blank here and must still be stored as 09. With a last argument of 1,
  // the year 1999 below moves on to 2099.
  built.eAssign("Dec  9 2026", "MMM DD CCYY", 0);
  EXPECT_STREQ(built.str(), "20261209");
  built.eAssign("Jan 05 1999", "MMM DD CCYY", 1);
  EXPECT_STREQ(built.str(), "20990105");
  // Day arithmetic and today.
  Cdate t;
  t.today();
  EXPECT_STREQ(t.str(), "20261219");
  --t;
  EXPECT_STREQ(t.str(), "20261218");
  t += 14;
  EXPECT_STREQ(t.str(), "20270101");
  EXPECT_EQ(std::string(t.getWek()), big5("五"));  // 2027-01-01 is a Friday
  Cdate saturday("20261219");
  EXPECT_EQ(std::string(saturday.getWek()), big5("六"));
  // A blank date gives two blanks, as wide as one Chinese character, so columns keep their width.
  EXPECT_STREQ(none.getWek(), "  ");
}

TEST_F(Dates, CodePage936ShowsTheYearFrom2000) {
  cp::setActive(cp::kGbk);
  struct Case {
    const char* stored;
    const char* shown;
    int beforeEra;
  };
  // Here the shown year is the year less 2000, and an earlier year counts backwards: 1999 shows
  // "01" with the before-era flag. Without that flag the text would read as 2001.
  const Case cases[] = {{"20081207", "08/12/07", 0}, {"20270101", "27/01/01", 0},
                        {"19990101", "01/01/01", 1}, {"20000101", "00/01/01", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Cdate d(c.stored);
    EXPECT_STREQ(d.cFormat(), c.shown);
    EXPECT_EQ(d.beforeEraFlag(), c.beforeEra);
    Cdate back;
    back.cAssign(c.shown, d.hundredFlag(), d.beforeEraFlag());
    EXPECT_STREQ(back.str(), c.stored);
  }
  EXPECT_EQ(chk_day(0, "08/02/29"), 1);
  YmLast ym;
  ym.cAssign("08", "02");
  EXPECT_STREQ(ym.getLas(), "20080229");
  Cdate saturday("20261219");
  EXPECT_EQ(std::string(saturday.getWek()), gbk("六"));
}

TEST_F(Dates, YmLastGivesTheFirstAndLastDay) {
  struct Case {
    const char* yy;
    const char* mm;
    const char* one;
    const char* las;
    const char* shownLas;
  };
  const Case cases[] = {
      {"97", "02", "20080201", "20080229", "97/02/29"},
      {"99", "12", "20101201", "20101231", "99/12/31"},
      {"00", "01", "20110101", "20110131", "00/01/31"},
      {"01", "02", "20120201", "20120229", "01/02/29"},  // 2012, not 1912
      {"15", "02", "20260201", "20260228", "15/02/28"},
      {"16", "02", "20270201", "20270228", "16/02/28"},
      {"17", "02", "20280201", "20280229", "17/02/29"},
      {"40", "02", "19510201", "19510228", "40/02/28"},
      {"97", "13", "        ", "        ", "        "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.yy) + "/" + c.mm);
    YmLast ym;
    ym.cAssign(c.yy, c.mm);
    EXPECT_STREQ(ym.getOne(), c.one);
    EXPECT_STREQ(ym.getLas(), c.las);
    EXPECT_STREQ(ym.cGetLas(), c.shownLas);
    // The row with month 13 has blank results, so there is no first day to build from its year and
    // month.
    if (c.one[0] != ' ') {
      EXPECT_EQ(std::string(ym.cGetOne()), std::string(c.yy) + "/" + c.mm + "/01");
    }
  }
  YmLast ym;
  // Only the year and month matter; the 11 is dropped and the last day of February 2027 comes
  // back.
  ym.cAssignDate("16/02/11");
  EXPECT_STREQ(ym.getLas(), "20270228");
  // With 1 the first day is that of January; with 0, below, the last day is that of December.
  ym.assignYear("16", 1);
  EXPECT_STREQ(ym.getOne(), "20270101");
  ym.assignYear("16", 0);
  EXPECT_STREQ(ym.getLas(), "20271231");
  // A stored date keeps its own year, also where its shown two digits read back otherwise.
  struct Stored {
    const char* date;
    const char* las;
    const char* shownOne;
    const char* shownLas;
  };
  const Stored stored[] = {
      {"20110215", "20110228", "00/02/01", "00/02/28"},
      {"19400515", "19400531", "29/05/01", "29/05/31"},  // "29" alone would be 2040
      {"19110215", "19110228", "01/02/01", "01/02/28"},  // before the era
  };
  for (const Stored& c : stored) {
    SCOPED_TRACE(c.date);
    ym.assignDate(c.date);
    EXPECT_STREQ(ym.getLas(), c.las);
    EXPECT_STREQ(ym.cGetOne(), c.shownOne);
    EXPECT_STREQ(ym.cGetLas(), c.shownLas);
    // getYear gives the four-digit year, so the first four characters of the stored date must come
    // back unchanged.
    EXPECT_EQ(std::string(ym.getYear()), std::string(c.date, 4));
  }
}

TEST_F(Dates, PeriodsOrderThroughTheWindow) {
  // The key is a six-digit year and month, so plain text comparison puts periods in time order. As
  // shown, "99/12" would sort after "00/01"; as keys, 201012 comes before 201101. A blank period
  // gives six blanks.
  EXPECT_EQ(qmt::periodKey("15/12"), "202612");
  EXPECT_EQ(qmt::periodKey("40/05"), "195105");
  EXPECT_LT(qmt::periodKey("99/12"), qmt::periodKey("00/01"));  // 2010 before 2011
  EXPECT_LT(qmt::periodKey("15/12"), qmt::periodKey("16/01"));
  EXPECT_EQ(qmt::periodKey("  /  "), "      ");
}

TEST_F(Dates, CheckedDatesAndTimes) {
  struct Day {
    int mode;
    const char* text;
    int expected;
  };
  // chk_day gives 1 for a valid date, -1 for a wrong one and 0 when the text begins with a blank.
  // Leap days are judged on the windowed year: "97" is 2008 and has a 29 February, "96" is 2007
  // and has none. Mode 1 reads the year as before the era.
  const Day dayCases[] = {
      {0, "97/02/29", 1},  {0, "96/02/29", -1}, {0, "00/02/29", -1}, {0, "01/02/29", 1},
      {0, "15/02/29", -1}, {0, "17/02/29", 1},  {0, "99/02/29", -1}, {0, "97/13/01", -1},
      {0, "ab/01/01", -1}, {0, " 7/01/01", 0},  {0, "97/1", -1},     {1, "01/05/01", 1},
  };
  for (const Day& c : dayCases) EXPECT_EQ(chk_day(c.mode, c.text), c.expected) << c.text;
  struct Time {
    const char* text;
    int expected;
  };
  // The results run the other way from chk_day: 0 is valid and 1 is wrong. Hour 24 is accepted
  // only as the exact end of the day, with minutes and seconds zero.
  const Time timeCases[] = {{"24:00", 0},    {"24:01", 1},    {"23:60", 1},    {"00:00", 0},
                            {"23:59:59", 0}, {"23:59:60", 1}, {"24:00:00", 0}, {"24:00:01", 1},
                            {"12:3", 1},     {"ab:cd", 1},    {"12-30", 1},    {"", 1}};
  for (const Time& c : timeCases) EXPECT_EQ(chk_tim(c.text), c.expected) << c.text;
}

TEST_F(Dates, CounterCodesFitTheirWidthAndNeverRepeat) {
  struct Case {
    int n, width;
    const char* code;
  };
  // Width 1 runs through digits, capitals and small letters. Widths 2 and 3 count in decimal
  // first, then use a capital letter followed by base-36 digits: 359 is 100 + 7 * 36 + 7, so H7,
  // and 1035 is the last two-character code, ZZ. A negative number or one past the last code fills
  // the width with "~".
  const Case cases[] = {
      {9, 1, "9"},       {35, 1, "Z"},      {36, 1, "a"},       {61, 1, "z"},     {62, 1, "~"},
      {5, 2, "05"},      {99, 2, "99"},     {100, 2, "A0"},     {359, 2, "H7"},   {360, 2, "H8"},
      {1035, 2, "ZZ"},   {1036, 2, "~~"},   {999, 3, "999"},    {1000, 3, "A00"}, {12960, 3, "J88"},
      {34695, 3, "ZZZ"}, {34696, 3, "~~~"}, {5, 4, "0005"},     {-1, 2, "~~"},
  };
  for (const Case& c : cases) {
    char buf[8];
    // The filler shows whether y4itoa writes past its width. It adds no terminator, so the string
    // below is built with an explicit length.
    std::memset(buf, '#', sizeof buf);
    y4itoa(c.n, buf, c.width);
    EXPECT_EQ(std::string(buf, c.width), c.code) << c.n << "/" << c.width;
    EXPECT_EQ(buf[c.width], '#');  // exactly width characters
  }
  for (int width : {2, 3}) {
    std::string previous;
    int last = width == 2 ? 1035 : 34695;
    for (int n = 0; n <= last; ++n) {
      // The zeroed buffer supplies the terminator that y4itoa leaves out; at width 3 the fourth
      // byte stays zero.
      char buf[4] = {};
      y4itoa(n, buf, width);
      // A strict rise proves two things at once: no code is used twice, and codes sort as their
      // numbers do.
      ASSERT_LT(previous, std::string(buf)) << n;
      previous = buf;
    }
  }
}

TEST_F(Dates, ConversionsOfTheFreeRoutines) {
  EXPECT_STREQ(tra_day1("12/07/2008"), "97/12/07");
  EXPECT_STREQ(tra_day1("01/01/2011"), "00/01/01");
  EXPECT_STREQ(tra_day1("01/01/2027"), "16/01/01");
  EXPECT_STREQ(tra_day1(" "), "        ");
  EXPECT_STREQ(tra_mdy(0, "15/12/19"), "12/19/2026");
  EXPECT_STREQ(tra_mdy(0, "40/05/01"), "05/01/1951");
  EXPECT_STREQ(tra_mdy(1, "01/05/01"), "05/01/1911");
  // The shared date results stay as they are across the next seven calls.
  char* first = tra_mdy(0, "00/01/01");
  // With the result held in first, eight results are in use at once, so the shared storage must
  // have room for at least eight.
  for (int i = 0; i < 7; ++i) tra_day1("01/01/2027");
  EXPECT_STREQ(first, "01/01/2011");
  EXPECT_STREQ(tra_day1(tra_day1("01/01/2027")), "        ");  // a shown date is no "MM/DD/CCYY"
  // A day count and back must give the same shown text, including "40", which the window puts in
  // 1951.
  for (const char* shown : {"16/01/01", "99/12/31", "00/01/01", "40/05/01"})
    EXPECT_STREQ(to_date(days(0, shown)), shown);
  // The two dates are 31 December 2026 and 1 January 2027, so the count must run on across the
  // year.
  EXPECT_EQ(days(0, "16/01/01") - days(0, "15/12/31"), 1.0);
  EXPECT_EQ(get_wek("15/12/19"), 6);  // a Saturday
  EXPECT_EQ(get_wek("15/12/20"), 0);
  // The count starts at one: a birth date of today is age 1, a year earlier is 2, and a blank date
  // gives 0.
  EXPECT_EQ(get_age("15/12/19"), 1);
  EXPECT_EQ(get_age("14/12/19"), 2);
  EXPECT_EQ(get_age("  /  /  "), 0);
  char year[8];
  chi_year(year, 85);
  EXPECT_EQ(std::string(year), big5("八十五"));
  chi_year(year, 90);
  EXPECT_EQ(std::string(year), big5("九十"));
  // For 84 the result is six blanks, the width of three Big5 characters; with the terminator it
  // takes seven of the eight bytes.
  chi_year(year, 84);
  EXPECT_STREQ(year, "      ");
}

TEST_F(Dates, SpansInWords) {
  turDays00 d;
  // 400 days split into 365 + 30 + 5, so one year, one month and five days.
  d.assignDay(400);
  d.process();
  EXPECT_EQ(std::string(d.getStr()), big5("01 年01 月05 日"));
  turTime00 t;
  // Leading units that are zero are left out, but zeros after the first unit stay: 125 seconds has
  // no hours, while 3600 still shows 0 minutes and 0 seconds.
  const std::pair<double, const char*> cases[] = {
      {3725, "1時2分5秒"}, {3600, "1時0分0秒"}, {125, "2分5秒"}, {59, "59秒"}, {0, "0秒"}};
  for (auto [seconds, words] : cases) {
    t.assignSec(seconds);
    t.process();
    EXPECT_EQ(std::string(t.getStr()), big5(words)) << seconds;
  }
  cp::setActive(cp::kGbk);
  t.assignSec(3725);
  t.process();
  EXPECT_EQ(std::string(t.getStr()), gbk("1时2分5秒"));
}

}  // namespace
