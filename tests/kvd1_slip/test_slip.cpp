// The sales slips and sales returns driven by keys on the headless screen over a fresh data
// folder: a slip typed and saved, modified (a quantity, a removed line, a new line), renumbered
// and deleted, a sales return, settling into a receipt, and the field messages. After each run
// the rows of MIO_MAST, the header table, the customer-order line and the products' ledgers are
// compared with figures worked out by hand.
#include <gtest/gtest.h>

#include "obk_mast/obk_mast.h"
#include "out_mast/out_mast.h"
#include "slip_fixture.h"

namespace {

using Rows = std::vector<std::string>;

void sales(Code4* c, CWnd* p) { OUT_MAST(c, p, nullptr); }
void returns(Code4* c, CWnd* p) { OBK_MAST(c, p, nullptr); }

class SlipScreen : public SlipFolder {
 protected:
  void SetUp() override {
    SlipFolder::SetUp();
    term = term::Headless(100, 30);
    slipLastPeriod.clear();
    open(kTables);
    append("SYS_MAST", {{"SEQ_NO", "01"}, {"OUT_ORD", "Y"}, {"OUT_PRT", "N"}, {"OBK_PRT", "N"}});
    append("CUS_MAST", {{"CUS_NO", "C001"}, {"NAME", "Alpha Co"}, {"ALIAS", "Alpha"}, {"ADDR1", "A1"}, {"ADDR2", "A2"}, {"EMP_NO", "E01"}});
    append("CUS_MAST", {{"CUS_NO", "C002"}, {"NAME", "Beta Co"}, {"ALIAS", "Beta"}});
    append("EMP_MAST", {{"EMP_NO", "E01"}, {"EMP_NA", "Wang"}});
    // P1 in pieces (12 to a box), P2 single, P3 in sixes.
    append("MAT_MAST", {{"MAT_NO", "P1"}, {"MAT_NAME", "Bolt"}, {"TRA_AMOU", "12"}, {"UNIT", "pc"},
                        {"UNIT1", "box"}, {"PRICE1", "100"}, {"IS_STK", "Y"}});
    append("MAT_MAST", {{"MAT_NO", "P2"}, {"MAT_NAME", "Nut"}, {"TRA_AMOU", "1"}, {"UNIT", "pc"},
                        {"UNIT1", "pc"}, {"PRICE1", "50"}, {"IS_STK", "Y"}});
    append("MAT_MAST", {{"MAT_NO", "P3"}, {"MAT_NAME", "Pin"}, {"TRA_AMOU", "6"}, {"UNIT", "pc"},
                        {"UNIT1", "pack"}, {"PRICE2", "30"}, {"IS_STK", "Y"}});
    for (const char* m : {"P1", "P2", "P3"}) append("COM_MAST", {{"COM_NO", m}, {"MAT_NO", m}});
    append("CAS_MAST", {{"CAS_NO", "O0000001"}, {"SEQ_NO", "01"}, {"CUS_NO", "C001"}, {"MAT_NO", "P1"},
                        {"MAT_NO1", "P1"}, {"AMOU", "10"}, {"UNIT_C", "1"}, {"TRA_AMOU", "12"},
                        {"YET_AMOU", "10"}, {"MST_DAY", "20261210"}, {"END_C", " "}});
    // Opening stock: P1 100 at 10, P2 50 at 20 and 10 more on the 20th, P3 60 at 5.
    receipt("R1", "P1", 100, 10, "20261201");
    receipt("R2", "P2", 50, 20, "20261201");
    receipt("R3", "P3", 60, 5, "20261201");
    receipt("R4", "P2", 10, 20, "20261220");
  }
  void receipt(const char* no, const char* mat, int amou, int price, const char* day) {
    append("MIO_MAST", {{"IO_C", "1"}, {"WAY_C", "A"}, {"MIO_NO", no}, {"SEQ_NO", "01"}, {"MIO_DAY", day},
                        {"MAT_NO", mat}, {"MAT_NO1", mat}, {"UNIT_C", "1"}, {"AMOU", std::to_string(amou)},
                        {"PRICE", std::to_string(price)}, {"TRA_AMOU", "1"}, {"IS_CUS", "2"}, {"CAL_C", " "}});
  }
  void runSales(std::string_view script) {
    keys(script);
    run(sales, kTables);
  }
  void runReturns(std::string_view script) {
    keys(script);
    run(returns, kTables);
  }
  Rows slipLines(const char* kind = "2A") {
    return kindRows(kind, {"MIO_NO", "SEQ_NO", "MIO_DAY", "CUS_NO", "ORD_NO", "SEQ_NO1", "MAT_NO1", "UNIT_C", "AMOU",
                           "PRICE", "SUM", "TRA_AMOU", "INC_NO"});
  }
  Rows order() { return rows("CAS_MAST", {"CAS_NO", "SEQ_NO", "HAD_AMOU", "YET_AMOU", "OVR_AMOU", "END_C"}); }
  Rows headers(const char* t = "OUT_MAST") {
    const bool out = std::string(t) == "OUT_MAST";
    return rows(t, {out ? "OUT_NO" : "OBK_NO", out ? "OUT_DAY" : "OBK_DAY", "CUS_NO", "ACC_YM", "THR_C", "TOT_SUM",
                    "TAX_SUM", "INC_SUM", "EMP_NO"});
  }

  // Add mode, the header of a slip of 2026-12-19 for C001, up to the first line's order number.
  static constexpr const char* kHeader = "a<Enter>151219<Enter><Enter>5<Enter>C001<Enter><Enter><Enter><Enter><Enter><Enter>";
  // Line 1: order O0000001 line 01 (product P1 and the outstanding 10 proposed), 4 pieces at the
  // list price 100; line 2: P2, 3 at 50; saved.
  static constexpr const char* kTwoLines =
      "O0000001<Enter>01<Enter><Enter><Enter>4<Enter><Enter>"
      "<Enter><Enter>P2<Enter><Enter>3<Enter><Enter><^W>";

  static constexpr std::initializer_list<std::pair<int (*)(int, CodGeni*), const char*>> kTables = {
      {chk_mio, "MIO_MAST"}, {chk_out, "OUT_MAST"}, {chk_obk, "OBK_MAST"}, {chk_cus, "CUS_MAST"},
      {chk_mat, "MAT_MAST"}, {chk_com, "COM_MAST"}, {chk_cas, "CAS_MAST"}, {chk_inc, "INC_MAST"},
      {chk_emp, "EMP_MAST"}, {chk_aut, "AUT_MAST"}, {chk_sys, "SYS_MAST"}, {chk_wei, "WEI_MAST"},
      {chk_phr, "PHR_MAST"}};
};

// The slip of the two lines as saved: number Z1219001 (the day's first "OUT" number of
// 2026-12-19), amounts 400 and 150, the tax 5.
const Rows kSaved = {
    "Z1219001|01|20261219|C001|O0000001|01|P1|1|4|100|400|12|",
    "Z1219001|02|20261219|C001|||P2|1|3|50|150|1|",
};

TEST_F(SlipScreen, TwoLineSlipTypedAndSaved) {
  runSales(std::string(kHeader) + kTwoLines);
  EXPECT_EQ(boxes, Rows{}) << (under.empty() ? last : under.front());
  EXPECT_EQ(slipLines(), kSaved);
  EXPECT_EQ(headers(), (Rows{"Z1219001|20261219|C001|15/12|A|550|5|555|E01"}));
  // 4 of the 10 ordered pieces delivered.
  EXPECT_EQ(order(), (Rows{"O0000001|01|4|6|0|"}));
  // P1: 100 at 10, then 4 out at the average 10. P2: 3 out at 20 on the 19th, the 10 of the 20th
  // after them.
  EXPECT_EQ(ledger("P1"), (Rows{"20261201|1|A|100|1000|1000|1", "20261219|2|A|96|960|40|1"}));
  EXPECT_EQ(ledger("P2"), (Rows{"20261201|1|A|50|1000|1000|1", "20261220|1|A|57|1140|200|1",
                                "20261219|2|A|47|940|60|1"}));
  EXPECT_EQ(rows("AUT_MAST", {"AUT_NO", "AUT_DAY", "SEQ_NO"}), (Rows{"OUT|20261219|1"}));
}

// Modify: line 1's quantity 4 -> 6, line 2 (P2) removed, a new line 2 of 2 packs of P3. The
// stored line 02 now holds P3, so P2's ledger is recomputed without its sale.
TEST_F(SlipScreen, ModifyQuantityRemovedAndNewLine) {
  runSales(std::string(kHeader) + kTwoLines);
  ASSERT_EQ(slipLines(), kSaved);
  boxes.clear();
  // From the invoice field 13 fields on to line 1's quantity; Ctrl+U on line 2 (the last) clears
  // it and the cursor goes up to line 1; six fields on is line 2 again.
  runSales("m" + rep("<Enter>", 13) + "6<Enter><Enter><^U>" + rep("<Enter>", 6) +
           "<Enter><Enter>P3<Enter>2<Enter>2<Enter><Enter><^W>");
  EXPECT_EQ(boxes, Rows{}) << last;
  EXPECT_EQ(slipLines(), (Rows{"Z1219001|01|20261219|C001|O0000001|01|P1|1|6|100|600|12|",
                               "Z1219001|02|20261219|C001|||P3|2|2|30|60|6|"}));
  EXPECT_EQ(headers(), (Rows{"Z1219001|20261219|C001|15/12|A|660|5|665|E01"}));
  EXPECT_EQ(order(), (Rows{"O0000001|01|6|4|0|"}));
  EXPECT_EQ(ledger("P1"), (Rows{"20261201|1|A|100|1000|1000|1", "20261219|2|A|94|940|60|1"}));
  EXPECT_EQ(ledger("P2"), (Rows{"20261201|1|A|50|1000|1000|1", "20261220|1|A|60|1200|200|1"}));
  // 2 packs of 6 at the average 5.
  EXPECT_EQ(ledger("P3"), (Rows{"20261201|1|A|60|300|300|1", "20261219|2|A|48|240|60|1"}));
}

// Ctrl+U on the middle one of three lines: the third moves up to 02, the stored 03 goes, and the
// removed line's product is posted back.
TEST_F(SlipScreen, ModifyRemovesMiddleLine) {
  runSales(std::string(kHeader) + "O0000001<Enter>01<Enter><Enter><Enter>4<Enter><Enter>" +
           "<Enter><Enter>P2<Enter><Enter>3<Enter><Enter>" + "<Enter><Enter>P3<Enter><Enter>6<Enter><Enter><^W>");
  ASSERT_EQ(slipLines().size(), 3u) << last;
  boxes.clear();
  runSales("m" + rep("<Enter>", 15) + "<^U><^W>");
  EXPECT_EQ(boxes, Rows{}) << last;
  EXPECT_EQ(slipLines(), (Rows{"Z1219001|01|20261219|C001|O0000001|01|P1|1|4|100|400|12|",
                               "Z1219001|02|20261219|C001|||P3|1|6|0|0|6|"}));
  EXPECT_EQ(headers(), (Rows{"Z1219001|20261219|C001|15/12|A|400|5|405|E01"}));
  EXPECT_EQ(ledger("P2"), (Rows{"20261201|1|A|50|1000|1000|1", "20261220|1|A|60|1200|200|1"}));
  EXPECT_EQ(ledger("P3"), (Rows{"20261201|1|A|60|300|300|1", "20261219|2|A|54|270|30|1"}));
}

// The window opens on the last slip: header, lines and totals on the screen.
TEST_F(SlipScreen, OpensOnLastSlip) {
  runSales(std::string(kHeader) + kTwoLines);
  runSales("");
  EXPECT_NE(rowWith(last, "Z1219001").find("15/12/19"), std::string::npos) << last;
  EXPECT_NE(rowWith(last, "C001").find("Alpha"), std::string::npos) << last;
  const std::string bolt = rowWith(last, "Bolt");
  EXPECT_NE(bolt.find("O0000001"), std::string::npos) << last;
  EXPECT_NE(bolt.find("100.00"), std::string::npos) << last;
  EXPECT_NE(rowWith(last, "Nut").find("50.00"), std::string::npos) << last;
  EXPECT_NE(rowWith(last, "金額:").find("550"), std::string::npos) << last;
  EXPECT_NE(rowWith(last, "含稅:").find("555"), std::string::npos) << last;
}

// The statement link: another customer's statement is refused; the slip attached to a statement
// counts in its totals, and moved to another one it leaves the first.
TEST_F(SlipScreen, StatementLinkAndMove) {
  for (auto [no, cus] : {std::pair{"S0000001", "C001"}, {"S0000002", "C002"}, {"S0000003", "C001"}})
    append("INC_MAST", {{"INC_NO", no}, {"CUS_NO", cus}, {"SEQ_NO", "01"}, {"END_YM", "15/12"}, {"THR_C", "A"}});
  runSales(std::string(kHeader) + kTwoLines);
  boxes.clear();
  const std::string toInc = "m" + rep("<Enter>", 6) + rep("<BS>", 8);
  runSales(toInc + "S0000002<Enter>" + rep("<BS>", 8) + "S0000001<^W>");
  EXPECT_EQ(boxes, Rows{"查無此收款單號!"}) << last;
  const std::vector<const char*> f = {"INC_NO", "CUS_NO", "THS_SAL", "THS_TAX", "MST_SUM", "OFF_SUM"};
  EXPECT_EQ(rows("INC_MAST", f), (Rows{"S0000001|C001|550|5|555|555", "S0000002|C002|0|0|0|0",
                                       "S0000003|C001|0|0|0|0"}));
  Rows attached = kSaved;
  for (std::string& r : attached) r += "S0000001";
  EXPECT_EQ(slipLines(), attached);
  boxes.clear();
  runSales(toInc + "S0000003<^W>");
  EXPECT_EQ(boxes, Rows{}) << last;
  EXPECT_EQ(rows("INC_MAST", f), (Rows{"S0000001|C001|0|0|0|0", "S0000002|C002|0|0|0|0",
                                       "S0000003|C001|550|5|555|555"}));
  // A statement made by the closing is not attached to: the slip leaves S0000003 and has none.
  append("INC_MAST", {{"INC_NO", "S0000004"}, {"CUS_NO", "C001"}, {"SEQ_NO", "01"}, {"IS_MON", "1"}});
  runSales(toInc + "S0000004<^W>");
  EXPECT_EQ(slipLines(), kSaved);
  EXPECT_EQ(rows("INC_MAST", f), (Rows{"S0000001|C001|0|0|0|0", "S0000002|C002|0|0|0|0",
                                       "S0000003|C001|0|0|0|0", "S0000004|C001|0|0|0|0"}));
}

// A typed number is taken and raises the day's counter, so the next issued number follows it;
// inquiring a number shows that slip.
TEST_F(SlipScreen, TypedNumberAndInquiry) {
  const std::string header = std::string(kHeader).substr(1);  // add mode is on after a save
  runSales("aZ1219007" + header + kTwoLines + header + kTwoLines);
  EXPECT_EQ(boxes, Rows{}) << last;
  EXPECT_EQ(headers().size(), 2u);
  EXPECT_EQ(headers()[0].substr(0, 8), "Z1219007");
  EXPECT_EQ(headers()[1].substr(0, 8), "Z1219008");
  EXPECT_EQ(rows("AUT_MAST", {"AUT_NO", "AUT_DAY", "SEQ_NO"}), (Rows{"OUT|20261219|8"}));
  EXPECT_EQ(order(), (Rows{"O0000001|01|8|2|0|"}));
  runSales("iZ1219007<Enter>");
  EXPECT_NE(rowWith(last, "Z1219007").find("15/12/19"), std::string::npos) << last;
  EXPECT_NE(rowWith(last, "Bolt").find("O0000001"), std::string::npos) << last;
}

// A line that no longer cites its order line gives the delivery back to it.
TEST_F(SlipScreen, ModifyDropsOrderLine) {
  runSales(std::string(kHeader) + kTwoLines);
  ASSERT_EQ(order(), (Rows{"O0000001|01|4|6|0|"}));
  runSales("m" + rep("<Enter>", 9) + rep("<BS>", 8) + "<Enter>" + rep("<BS>", 2) + "<^W>");
  EXPECT_EQ(slipLines()[0], "Z1219001|01|20261219|C001|||P1|1|4|100|400|12|") << last;
  EXPECT_EQ(order(), (Rows{"O0000001|01|0|10|0|"}));
}

// Change of number: the lines and the header take the new number, the day's counter is raised
// to its sequence so that later numbers pass it.
TEST_F(SlipScreen, Renumber) {
  runSales(std::string(kHeader) + kTwoLines);
  boxes.clear();
  runSales("gZ1219050<Enter>");
  EXPECT_EQ(boxes, Rows{}) << last;
  Rows want = kSaved;
  for (std::string& r : want) r.replace(0, 8, "Z1219050");
  EXPECT_EQ(slipLines(), want);
  EXPECT_EQ(headers(), (Rows{"Z1219050|20261219|C001|15/12|A|550|5|555|E01"}));
  EXPECT_EQ(rows("AUT_MAST", {"AUT_NO", "AUT_DAY", "SEQ_NO"}), (Rows{"OUT|20261219|50"}));
  EXPECT_EQ(order(), (Rows{"O0000001|01|4|6|0|"}));
  // A settled slip renumbered: its receipt row follows the new number.
  runSales("<F6>gZ1219060<Enter>");
  EXPECT_EQ(rows("INC_MAST", {"INC_NO", "IO_WAY", "MIO_NO", "MST_SUM"}), (Rows{"Z1219001|2A|Z1219060|555"}));
  EXPECT_EQ(headers(), (Rows{"Z1219060|20261219|C001|15/12|A|550|5|555|E01"}));
}

// Delete: lines and header go, the order line is open again with all 10 outstanding, the
// ledgers are back to the receipts alone.
TEST_F(SlipScreen, Delete) {
  runSales(std::string(kHeader) + kTwoLines);
  boxes.clear();
  answers = "y";
  runSales("d");
  EXPECT_EQ(boxes, (Rows{"是否確定刪除(Y/N)?", "記錄刪除完成,"})) << last;
  EXPECT_EQ(slipLines(), Rows{});
  EXPECT_EQ(headers(), Rows{});
  EXPECT_EQ(order(), (Rows{"O0000001|01|0|10|0|"}));
  EXPECT_EQ(ledger("P1"), (Rows{"20261201|1|A|100|1000|1000|1"}));
  EXPECT_EQ(ledger("P2"), (Rows{"20261201|1|A|50|1000|1000|1", "20261220|1|A|60|1200|200|1"}));
}

// A return of 2 of the delivered pieces: number from the "OBK" counter, the last sales price
// proposed, stock back at the return's own price, the order line's delivery lowered.
TEST_F(SlipScreen, SalesReturn) {
  runSales(std::string(kHeader) + kTwoLines);
  boxes.clear();
  runReturns(std::string(kHeader) + "O0000001<Enter>01<Enter><Enter><Enter>2<Enter><Enter><^W>");
  EXPECT_EQ(boxes, Rows{}) << last;
  EXPECT_EQ(slipLines("1B"), (Rows{"Z1219001|01|20261219|C001|O0000001|01|P1|1|2|100|200|12|"}));
  EXPECT_EQ(headers("OBK_MAST"), (Rows{"Z1219001|20261219|C001|15/12|A|200|5|205|E01"}));
  EXPECT_EQ(slipLines(), kSaved);
  EXPECT_EQ(order(), (Rows{"O0000001|01|2|8|0|"}));
  EXPECT_EQ(ledger("P1"), (Rows{"20261201|1|A|100|1000|1000|1", "20261219|2|A|96|960|40|1",
                                "20261219|1|B|98|1160|200|1"}));
}

// Settling makes a receipt of the slip's amounts and attaches the slip; deleting the slip later
// removes its row from that receipt.
TEST_F(SlipScreen, SettleThenDelete) {
  runSales(std::string(kHeader) + kTwoLines);
  boxes.clear();
  runSales("<F6>");
  ASSERT_EQ(boxes.size(), 1u) << last;
  EXPECT_EQ(boxes[0].substr(0, boxes[0].find('\n')), "結帳完成!");
  EXPECT_NE(boxes[0].find("555"), std::string::npos);
  const std::vector<const char*> inc = {"INC_NO", "CUS_NO", "END_YM", "THR_C", "INC_DAY", "SEQ_NO", "THS_SAL",
                                        "THS_TAX", "MST_SUM", "HAD_SUM", "SUM", "MY_C", "TCK_C", "IO_WAY",
                                        "MIO_NO", "END_C"};
  EXPECT_EQ(rows("INC_MAST", inc),
            (Rows{"Z1219001|C001|15/12|A|20261219|01|550|5|555|555|555|1|2|2A|Z1219001|1"}));
  Rows settled = kSaved;
  for (std::string& r : settled) r += "Z1219001";
  EXPECT_EQ(slipLines(), settled);
  boxes.clear();
  answers = "y";
  runSales("d");
  EXPECT_EQ(slipLines(), Rows{});
  EXPECT_EQ(rows("INC_MAST", inc), Rows{});
}

// Browsing stays within the kind: the returns window finds no return among the sales slips, and
// the sales window's next slip after the last is the end.
TEST_F(SlipScreen, BrowsingEnds) {
  runSales(std::string(kHeader) + kTwoLines);
  boxes.clear();
  runReturns("h");
  EXPECT_EQ(boxes, Rows{"檔案內無任何資料!"}) << last;
  boxes.clear();
  runSales("n");
  EXPECT_EQ(boxes, Rows{"檔案結尾!"}) << last;
  EXPECT_NE(rowWith(last, "Bolt").find("P1"), std::string::npos) << last;
  // Copy is never offered, nor change of number on a return: the keys leave browse mode on.
  runSales("y");
  EXPECT_NE(rowWith(last, "│備妥").size(), 0u) << last;
  runReturns("g");
  EXPECT_NE(rowWith(last, "│備妥").size(), 0u) << last;
  EXPECT_NE(rowWith(last, "退貨單號:").size(), 0u) << last;
}

// Another user holds the movement table: the save waits, Esc gives up, nothing is written and the
// slip stays on the screen as typed.
TEST_F(SlipScreen, LockRefusedWritesNothing) {
  Code4 other;
  Data4* held = lockedByAnother(other, "MIO_MAST");
  ASSERT_NE(held, nullptr);
  qmt::Ui u = qmt::ui();
  u.key = [](int) { return 27; };
  qmt::setUi(u);
  runSales(std::string(kHeader) + kTwoLines);
  EXPECT_EQ(boxes, Rows{"網路錯誤,作業中止!"});
  EXPECT_NE(rowWith(last, "Bolt").find("100.00"), std::string::npos) << last;
  EXPECT_EQ(slipLines(), Rows{});
  EXPECT_EQ(headers(), Rows{});
  EXPECT_EQ(rows("AUT_MAST", {"AUT_NO"}), Rows{});
  EXPECT_EQ(order(), (Rows{"O0000001|01|0|10|0|"}));
  EXPECT_EQ(ledger("P1"), (Rows{"20261201|1|A|0|0|0|"}));
  code4close(&other);
}

// The settled slip opens its receipt; when the receipts window closes the slip window is back on
// its slip.
TEST_F(SlipScreen, OpensItsReceipt) {
  runSales(std::string(kHeader) + kTwoLines);
  boxes.clear();
  runSales("<F6><F7><Esc>");  // Esc closes the receipts window
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0].substr(0, boxes[0].find('\n')), "結帳完成!");
  EXPECT_NE(rowWith(last, "Bolt").find("P1"), std::string::npos) << last;
  EXPECT_NE(rowWith(last, "收款單號:").find("Z1219001"), std::string::npos) << last;
}

// The receipt deleted in the window the slip opened: back on the slip, which is read again, free
// to be settled into the next receipt.
TEST_F(SlipScreen, ReceiptDeletedFromTheSlipFreesIt) {
  runSales(std::string(kHeader) + kTwoLines);
  boxes.clear();
  answers = "y";
  runSales("<F6><F7>d<Esc><F6>");
  ASSERT_EQ(boxes.size(), 4u) << last;
  EXPECT_EQ(boxes[1], "是否確定刪除(Y/N)?");
  EXPECT_EQ(boxes[3].substr(0, boxes[3].find('\n')), "結帳完成!");
  EXPECT_EQ(rows("INC_MAST", {"INC_NO", "IO_WAY", "MIO_NO", "MST_SUM"}), (Rows{"Z1219002|2A|Z1219001|555"}));
  Rows settled = kSaved;
  for (std::string& r : settled) r += "Z1219002";
  EXPECT_EQ(slipLines(), settled);
  EXPECT_NE(rowWith(last, "收款單號:").find("Z1219002"), std::string::npos) << last;
}

// The customer from its pick list (F2, the key of Ctrl+F1) and by its name (FUN1, F3): the chosen
// code is checked at once and its names shown.
TEST_F(SlipScreen, CustomerPickListAndLookUp) {
  const std::string toCus = "a<Enter>151219<Enter><Enter><Enter>";
  runSales(toCus + "<F2><Down><Enter>");
  EXPECT_EQ(boxes, Rows{}) << last;
  EXPECT_NE(rowWith(last, "客    號:").find("C002"), std::string::npos) << last;
  EXPECT_NE(rowWith(last, "客    號:").find("Beta"), std::string::npos) << last;
  runSales(toCus + "<F3>Alpha<Enter><Enter>");
  EXPECT_EQ(boxes, Rows{}) << last;
  EXPECT_NE(rowWith(last, "客    號:").find("C001"), std::string::npos) << last;
  EXPECT_NE(rowWith(last, "客    號:").find("Alpha"), std::string::npos) << last;
}

// Entering a quantity shows the product's stock before this slip, in pieces and in boxes; in
// modify mode the slip's own line of that product is backed out.
TEST_F(SlipScreen, StockHintOnQuantity) {
  runSales(std::string(kHeader) + kTwoLines);
  runSales(std::string(kHeader) + "<Enter><Enter>P1<Enter><Enter>");
  std::string hint = rowWith(last, "標準品號 : P1");
  EXPECT_NE(hint.find("本單之前現存量為:   100 pc      8.333 box"), std::string::npos) << last;
  runSales("m" + rep("<Enter>", 13));
  hint = rowWith(last, "標準品號 : P1");
  EXPECT_NE(hint.find("本單之前現存量為:   100 pc"), std::string::npos) << last;
}

// Each refused field says why and keeps the cursor (the keys end there).
TEST_F(SlipScreen, FieldMessages) {
  struct Case {
    std::string keys, box;
  } cases[] = {
      {"a<Enter>991345<Enter>", "日期有誤!"},
      {"a<Enter>151219<Enter><Enter><Enter>C999<Enter>", "查無此代號!"},
      {std::string(kHeader) + "<Enter><Enter>ZZ<Enter>", "查無此通用代號!"},
      {std::string(kHeader) + "<Enter><Enter>P2<Enter><Enter>0<Enter>", "不得為零!"},
  };
  for (const Case& c : cases) {
    boxes.clear();
    runSales(c.keys);
    EXPECT_EQ(boxes, Rows{c.box}) << c.keys << "\n" << last;
    EXPECT_EQ(slipLines(), Rows{});
  }
}

}  // namespace
