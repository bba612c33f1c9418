// Stock status: the stock at the start of a day, and the stock before a line being edited.
#include "posting_fixture.h"
#include "stkcur00.h"

namespace {

class Status : public PostingFolder {
 protected:
  void SetUp() override {
    PostingFolder::SetUp();
    open({{chk_mat, "MAT_MAST"}, {chk_mio, "MIO_MAST"}});
    append("MAT_MAST", {{"MAT_NO", "P1"}, {"UNIT", "PCS"}, {"UNIT1", "BOX"}, {"TRA_AMOU", "12"}});
    append("MAT_MAST", {{"MAT_NO", "SAME"}, {"UNIT", "PCS"}, {"UNIT1", "PCS"}, {"TRA_AMOU", "0"}});
  }
  // A line with its ledger figures already computed.
  long line(const char* ioWay, const char* mat, const char* day, double amou, double price,
            double cumAmou, double cumSum, double mioSum, const char* unit = "1", double tra = 12) {
    return append("MIO_MAST", {{"IO_C", std::string(1, ioWay[0])}, {"WAY_C", std::string(1, ioWay[1])},
                               {"MAT_NO1", mat}, {"MIO_DAY", day}, {"AMOU", std::to_string(amou)},
                               {"PRICE", std::to_string(price)}, {"UNIT_C", unit},
                               {"TRA_AMOU", std::to_string(tra)}, {"CUM_AMOU", std::to_string(cumAmou)},
                               {"CUM_SUM", std::to_string(cumSum)}, {"MIO_SUM", std::to_string(mioSum)},
                               {"CAL_C", "1"}});
  }
  StkCurStat00 status(const char* mat, const char* rocDay, long rec = 0) {
    StkCurStat00 s;
    s.assignCb(&cb);
    s.assignMatNo(mat);
    s.assignMioDay(rocDay);
    s.assignFidRec(rec);
    s.process();
    return s;
  }
};

// The stock at the start of a day leaves out every movement of that day; the day after counts them.
TEST_F(Status, StartOfDay) {
  line("1A", "P1", "20050309", 36, 1, 36, 36, 36);
  line("2A", "P1", "20050310", 12, 0, 24, 24, 12);
  line("1A", "OTHER", "20050301", 5, 1, 5, 5, 5);
  struct {
    const char* day;
    double qty, packages, price;
  } cases[] = {{"94/03/09", 0, 0, 0}, {"94/03/10", 36, 3, 1}, {"94/03/11", 24, 2, 1}, {"95/01/01", 24, 2, 1}};
  for (auto& c : cases) {
    StkCurStat00 s = status("P1", c.day);
    EXPECT_DOUBLE_EQ(s.getCurAmou(), c.qty) << c.day;
    EXPECT_DOUBLE_EQ(s.getCurAmou1(), c.packages) << c.day;
    EXPECT_DOUBLE_EQ(s.getPrice(), c.price) << c.day;
    EXPECT_DOUBLE_EQ(s.getTraAmou(), 12);
    EXPECT_STREQ(s.getUnit(), "PCS ");
    EXPECT_STREQ(s.getUnit1(), "BOX ");
    EXPECT_EQ(s.sameUnit, 0);
  }
  // A product without lines, or unknown: 0, factor 1, blank units for the unknown one.
  StkCurStat00 same = status("SAME", "94/03/11");
  EXPECT_EQ(same.sameUnit, 1);
  EXPECT_DOUBLE_EQ(same.getTraAmou(), 1);
  StkCurStat00 ghost = status("GHOST", "94/03/11");
  EXPECT_DOUBLE_EQ(ghost.getCurAmou(), 0);
  EXPECT_STREQ(ghost.getUnit(), "    ");
  EXPECT_DOUBLE_EQ(ghost.getTraAmou(), 1);
}

// The stock before an edited line backs that line out by its kind; the product is the line's.
TEST_F(Status, BeforeAnEditedLine) {
  long first = line("00", "P1", "20050301", 7, 0, 7, 21, 21, "1");   // stocktake, no line before
  long rec = line("1A", "P1", "20050302", 10, 5, 40, 230, 50, "1");  // receipt of 10 at 5
  long adj = line("11", "P1", "20050303", 2, 0, 42, 241.5, 11.5, "1");  // adjustment: no price
  long iss = line("2A", "P1", "20050304", 4, 0, 38, 218.5, 23, "1");
  long pkg = line("2A", "P1", "20050305", 1, 0, 26, 149.5, 69, "2", 12);  // one box of 12
  long cnt = line("00", "P1", "20050306", 30, 0, 30, 172.5, 172.5, "1");
  long empty = line("2A", "P1", "20050307", 30, 0, 0, 0, 172.5, "1");
  struct {
    long rec;
    double qty, price;
  } cases[] = {
      {rec, 30, 6},          // 40 - 10, 230 - 50
      {adj, 40, 230 / 40.0}, // its MIO_SUM is backed out, not PRICE x AMOU
      {iss, 42, 241.5 / 42}, // issue: its quantity and value added back
      {pkg, 38, 218.5 / 38}, // a package line counts AMOU x TRA_AMOU
      {cnt, 26, 149.5 / 26}, // stocktake: the line before it
      {first, 7, 3},         // stocktake without a line before: the count at its value
      {empty, 30, 172.5 / 30},
  };
  for (auto& c : cases) {
    StkCurStat00 s = status("WRONG", "", c.rec);
    EXPECT_DOUBLE_EQ(s.getCurAmou(), c.qty) << "line " << c.rec;
    EXPECT_DOUBLE_EQ(s.getPrice(), c.price) << "line " << c.rec;
    EXPECT_STREQ(s.getUnit1(), "BOX ") << "the product is the edited line's";
  }
}

// A quantity of 0 has no average cost, whatever the value.
TEST_F(Status, ZeroQuantityHasNoPrice) {
  line("2A", "P1", "20050301", 0, 0, 0, -15, 15);
  StkCurStat00 s = status("P1", "94/03/02");
  EXPECT_DOUBLE_EQ(s.getCurAmou(), 0);
  EXPECT_DOUBLE_EQ(s.getPrice(), 0);
}

}  // namespace
