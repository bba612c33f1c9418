// Statement totals: this period's slips of a statement, the carried and settled amounts of its
// first row, and the totals written into every row.
#include "getths.h"
#include "posting_fixture.h"

namespace {

class Statements : public PostingFolder {
 protected:
  void SetUp() override {
    PostingFolder::SetUp();
    open({{chk_sys, "SYS_MAST"}, {chk_mio, "MIO_MAST"}, {chk_inc, "INC_MAST"}, {chk_out, "OUT_MAST"},
          {chk_obk, "OBK_MAST"}, {chk_pay, "PAY_MAST"}, {chk_inp, "INP_MAST"}, {chk_ibk, "IBK_MAST"}});
  }
  void settings(const char* monTax1) { append("SYS_MAST", {{"SEQ_NO", "01"}, {"MON_TAX1", monTax1}}); }
  // A slip: its header and n movement lines attached to the statement.
  void slip(const char* head, const char* numberField, const char* ioWay, const char* isCus,
            const char* no, const char* incNo, double tot, double tax, int lines = 1) {
    append(head, {{numberField, no}, {"TOT_SUM", std::to_string(tot)}, {"TAX_SUM", std::to_string(tax)}});
    for (int i = 1; i <= lines; ++i)
      append("MIO_MAST", {{"IO_C", std::string(1, ioWay[0])}, {"WAY_C", std::string(1, ioWay[1])},
                          {"MIO_NO", no}, {"SEQ_NO", "0" + std::to_string(i)}, {"INC_NO", incNo},
                          {"IS_CUS", isCus}});
  }
  long row(const char* table, const char* numberField, const char* no, const char* seq,
           FieldValues more = {}) {
    long r = append(table, {{numberField, no}, {"SEQ_NO", seq}});
    if (more.size()) change(table, r, more);
    return r;
  }
  void run(const char* ioC, const char* no) {
    GetThs g;
    run(g, ioC, no);
  }
  void run(GetThs& g, const char* ioC, const char* no) {
    g.assignCb(&cb);
    g.assignIoC(ioC);
    g.assignIncNo(no);
    g.process();
    g.getMem();
    EXPECT_EQ(g.repVar(), 0);
  }
};

// Two sales slips and a return, carried 100, no tax at settlement: the statement is settled when
// what was received equals what is due; every row gets the same totals.
TEST_F(Statements, ReceivableWithoutMonthlyTax) {
  settings("");
  slip("OUT_MAST", "OUT_NO", "2A", "1", "D1015001", "D1031001", 1000, 50, 3);  // counts once
  slip("OUT_MAST", "OUT_NO", "2A", "1", "D1015002", "D1031001", 500, 25);
  slip("OBK_MAST", "OBK_NO", "1B", "1", "D1016001", "D1031001", 200, 10);
  slip("OUT_MAST", "OUT_NO", "2A", "1", "D1017001", "D1031002", 999, 9);  // another statement
  slip("INP_MAST", "INP_NO", "1A", "2", "D1017002", "D1031001", 777, 7);  // the other side
  long r1 = row("INC_MAST", "INC_NO", "D1031001", "01",
                {{"LAS_YET", "100"}, {"HAD_SUM", "1465"}, {"ELS_TAX", "0"}});
  long r2 = row("INC_MAST", "INC_NO", "D1031001", "02");
  long r3 = row("INC_MAST", "INC_NO", "D1031001", "03");
  long other = row("INC_MAST", "INC_NO", "D1031002", "01");

  GetThs g;
  run(g, "1", "D1031001");
  EXPECT_DOUBLE_EQ(g.getThsSum(), 1300);
  EXPECT_DOUBLE_EQ(g.getThsGod(), 1500);
  EXPECT_DOUBLE_EQ(g.getThsBak(), 200);
  EXPECT_DOUBLE_EQ(g.getThsTax(), 65);
  for (long r : {r1, r2, r3}) {
    EXPECT_DOUBLE_EQ(num("INC_MAST", r, "THS_SAL"), 1300);
    EXPECT_DOUBLE_EQ(num("INC_MAST", r, "LAS_YET"), 100);
    EXPECT_DOUBLE_EQ(num("INC_MAST", r, "TOT_SAL"), 1400);
    EXPECT_DOUBLE_EQ(num("INC_MAST", r, "THS_TAX"), 65);
    EXPECT_DOUBLE_EQ(num("INC_MAST", r, "TOT_TAX"), 65);
    EXPECT_DOUBLE_EQ(num("INC_MAST", r, "MST_SUM"), 1465);
    EXPECT_DOUBLE_EQ(num("INC_MAST", r, "OFF_SUM"), 0);
    EXPECT_EQ(str("INC_MAST", r, "END_C"), "1");
  }
  EXPECT_DOUBLE_EQ(num("INC_MAST", other, "MST_SUM"), 0);
  EXPECT_EQ(g.valid(), 0);

  // Less received: the difference stays open.
  change("INC_MAST", r1, {{"HAD_SUM", "1000"}});
  run("1", "D1031001");
  EXPECT_DOUBLE_EQ(num("INC_MAST", r3, "OFF_SUM"), 465);
  EXPECT_EQ(str("INC_MAST", r3, "END_C"), "");
}

// With tax at settlement the monthly tax is 5 % of the net rounded to a whole amount, and it
// replaces the stored one; it is added to the slips' own tax.
TEST_F(Statements, ReceivableWithMonthlyTax) {
  settings("1");
  slip("OUT_MAST", "OUT_NO", "2A", "1", "D1015001", "D1031001", 1310, 0);
  long r = row("INC_MAST", "INC_NO", "D1031001", "01", {{"ELS_TAX", "500"}, {"LAS_TAX", "4"}});
  run("1", "D1031001");
  EXPECT_DOUBLE_EQ(num("INC_MAST", r, "ELS_TAX"), 66);  // 65.5 rounded half up
  EXPECT_DOUBLE_EQ(num("INC_MAST", r, "TOT_TAX"), 70);
  EXPECT_DOUBLE_EQ(num("INC_MAST", r, "MST_SUM"), 1380);

  // More returned than sold: below zero the tax is cut toward zero, halves and all.
  struct {
    const char *head, *field, *ioWay, *no;
    double tot, net, elsTax;
  } cases[] = {
      {"OBK_MAST", "OBK_NO", "1B", "D1016001", 2620, -1310, -65},  // -65.5
      {"OUT_MAST", "OUT_NO", "2A", "D1015002", 20, -1290, -64},    // -64.5
      {"OBK_MAST", "OBK_NO", "1B", "D1016002", 7, -1297, -64},     // -64.85
  };
  for (auto& c : cases) {
    slip(c.head, c.field, c.ioWay, "1", c.no, "D1031001", c.tot, 0);
    GetThs g;
    run(g, "1", "D1031001");
    EXPECT_DOUBLE_EQ(g.getThsSum(), c.net) << c.no;
    EXPECT_DOUBLE_EQ(num("INC_MAST", r, "ELS_TAX"), c.elsTax) << c.no;
  }
}

// A payable statement counts purchases and purchase returns of the supplier side only; the
// carried amounts set between getMem and repVar are the ones written.
TEST_F(Statements, PayableWithCarriedAmounts) {
  settings("");
  slip("INP_MAST", "INP_NO", "1A", "2", "D1015001", "D1031001", 800, 40);
  slip("IBK_MAST", "IBK_NO", "2B", "2", "D1016001", "D1031001", 100, 5);
  slip("OUT_MAST", "OUT_NO", "2A", "1", "D1015002", "D1031001", 999, 9);  // a receivable slip
  long r = row("PAY_MAST", "PAY_NO", "D1031001", "01", {{"OVR_SUM", "20"}, {"YET_SUM", "10"}});
  GetThs g;
  g.assignCb(&cb);
  g.assignIoC("2");
  g.assignIncNo("D1031001");
  g.process();
  g.getMem();
  g.setLasYet(50);
  g.setLasOvr(30);
  EXPECT_EQ(g.repVar(), 0);
  EXPECT_DOUBLE_EQ(g.getThsSum(), 700);
  EXPECT_DOUBLE_EQ(num("PAY_MAST", r, "TOT_SAL"), 720);  // 700 + 50 - 30
  EXPECT_DOUBLE_EQ(num("PAY_MAST", r, "TOT_TAX"), 35);
  EXPECT_DOUBLE_EQ(num("PAY_MAST", r, "MST_SUM"), 755);
  EXPECT_DOUBLE_EQ(num("PAY_MAST", r, "OFF_SUM"), 765);  // 755 - 0 - 10 + 20
  EXPECT_EQ(g.valid(), 0);
}

// A statement number that no row has: the slips are still summed, nothing is written. A slip
// whose header is missing adds nothing.
TEST_F(Statements, MissingRowsAndHeaders) {
  settings("");
  slip("OUT_MAST", "OUT_NO", "2A", "1", "D1015001", "D1031009", 100, 5);
  append("MIO_MAST", {{"IO_C", "2"}, {"WAY_C", "A"}, {"MIO_NO", "D1015777"}, {"INC_NO", "D1031009"},
                      {"IS_CUS", "1"}});
  GetThs g;
  run(g, "1", "D1031009");
  EXPECT_DOUBLE_EQ(g.getThsSum(), 100);
  EXPECT_EQ(d4recCount(table("INC_MAST")), 0);
}

// The rows are written under the statement table's lock: while another user holds it and the
// wait is given up, nothing is written.
TEST_F(Statements, RowsAreWrittenUnderTheTableLock) {
  settings("");
  slip("OUT_MAST", "OUT_NO", "2A", "1", "D1015001", "D1031001", 100, 5);
  long r = row("INC_MAST", "INC_NO", "D1031001", "01");
  Code4 other;
  Data4* theirs = lockedByAnother(other, "INC_MAST");
  ASSERT_NE(theirs, nullptr);
  esc_on_wait = true;
  GetThs g;
  g.assignCb(&cb);
  g.assignIoC("1");
  g.assignIncNo("D1031001");
  g.process();
  g.getMem();
  EXPECT_EQ(g.repVar(), -1);
  EXPECT_DOUBLE_EQ(num("INC_MAST", r, "MST_SUM"), 0);
  d4unlock(theirs);
  code4close(&other);
  esc_on_wait = false;
  EXPECT_EQ(g.repVar(), 0);
  EXPECT_DOUBLE_EQ(num("INC_MAST", r, "MST_SUM"), 105);
}

}  // namespace
