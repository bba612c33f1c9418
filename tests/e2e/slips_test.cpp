// The sales slips, sales returns, receipts and payments through the real main program in a
// pseudo-terminal: each test makes a fresh demo folder (kvd --demo), goes through the main menu
// into a module and types as a clerk would; after each step (a save is on disk when the screen is
// back in browse mode, as another workstation would read it) the tables are read by
// python3-dbfread, a printed PDF file by pdftotext.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "P0glob.h"
#include "platform/xbase/d4all.h"
#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;
using Rows = std::vector<std::string>;

const std::string kKvd = TB_BINARY_DIR "/kvd/kvd";
const char* const kMenu = "1.系統參數設定......輸入";
const char* const kBrowse = "I查詢";  // the key bar of browse mode
constexpr int kWait = 10000;  // ms; the program under AddressSanitizer is slow to start
const std::string kEnter = "\r", kSave = "\x17";

std::string rep(std::string_view k, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += k;
  return s;
}

// The output of a command line, lines without their ends.
Rows run(const std::string& cmd) {
  Rows out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char line[2048];
  while (fgets(line, sizeof line, p)) {
    std::string l = line;
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    out.push_back(l);
  }
  pclose(p);
  return out;
}

class Slips : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/slips_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    base = tmpl;
    demo = base / "demo";
    fs::create_directories(base / "config");
  }
  void TearDown() override {
    t.reset();
    fs::remove_all(base);
  }

  // The rows of a table as python3-dbfread reads them, in record order (deleted rows left out):
  // the fields joined by "|", texts without trailing blanks, whole numbers without decimals.
  Rows rows(const std::string& table, const std::string& fields, const std::string& where = "True") {
    const fs::path script = base / "read.py";
    std::ofstream(script) << "import dbfread, sys\n"
                             "def s(v):\n"
                             "    if isinstance(v, float) and v == int(v): v = int(v)\n"
                             "    return str(v).rstrip()\n"
                             "for r in dbfread.DBF(sys.argv[1], encoding='cp950', char_decode_errors='strict'):\n"
                             "    if not (" + where + "): continue\n"
                             "    print('|'.join(s(r[f]) for f in sys.argv[2].split(',')))\n";
    return run("/usr/bin/python3 " + script.string() + " " + (demo / (table + ".DBF")).string() + " " + fields +
               " 2>&1");
  }

  // Starts kvd on the demo folder (made at the first start) at the main menu. No print server
  // answers: the print dialog offers the PDF file alone.
  void start() {
    if (HasFatalFailure()) return;
    t = std::make_unique<Pty>(std::vector<std::string>{kKvd, "--no-splash", "--demo", demo.string()}, 30, 120,
                              std::vector<std::string>{"XDG_CONFIG_HOME=" + (base / "config").string(),
                                                       "HOME=" + base.string(),
                                                       "CUPS_SERVER=" + (base / "no-cups").string()});
    ASSERT_TRUE(t->waitFor(kMenu, kWait)) << t->screen();
  }
  // From the main menu into a module by its item key; it opens in browse mode.
  void open(const std::string& key, const std::string& title) {
    if (HasFatalFailure()) return;
    t->send(key);
    waitFor(title);
    waitFor(kBrowse);
  }
  void send(const std::string& keys) {
    if (HasFatalFailure()) return;
    t->send(keys);
  }
  void waitFor(const std::string& text) {
    if (HasFatalFailure()) return;
    ASSERT_TRUE(t->waitFor(text, kWait)) << "waiting for " << text << "\n" << t->screen();
  }
  void waitGone(const std::string& text) {
    if (HasFatalFailure()) return;
    ASSERT_TRUE(t->waitGone(text, kWait)) << "waiting for " << text << " to go\n" << t->screen();
  }
  // Keys, then the box with text; Enter closes it.
  void expectBox(const std::string& keys, const std::string& text) {
    if (HasFatalFailure()) return;
    t->send(keys);
    waitFor(text);
    t->send(kEnter);
    waitGone(text);
  }
  // Keys that end with a save (or another step back to browse mode).
  void toBrowse(const std::string& keys) {
    if (HasFatalFailure()) return;
    t->send(keys);
    t->settle(200);
    waitFor(kBrowse);
  }
  // The save of a new slip opens the next one in add mode; Esc leaves it (asking when the window
  // does) for browse mode.
  void saveNew(const std::string& keys = "") {
    if (HasFatalFailure()) return;
    t->send(keys + kSave);
    waitFor("日期: __/__/__");
    t->send(keys::Esc);
    for (int i = 0; i < 50 && !t->waitFor(kBrowse, 200); ++i)
      if (t->screen().find("是否確定脫離?") != std::string::npos) {
        t->send("y");
        waitGone("是否確定脫離?");
      }
    waitFor(kBrowse);
  }
  // A command that asks (Yes) and then reports done; Enter closes the report.
  void answerYes(const std::string& keys, const std::string& question, const std::string& done) {
    if (HasFatalFailure()) return;
    t->send(keys);
    waitFor(question);
    t->send("y");
    waitFor(done);
    t->send(kEnter);
    waitGone(done);
  }
  // Esc in a mode asks; Yes goes back to browse mode.
  void leaveMode() {
    if (HasFatalFailure()) return;
    t->send(keys::Esc);
    waitFor("是否確定脫離?");
    t->send("y");
    waitGone("是否確定脫離?");
    waitFor(kBrowse);
  }
  // Esc leaves the module (browse mode) and the program.
  void quit() {
    if (HasFatalFailure()) return;
    t->send(keys::Esc);
    waitGone("Esc脫離");
    waitFor(kMenu);
    quitMenu();
  }
  void quitMenu() {
    if (HasFatalFailure()) return;
    t->send(keys::Esc);
    waitFor("是否確定脫離?");
    t->send("y");
    const int st = t->waitExit(kWait);
    ASSERT_TRUE(st != -1 && WIFEXITED(st) && WEXITSTATUS(st) == 0) << st << "\n" << t->screen();
  }

  using Values = std::vector<std::pair<const char*, std::string>>;
  // Writes into the demo folder while the program is not running: a record appended
  // (rec 0) or record rec changed.
  void put(const char* table, const Values& values, long rec = 0) {
    if (HasFatalFailure()) return;
    Code4 c;
    d0init(c);
    Data4* d = d4open(&c, (demo / table).c_str());
    ASSERT_NE(d, nullptr) << table;
    if (rec == 0) {
      ASSERT_EQ(d4appendStart(d, 0), 0);
      d4blank(d);
    } else {
      ASSERT_EQ(d4go(d, rec), 0);
    }
    for (const auto& [name, value] : values) {
      Field4* f = d4field(d, name);
      ASSERT_NE(f, nullptr) << name;
      if (f4type(f) == 'N' || f4type(f) == 'F')
        f4assignDouble(f, std::stod(value));
      else
        f4assign(f, value.c_str());
    }
    ASSERT_EQ(rec == 0 ? d4append(d) : d4write(d, rec), 0);
    code4close(&c);
  }

  // The two-line slip of the sales tests typed, saved and shown (kHeader, kTwoLines below).
  void twoLineSlip();

  fs::path base, demo;
  std::unique_ptr<Pty> t;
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

Rows plus(Rows a, const Rows& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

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
    expectBox(c.keys, c.box);
    waitFor("Esc脫離 ^W");
    leaveMode();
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
  send(keys::F(8));
  waitFor("是否列印?");
  send("y");
  waitFor("PDF file");
  waitFor("檔案名稱:");
  const fs::path pdf = base / "slip.pdf";
  send(std::string(keys::Tab) + pdf.string());
  waitFor("slip.pdf");
  send(kEnter);
  waitFor("列印完畢!");
  send(kEnter);
  waitGone("列印完畢!");
  quit();
  ASSERT_TRUE(fs::exists(pdf));
  // pdftotext spaces the wide glyphs out: the text is compared without blanks.
  const Rows text = run("pdftotext -layout " + pdf.string() + " - 2>&1");
  std::string all, bare;
  for (const std::string& l : text) all += l + "\n";
  for (char c : all)
    if (c != ' ') bare += c;
  // The order line's 5 boxes are 120 bottles, beside the 96 delivered and 24 outstanding.
  for (const char* want : {"示範商行", "出貨單號:Z1219001", "客戶寶號:C001大華", "訂單號碼:Z1110001",
                           "A001礦泉水600ml15.00120962424360\n", "B002牛奶糖25.0010250\n", "未稅金額:610\n",
                           "稅額:30\n", "含稅金額:640\n"})
    EXPECT_NE(bare.find(want), std::string::npos) << want << "\n" << all;
}

// namespace

// The payable side. The purchase slips have no module in the program yet: the test writes a
// purchase of 800 (tax 40) from S003 and the payment statement its settle makes (one row, paid in
// cash in full). The statement found by its number (F6), paid in two lines (cash and a cheque);
// the purchase changed and the statement recalculated; the statement deleted, which frees the slip.
TEST_F(Slips, PaymentOfAPurchaseSlip) {
  start();
  quitMenu();  // the demo folder is made
  put("MIO_MAST", {{"IO_C", "1"}, {"WAY_C", "A"}, {"MIO_NO", "Z1219001"}, {"SEQ_NO", "01"}, {"MIO_DAY", "20261219"},
                   {"CUS_NO", "S003"}, {"ACC_YM", "15/12"}, {"THR_C", "A"}, {"IS_CUS", "2"}, {"INC_NO", "Z1219001"},
                   {"MAT_NO", "C001"}, {"MAT_NO1", "C001"}, {"UNIT_C", "1"}, {"AMOU", "10"}, {"PRICE", "80"},
                   {"SUM", "800"}, {"TRA_AMOU", "6"}});
  put("INP_MAST", {{"INP_NO", "Z1219001"}, {"INP_DAY", "20261219"}, {"SUP_NO", "S003"}, {"ACC_YM", "15/12"},
                   {"THR_C", "A"}, {"TOT_SUM", "800"}, {"TAX_SUM", "40"}, {"PAY_SUM", "840"}});
  put("PAY_MAST", {{"PAY_NO", "Z1219001"}, {"SUP_NO", "S003"}, {"END_YM", "15/12"}, {"THR_C", "A"},
                   {"PAY_DAY", "20261219"}, {"SEQ_NO", "01"}, {"THS_SAL", "800"}, {"THS_TAX", "40"},
                   {"TOT_SAL", "800"}, {"TOT_TAX", "40"}, {"MST_SUM", "840"}, {"HAD_SUM", "840"}, {"SUM", "840"},
                   {"OFF_SUM", "0"}, {"MY_C", "1"}, {"TCK_C", "2"}, {"IO_WAY", "1A"}, {"MIO_NO", "Z1219001"},
                   {"END_C", "1"}});
  const std::string ofStatement = "r['PAY_NO'] == 'Z1219001'";
  const std::string ofPurchase = "r['IO_C'] == '1' and r['MIO_DAY'] == '20261219'";

  start();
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
  quit();

  // The purchase became 900 (tax 45): 945 owed, 840 paid.
  put("INP_MAST", {{"TOT_SUM", "900"}, {"TAX_SUM", "45"}, {"PAY_SUM", "945"}}, 3);
  start();
  open("g", "付款單號");
  send(keys::F(6) + "Z1219001\r");
  waitFor("信義");
  send(kEnter);
  waitFor("CK0001");
  answerYes(keys::F(7), "是否確定進行本作業?", "作業完成!");
  EXPECT_EQ(rows("PAY_MAST", kStatementFields, ofStatement),
            (Rows{"01|1|2|||||500|900|45|900|45|945|840|105|",
                  "02|1|1|CK0001|20270115|P01|土銀|340|900|45|900|45|945|840|105|"}));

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
