// The stock ledger: UpdMio00 recomputes a product's running quantity and value at the moving
// average from its earliest marked line; DelMio00 marks the ledger after a line was removed.
#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "delmio00.h"
#include "posting_fixture.h"
#include "updmio00.h"

namespace {

// An independent replay of the rules, in hundredths held as long double integers (exact: the
// products stay below 2^64), rounding each value half away from zero.
struct ModelLine {
  long rec;
  std::string mat, day;
  char io;
  bool adj;
  long double x, price, amou;  // hundredths
  bool live = true;
};
struct ModelProduct {
  long double begQty = 0, begSum = 0, cost = 0, factor = 100;
};
struct Figures {
  long double q, v, m;
};
long double roundHalfAway(long double v) { return v < 0 ? -std::floor(-v + 0.5L) : std::floor(v + 0.5L); }

std::map<long, Figures> replay(const ModelProduct& p, std::vector<ModelLine> lines) {
  std::stable_sort(lines.begin(), lines.end(), [](auto& a, auto& b) { return a.day < b.day; });
  std::map<long, Figures> out;
  long double q = 0, v = 0;
  for (auto& l : lines) {
    if (!l.live) continue;
    long double stock = p.begQty + q, val = p.begSum + v;
    long double atAvg = stock == 0 ? roundHalfAway(l.x * p.cost / 100)
                                   : roundHalfAway(l.x * std::fabs(val) / std::fabs(stock));
    long double m = 0;
    if (l.io == '1') {
      m = l.adj ? atAvg : roundHalfAway(l.price * l.amou / 100);
      q += l.x, v += m;
    } else if (l.io == '2') {
      m = atAvg;
      q -= l.x, v -= m;
      if (p.begQty + q == 0 && p.begSum + v != 0) {
        long double r = p.begSum + v;
        m += r, v -= r;
      }
    } else if (l.io == '0') {
      m = atAvg;
      q = l.x, v = m;
    }
    out[l.rec] = {q, v, m};
  }
  return out;
}

// The roundings of amounts: exact hundredths, half away from zero.
TEST(Amounts, Roundings) {
  const auto h = Amount::ofHundredths;
  struct {
    Amount got, want;
  } cases[] = {
      {Amount::atAverage(h(100), h(1000), h(300)), h(333)},    // 1 at 10/3
      {Amount::atAverage(h(100), h(500), h(200)), h(250)},
      {Amount::atAverage(h(100), h(333), h(200)), h(167)},     // 1.665 -> 1.67
      {Amount::atAverage(h(-100), h(333), h(200)), h(-167)},
      {Amount::atAverage(h(100), h(-1600), h(-200)), h(800)},  // the average is never negative
      {Amount::times(h(1234), h(105)), h(1296)},               // 12.957 -> 12.96
      {Amount::times(h(131000), h(5)).rounded(0), h(6600)},   // 65.5 -> 66
      {Amount::times(h(-131000), h(5)).rounded(0), h(-6600)},
      {Amount::fromDouble(12.35), h(1235)},
      {Amount::fromDouble(-0.005), h(-1)},
  };
  for (auto& c : cases) EXPECT_EQ(c.got.hundredths(), c.want.hundredths());
}

class Ledger : public PostingFolder {
 protected:
  void SetUp() override {
    PostingFolder::SetUp();
    open({{chk_mat, "MAT_MAST"}, {chk_mio, "MIO_MAST"}});
  }
  void product(const std::string& no, double cost, double tra = 1, const char* stk = "Y",
               double begQty = 0, double begSum = 0) {
    append("MAT_MAST", {{"MAT_NO", no}, {"IS_STK", stk}, {"UNIT_COST", std::to_string(cost)},
                        {"TRA_AMOU", std::to_string(tra)}, {"BEG_AMOU", std::to_string(begQty)},
                        {"BEG_SUM", std::to_string(begSum)}});
  }
  // A movement line as a document writes it: CAL_C blank.
  long line(const char* ioWay, const std::string& mat, const std::string& day, double amou,
            double price = 0, const char* unit = "1", double tra = 1, const char* adj = "") {
    return append("MIO_MAST", {{"IO_C", std::string(1, ioWay[0])}, {"WAY_C", std::string(1, ioWay[1])},
                               {"MAT_NO", mat}, {"MAT_NO1", mat}, {"MIO_DAY", day},
                               {"AMOU", std::to_string(amou)}, {"PRICE", std::to_string(price)},
                               {"UNIT_C", unit}, {"TRA_AMOU", std::to_string(tra)},
                               {"IS_ADJ", adj}, {"CAL_C", ""}});
  }
  void post(const std::string& mat) {
    UpdMio00 u;
    u.assignCb(&cb);
    u.assignMatNo(mat.c_str());
    u.assignMioDay("94/03/10");
    u.process();
  }
  void removed(const std::string& mat, const char* rocDay) {
    DelMio00 d;
    d.assignCb(&cb);
    d.assignCusNo("C001");
    d.assignMatNo(mat.c_str());
    d.assignMioDay(rocDay);
    d.process();
  }
  long valid(const std::string& mat) {
    UpdMio00 u;
    u.assignCb(&cb);
    u.assignMatNo(mat.c_str());
    return u.valid();
  }
  void expectLine(long rec, double cumAmou, double cumSum, double mioSum) {
    EXPECT_DOUBLE_EQ(num("MIO_MAST", rec, "CUM_AMOU"), cumAmou) << "line " << rec;
    EXPECT_DOUBLE_EQ(num("MIO_MAST", rec, "CUM_SUM"), cumSum) << "line " << rec;
    EXPECT_DOUBLE_EQ(num("MIO_MAST", rec, "MIO_SUM"), mioSum) << "line " << rec;
    EXPECT_EQ(str("MIO_MAST", rec, "CAL_C"), "1") << "line " << rec;
  }
};

// A receipt of 5 at 12 gives 5, 60, 60; an issue of 2 then is valued at the average 12.
TEST_F(Ledger, ReceiptThenIssueAtTheAverage) {
  product("P1", 10);
  long r = line("1A", "P1", "20050310", 5, 12);
  post("P1");
  expectLine(r, 5, 60, 60);
  long i = line("2A", "P1", "20050311", 2, 99);
  post("P1");
  expectLine(i, 3, 36, 24);
  EXPECT_EQ(valid("P1"), 0);
}

// The cases of the rule, one scenario each; the figures are line by line.
TEST_F(Ledger, RulesOfTheMovingAverage) {
  // An issue from an empty stock is valued at the standard cost.
  product("EMPTY", 10);
  long e = line("2A", "EMPTY", "20050310", 3);
  post("EMPTY");
  expectLine(e, -3, -30, 30);

  // A negative value gives a positive average; the issue that empties the stock takes what is
  // left, and the value ends at minus the opening value (here 0).
  product("NEG", 10);
  long n1 = line("2A", "NEG", "20050301", 2);      // -2, -20
  long n2 = line("1A", "NEG", "20050302", 4, 1);   // 2, -16
  long n3 = line("2A", "NEG", "20050303", 2);      // average 8: 16, then the rest -32
  post("NEG");
  expectLine(n1, -2, -20, 20);
  expectLine(n2, 2, -16, 4);
  expectLine(n3, 0, 0, -16);

  // An adjustment receipt is valued at the average, not at its price.
  product("ADJ", 10);
  line("1A", "ADJ", "20050301", 4, 5);
  long a = line("11", "ADJ", "20050302", 2, 99, "1", 1, "1");
  post("ADJ");
  expectLine(a, 6, 30, 10);

  // A stocktake replaces the quantity, valued at the average before it; a stocktake line in the
  // base unit counts base units whatever the product's package factor.
  product("CNT", 10, 12);
  line("1A", "CNT", "20050301", 10, 3);            // 10 base units, 30
  long c = line("00", "CNT", "20050302", 7, 0, "", 12);
  long p = line("00", "CNT", "20050303", 1, 0, "2", 12);
  post("CNT");
  expectLine(c, 7, 21, 21);
  expectLine(p, 12, 36, 36);

  // A package line counts AMOU × its own TRA_AMOU, 0 there the product's; a base-unit line
  // counts AMOU whatever its TRA_AMOU. PRICE is per unit of the line.
  product("PKG", 1, 6);
  long k1 = line("1A", "PKG", "20050301", 2, 60, "2", 12);  // 24 base units, 120
  long k2 = line("2A", "PKG", "20050302", 1, 0, "2", 0);    // 6 base units at 5
  long k3 = line("2A", "PKG", "20050303", 3, 0, "1", 12);   // 3 base units at 5
  post("PKG");
  expectLine(k1, 24, 120, 120);
  expectLine(k2, 18, 90, 30);
  expectLine(k3, 15, 75, 15);

  // Opening figures count in the average but not in the running figures.
  product("BEG", 10, 1, "Y", 10, 50);
  long b1 = line("2A", "BEG", "20050301", 4);       // average 5
  long b2 = line("2A", "BEG", "20050302", 6);       // empties the stock: the rest goes with it
  post("BEG");
  expectLine(b1, -4, -20, 20);
  expectLine(b2, -10, -50, 30);

  for (const char* m : {"EMPTY", "NEG", "ADJ", "CNT", "PKG", "BEG"}) EXPECT_EQ(valid(m), 0) << m;
}

// A product that keeps no stock, or one missing from MAT_MAST, keeps its lines untouched.
TEST_F(Ledger, NoStockKeptLeavesLinesAlone) {
  product("NOSTK", 10, 1, "N");
  long n = line("1A", "NOSTK", "20050301", 5, 12);
  long m = line("1A", "GHOST", "20050301", 5, 12);
  post("NOSTK");
  post("GHOST");
  for (long r : {n, m}) {
    EXPECT_EQ(str("MIO_MAST", r, "CAL_C"), "");
    EXPECT_DOUBLE_EQ(num("MIO_MAST", r, "CUM_AMOU"), 0);
  }
}

// The caller's tables come back as they were: current record and tag of every open table.
TEST_F(Ledger, CallerStatesComeBack) {
  product("P1", 10);
  line("1A", "P1", "20050310", 5, 12);
  long second = line("1A", "P1", "20050311", 1, 12);
  Data4* mio = table("MIO_MAST");
  d4tagSelect(mio, d4tag(mio, "MIO_MAST"));
  d4go(mio, second);
  post("P1");
  EXPECT_EQ(d4recNo(mio), second);
  EXPECT_STREQ(t4alias(d4tagSelected(mio)), "MIO_MAST");
}

// The recalculation starts at the earliest marked day: earlier lines are not walked (their
// figures stay, even wrong ones, which the replay check finds), later ones all are.
TEST_F(Ledger, StartsAtTheEarliestMarkedDay) {
  product("P1", 10);
  long a = line("1A", "P1", "20050301", 10, 1);
  long b = line("1A", "P1", "20050305", 10, 3);
  long c = line("2A", "P1", "20050310", 5);
  post("P1");
  change("MIO_MAST", a, {{"CUM_SUM", "99"}});  // damaged, not marked
  EXPECT_EQ(valid("P1"), a);
  change("MIO_MAST", c, {{"AMOU", "4"}, {"CAL_C", ""}});
  change("MIO_MAST", b, {{"CAL_C", ""}});
  post("P1");
  EXPECT_DOUBLE_EQ(num("MIO_MAST", a, "CUM_SUM"), 99);
  expectLine(b, 20, 129, 30);  // from the stored figures of the line before its day
  EXPECT_DOUBLE_EQ(num("MIO_MAST", c, "MIO_SUM"), 25.8);
  change("MIO_MAST", a, {{"CAL_C", ""}});
  post("P1");
  expectLine(c, 16, 32, 8);
  EXPECT_EQ(valid("P1"), 0);
}

// DelMio00 marks the line the next recalculation starts from.
TEST_F(Ledger, RemovedLinesMarkTheirNeighbour) {
  product("P1", 10);
  long a = line("1A", "P1", "20050201", 10, 1);
  long b = line("1A", "P1", "20050310", 10, 2);
  long c = line("1A", "P1", "20050310", 10, 3);
  long d = line("2A", "P1", "20050320", 5);
  post("P1");
  expectLine(d, 25, 50, 10);

  // One of two lines of a day removed: the other line of that day is marked.
  remove("MIO_MAST", c);
  removed("P1", "94/03/10");
  EXPECT_EQ(str("MIO_MAST", b, "CAL_C"), "");
  EXPECT_EQ(str("MIO_MAST", a, "CAL_C"), "1");
  post("P1");
  expectLine(d, 15, 22.5, 7.5);

  // The only line of the day removed: the product's line before it in that year.
  remove("MIO_MAST", b);
  removed("P1", "94/03/10");
  EXPECT_EQ(str("MIO_MAST", a, "CAL_C"), "");
  post("P1");
  expectLine(d, 5, 5, 5);
  EXPECT_EQ(valid("P1"), 0);
}

// The only line of a day removed with nothing earlier in that year: the product's next line is
// marked, so the later lines do not keep counting the removed movement.
TEST_F(Ledger, RemovedFirstLineOfAYearMarksTheNextLine) {
  product("P1", 10);
  long a = line("1A", "P1", "20041220", 10, 1);
  long b = line("1A", "P1", "20050105", 10, 3);
  long c = line("2A", "P1", "20050120", 4);
  post("P1");
  expectLine(c, 16, 32, 8);
  remove("MIO_MAST", b);
  removed("P1", "94/01/05");
  EXPECT_EQ(str("MIO_MAST", c, "CAL_C"), "");
  EXPECT_EQ(str("MIO_MAST", a, "CAL_C"), "1");
  post("P1");
  expectLine(c, 6, 6, 4);

  // The removed line was the product's last: nothing is left to mark.
  remove("MIO_MAST", c);
  removed("P1", "94/01/20");
  EXPECT_EQ(str("MIO_MAST", a, "CAL_C"), "1");
  EXPECT_EQ(valid("P1"), 0);
}

// Receipts, issues, returns, stocktakes and adjustments of three products, entered in and out of
// date order, then back-dated and removed lines: after every posting every line of the product
// equals the replay.
TEST_F(Ledger, ScenarioAgainstTheReplay) {
  std::mt19937 rng(20050310);
  const char* kinds[] = {"1A", "1A", "1B", "2A", "2A", "2B", "11", "21", "00", "2C", "1C"};
  std::map<std::string, ModelProduct> products = {
      {"A", {0, 0, 1050, 100}}, {"B", {0, 0, 333, 1200}}, {"C", {500, 2000, 700, 100}}};
  for (auto& [no, p] : products)
    product(no, static_cast<double>(p.cost / 100), static_cast<double>(p.factor / 100),
            "Y", static_cast<double>(p.begQty / 100), static_cast<double>(p.begSum / 100));
  std::vector<ModelLine> model;
  auto check = [&](const std::string& mat) {
    std::vector<ModelLine> mine;
    for (auto& l : model)
      if (l.mat == mat) mine.push_back(l);
    auto want = replay(products[mat], mine);
    for (auto& [rec, f] : want) {
      ASSERT_DOUBLE_EQ(num("MIO_MAST", rec, "CUM_AMOU"), static_cast<double>(f.q / 100)) << mat << " line " << rec;
      ASSERT_DOUBLE_EQ(num("MIO_MAST", rec, "CUM_SUM"), static_cast<double>(f.v / 100)) << mat << " line " << rec;
      ASSERT_DOUBLE_EQ(num("MIO_MAST", rec, "MIO_SUM"), static_cast<double>(f.m / 100)) << mat << " line " << rec;
    }
    ASSERT_EQ(valid(mat), 0) << mat;
  };
  auto dayOf = [](int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "2005%02d%02d", 1 + n / 28, 1 + n % 28);
    return std::string(buf);
  };
  for (int i = 0; i < 120; ++i) {
    std::string mat(1, "ABC"[rng() % 3]);
    const char* kind = kinds[rng() % std::size(kinds)];
    // Mostly rising dates, every fifth line back-dated.
    int n = i / 2 - (i % 5 == 0 ? static_cast<int>(rng() % 20) : 0);
    if (n < 0) n = 0;
    bool pkg = rng() % 4 == 0;
    int amou = 1 + rng() % 9, tra = pkg ? static_cast<int>(rng() % 3) * 6 : 1;  // 0, 6, 12
    int price = 100 + rng() % 2000;
    bool adj = kind[1] >= '1' && kind[1] <= '9';
    long rec = line(kind, mat, dayOf(n), amou, price / 100.0, pkg ? "2" : "1", tra, adj ? "1" : "");
    long double f = !pkg ? 1 : tra ? tra : products[mat].factor / 100;
    model.push_back({rec, mat, dayOf(n), kind[0], adj, amou * f * 100, static_cast<long double>(price),
                     static_cast<long double>(amou * 100)});
    post(mat);
    check(mat);
  }
  // A line moved to an earlier day: its old day is removed (DelMio00) and its new one marked.
  for (int k = 0; k < 10; ++k) {
    ModelLine& l = model[rng() % model.size()];
    if (!l.live) continue;
    std::string oldDay = l.day;
    int n = std::max(0, (std::stoi(l.day.substr(4, 2)) - 1) * 28 + std::stoi(l.day.substr(6)) - 1 -
                            static_cast<int>(rng() % 15));
    l.day = dayOf(n);
    change("MIO_MAST", l.rec, {{"MIO_DAY", l.day}, {"CAL_C", ""}});
    char roc[16];
    std::snprintf(roc, sizeof roc, "%02d/%s/%s", std::stoi(oldDay.substr(0, 4)) - 1911,
                  oldDay.substr(4, 2).c_str(), oldDay.substr(6, 2).c_str());
    removed(l.mat, roc);
    post(l.mat);
    // The replay sorts a day's lines by entry order, as the tag does.
    std::stable_sort(model.begin(), model.end(), [](auto& a, auto& b) { return a.rec < b.rec; });
    check(l.mat);
  }
  // Removed lines re-value the later ones.
  for (int k = 0; k < 10; ++k) {
    ModelLine& l = model[rng() % model.size()];
    if (!l.live) continue;
    l.live = false;
    remove("MIO_MAST", l.rec);
    char roc[16];
    std::snprintf(roc, sizeof roc, "%02d/%s/%s", std::stoi(l.day.substr(0, 4)) - 1911,
                  l.day.substr(4, 2).c_str(), l.day.substr(6, 2).c_str());
    removed(l.mat, roc);
    post(l.mat);
    check(l.mat);
  }
}

}  // namespace
