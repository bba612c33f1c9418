// The sales slips, sales returns, receipts and payments through the real main program in a
// pseudo-terminal: each test makes a fresh demo folder (kvd --demo), goes through the main menu
// into a module and types as a clerk would; after each step (a save is on disk when the screen is
// back in browse mode, as another workstation would read it) the tables are read by
// python3-dbfread, a printed PDF file by pdftotext.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/kvd_driver.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;

class Slips : public KvdTest {
 protected:
  Slips() : KvdTest("slips_e2e") {}

  // The two-line slip of the sales tests typed, saved and shown (kHeader, kTwoLines below).
  void twoLineSlip();
};

// Add mode, the header of a slip of 2026-12-19 for C001 with a tax of 30, up to the first line's
// order number (number, date, invoice, tax, customer, site, then four more header stops).
const std::string kHeader = "a\r151219\r\r30\rC001\r\r\r\r\r\r";
// Line 1: order Z1110001 line 01 (A001, the outstanding 48 bottles proposed), 24 bottles at the
// list price 15; line 2: B002, 10 bags at 25.
const std::string kTwoLines = "Z1110001\r01\r\r\r24\r\r" "\r\rB002\r\r10\r\r";

void Slips::twoLineSlip() {
  send(kHeader + kTwoLines);
  waitFor("含稅:        640");
  saveNew();
  send("t");  // the last slip
  waitFor("Z1219001");
}

const std::string kLineFields = "MIO_NO,SEQ_NO,MIO_DAY,CUS_NO,ORD_NO,SEQ_NO1,MAT_NO1,UNIT_C,AMOU,PRICE,SUM,TRA_AMOU,INC_NO";
const std::string kSaleLines = "r['IO_C'] == '2' and r['WAY_C'] == 'A' and r['MIO_DAY'] == '20261219'";
const std::string kHeadFields = "OUT_NO,OUT_DAY,CUS_NO,ACC_YM,THR_C,TOT_SUM,TAX_SUM,INC_SUM,EMP_NO";
const std::string kOrderFields = "CAS_NO,SEQ_NO,HAD_AMOU,YET_AMOU,OVR_AMOU,END_C";
const std::string kLedgerFields = "MIO_DAY,IO_C,WAY_C,CUM_AMOU,CUM_SUM,MIO_SUM,CAL_C";
std::string product(const char* code) { return std::string("r['MAT_NO1'] == '") + code + "'"; }

// The demo's ledgers before the test: A001 192 bottles bought at 8, 72 and 12 sold; B002 80 bags
// bought at 14, 20 sold; C001 30 rolls bought at 80, 10 sold, 2 returned to the supplier.
const Rows kA001 = {"20261103|1|A|192|1536|1536|1", "20261112|2|A|120|960|576|1", "20261202|2|A|108|864|96|1"};
const Rows kB002 = {"20261105|1|A|80|1120|1120|1", "20261202|2|A|60|840|280|1"};
const Rows kC001 = {"20261105|1|A|30|2400|2400|1", "20261115|2|A|20|1600|800|1", "20261122|2|B|18|1440|160|1"};

// A two-line slip typed and saved; then modified (line 1's quantity, line 2 removed by Ctrl+U, a
// new line 2), renumbered and deleted: after each step the movement lines, the header, the
// customer-order line and the products' ledgers.
TEST_F(Slips, SlipSavedModifiedRenumberedDeleted) {
  start();
  open("b", "銷貨單號:");
  twoLineSlip();
  EXPECT_EQ(rows("MIO_MAST", kLineFields, kSaleLines),
            (Rows{"Z1219001|01|20261219|C001|Z1110001|01|A001|1|24|15|360|24|",
                  "Z1219001|02|20261219|C001|||B002|1|10|25|250|20|"}));
  EXPECT_EQ(rows("OUT_MAST", kHeadFields, "r['OUT_DAY'] == '20261219'"),
            (Rows{"Z1219001|20261219|C001|15/12|A|610|30|640|E0001"}));
  // 5 boxes ordered (120 bottles): 72 delivered in November, 24 now.
  EXPECT_EQ(rows("CAS_MAST", kOrderFields), (Rows{"Z1110001|01|96|24|0|", "Z1110001|02|24|0|0|1"}));
  EXPECT_EQ(rows("MIO_MAST", kLedgerFields, product("A001")), plus(kA001, {"20261219|2|A|84|672|192|1"}));
  EXPECT_EQ(rows("MIO_MAST", kLedgerFields, product("B002")), plus(kB002, {"20261219|2|A|50|700|140|1"}));
  EXPECT_EQ(rows("AUT_MAST", "AUT_NO,AUT_DAY,SEQ_NO", "r['AUT_DAY'] == '20261219'"), (Rows{"OUT|20261219|1"}));

  // Modify starts on the invoice: 13 stops to line 1's quantity, 36 bottles; on to line 2, which
  // Ctrl+U removes (the cursor goes up to line 1); six stops on, a new line 2 of 2 rolls of C001.
  send("m");
  waitFor("Esc脫離 ^W");
  send(rep("\r", 13) + "36\r\r" + keys::Ctrl('u'));
  waitGone("牛奶糖");
  send(rep("\r", 6) + "\r\rC001\r\r2\r\r");
  waitFor("含稅:        810");
  toBrowse(kSave);
  EXPECT_EQ(rows("MIO_MAST", kLineFields, kSaleLines),
            (Rows{"Z1219001|01|20261219|C001|Z1110001|01|A001|1|36|15|540|24|",
                  "Z1219001|02|20261219|C001|||C001|1|2|120|240|6|"}));
  EXPECT_EQ(rows("OUT_MAST", kHeadFields, "r['OUT_DAY'] == '20261219'"),
            (Rows{"Z1219001|20261219|C001|15/12|A|780|30|810|E0001"}));
  EXPECT_EQ(rows("CAS_MAST", kOrderFields), (Rows{"Z1110001|01|108|12|0|", "Z1110001|02|24|0|0|1"}));
  EXPECT_EQ(rows("MIO_MAST", kLedgerFields, product("A001")), plus(kA001, {"20261219|2|A|72|576|288|1"}));
  // B002's sale is gone from its ledger; C001: 2 rolls at 80.
  EXPECT_EQ(rows("MIO_MAST", kLedgerFields, product("B002")), kB002);
  EXPECT_EQ(rows("MIO_MAST", kLedgerFields, product("C001")), plus(kC001, {"20261219|2|A|16|1280|160|1"}));

  // Renumber.
  send("g");
  waitFor("Esc脫離 ^W");
  toBrowse("Z1219050\r");
  waitFor("Z1219050");
  EXPECT_EQ(rows("MIO_MAST", kLineFields, kSaleLines),
            (Rows{"Z1219050|01|20261219|C001|Z1110001|01|A001|1|36|15|540|24|",
                  "Z1219050|02|20261219|C001|||C001|1|2|120|240|6|"}));
  EXPECT_EQ(rows("OUT_MAST", kHeadFields, "r['OUT_DAY'] == '20261219'"),
            (Rows{"Z1219050|20261219|C001|15/12|A|780|30|810|E0001"}));
  EXPECT_EQ(rows("AUT_MAST", "AUT_NO,AUT_DAY,SEQ_NO", "r['AUT_DAY'] == '20261219'"), (Rows{"OUT|20261219|50"}));

  // Delete: the order line and the ledgers are as the demo made them.
  answerYes("d", "是否確定刪除(Y/N)?", "記錄刪除完成,");
  EXPECT_EQ(rows("MIO_MAST", kLineFields, kSaleLines), Rows{});
  EXPECT_EQ(rows("OUT_MAST", kHeadFields, "r['OUT_DAY'] == '20261219'"), Rows{});
  EXPECT_EQ(rows("CAS_MAST", kOrderFields), (Rows{"Z1110001|01|72|48|0|", "Z1110001|02|24|0|0|1"}));
  EXPECT_EQ(rows("MIO_MAST", kLedgerFields, product("A001")), kA001);
  EXPECT_EQ(rows("MIO_MAST", kLedgerFields, product("C001")), kC001);
  quit();
}

// Each refused field says why and keeps its mode: a date that is none, a customer and a product
// that do not exist, a quantity of 0. Nothing is written.
TEST_F(Slips, FieldMessages) {
  start();
  open("b", "銷貨單號:");
  const struct {
    std::string keys, box;
  } cases[] = {
      {"a\r991345\r", "日期有誤!"},
      {"a\r151219\r\r\rC999\r", "查無此代號!"},
      {kHeader + "\r\rZZ\r", "查無此通用代號!"},
      {kHeader + "\r\rB002\r\r0\r", "不得為零!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    expectRefused(c.keys, c.box);
  }
  quit();
  EXPECT_EQ(rows("MIO_MAST", kLineFields, kSaleLines), Rows{});
  EXPECT_EQ(rows("OUT_MAST", kHeadFields, "r['OUT_DAY'] == '20261219'"), Rows{});
  EXPECT_EQ(rows("AUT_MAST", "AUT_NO,AUT_DAY,SEQ_NO", "r['AUT_DAY'] == '20261219'"), Rows{});
}

// A return of 12 of the bottles delivered on the order: its own number, the stock back at the
// return's price, the order line's delivery lowered; settled into a receipt that counts against
// the customer.
TEST_F(Slips, SalesReturn) {
  start();
  open("c", "退貨單號:");
  send("a\r151219\r\r9\rC001\r\r\r\r\r\r" "Z1110001\r01\r\r\r12\r15\r");
  waitFor("含稅:        189");
  saveNew();
  send("t");
  waitFor("Z1219001");
  // Settled: a receipt of the negative amounts, which opens from the return.
  send(keys::F(6));
  waitFor("結帳完成!");
  waitFor("-189");
  send(kEnter);
  waitGone("結帳完成!");
  waitFor("收款單號: Z1219001");
  send(keys::F(7));
  waitFor("收款單輸入作業");
  waitFor(kBrowse);
  send(std::string(keys::Esc));
  waitFor("退貨單號: Z1219001");
  waitFor(kBrowse);
  quit();
  EXPECT_EQ(rows("INC_MAST", "INC_NO,CUS_NO,END_YM,THR_C,INC_DAY,SEQ_NO,THS_SAL,TOT_SAL,THS_TAX,TOT_TAX,MST_SUM,"
                             "HAD_SUM,SUM,MY_C,TCK_C,IO_WAY,MIO_NO,END_C",
                 "r['INC_NO'] == 'Z1219001'"),
            (Rows{"Z1219001|C001|15/12|A|20261219|01|-180|-180|-9|-9|-189|-189|-189|1|2|1B|Z1219001|1"}));
  EXPECT_EQ(rows("MIO_MAST", kLineFields, "r['IO_C'] == '1' and r['WAY_C'] == 'B' and r['MIO_DAY'] == '20261219'"),
            (Rows{"Z1219001|01|20261219|C001|Z1110001|01|A001|1|12|15|180|24|Z1219001"}));
  EXPECT_EQ(rows("OBK_MAST", "OBK_NO,OBK_DAY,CUS_NO,ACC_YM,THR_C,TOT_SUM,TAX_SUM,INC_SUM,EMP_NO",
                 "r['OBK_DAY'] == '20261219'"),
            (Rows{"Z1219001|20261219|C001|15/12|A|180|9|189|E0001"}));
  EXPECT_EQ(rows("CAS_MAST", kOrderFields), (Rows{"Z1110001|01|60|60|0|", "Z1110001|02|24|0|0|1"}));
  EXPECT_EQ(rows("MIO_MAST", kLedgerFields, product("A001")), plus(kA001, {"20261219|1|B|120|1044|180|1"}));
  EXPECT_EQ(rows("AUT_MAST", "AUT_NO,AUT_DAY,SEQ_NO", "r['AUT_DAY'] == '20261219'"),
            (Rows{"OBK|20261219|1", "INC|20261219|1"}));
}

const std::string kStatementFields = "SEQ_NO,MY_C,TCK_C,TCK_NO,TCK_DAY,ACT_NO,HUN_S,SUM,THS_SAL,THS_TAX,TOT_SAL,"
                                     "TOT_TAX,MST_SUM,HAD_SUM,OFF_SUM,END_C";

// The slip settled from its window, its receipt opened there (F7) and paid in two lines, cash and
// a cheque; the slip changed and the receipt recalculated; the receipt deleted, which frees the
// slip to be settled again.
TEST_F(Slips, SettledIntoAReceiptPaidRecalculatedDeleted) {
  start();
  open("b", "銷貨單號:");
  twoLineSlip();
  expectBox(keys::F(6), "結帳完成!");
  const std::string ofReceipt = "r['INC_NO'] == 'Z1219001'";
  EXPECT_EQ(rows("INC_MAST", "INC_NO,CUS_NO,END_YM,THR_C,INC_DAY,SEQ_NO,THS_SAL,THS_TAX,MST_SUM,HAD_SUM,SUM,MY_C,"
                             "TCK_C,IO_WAY,MIO_NO,END_C", ofReceipt),
            (Rows{"Z1219001|C001|15/12|A|20261219|01|610|30|640|640|640|1|2|2A|Z1219001|1"}));
  EXPECT_EQ(rows("MIO_MAST", "MIO_NO,SEQ_NO,INC_NO", kSaleLines), (Rows{"Z1219001|01|Z1219001", "Z1219001|02|Z1219001"}));
  waitFor("收款單號: Z1219001");

  // The receipt: 400 in cash on the settled line, a second line of a cheque of 240.
  send(keys::F(7));
  waitFor("收款單輸入作業");
  waitFor(kBrowse);
  send("m");
  waitFor("Esc脫離 ^W");
  send(rep("\t", 9) + "2\t400\t1\t1\tAB123456\t151231\tACT01\t台銀\t240");
  t->settle(300);
  send(kSave);
  waitFor(kBrowse);
  waitFor("AB123456");
  EXPECT_EQ(rows("INC_MAST", kStatementFields, ofReceipt),
            (Rows{"01|1|2|||||400|610|30|610|30|640|640|0|1",
                  "02|1|1|AB123456|20261231|ACT01|台銀|240|610|30|610|30|640|640|0|1"}));
  send(std::string(keys::Esc));  // back to the slip
  waitFor("銷貨單號: Z1219001");
  waitFor(kBrowse);

  // Line 2 becomes 20 bags (500): the receipt counts 860 and 30, 640 received of 890.
  send("m");
  waitFor("Esc脫離 ^W");
  send(rep("\r", 19) + "20\r");
  waitFor("含稅:        890");
  toBrowse(kSave);
  EXPECT_EQ(rows("OUT_MAST", kHeadFields, "r['OUT_DAY'] == '20261219'"),
            (Rows{"Z1219001|20261219|C001|15/12|A|860|30|890|E0001"}));
  // The slip's save already recomputed its receipt; the recalculation there finds the same.
  const Rows recalculated = {"01|1|2|||||400|860|30|860|30|890|640|250|",
                             "02|1|1|AB123456|20261231|ACT01|台銀|240|860|30|860|30|890|640|250|"};
  EXPECT_EQ(rows("INC_MAST", kStatementFields, ofReceipt), recalculated);
  send(keys::F(7));
  waitFor("收款單輸入作業");
  waitFor(kBrowse);
  answerYes(keys::F(7), "是否確定進行本作業?", "作業完成!");
  EXPECT_EQ(rows("INC_MAST", kStatementFields, ofReceipt), recalculated);

  // Deleted: the slip's lines have no receipt.
  answerYes("d", "是否確定刪除(Y/N)?", "記錄刪除完成,");
  EXPECT_EQ(rows("INC_MAST", kStatementFields, ofReceipt), Rows{});
  EXPECT_EQ(rows("MIO_MAST", "MIO_NO,SEQ_NO,INC_NO", kSaleLines), (Rows{"Z1219001|01|", "Z1219001|02|"}));
  send(std::string(keys::Esc));
  waitFor("銷貨單號: Z1219001");
  waitFor(kBrowse);
  // Back on the slip, which is free to be settled again: the next receipt number.
  waitGone("收款單號: Z1219001");
  send(keys::F(6));
  waitFor("結帳完成!");
  waitFor("890");
  send(kEnter);
  waitGone("結帳完成!");
  waitFor("收款單號: Z1219002");
  quit();
  EXPECT_EQ(rows("INC_MAST", "INC_NO,THS_SAL,THS_TAX,MST_SUM,HAD_SUM,SUM,IO_WAY,MIO_NO", "r['INC_DAY'] == '20261219'"),
            (Rows{"Z1219002|860|30|890|890|890|2A|Z1219001"}));
  EXPECT_EQ(rows("MIO_MAST", "MIO_NO,SEQ_NO,INC_NO", kSaleLines), (Rows{"Z1219001|01|Z1219002", "Z1219001|02|Z1219002"}));
}

// The slip printed (F8) to a PDF file chosen in the print dialog; the file's text is the slip's.
TEST_F(Slips, PrintedToAPdfFile) {
  start();
  open("b", "銷貨單號:");
  twoLineSlip();
  const fs::path pdf = base / "slip.pdf";
  printToPdf(pdf);
  quit();
  ASSERT_TRUE(fs::exists(pdf));
  const std::string bare = pdfText(pdf);
  // The order line's 5 boxes are 120 bottles, beside the 96 delivered and 24 outstanding.
  for (const char* want : {"示範商行", "出貨單號:Z1219001", "客戶寶號:C001大華", "訂單號碼:Z1110001",
                           "A001礦泉水600ml15.00120962424360\n", "B002牛奶糖25.0010250\n", "未稅金額:610\n",
                           "稅額:30\n", "含稅金額:640\n"})
    EXPECT_NE(bare.find(want), std::string::npos) << want << "\n" << bare;
}

// namespace

// The payable side: a purchase of 10 rolls of C001 at 80 (tax 40) from S003 typed in the purchase
// slips and settled there (F6): a statement of one row, paid in cash in full. The statement found by
// its number (F6), paid in two lines (cash and a cheque); the purchase changed and the statement
// recalculated; the statement deleted, which frees the slip.
TEST_F(Slips, PaymentOfAPurchaseSlip) {
  start();
  open("d", "進貨單號");
  send("a\r151219\r\r40\rS003\r\r\r\r" "\r\rC001\r\r10\r80\r");
  waitFor("含稅:        840");
  saveNew("", "日期 : __/__/__");
  send("t");
  waitFor("Z1219001");
  expectBox(keys::F(6), "結帳完成!");
  waitFor("付款單號 : Z1219001");
  leaveModule();
  const std::string ofStatement = "r['PAY_NO'] == 'Z1219001'";
  const std::string ofPurchase = "r['IO_C'] == '1' and r['MIO_DAY'] == '20261219'";
  EXPECT_EQ(rows("PAY_MAST", "PAY_NO,SUP_NO,END_YM,THR_C,PAY_DAY,SEQ_NO,THS_SAL,THS_TAX,MST_SUM,HAD_SUM,SUM,MY_C,"
                             "TCK_C,IO_WAY,MIO_NO,END_C", ofStatement),
            (Rows{"Z1219001|S003|15/12|A|20261219|01|800|40|840|840|840|1|2|1A|Z1219001|1"}));
  EXPECT_EQ(rows("MIO_MAST", "MIO_NO,SEQ_NO,CUS_NO,INC_NO", ofPurchase), (Rows{"Z1219001|01|S003|Z1219001"}));

  open("g", "付款單號");
  send(keys::F(6) + "Z1219001\r");
  waitFor("信義");
  send(kEnter);
  waitFor(kBrowse);
  // Modify starts at the carried amount: seven stops to the first line's means.
  send("m");
  waitFor("Esc脫離 ^W");
  send(rep("\t", 7) + "2\t500\t1\t1\tCK0001\t160115\tP01\t土銀\t340");
  t->settle(300);
  send(kSave);
  waitFor(kBrowse);
  waitFor("CK0001");
  EXPECT_EQ(rows("PAY_MAST", kStatementFields, ofStatement),
            (Rows{"01|1|2|||||500|800|40|800|40|840|840|0|1",
                  "02|1|1|CK0001|20270115|P01|土銀|340|800|40|800|40|840|840|0|1"}));
  leaveModule();

  // The purchase becomes 10 rolls at 90 with the tax 45: 945 owed, 840 paid. Modify starts on the
  // invoice; the tax is the next stop, the line's price twelve stops from the invoice.
  open("d", "進貨單號");
  send("t");
  waitFor("Z1219001");
  send("m");
  waitFor("Esc脫離 ^W");
  send("\r45\r" + rep("\r", 10) + "90\r");
  waitFor("含稅:        945");
  toBrowse(kSave);
  leaveModule();
  EXPECT_EQ(rows("INP_MAST", "INP_NO,SUP_NO,TOT_SUM,TAX_SUM,PAY_SUM", "r['INP_DAY'] == '20261219'"),
            (Rows{"Z1219001|S003|900|45|945"}));
  // The slip's save already recomputed its statement; the recalculation there finds the same.
  const Rows recalculated = {"01|1|2|||||500|900|45|900|45|945|840|105|",
                             "02|1|1|CK0001|20270115|P01|土銀|340|900|45|900|45|945|840|105|"};
  EXPECT_EQ(rows("PAY_MAST", kStatementFields, ofStatement), recalculated);
  open("g", "付款單號");
  send(keys::F(6) + "Z1219001\r");
  waitFor("信義");
  send(kEnter);
  waitFor("CK0001");
  answerYes(keys::F(7), "是否確定進行本作業?", "作業完成!");
  EXPECT_EQ(rows("PAY_MAST", kStatementFields, ofStatement), recalculated);

  answerYes("d", "是否確定刪除(Y/N)?", "記錄刪除完成,");
  quit();
  EXPECT_EQ(rows("PAY_MAST", kStatementFields, ofStatement), Rows{});
  EXPECT_EQ(rows("MIO_MAST", "MIO_NO,SEQ_NO,CUS_NO,INC_NO", ofPurchase), (Rows{"Z1219001|01|S003|"}));
  // The demo's statement of S001 keeps its slip.
  EXPECT_EQ(rows("MIO_MAST", "MIO_NO,INC_NO", "r['IO_C'] == '1' and r['CUS_NO'] == 'S001'"),
            (Rows{"Z1103001|Z1130001", "Z1103001|Z1130001"}));
}

// A slip of nine lines: seven stand on the screen, C and B page through the rest; H, N, U and T
// browse the slips in number order.
TEST_F(Slips, LinesPagedAndSlipsBrowsed) {
  start();
  open("b", "銷貨單號:");
  const char* const products[] = {"A001", "A002", "B001", "B002", "C001", "A001", "A002", "B001", "B002"};
  std::string k = kHeader;
  for (const char* m : products) k += std::string("\r\r") + m + "\r\r1\r\r";
  send(k);
  waitFor("金額:        310");
  saveNew();
  send("t");
  waitFor("07            ... A002");
  EXPECT_FALSE(t->screen().find("08            ...") != std::string::npos) << t->screen();
  send("c");
  waitFor("09            ... B002");
  waitGone("01            ... A001");
  send("b");
  waitFor("01            ... A001");
  waitGone("09            ... B002");
  const Rows lines = rows("MIO_MAST", "SEQ_NO,MAT_NO1,AMOU,SUM", kSaleLines);
  Rows want;
  const int prices[] = {15, 20, 35, 25, 120, 15, 20, 35, 25};
  for (int i = 0; i < 9; ++i)
    want.push_back("0" + std::to_string(i + 1) + "|" + products[i] + "|1|" + std::to_string(prices[i]));
  EXPECT_EQ(lines, want);

  for (auto [key, no] : {std::pair{"h", "Z1112001"}, {"n", "Z1115001"}, {"n", "Z1202001"}, {"u", "Z1115001"},
                         {"t", "Z1219001"}}) {
    send(key);
    waitFor(std::string("銷貨單號: ") + no);
  }
  quit();
}

}  // namespace
