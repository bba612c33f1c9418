// The purchase slips and purchase returns driven by keys on the headless screen over a fresh data
// folder: a slip received against a supplier order, modified and deleted, a return against the
// same order, settling into a payment and opening it, the field messages and the printed form.
// After each run the movement lines, the header table, the supplier-order line, the ledgers and
// the products' list price and last purchase day are compared with figures worked out by hand.
#include <gtest/gtest.h>

#include <cstdio>

#include "ibk_mast/ibk_mast.h"
#include "inp_mast/inp_mast.h"
#include "platform/print/text.h"
#include "slip_fixture.h"

namespace {

using Rows = std::vector<std::string>;

void purchases(Code4* c, CWnd* p) { INP_MAST(c, p, nullptr); }
void returns(Code4* c, CWnd* p) { IBK_MAST(c, p, nullptr); }

class PurchaseScreen : public SlipFolder {
 protected:
  void SetUp() override {
    SlipFolder::SetUp();
    term = term::Headless(100, 30);
    open(kTables);
    append("SYS_MAST", {{"SEQ_NO", "01"}, {"INP_ORD", "Y"}, {"INP_PRT", "N"}, {"IBK_PRT", "N"}});
    append("SUP_MAST", {{"SUP_NO", "S001"}, {"NAME", "Supply Co"}, {"ALIAS", "Supply"}, {"ADDR1", "Road 1"},
                        {"ADDR2", "Dock 2"}, {"PNO", "12345678"}, {"TEL1", "555-9"}, {"CNTER", "Lin"}});
    append("SUP_MAST", {{"SUP_NO", "S002"}, {"NAME", "Other Co"}, {"ALIAS", "Other"}});
    // P1 in pieces (12 to a box) without a list price yet; P2 single, list price 50.
    append("MAT_MAST", {{"MAT_NO", "P1"}, {"MAT_NAME", "Bolt"}, {"TRA_AMOU", "12"}, {"UNIT", "pc"},
                        {"UNIT1", "box"}, {"IS_STK", "Y"}});
    append("MAT_MAST", {{"MAT_NO", "P2"}, {"MAT_NAME", "Nut"}, {"TRA_AMOU", "1"}, {"UNIT", "pc"},
                        {"UNIT1", "pc"}, {"PRICE1", "50"}, {"IS_STK", "Y"}, {"INP_DAY", "20261201"}});
    for (const char* m : {"P1", "P2"}) append("COM_MAST", {{"COM_NO", m}, {"MAT_NO", m}});
    // Supplier order B0000001: 10 pieces of P1.
    append("ORD_MAST", {{"ORD_NO", "B0000001"}, {"SEQ_NO", "01"}, {"SUP_NO", "S001"}, {"MAT_NO", "P1"},
                        {"MAT_NO1", "P1"}, {"AMOU", "10"}, {"UNIT_C", "1"}, {"TRA_AMOU", "12"},
                        {"YET_AMOU", "10"}, {"MST_DAY", "20261210"}, {"END_C", " "}});
    // An earlier purchase of 50 P2 at 40 from the same supplier: its price is proposed again.
    append("MIO_MAST", {{"IO_C", "1"}, {"WAY_C", "A"}, {"MIO_NO", "R1"}, {"SEQ_NO", "01"}, {"MIO_DAY", "20261201"},
                        {"CUS_NO", "S001"}, {"MAT_NO", "P2"}, {"MAT_NO1", "P2"}, {"UNIT_C", "1"}, {"AMOU", "50"},
                        {"PRICE", "40"}, {"TRA_AMOU", "1"}, {"IS_CUS", "2"}, {"CAL_C", " "}});
  }
  void runPurchases(std::string_view script) {
    keys(script);
    run(purchases, kTables);
  }
  void runReturns(std::string_view script) {
    keys(script);
    run(returns, kTables);
  }

 public:
  void printWith(void (*entry)(Code4*, CWnd*)) {
    keys("<F8>");
    run(entry, kTables);
  }

 protected:
  // The slip's lines (the earlier purchase R1 left out).
  Rows slipLines(const char* kind = "1A") {
    Rows out;
    for (const std::string& r : kindRows(kind, {"MIO_NO", "SEQ_NO", "MIO_DAY", "CUS_NO", "IS_CUS", "ORD_NO", "SEQ_NO1",
                                                "MAT_NO1", "UNIT_C", "AMOU", "PRICE", "SUM", "TRA_AMOU", "INC_NO"}))
      if (r.substr(0, 3) != "R1|") out.push_back(r);
    return out;
  }
  Rows order() { return rows("ORD_MAST", {"ORD_NO", "SEQ_NO", "HAD_AMOU", "YET_AMOU", "OVR_AMOU", "END_C"}); }
  Rows products() { return rows("MAT_MAST", {"MAT_NO", "PRICE1", "INP_DAY", "OUT_DAY"}); }
  Rows headers(const char* t = "INP_MAST") {
    const bool inp = std::string(t) == "INP_MAST";
    return rows(t, {inp ? "INP_NO" : "IBK_NO", inp ? "INP_DAY" : "IBK_DAY", "SUP_NO", "ACC_YM", "THR_C", "TOT_SUM",
                    "TAX_SUM", "PAY_SUM"});
  }
  const std::vector<const char*> kPay = {"PAY_NO", "SUP_NO", "END_YM", "THR_C", "PAY_DAY", "SEQ_NO", "THS_SAL",
                                         "THS_TAX", "MST_SUM", "HAD_SUM", "SUM", "MY_C", "TCK_C", "IO_WAY",
                                         "MIO_NO", "END_C"};

  // Add mode, a slip of 2026-12-19 from S001 with the tax 5, up to the first line's order number
  // (the site and the employee have no field here).
  static constexpr const char* kHeader = "a<Enter>151219<Enter><Enter>5<Enter>S001<Enter><Enter><Enter><Enter>";
  // Line 1: order B0000001 line 01 (P1 and the outstanding 10 proposed), 4 pieces at 8; line 2:
  // P2, 3 at the last purchase price 40; saved.
  static constexpr const char* kTwoLines =
      "B0000001<Enter>01<Enter><Enter><Enter>4<Enter>8<Enter>"
      "<Enter><Enter>P2<Enter><Enter>3<Enter><Enter><^W>";

  static constexpr std::initializer_list<std::pair<int (*)(int, CodGeni*), const char*>> kTables = {
      {chk_mio, "MIO_MAST"}, {chk_inp, "INP_MAST"}, {chk_ibk, "IBK_MAST"}, {chk_sup, "SUP_MAST"},
      {chk_mat, "MAT_MAST"}, {chk_com, "COM_MAST"}, {chk_ord, "ORD_MAST"}, {chk_pay, "PAY_MAST"},
      {chk_emp, "EMP_MAST"}, {chk_aut, "AUT_MAST"}, {chk_sys, "SYS_MAST"}, {chk_wei, "WEI_MAST"},
      {chk_phr, "PHR_MAST"}};
};

// Number Z1219001 (the day's first "INP" number of 2026-12-19), the lines 32 and 120.
const Rows kSaved = {
    "Z1219001|01|20261219|S001|2|B0000001|01|P1|1|4|8|32|12|",
    "Z1219001|02|20261219|S001|2|||P2|1|3|40|120|1|",
};

// A slip received against the supplier order: the order line has 4 of 10 received, the stock
// rises at the slip's prices, P1 takes its first price as list price, both products the day.
TEST_F(PurchaseScreen, SlipAgainstOrder) {
  runPurchases(std::string(kHeader) + kTwoLines);
  EXPECT_EQ(boxes, Rows{}) << (under.empty() ? last : under.front());
  EXPECT_EQ(slipLines(), kSaved);
  EXPECT_EQ(headers(), (Rows{"Z1219001|20261219|S001|15/12|A|152|5|157"}));
  EXPECT_EQ(order(), (Rows{"B0000001|01|4|6|0|"}));
  EXPECT_EQ(ledger("P1"), (Rows{"20261219|1|A|4|32|32|1"}));
  EXPECT_EQ(ledger("P2"), (Rows{"20261201|1|A|50|2000|2000|1", "20261219|1|A|53|2120|120|1"}));
  EXPECT_EQ(products(), (Rows{"P1|8|20261219|", "P2|50|20261219|"}));
  EXPECT_EQ(rows("AUT_MAST", {"AUT_NO", "AUT_DAY", "SEQ_NO"}), (Rows{"INP|20261219|1"}));
  // The window opens on it again, with the supplier's names.
  runPurchases("");
  EXPECT_NE(rowWith(last, "進貨單號 : Z1219001").find("15/12/19"), std::string::npos) << last;
  EXPECT_NE(rowWith(last, "廠    號 : S001").find("Supply"), std::string::npos) << last;
  EXPECT_NE(rowWith(last, "統一編號 : 12345678").find("157"), std::string::npos) << last;
}

// Modify: line 1 4 -> 6 pieces; then delete: the order line is open with all 10 outstanding and
// the ledgers hold the earlier purchase alone.
TEST_F(PurchaseScreen, ModifyAndDelete) {
  runPurchases(std::string(kHeader) + kTwoLines);
  ASSERT_EQ(slipLines(), kSaved) << last;
  boxes.clear();
  runPurchases("m" + rep("<Enter>", 11) + "6<Enter><^W>");
  EXPECT_EQ(boxes, Rows{}) << last;
  EXPECT_EQ(slipLines()[0], "Z1219001|01|20261219|S001|2|B0000001|01|P1|1|6|8|48|12|");
  EXPECT_EQ(headers(), (Rows{"Z1219001|20261219|S001|15/12|A|168|5|173"}));
  EXPECT_EQ(order(), (Rows{"B0000001|01|6|4|0|"}));
  EXPECT_EQ(ledger("P1"), (Rows{"20261219|1|A|6|48|48|1"}));
  answers = "y";
  runPurchases("d");
  EXPECT_EQ(boxes, (Rows{"是否確定刪除(Y/N)?", "記錄刪除完成,"})) << last;
  EXPECT_EQ(slipLines(), Rows{});
  EXPECT_EQ(headers(), Rows{});
  EXPECT_EQ(order(), (Rows{"B0000001|01|0|10|0|"}));
  EXPECT_EQ(ledger("P2"), (Rows{"20261201|1|A|50|2000|2000|1"}));
}

// A product on two lines of one order: the slip counts for the line its SEQ_NO1 names, which is
// closed when all of it came and opened again when the slip goes; the other line stays.
TEST_F(PurchaseScreen, OrderLineItNames) {
  append("ORD_MAST", {{"ORD_NO", "B0000001"}, {"SEQ_NO", "02"}, {"SUP_NO", "S001"}, {"MAT_NO", "P1"},
                      {"MAT_NO1", "P1"}, {"AMOU", "5"}, {"UNIT_C", "1"}, {"TRA_AMOU", "12"},
                      {"YET_AMOU", "5"}, {"MST_DAY", "20261210"}, {"END_C", " "}});
  runPurchases(std::string(kHeader) + "B0000001<Enter>02<Enter><Enter><Enter><Enter>8<Enter><^W>");
  EXPECT_EQ(boxes, Rows{}) << last;
  EXPECT_EQ(slipLines(), (Rows{"Z1219001|01|20261219|S001|2|B0000001|02|P1|1|5|8|40|12|"}));
  EXPECT_EQ(order(), (Rows{"B0000001|01|0|10|0|", "B0000001|02|5|0|0|1"}));
  answers = "y";
  runPurchases("d");
  EXPECT_EQ(order(), (Rows{"B0000001|01|0|10|0|", "B0000001|02|0|5|0|"}));
}

// A return of 2 pieces against the same order on the 20th: the "IBK" number, the last purchase
// price proposed, the stock out at the average cost, the received quantity lowered, the last
// purchase day kept; settled at once it makes a payment of negative amounts.
TEST_F(PurchaseScreen, ReturnAgainstOrderAndSettled) {
  runPurchases(std::string(kHeader) + kTwoLines);
  boxes.clear();
  runReturns("a<Enter>151220<Enter><Enter><Enter>S001<Enter><Enter><Enter><Enter>"
             "B0000001<Enter>01<Enter><Enter><Enter>2<Enter><Enter><^W>");
  EXPECT_EQ(boxes, Rows{}) << last;
  EXPECT_EQ(slipLines("2B"), (Rows{"Z1220001|01|20261220|S001|2|B0000001|01|P1|1|2|8|16|12|"}));
  EXPECT_EQ(headers("IBK_MAST"), (Rows{"Z1220001|20261220|S001|15/12|A|16|0|16"}));
  EXPECT_EQ(order(), (Rows{"B0000001|01|2|8|0|"}));
  EXPECT_EQ(ledger("P1"), (Rows{"20261219|1|A|4|32|32|1", "20261220|2|B|2|16|16|1"}));
  EXPECT_EQ(products(), (Rows{"P1|8|20261219|", "P2|50|20261219|"}));
  boxes.clear();
  runReturns("<F6>");
  ASSERT_EQ(boxes.size(), 1u) << last;
  EXPECT_EQ(boxes[0].substr(0, boxes[0].find('\n')), "結帳完成!");
  EXPECT_NE(boxes[0].find("-16"), std::string::npos) << boxes[0];
  EXPECT_EQ(rows("PAY_MAST", kPay), (Rows{"Z1220001|S001|15/12|A|20261220|01|-16|0|-16|-16|-16|1|2|2B|Z1220001|1"}));
  EXPECT_EQ(slipLines("2B")[0].substr(slipLines("2B")[0].rfind('|') + 1), "Z1220001");
}

// Settling makes a payment of the slip's amounts; F7 opens it and the window comes back on the
// slip. Another supplier's payment is refused; deleting the slip takes its row out.
TEST_F(PurchaseScreen, SettledIntoPayment) {
  runPurchases(std::string(kHeader) + kTwoLines);
  boxes.clear();
  runPurchases("<F6><F7><Esc>");
  ASSERT_FALSE(boxes.empty()) << last;
  EXPECT_EQ(boxes[0].substr(0, boxes[0].find('\n')), "結帳完成!");
  EXPECT_NE(boxes[0].find("157"), std::string::npos);
  EXPECT_EQ(rows("PAY_MAST", kPay), (Rows{"Z1219001|S001|15/12|A|20261219|01|152|5|157|157|157|1|2|1A|Z1219001|1"}));
  Rows settled = kSaved;
  for (std::string& r : settled) r += "Z1219001";
  EXPECT_EQ(slipLines(), settled);
  EXPECT_NE(rowWith(last, "付款單號 :").find("Z1219001"), std::string::npos) << last;
  EXPECT_NE(rowWith(last, "Bolt").find("P1"), std::string::npos) << last;
  append("PAY_MAST", {{"PAY_NO", "T0000002"}, {"SUP_NO", "S002"}, {"SEQ_NO", "01"}, {"END_YM", "15/12"}, {"THR_C", "A"}});
  boxes.clear();
  runPurchases("m" + rep("<Enter>", 5) + rep("<BS>", 8) + "T0000002<Enter>");
  EXPECT_EQ(boxes, Rows{"查無此付款單號!"}) << last;
  boxes.clear();
  answers = "y";
  runPurchases("d");
  EXPECT_EQ(slipLines(), Rows{});
  EXPECT_EQ(rows("PAY_MAST", {"PAY_NO"}), Rows{"T0000002"});
}

// A slip holds at most 99 lines (two-digit line numbers): a 100th is refused at the save and
// nothing is written.
TEST_F(PurchaseScreen, HundredthLineRefused) {
  std::string k = kHeader;
  for (int i = 0; i < 100; ++i) k += "<Enter><Enter>P2<Enter><Enter>1<Enter><Enter>";
  runPurchases(k + "<^W>");
  EXPECT_EQ(boxes, Rows{"明細最多99筆,請分單輸入!"}) << last;
  EXPECT_EQ(slipLines(), Rows{});
  EXPECT_EQ(headers(), Rows{});
}

// The site has no field here: a stored site is kept, and one missing from WEI_MAST is refused
// when the slip is saved.
TEST_F(PurchaseScreen, StoredSiteCheckedAtSave) {
  runPurchases(std::string(kHeader) + kTwoLines);
  Data4* h = table("INP_MAST");
  ASSERT_NE(h, nullptr);
  d4go(h, 1);
  f4assign(d4field(h, "WEI_NO"), "W9");
  d4write(h, 1);
  d4flush(h);
  boxes.clear();
  runPurchases("m<^W>");
  EXPECT_EQ(boxes, Rows{"查無此衛星廠號!"}) << last;
  append("WEI_MAST", {{"CUS_NO", "S001"}, {"WEI_NO", "W9"}, {"WEI_NA", "Yard"}, {"GOD_ADDR", "Yard 9"}});
  boxes.clear();
  runPurchases("m<^W>");
  EXPECT_EQ(boxes, Rows{}) << last;
  EXPECT_EQ(rows("INP_MAST", {"INP_NO", "WEI_NO"}), Rows{"Z1219001|W9"});
}

// Each refused field says why and keeps the cursor (the keys end there); nothing is written.
TEST_F(PurchaseScreen, FieldMessages) {
  struct Case {
    void (*entry)(Code4*, CWnd*);
    std::string keys, box;
  } cases[] = {
      {purchases, "a<Enter>151219<Enter><Enter><Enter>S999<Enter>", "查無此代號!"},
      {purchases, "a<Enter>151219<Enter><Enter><Enter>S001<Enter><Enter>C<Enter>", "請輸入 A 或 B !"},
      {purchases, std::string(kHeader) + "B0000001<Enter>09<Enter>", "查無此代號!"},
      {purchases, std::string(kHeader) + "<Enter><Enter>ZZ<Enter>", "查無此通用代號!"},
      {purchases, std::string(kHeader) + "<Enter><Enter>P2<Enter><Enter>0<Enter>", "不得為零!"},
      // A return needs its number at the date.
      {returns, "a" + rep("<BS>", 8) + "<Enter>151220<Enter>", "單號,不得空白!"},
  };
  for (const Case& c : cases) {
    boxes.clear();
    keys(c.keys);
    run(c.entry, kTables);
    EXPECT_EQ(boxes, Rows{c.box}) << c.keys << "\n" << last;
    EXPECT_EQ(slipLines(), Rows{});
    EXPECT_EQ(slipLines("2B"), Rows{});
  }
}

// Prints the shown slip of the window (F8) on a printer of the family; the pages kept.
std::shared_ptr<KeptPages> printShown(PurchaseScreen& t, void (*entry)(Code4*, CWnd*), const std::string& family,
                                      const std::string& pdf = "");

// The preprinted form: the supplier's data at the form's places, the contact and no employee,
// the totals on the last page; the PDF file holds them too.
TEST_F(PurchaseScreen, PrintedOnTheForm) {
  runPurchases(std::string(kHeader) + kTwoLines);
  boxes.clear();
  const std::string pdf = dir_ + "/slip.pdf";
  std::shared_ptr<KeptPages> printer = printShown(*this, purchases, "EPSON LQ", pdf);
  EXPECT_EQ(boxes, (Rows{"是否列印?", "列印完畢!"})) << last;
  ASSERT_NE(printer, nullptr);
  ASSERT_EQ(printer->pages.size(), 1u);
  Rows page;
  for (const std::string& l : prt::textLines(printer->pages[0])) page.push_back(cp::toUtf8(l));
  auto with = [&](const std::string& text) {
    for (const std::string& r : page)
      if (r.find(text) != std::string::npos) return r;
    return std::string();
  };
  EXPECT_NE(with("Supply Co").find("B0000001"), std::string::npos);
  EXPECT_NE(with("Road 1").find("Lin"), std::string::npos);
  EXPECT_NE(with("12345678").find("555-9"), std::string::npos);
  EXPECT_NE(with("Dock 2"), "");
  EXPECT_NE(with("Bolt").find("32"), std::string::npos);
  EXPECT_NE(with("----- (以下空白) -----"), "");
  EXPECT_NE(with("157"), "");
  // The PDF read back.
  std::string text;
  if (FILE* f = popen(("pdftotext -layout '" + pdf + "' -").c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    pclose(f);
  }
  for (const char* want : {"Z1219001", "Supply Co", "B0000001", "Road 1", "Lin", "Bolt", "157"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

// The line pitch of the form's address block follows the printer family: on an NEC printer
// "~l16" for the purchase slips and "~l20" for the returns, "~l24" otherwise. The rows below it
// stand higher by twice the saving (two lines at that pitch): 8 units on a slip, 4 on a return.
TEST_F(PurchaseScreen, FormPitchByPrinterFamily) {
  runPurchases(std::string(kHeader) + kTwoLines);
  runReturns("a<Enter>151220<Enter><Enter><Enter>S001<Enter><Enter><Enter><Enter><Enter><Enter>P2<Enter><Enter>1<Enter><Enter><^W>");
  ASSERT_EQ(slipLines("2B").size(), 1u) << last;
  auto yOfNumber = [&](void (*entry)(Code4*, CWnd*), const char* family, const char* no) {
    std::shared_ptr<KeptPages> p = printShown(*this, entry, family);
    if (!p || p->pages.empty()) return -1;
    for (const prt::Text& t : p->pages[0].texts)
      if (t.bytes == no) return t.y;
    return -1;
  };
  const int slipEpson = yOfNumber(purchases, "EPSON LQ", "Z1219001"), slipNec = yOfNumber(purchases, "NEC P", "Z1219001");
  const int backEpson = yOfNumber(returns, "EPSON LQ", "Z1220001"), backNec = yOfNumber(returns, "NEC P", "Z1220001");
  const int other = yOfNumber(purchases, "OKI", "Z1219001");
  ASSERT_GT(slipEpson, 0);
  ASSERT_GT(backEpson, 0);
  EXPECT_EQ(other, slipEpson);
  EXPECT_GT(backEpson - backNec, 0);
  EXPECT_EQ(slipEpson - slipNec, 2 * (backEpson - backNec));
}

std::shared_ptr<KeptPages> printShown(PurchaseScreen& t, void (*entry)(Code4*, CWnd*), const std::string& family,
                                      const std::string& pdf) {
  std::shared_ptr<KeptPages> printer;
  slipPrinterMaker = [&] {
    printer = std::make_shared<KeptPages>();
    printer->family = family;
    printer->pdf = pdf;
    return printer;
  };
  t.printWith(entry);
  slipPrinterMaker = nullptr;
  return printer;
}

}  // namespace
