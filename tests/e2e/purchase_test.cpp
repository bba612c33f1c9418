// The purchase slips and purchase returns through the real main program in a pseudo-terminal: each
// test makes a fresh demo folder (kvd --demo), opens the module from the main menu and types as a
// clerk would; after each step the tables are read by python3-dbfread, a printed PDF file by
// pdftotext.
//
// The demo's supplier order Z1102001 of S001: line 01 10 boxes of A001 (24 bottles a box), 8 boxes
// received on 2026-11-03, 48 bottles outstanding; line 02 B001, received in full.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/kvd_driver.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;

const std::string kBlankDate = "日期 : __/__/__";  // a new slip in add mode

// Add mode, a slip of 2026-12-19 from S001 with the tax 10, up to the first line's order number
// (number, date, invoice, tax, supplier, then three more header stops).
const std::string kHeader = "a\r151219\r\r10\rS001\r\r\r\r";
// Order Z1102001 line 01 (A001, the outstanding 48 bottles proposed): 24 bottles at 8.
const std::string kLine = "Z1102001\r01\r\r\r24\r8\r";

class Purchase : public KvdTest {
 protected:
  Purchase() : KvdTest("purchase_e2e") {}
  // The one-line slip below typed and saved, then shown (the last slip).
  void slip() {
    open("d", "進貨單號");
    send(kHeader + kLine);
    waitFor("含稅:        202");
    saveNew("", kBlankDate);
    send("t");
    waitFor("Z1219001");
  }
};

const std::string kLineFields = "MIO_NO,SEQ_NO,MIO_DAY,CUS_NO,ORD_NO,SEQ_NO1,MAT_NO1,UNIT_C,AMOU,PRICE,SUM,TRA_AMOU,INC_NO";
const std::string kPurchaseLines = "r['IO_C'] == '1' and r['WAY_C'] == 'A' and r['MIO_DAY'] == '20261219'";
const std::string kReturnLines = "r['IO_C'] == '2' and r['WAY_C'] == 'B' and r['MIO_DAY'] == '20261220'";
const std::string kHeadFields = "INP_NO,INP_DAY,SUP_NO,ACC_YM,THR_C,TOT_SUM,TAX_SUM,PAY_SUM";
const std::string kOrderFields = "ORD_NO,SEQ_NO,HAD_AMOU,YET_AMOU,OVR_AMOU,END_C";
const std::string kLedgerFields = "MIO_DAY,IO_C,WAY_C,CUM_AMOU,CUM_SUM,MIO_SUM,CAL_C";
const std::string kA001 = "r['MAT_NO1'] == 'A001'";
const std::string kOfA001 = "r['MAT_NO'] == 'A001'";
const std::string kOfDay = "r['INP_DAY'] == '20261219'";

// A001's ledger before the test: 192 bottles bought for 1536 on 11-03, 72 and 12 sold.
const Rows kLedger = {"20261103|1|A|192|1536|1536|1", "20261112|2|A|120|960|576|1", "20261202|2|A|108|864|96|1"};
const Rows kOrderBefore = {"Z1102001|01|192|48|0|", "Z1102001|02|60|0|0|1"};

// A slip received against the supplier order, modified and deleted: after each step the lines, the
// header, the order line, the ledger, and the product's list price (kept) and last purchase day.
TEST_F(Purchase, SlipAgainstOrderModifiedDeleted) {
  start();
  slip();
  EXPECT_EQ(rows("MIO_MAST", kLineFields, kPurchaseLines),
            (Rows{"Z1219001|01|20261219|S001|Z1102001|01|A001|1|24|8|192|24|"}));
  EXPECT_EQ(rows("INP_MAST", kHeadFields, kOfDay), (Rows{"Z1219001|20261219|S001|15/12|A|192|10|202"}));
  EXPECT_EQ(rows("ORD_MAST", kOrderFields), (Rows{"Z1102001|01|216|24|0|", "Z1102001|02|60|0|0|1"}));
  EXPECT_EQ(rows("MIO_MAST", kLedgerFields, kA001), plus(kLedger, {"20261219|1|A|132|1056|192|1"}));
  EXPECT_EQ(rows("MAT_MAST", "MAT_NO,PRICE1,INP_DAY", kOfA001), (Rows{"A001|15|20261219"}));
  EXPECT_EQ(rows("AUT_MAST", "AUT_NO,AUT_DAY,SEQ_NO", "r['AUT_DAY'] == '20261219'"), (Rows{"INP|20261219|1"}));

  // Modify starts on the invoice: eleven stops to the line's quantity, 36 bottles.
  send("m");
  waitFor(kEditing);
  send(rep("\r", 11) + "36\r");
  waitFor("含稅:        298");
  toBrowse(kSave);
  EXPECT_EQ(rows("MIO_MAST", kLineFields, kPurchaseLines),
            (Rows{"Z1219001|01|20261219|S001|Z1102001|01|A001|1|36|8|288|24|"}));
  EXPECT_EQ(rows("INP_MAST", kHeadFields, kOfDay), (Rows{"Z1219001|20261219|S001|15/12|A|288|10|298"}));
  EXPECT_EQ(rows("ORD_MAST", kOrderFields), (Rows{"Z1102001|01|228|12|0|", "Z1102001|02|60|0|0|1"}));
  EXPECT_EQ(rows("MIO_MAST", kLedgerFields, kA001), plus(kLedger, {"20261219|1|A|144|1152|288|1"}));

  // Deleted: the order line and the ledger are as the demo made them.
  answerYes("d", "是否確定刪除(Y/N)?", "記錄刪除完成,");
  EXPECT_EQ(rows("MIO_MAST", kLineFields, kPurchaseLines), Rows{});
  EXPECT_EQ(rows("INP_MAST", kHeadFields, kOfDay), Rows{});
  EXPECT_EQ(rows("ORD_MAST", kOrderFields), kOrderBefore);
  EXPECT_EQ(rows("MIO_MAST", kLedgerFields, kA001), kLedger);
  quit();
}

// A return of 12 of those bottles on the 20th against the same order: its own number, the last
// purchase price proposed, the stock out at the average cost 8, the received quantity lowered, the
// last purchase day kept. Deleted, the order line and the ledger are as the purchase left them.
TEST_F(Purchase, ReturnAgainstTheSameOrderDeleted) {
  start();
  slip();
  leaveModule();
  open("e", "退貨單號");
  send("a\r151220\r\r\rS001\r\r\r\r" "Z1102001\r01\r\r\r12\r\r");
  waitFor("含稅:         96");
  saveNew("", kBlankDate);
  EXPECT_EQ(rows("MIO_MAST", kLineFields, kReturnLines),
            (Rows{"Z1220001|01|20261220|S001|Z1102001|01|A001|1|12|8|96|24|"}));
  const std::string ofReturn = "r['IBK_DAY'] == '20261220'";
  EXPECT_EQ(rows("IBK_MAST", "IBK_NO,IBK_DAY,SUP_NO,ACC_YM,THR_C,TOT_SUM,TAX_SUM,PAY_SUM", ofReturn),
            (Rows{"Z1220001|20261220|S001|15/12|A|96|0|96"}));
  EXPECT_EQ(rows("ORD_MAST", kOrderFields), (Rows{"Z1102001|01|204|36|0|", "Z1102001|02|60|0|0|1"}));
  const Rows purchased = plus(kLedger, {"20261219|1|A|132|1056|192|1"});
  EXPECT_EQ(rows("MIO_MAST", kLedgerFields, kA001), plus(purchased, {"20261220|2|B|120|960|96|1"}));
  EXPECT_EQ(rows("MAT_MAST", "MAT_NO,PRICE1,INP_DAY", kOfA001), (Rows{"A001|15|20261219"}));

  send("t");
  waitFor("Z1220001");
  answerYes("d", "是否確定刪除(Y/N)?", "記錄刪除完成,");
  EXPECT_EQ(rows("MIO_MAST", kLineFields, kReturnLines), Rows{});
  EXPECT_EQ(rows("IBK_MAST", "IBK_NO", ofReturn), Rows{});
  EXPECT_EQ(rows("ORD_MAST", kOrderFields), (Rows{"Z1102001|01|216|24|0|", "Z1102001|02|60|0|0|1"}));
  EXPECT_EQ(rows("MIO_MAST", kLedgerFields, kA001), purchased);
  quit();
}

// Each refused field of a purchase slip and a return says why and keeps its mode; nothing is written.
TEST_F(Purchase, FieldMessages) {
  start();
  open("d", "進貨單號");
  const struct {
    std::string keys, box;
  } cases[] = {
      {"a\r991345\r", "日期有誤!"},
      {"a\r151219\r\r\rS999\r", "查無此代號!"},
      {"a\r151219\r\r\rS001\r\rC\r", "請輸入 A 或 B !"},
      {kHeader + "Z1102001\r09\r", "查無此代號!"},
      {kHeader + "\r\rZZ\r", "查無此通用代號!"},
      {kHeader + "\r\rB002\r\r0\r", "不得為零!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    expectRefused(c.keys, c.box);
  }
  // A return needs its number at the date.
  leaveModule();
  open("e", "退貨單號");
  expectRefused("a" + rep(keys::Backspace, 8) + "\r151220\r", "單號,不得空白!");
  quit();
  EXPECT_EQ(rows("MIO_MAST", kLineFields, kReturnLines), Rows{});
  EXPECT_EQ(rows("MIO_MAST", kLineFields, kPurchaseLines), Rows{});
  EXPECT_EQ(rows("INP_MAST", kHeadFields, kOfDay), Rows{});
  EXPECT_EQ(rows("AUT_MAST", "AUT_NO,AUT_DAY,SEQ_NO", "r['AUT_DAY'] == '20261219'"), Rows{});
}

// Settled from its window (F6): a payment of the slip's amounts, which opens from it (F7).
TEST_F(Purchase, SettledIntoAPayment) {
  start();
  slip();
  send(keys::F(6));
  waitFor("結帳完成!");
  waitFor("202");
  send(kEnter);
  waitGone("結帳完成!");
  waitFor("付款單號 : Z1219001");
  send(keys::F(7));
  waitFor("付款單輸入作業");
  waitFor(kBrowse);
  send(std::string(keys::Esc));
  waitFor("進貨單號 : Z1219001");
  waitFor(kBrowse);
  quit();
  EXPECT_EQ(rows("PAY_MAST", "PAY_NO,SUP_NO,END_YM,THR_C,PAY_DAY,SEQ_NO,THS_SAL,THS_TAX,MST_SUM,HAD_SUM,SUM,MY_C,"
                             "TCK_C,IO_WAY,MIO_NO,END_C", "r['PAY_DAY'] == '20261219'"),
            (Rows{"Z1219001|S001|15/12|A|20261219|01|192|10|202|202|202|1|2|1A|Z1219001|1"}));
  EXPECT_EQ(rows("MIO_MAST", "MIO_NO,SEQ_NO,INC_NO", kPurchaseLines), (Rows{"Z1219001|01|Z1219001"}));
}

// The slip printed (F8) on the preprinted form to a PDF file chosen in the print dialog.
TEST_F(Purchase, PrintedToAPdfFile) {
  start();
  slip();
  const fs::path pdf = base / "slip.pdf";
  printToPdf(pdf);
  quit();
  ASSERT_TRUE(fs::exists(pdf));
  const std::string bare = pdfText(pdf);
  // The preprinted form has no captions: the date and number, the supplier and the order, its
  // address; the line (24 bottles at 8); the amount, tax and total at the foot.
  for (const char* want : {"151219Z1219001\n", "S001金源食品股份有限公司Z1102001\n", "桃園市桃園區中正路6號\n",
                           "A001礦泉水600ml24瓶8.00192\n", "-----(以下空白)-----\n", "\n192\n10\n202\n"})
    EXPECT_NE(bare.find(want), std::string::npos) << want << "\n" << bare;
}

}  // namespace
