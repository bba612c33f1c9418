// The stock count and the ledger rebuild over real tables: what the running figures are after
// them, written by hand from the moving-average rule.
#include <string>
#include <vector>

#include "P0traday.h"
#include "mat_mast/mat_stock.h"
#include "posting_fixture.h"

namespace {

class Stock : public PostingFolder {
 protected:
  void SetUp() override {
    PostingFolder::SetUp();
    open({{chk_mat, "MAT_MAST"}, {chk_mio, "MIO_MAST"}});
  }
  void TearDown() override {
    qmt::setToday(nullptr);
    PostingFolder::TearDown();
  }
  long product(const char* code, const char* factor, const char* cost, const char* isStk = "Y") {
    return append("MAT_MAST", {{"MAT_NO", code}, {"TRA_AMOU", factor}, {"UNIT_COST", cost},
                               {"IS_STK", isStk}, {"UNIT", "PCS"}, {"UNIT1", "BOX"}});
  }
  // A movement line as a slip writes it; cal "1" with figures makes it an already computed line.
  long line(const char* ioWay, const char* mat, const char* day, double amou, double price,
            const char* unit = "1", double factor = 1, const char* cal = " ", double cum = 0) {
    return append("MIO_MAST",
                  {{"IO_C", std::string(1, ioWay[0])}, {"WAY_C", std::string(1, ioWay[1])},
                   {"MAT_NO", mat}, {"MAT_NO1", mat}, {"MIO_DAY", day},
                   {"AMOU", std::to_string(amou)}, {"PRICE", std::to_string(price)},
                   {"UNIT_C", unit}, {"TRA_AMOU", std::to_string(factor)}, {"CAL_C", cal},
                   {"CUM_AMOU", std::to_string(cum)}, {"CUM_SUM", std::to_string(cum)},
                   {"MIO_SUM", std::to_string(cum)}});
  }
  struct Figures {
    long rec;
    double cumAmou, cumSum, mioSum;
  };
  void expectFigures(const std::vector<Figures>& want, const char* what) {
    for (const Figures& f : want) {
      EXPECT_DOUBLE_EQ(num("MIO_MAST", f.rec, "CUM_AMOU"), f.cumAmou) << what << " line " << f.rec;
      EXPECT_DOUBLE_EQ(num("MIO_MAST", f.rec, "CUM_SUM"), f.cumSum) << what << " line " << f.rec;
      EXPECT_DOUBLE_EQ(num("MIO_MAST", f.rec, "MIO_SUM"), f.mioSum) << what << " line " << f.rec;
      EXPECT_EQ(str("MIO_MAST", f.rec, "CAL_C"), "1") << what << " line " << f.rec;
    }
  }
  // The stocktake lines of a product, as record numbers.
  std::vector<long> counts(const char* mat) {
    std::vector<long> recs;
    Data4* d = table("MIO_MAST");
    for (long r = 1; r <= d4recCount(d); ++r) {
      d4go(d, r);
      if (!d4deleted(d) && str("MIO_MAST", r, "IO_C") == "0" && str("MIO_MAST", r, "MAT_NO1") == mat)
        recs.push_back(r);
    }
    return recs;
  }
};

// A count sets the running stock to the counted quantity at the end of its day; later lines move
// on from it. Counting the same day again replaces the first count.
TEST_F(Stock, CountTwiceOnOneDay) {
  product("P1", "12", "5");
  line("1A", "P1", "20260301", 10, 6);   // 10 at 6: average 6
  long issue = line("2A", "P1", "20260310", 3, 0);
  ASSERT_EQ(kvd1::stockCount(&cb, "P1", "15/03/05", 100), 0);

  std::vector<long> c = counts("P1");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(str("MIO_MAST", c[0], "WAY_C"), "0");
  EXPECT_EQ(str("MIO_MAST", c[0], "MIO_DAY"), "20260305");
  EXPECT_EQ(str("MIO_MAST", c[0], "MAT_NO"), "P1");
  EXPECT_EQ(str("MIO_MAST", c[0], "MIO_NO"), "");
  EXPECT_DOUBLE_EQ(num("MIO_MAST", c[0], "AMOU"), 100);
  EXPECT_DOUBLE_EQ(num("MIO_MAST", c[0], "TRA_AMOU"), 1);
  // 100 counted at the average 6; then 3 issued at 6.
  expectFigures({{c[0], 100, 600, 600}, {issue, 97, 582, 18}}, "first count");
  kvd1::StockFigure s = kvd1::stockAtEndOf(&cb, "P1", "15/03/05");
  EXPECT_DOUBLE_EQ(s.base, 100);
  EXPECT_NEAR(s.packages, 100 / 12.0, 1e-9);  // 8.333 boxes of 12
  EXPECT_DOUBLE_EQ(kvd1::stockAtEndOf(&cb, "P1", "15/03/01").base, 10);
  EXPECT_DOUBLE_EQ(kvd1::stockAtEndOf(&cb, "P1", "15/03/10").base, 97);

  ASSERT_EQ(kvd1::stockCount(&cb, "P1", "15/03/05", 80.7), 0);
  c = counts("P1");
  ASSERT_EQ(c.size(), 1u) << "one count a day";
  EXPECT_DOUBLE_EQ(num("MIO_MAST", c[0], "AMOU"), 80);  // a whole number of base units
  expectFigures({{c[0], 80, 480, 480}, {issue, 77, 462, 18}}, "second count");
  EXPECT_DOUBLE_EQ(kvd1::stockAtEndOf(&cb, "P1", "15/03/31").base, 77);
}

// A count on another day stays beside the first; a slip line of the count's day entered after
// the count moves the stock on from it.
TEST_F(Stock, CountsOnTwoDaysAndALaterLineOfTheDay) {
  product("P1", "1", "2");
  long first = -1;
  ASSERT_EQ(kvd1::stockCount(&cb, "P1", "15/04/01", 20), 0);  // no stock before: standard cost 2
  ASSERT_EQ(kvd1::stockCount(&cb, "P1", "15/04/03", 5), 0);
  std::vector<long> c = counts("P1");
  ASSERT_EQ(c.size(), 2u);
  first = c[0];
  expectFigures({{first, 20, 40, 40}, {c[1], 5, 10, 10}}, "two days");
  long sale = line("2A", "P1", "20260403", 2, 0);
  ASSERT_EQ(kvd1::stockCount(&cb, "P1", "15/04/01", 20), 0);  // recomputes the chain
  EXPECT_DOUBLE_EQ(kvd1::stockAtEndOf(&cb, "P1", "15/04/03").base, 3);
  EXPECT_DOUBLE_EQ(num("MIO_MAST", sale, "CUM_AMOU"), 3);
}

// A product that keeps no stock gets its count line, but no figures.
TEST_F(Stock, CountOfAProductWithoutStock) {
  product("NS", "1", "2", "N");
  ASSERT_EQ(kvd1::stockCount(&cb, "NS", "15/04/01", 20), 0);
  std::vector<long> c = counts("NS");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(str("MIO_MAST", c[0], "CAL_C"), "");
  EXPECT_DOUBLE_EQ(kvd1::stockAtEndOf(&cb, "NS", "15/04/01").base, 0);
}

// The count waits for a slip being saved on another workstation; given up, it writes nothing.
TEST_F(Stock, CountRefusedWhileAnotherHoldsTheLedger) {
  product("P1", "1", "2");
  Code4 other;
  Data4* held = lockedByAnother(other, "MIO_MAST");
  esc_on_wait = true;
  EXPECT_EQ(kvd1::stockCount(&cb, "P1", "15/04/01", 20), -1);
  EXPECT_EQ(d4recCount(table("MIO_MAST")), 0);
  EXPECT_EQ(kvd1::rebuildLedger(&cb, nullptr, nullptr), -1);
  d4unlock(held);
  code4close(&other);
  esc_on_wait = false;
  EXPECT_EQ(kvd1::stockCount(&cb, "P1", "15/04/01", 20), 0);
  EXPECT_EQ(counts("P1").size(), 1u);
}

// The rebuild restores damaged running figures, product by product, to what the postings give;
// a product without stock is left alone; Cancel stops after the product in hand.
TEST_F(Stock, RebuildRestoresDamagedFigures) {
  product("B", "12", "1");
  product("A", "1", "2");
  product("C", "1", "1", "N");
  // Every line carries figures that are wrong and are marked as computed.
  long a1 = line("1A", "A", "20260101", 10, 3, "1", 1, "1", 999);
  long a2 = line("2A", "A", "20260102", 4, 0, "1", 1, "1", 999);
  long a3 = line("1A", "A", "20260103", 6, 5, "1", 1, "1", 999);
  long a4 = line("2A", "A", "20260104", 12, 0, "1", 1, "1", 999);
  long b1 = line("1A", "B", "20260105", 2, 24, "2", 12, "1", 999);  // two boxes of 12 at 24
  long b2 = line("2A", "B", "20260106", 6, 0, "1", 12, "1", 999);
  long c1 = line("1A", "C", "20260105", 2, 4, "1", 1, "1", 999);
  const std::vector<Figures> wantA = {
      {a1, 10, 30, 30}, {a2, 6, 18, 12}, {a3, 12, 48, 30}, {a4, 0, 0, 48}};
  const std::vector<Figures> wantB = {{b1, 24, 48, 48}, {b2, 18, 36, 12}};

  std::vector<std::string> seen;
  auto before = [&](const char* code) { seen.emplace_back(code); };
  ASSERT_EQ(kvd1::rebuildLedger(&cb, before, [] { return true; }), 0);  // cancelled at once
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::string("A").append(17, ' '));
  expectFigures(wantA, "A after cancel");
  EXPECT_DOUBLE_EQ(num("MIO_MAST", b1, "CUM_AMOU"), 999) << "B not reached";

  seen.clear();
  ASSERT_EQ(kvd1::rebuildLedger(&cb, before, [] { return false; }), 0);
  EXPECT_EQ(seen.size(), 3u);
  expectFigures(wantA, "A");
  expectFigures(wantB, "B");
  EXPECT_DOUBLE_EQ(num("MIO_MAST", c1, "CUM_AMOU"), 999) << "no stock kept";
}

// An empty product table: nothing to walk.
TEST_F(Stock, RebuildOfNoProducts) {
  int steps = 0;
  EXPECT_EQ(kvd1::rebuildLedger(&cb, [&](const char*) { ++steps; }, nullptr), 0);
  EXPECT_EQ(steps, 0);
}

}  // namespace
