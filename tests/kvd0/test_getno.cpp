// Document numbering: the day counters of AUT_MAST from 2004-10-10 on, the document table before.
#include "GetNo00.h"
#include "posting_fixture.h"

namespace {

class Numbering : public PostingFolder {
 protected:
  void SetUp() override {
    PostingFolder::SetUp();
    open({{chk_aut, "AUT_MAST"}, {chk_mio, "MIO_MAST"}});
  }
  // A number as a sales slip of that day asks for it; "" when refused.
  std::string next(const char* word, const char* day, const char* code, const char* kind = "2A") {
    GetNo00 g;
    g.assignCb(&cb);
    g.select2("MIO_MAST", "test", __LINE__);
    g.order("MIO_MAST");
    g.assignKeyStr(kind);
    g.assignNoExp("MIO_NO");
    g.assignKeyExp("IO_C+WAY_C");
    g.assignNoDay(code);
    g.assignAUT_NO(word);
    g.assignAUT_DAY(day);
    if (g.process() != 0) {
      EXPECT_STREQ(g.getNo(), "        ");
      return "";
    }
    return g.getNo();
  }
  int counter(const char* word, const char* day) {
    GetNo00 g;
    g.assignCb(&cb);
    g.assignAUT_NO(word);
    g.assignAUT_DAY(day);
    return g.getSeqN();
  }
  void typed(const char* word, const char* day, const char* number) {
    GetNo00 g;
    g.assignCb(&cb);
    g.assignAUT_NO(word);
    g.assignAUT_DAY(day);
    g.assignMIO_NO(number);
    g.chkSEQ();
  }
  void slipLine(const char* ioWay, const char* no) {
    append("MIO_MAST", {{"IO_C", std::string(1, ioWay[0])}, {"WAY_C", std::string(1, ioWay[1])},
                        {"MIO_NO", no}, {"SEQ_NO", "01"}});
  }
};

// The first sales slip of a day creates its counter; counters are apart per kind word and day.
TEST_F(Numbering, CountersPerKindAndDay) {
  EXPECT_EQ(counter("OUT", "20041015"), 0);
  EXPECT_EQ(d4recCount(table("AUT_MAST")), 0) << "getSeqN creates nothing";
  EXPECT_EQ(next("OUT", "20041015", "D1015"), "D1015001");
  EXPECT_EQ(next("OUT", "20041015", "D1015"), "D1015002");
  EXPECT_EQ(next("INP", "20041015", "D1015", "1A"), "D1015001");
  EXPECT_EQ(next("OUT", "20041016", "D1016"), "D1016001");
  EXPECT_EQ(counter("OUT", "20041015"), 2);
  EXPECT_EQ(counter("OU", "20041015"), 0);
  EXPECT_EQ(next("OU", "20041015", "D1015"), "D1015001") << "a short kind word is padded";
  EXPECT_EQ(str("AUT_MAST", 1, "AUT_NO"), "OUT");
  EXPECT_EQ(str("AUT_MAST", 1, "AUT_DAY"), "20041015");
  EXPECT_TRUE(boxes.empty());
}

// 998 gives 999; the next is refused with the message and the counter stays 999.
TEST_F(Numbering, NineHundredNinetyNineADay) {
  append("AUT_MAST", {{"AUT_NO", "OUT"}, {"AUT_DAY", "20051231"}, {"SEQ_NO", "998"}});
  EXPECT_EQ(next("OUT", "20051231", "E1231"), "E1231999");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(next("OUT", "20051231", "E1231"), "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("每日單號不得大於999張!"), std::string::npos);
  EXPECT_EQ(counter("OUT", "20051231"), 999);
}

// From 2027 the year codes are lower case: the counters stay in use and the numbers sort after
// those of 2026.
TEST_F(Numbering, AcrossTwoThousandTwentySixAndSeven) {
  std::string last = next("OUT", "20261231", "Z1231");
  std::string first = next("OUT", "20270101", "a0101");
  EXPECT_EQ(last, "Z1231001");
  EXPECT_EQ(first, "a0101001");
  EXPECT_LT(last, first);
  EXPECT_EQ(next("OUT", "20270101", "a0101"), "a0101002");
  EXPECT_EQ(next("OUT", "20521231", "z1231"), "z1231001");
  EXPECT_EQ(counter("OUT", "20270101"), 2);
}

// Before 2004-10-10 a number continues the day's highest number of its kind in the table.
TEST_F(Numbering, OlderDatesContinueTheTable) {
  EXPECT_EQ(next("OUT", "20040915", "D0915"), "D0915001");
  // A record of another kind that sorts last, with a number of that day, is not continued.
  slipLine("1B", "D0915009");
  EXPECT_EQ(next("OUT", "20040915", "D0915"), "D0915001");
  slipLine("2A", "D0915006");
  slipLine("2A", "D0915007");
  slipLine("2A", "D0916001");
  EXPECT_EQ(next("OUT", "20040915", "D0915"), "D0915008");
  // The day before sorts last: a new day starts at 001.
  EXPECT_EQ(next("OUT", "20040920", "D0920"), "D0920001");
  // Before 1991 the year code is "!".
  slipLine("2A", "!0101004");
  EXPECT_EQ(next("OUT", "19900101", "!0101"), "!0101005");
  // The table path has the same limit.
  slipLine("2A", "D0921999");
  EXPECT_EQ(next("OUT", "20040921", "D0921"), "");
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(d4recCount(table("AUT_MAST")), 0) << "older dates never touch the counters";
}

// A typed number raises the day's counter to its sequence when that is higher.
TEST_F(Numbering, TypedNumbersRaiseTheCounter) {
  struct {
    const char* day;
    double before;  // -1: no counter
    const char* typed;
    int after;
  } cases[] = {{"20041011", 3, "D1011005", 5}, {"20041012", 7, "D1012005", 7}, {"20041013", -1, "D1013005", 5},
               {"20041014", 3, "D101405", 3}, {"20041015", -1, "D101505", 0}};
  for (auto& c : cases) {
    if (c.before >= 0)
      append("AUT_MAST", {{"AUT_NO", "OUT"}, {"AUT_DAY", c.day}, {"SEQ_NO", std::to_string(c.before)}});
    typed("OUT", c.day, c.typed);
    EXPECT_EQ(counter("OUT", c.day), c.after) << c.day;
  }
  EXPECT_EQ(next("OUT", "20041015", "D1015"), "D1015001");
}

// The counter is read and written under the counter table's lock: while another user holds it
// and the wait is given up, no number is issued and nothing changes.
TEST_F(Numbering, CounterUnderTheTableLock) {
  EXPECT_EQ(next("OUT", "20041015", "D1015"), "D1015001");
  Code4 other;
  Data4* theirs = lockedByAnother(other, "AUT_MAST");
  ASSERT_NE(theirs, nullptr);
  esc_on_wait = true;
  GetNo00 g;
  g.assignCb(&cb);
  g.assignNoDay("D1015");
  g.assignAUT_NO("OUT");
  g.assignAUT_DAY("20041015");
  EXPECT_EQ(g.process(), -1);
  EXPECT_TRUE(g.lockRefused());
  g.assignMIO_NO("D1015009");
  g.chkSEQ();
  EXPECT_TRUE(boxes.empty());
  d4unlock(theirs);
  esc_on_wait = false;
  EXPECT_EQ(counter("OUT", "20041015"), 1);
  // Numbers issued by two users in turn never repeat.
  GetNo00 mine, yours;
  for (GetNo00* n : {&mine, &yours}) {
    n->assignNoDay("D1015");
    n->assignAUT_NO("OUT");
    n->assignAUT_DAY("20041015");
  }
  mine.assignCb(&cb);
  yours.assignCb(&other);
  d4close(theirs);
  CodGeni theirCtx;
  theirCtx.assignCb(&other);
  ASSERT_EQ(theirCtx.net_use2("AUT_MAST", "test", __LINE__), 0);
  ASSERT_EQ(mine.process(), 0);
  EXPECT_STREQ(mine.getNo(), "D1015002");
  ASSERT_EQ(yours.process(), 0);
  EXPECT_STREQ(yours.getNo(), "D1015003");
  ASSERT_EQ(mine.process(), 0);
  EXPECT_STREQ(mine.getNo(), "D1015004");
  code4close(&other);
}

}  // namespace
