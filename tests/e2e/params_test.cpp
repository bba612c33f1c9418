// The system parameters through the real main program in a pseudo-terminal: a parameter changed
// in its module is what the next sales slip does, and changing it back takes the effect away.
// Each test makes a fresh demo folder (kvd --demo); the demo's parameters print no slip on save
// and carry three letterhead lines (the firm's name, address and telephone), the fourth blank.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/kvd_driver.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;

// Add mode, the header of a slip of 2026-12-19 for C001 with a tax of 30, up to the first line
// (number, date, invoice, tax, customer, site, then four more header stops).
const std::string kHeader = "a\r151219\r\r30\rC001\r\r\r\r\r\r";

class Params : public KvdTest {
 protected:
  Params() : KvdTest("params_e2e") {}

  // Module 16 from the main menu, modified by keys (from the first flag on), saved; back at the
  // main menu.
  void setParams(const std::string& keys) {
    open("1", "16.系統參數..設定", "示範商行");
    send("m");
    waitFor(kEditing);
    send(keys);
    t->settle(200);
    send(kSave);
    waitFor("Esc脫離 M修改");  // back in this window's browse mode
    leaveModule();
  }
  // The first flag (sales slip printed on save) set to printFlag, the fourth letterhead line (nine
  // stops on) typed as line4, or cleared ("": entering a text field selects its text, Del clears it).
  void setPrint(const std::string& printFlag, const std::string& line4) {
    setParams(printFlag + kEnter + rep(kEnter, 9) + (line4.empty() ? std::string(keys::Del) : line4));
  }

  // A one-line slip of 2026-12-19 for C001 (10 bags of B002 at 25, tax 30) typed in add mode up
  // to its save.
  void typeSlip() {
    send(kHeader + "\r\rB002\r\r10\r\r");
    waitFor("含稅:        280");
  }
};

// Print on save switched on with a fourth letterhead line: the save of the next slip asks to
// print it, and the page carries the new line under the firm's. Switched off with the line
// cleared: the save of the next slip goes straight to the next one, and the slip printed by hand
// has the three lines of the demo alone.
TEST_F(Params, PrintOnSaveAndLetterheadUsedByTheNextSlip) {
  start();
  setPrint("Y", "統一編號12345678");
  open("b", "銷貨單號:");
  typeSlip();
  send(kSave);
  waitFor("是否列印?");
  send("y");
  const fs::path first = base / "first.pdf";
  printTo(first);
  leaveAdd();
  leaveModule();

  setPrint("N", "");
  open("b", "銷貨單號:");
  typeSlip();
  saveNew();  // no question between the save and the next slip
  EXPECT_EQ(t->screen().find("是否列印?"), std::string::npos) << t->screen();
  send("t");  // the last slip
  waitFor("Z1219002");
  const fs::path second = base / "second.pdf";
  printToPdf(second);
  quit();

  ASSERT_TRUE(fs::exists(first));
  ASSERT_TRUE(fs::exists(second));
  const std::string one = pdfText(first), two = pdfText(second);
  for (const char* want : {"出貨單號:Z1219001", "示範商行", "台北市中山區民生東路100號", "統一編號12345678",
                           "B002牛奶糖25.0010250\n", "含稅金額:280\n"})
    EXPECT_NE(one.find(want), std::string::npos) << want << "\n" << one;
  for (const char* want : {"出貨單號:Z1219002", "示範商行", "電話:(02)2500-0000", "含稅金額:280\n"})
    EXPECT_NE(two.find(want), std::string::npos) << want << "\n" << two;
  EXPECT_EQ(two.find("統一編號"), std::string::npos) << two;
  EXPECT_EQ(rows("OUT_MAST", "OUT_NO,TOT_SUM,TAX_SUM,INC_SUM", "r['OUT_DAY'] == '20261219'"),
            (Rows{"Z1219001|250|30|280", "Z1219002|250|30|280"}));
  EXPECT_EQ(rows("SYS_MAST", "SEQ_NO,OUT_PRT,OUT_SAY1,OUT_SAY4"), (Rows{"01|N|示範商行|"}));
}

// Orders on sales slips switched off (the fifth flag): the order columns of a line take no input,
// so the first stop of a line is its product. Switched on again: the line's first stops are the
// order and its line, and the slip delivers on the order.
TEST_F(Params, OrdersOnSlipsLockTheOrderColumns) {
  start();
  setParams(rep(kEnter, 4) + "N" + kEnter);
  open("b", "銷貨單號:");
  send(kHeader + "B002\r\r10\r\r");
  waitFor("含稅:        280");
  saveNew();
  leaveModule();

  setParams(rep(kEnter, 4) + "Y" + kEnter);
  open("b", "銷貨單號:");
  // Order Z1110001 line 01 (A001, the outstanding 48 bottles proposed), 24 bottles at 15.
  send(kHeader + "Z1110001\r01\r\r\r24\r\r");
  waitFor("含稅:        390");
  saveNew();
  quit();

  EXPECT_EQ(rows("MIO_MAST", "MIO_NO,SEQ_NO,ORD_NO,SEQ_NO1,MAT_NO1,AMOU,SUM",
                 "r['IO_C'] == '2' and r['MIO_DAY'] == '20261219'"),
            (Rows{"Z1219001|01|||B002|10|250", "Z1219002|01|Z1110001|01|A001|24|360"}));
  // 5 boxes ordered (120 bottles): 72 delivered in November, 24 now.
  EXPECT_EQ(rows("CAS_MAST", "CAS_NO,SEQ_NO,HAD_AMOU,YET_AMOU", "r['SEQ_NO'] == '01'"), (Rows{"Z1110001|01|96|24"}));
  EXPECT_EQ(rows("SYS_MAST", "SEQ_NO,OUT_PRT,OUT_ORD,INP_ORD"), (Rows{"01|N|Y|Y"}));
}

}  // namespace
