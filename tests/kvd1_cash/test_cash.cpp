// The receipts (08) and payments (10) windows on the headless screen. Each side gets a partner, a
// statement as the settle command of a slip stores it, and its slips written as the slip modules
// store them: movement lines in MIO_MAST (two lines for one slip), the headers in OUT_MAST /
// OBK_MAST or INP_MAST / IBK_MAST. The cases drive the window by keys and compare the stored
// rows with values written by hand.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "GetNo00.h"
#include "P0traday.h"
#include "cash/cash_sheet.h"
#include "entries.h"
#include "module_fixture.h"

namespace {

using Entry = void (*)(Code4*, CWnd*, char*);

// One side of the books, as the cases use it.
struct Side {
  const char* name;
  Entry entry;
  const char* table;
  const char* partner;
  const char* no;  // the statement's number
  const char* noField;
  const char* goodsHead;  // the header table of the slip changed before the recalculation
  const char* goodsNo;
  // Keys from modify mode to the saved statement: the first line paid in cash, a second in cheque.
  const char* payKeys;
  std::vector<std::string> paid;         // the statement's rows after the save
  std::vector<std::string> recalculated;  // after the slip changed and the recalculation
  std::vector<std::string> freed;         // the movement lines after the delete
};

const std::vector<const char*> kRowFields = {"SEQ_NO", "MY_C", "TCK_C", "TCK_NO", "TCK_DAY", "ACT_NO",
                                             "HUN_S", "SUM", "THS_SAL", "THS_TAX", "TOT_SAL", "TOT_TAX",
                                             "MST_SUM", "HAD_SUM", "OFF_SUM", "END_C"};

// Receivable: slips 1,000 / 65 tax in two slips (1,000 + 500, tax 50 + 25) less a return of 200
// (tax 10): 1,300 and 65. Modify starts at the invoice number; eight stops to the first line.
const Side kReceipts = {
    "receipts", INC_MAST, "INC_MAST", "CUS_NO", "Z1219001", "INC_NO", "OUT_MAST", "Z1219002",
    "m<Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab>2<Tab>1000<Tab>1<Tab>1<Tab>AB123456<Tab>151231<Tab>"
    "ACT01<Tab>台銀<Tab>365<^W>",
    {"01|1|2|||||1000|1300|65|1300|65|1365|1365|0|1",
     "02|1|1|AB123456|20261231|ACT01|台銀|365|1300|65|1300|65|1365|1365|0|1"},
    // Slip 2 became 800 (tax 40): 1,000 + 800 - 200 and 50 + 40 - 10; 1,365 received of 1,680.
    {"01|1|2|||||1000|1600|80|1600|80|1680|1365|315|",
     "02|1|1|AB123456|20261231|ACT01|台銀|365|1600|80|1600|80|1680|1365|315|"},
    // The sales lines of the statement are free; the purchase line that carries the same
    // number keeps it.
    {"2|A|Z1219001|1|", "2|A|Z1219001|1|", "2|A|Z1219002|1|", "1|B|Z1219001|1|", "2|A|Z1219009|1|",
     "1|A|Z1219001|2|Z1219003", "2|B|Z1219001|2|Z1219003", "2|A|Z1219005|1|Z1219003",
     "1|A|Z1219005|2|Z1219001"},
};

// Payable: a purchase of 700 (tax 35) less a return of 100 (tax 5): 600 and 30. Modify starts at
// the carried outstanding amount; six stops to the first line.
const Side kPayments = {
    "payments", PAY_MAST, "PAY_MAST", "SUP_NO", "Z1219003", "PAY_NO", "INP_MAST", "Z1219001",
    "m<Tab><Tab><Tab><Tab><Tab><Tab><Tab>2<Tab>600<Tab>1<Tab>1<Tab>CK0001<Tab>160115<Tab>P01<Tab>土銀<Tab>"
    "30<^W>",
    {"01|1|2|||||600|600|30|600|30|630|630|0|1",
     "02|1|1|CK0001|20270115|P01|土銀|30|600|30|600|30|630|630|0|1"},
    // The purchase became 900 (tax 45): 800 and 40, 630 paid of 840.
    {"01|1|2|||||600|800|40|800|40|840|630|210|",
     "02|1|1|CK0001|20270115|P01|土銀|30|800|40|800|40|840|630|210|"},
    {"2|A|Z1219001|1|", "2|A|Z1219001|1|", "2|A|Z1219002|1|", "1|B|Z1219001|1|", "2|A|Z1219009|1|",
     "1|A|Z1219001|2|", "2|B|Z1219001|2|", "2|A|Z1219005|1|Z1219003", "1|A|Z1219005|2|Z1219001"},
};

std::vector<std::string> opened;  // the slips a source list opened: kind and number

class Cash : public ModuleScreen {
 protected:
  void SetUp() override {
    ModuleScreen::SetUp();
    term = term::Headless(100, 30);
    qmt::Ui ui = qmt::ui();
    ui.key = [](int) { return 27; };  // a lock wait is given up at once, as Esc gives it up
    auto box = ui.box;
    ui.box = [this, box](const qmt::Box& b) {
      if (onBox) onBox();
      return box(b);
    };
    qmt::setUi(ui);
    qmt::setToday("20261219");
    opened.clear();
    open(kTables);
    append("CUS_MAST", {{"CUS_NO", "C001"}, {"NAME", cp::fromUtf8("甲公司")}, {"ALIAS", cp::fromUtf8("甲")}});
    append("SUP_MAST", {{"SUP_NO", "S001"}, {"NAME", cp::fromUtf8("丙工廠")}, {"ALIAS", cp::fromUtf8("丙")}});
    // Sales: slip Z1219001 of two lines, slip Z1219002, return Z1219001, all on statement Z1219001.
    slip("OUT_MAST", "OUT_NO", "OUT_DAY", "CUS_NO", "INC_SUM", "Z1219001", "C001", 1000, 50);
    slip("OUT_MAST", "OUT_NO", "OUT_DAY", "CUS_NO", "INC_SUM", "Z1219002", "C001", 500, 25);
    slip("OBK_MAST", "OBK_NO", "OBK_DAY", "CUS_NO", "INC_SUM", "Z1219001", "C001", 200, 10);
    move("2A", "Z1219001", "01", "C001", "1", "Z1219001");
    move("2A", "Z1219001", "02", "C001", "1", "Z1219001");
    move("2A", "Z1219002", "01", "C001", "1", "Z1219001");
    move("1B", "Z1219001", "01", "C001", "1", "Z1219001");
    move("2A", "Z1219009", "01", "C001", "1", "");  // a slip of no statement
    statement("INC_MAST", "CUS_NO", "INC_DAY", "INC_NO", "C001", "Z1219001", 1300, 65);
    // Purchases: slip Z1219001 and return Z1219001 on payment statement Z1219003.
    slip("INP_MAST", "INP_NO", "INP_DAY", "SUP_NO", "PAY_SUM", "Z1219001", "S001", 700, 35);
    slip("IBK_MAST", "IBK_NO", "IBK_DAY", "SUP_NO", "PAY_SUM", "Z1219001", "S001", 100, 5);
    move("1A", "Z1219001", "01", "S001", "2", "Z1219003");
    move("2B", "Z1219001", "01", "S001", "2", "Z1219003");
    statement("PAY_MAST", "SUP_NO", "PAY_DAY", "PAY_NO", "S001", "Z1219003", 600, 30);
    // Each side has a movement line of the other side that carries the other's number.
    move("2A", "Z1219005", "01", "C001", "1", "Z1219003");
    move("1A", "Z1219005", "01", "S001", "2", "Z1219001");
  }

  void slip(const char* alias, const char* no, const char* day, const char* partnerField, const char* withTax,
            const char* number, const char* partner, int total, int tax) {
    append(alias, {{no, number}, {day, "20261219"}, {partnerField, partner}, {"ACC_YM", "15/12"},
                   {"THR_C", "A"}, {"TOT_SUM", std::to_string(total)}, {"TAX_SUM", std::to_string(tax)},
                   {withTax, std::to_string(total + tax)}});
  }
  void move(const char* ioWay, const char* no, const char* seq, const char* partner, const char* isCus,
            const char* incNo) {
    append("MIO_MAST", {{"IO_C", std::string(1, ioWay[0])}, {"WAY_C", std::string(1, ioWay[1])},
                        {"MIO_NO", no}, {"SEQ_NO", seq}, {"MIO_DAY", "20261219"}, {"CUS_NO", partner},
                        {"ACC_YM", "15/12"}, {"THR_C", "A"}, {"IS_CUS", isCus}, {"INC_NO", incNo},
                        {"AMOU", "1"}});
  }
  // A statement as the settle command stores it: one row, kind "1", means "3", nothing received.
  long statement(const char* alias, const char* partnerField, const char* day, const char* no,
                 const char* partner, const char* number, int goods, int tax) {
    return append(alias, {{partnerField, partner}, {"END_YM", "15/12"}, {"THR_C", "A"}, {day, "20261219"},
                   {no, number}, {"THS_SAL", std::to_string(goods)}, {"TOT_SAL", std::to_string(goods)},
                   {"THS_TAX", std::to_string(tax)}, {"TOT_TAX", std::to_string(tax)},
                   {"MST_SUM", std::to_string(goods + tax)}, {"OFF_SUM", std::to_string(goods + tax)},
                   {"SEQ_NO", "01"}, {"MY_C", "1"}, {"TCK_C", "3"}, {"IO_WAY", "2A"}, {"MIO_NO", "Z1219001"}});
  }

  // Runs the window (at the number, or at the last statement) until the keys are used up, then
  // reopens every table for reading.
  void runAt(Entry entry, const char* number, std::string_view script) {
    keys(script);
    code4close(&cb);
    {
      term::App app(term);
      char buf[9] = {};
      if (number) std::snprintf(buf, sizeof buf, "%s", number);
      entry(&cb, nullptr, number ? buf : nullptr);
      last = term.screen().text();
    }
    open(kTables);
  }
  std::vector<std::string> statementRows(const Side& s) { return rows(s.table, kRowFields); }
  // INC_NO of the movement lines, in record order.
  std::vector<std::string> slipNumbers() { return rows("MIO_MAST", {"IO_C", "WAY_C", "MIO_NO", "IS_CUS", "INC_NO"}); }

  std::function<void()> onBox;  // runs when a box comes up, before it is answered

  static constexpr std::initializer_list<std::pair<int (*)(int, CodGeni*), const char*>> kTables = {
      {chk_inc, "INC_MAST"}, {chk_pay, "PAY_MAST"}, {chk_cus, "CUS_MAST"}, {chk_sup, "SUP_MAST"},
      {chk_mio, "MIO_MAST"}, {chk_out, "OUT_MAST"}, {chk_obk, "OBK_MAST"}, {chk_inp, "INP_MAST"},
      {chk_ibk, "IBK_MAST"}, {chk_aut, "AUT_MAST"}, {chk_sys, "SYS_MAST"}};
};

// The statement shown at its number, paid in two lines (cash, then a cheque) and saved; the
// slip changed and the statement recalculated; the statement deleted, which frees its slips and
// only those of its side.
TEST_F(Cash, PaidRecalculatedAndDeletedOnBothSides) {
  for (const Side* s : {&kReceipts, &kPayments}) {
    SCOPED_TRACE(s->name);
    boxes.clear();
    runAt(s->entry, s->no, s->payKeys);
    EXPECT_EQ(statementRows(*s), s->paid);
    // What the statement's maker wrote stays on its row; a row the save appends has it blank.
    EXPECT_EQ(rows(s->table, {"SEQ_NO", "IO_WAY", "MIO_NO"}), (std::vector<std::string>{"01|2A|Z1219001", "02||"}));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(shows(last, "備妥")) << last;
    EXPECT_EQ(rows(s->table, {s->partner, "END_YM", "THR_C", s->noField}).back(),
              std::string(s == &kReceipts ? "C001" : "S001") + "|15/12|A|" + s->no);

    // A slip changed after the statement was settled: the recalculation takes it in.
    Data4* h = table(s->goodsHead);
    d4tagSelect(h, d4tag(h, s->goodsHead));
    ASSERT_EQ(d4seek(h, s->goodsNo), 0);
    f4assignDouble(d4field(h, "TOT_SUM"), s == &kReceipts ? 800 : 900);
    f4assignDouble(d4field(h, "TAX_SUM"), s == &kReceipts ? 40 : 45);
    d4write(h, d4recNo(h));
    boxes.clear();
    answers = "y";
    runAt(s->entry, s->no, "<F7>");
    EXPECT_EQ(statementRows(*s), s->recalculated);
    EXPECT_EQ(boxes, (std::vector<std::string>{"是否確定進行本作業?", "作業完成!"}));

    boxes.clear();
    answers = "y";
    runAt(s->entry, s->no, "d");
    EXPECT_TRUE(statementRows(*s).empty());
    EXPECT_EQ(boxes, (std::vector<std::string>{"是否確定刪除(Y/N)?", "記錄刪除完成,"}));
    EXPECT_EQ(slipNumbers(), s->freed);
  }
}

}  // namespace

namespace {

// The window opened at a statement shows it in browse mode, with the module's commands on keys
// and without add, copy and renumber.
TEST_F(Cash, TheStatementScreenAtItsNumber) {
  runAt(INC_MAST, "Z1219001", "");
  for (const char* t : {"08.收款單輸入作業", "C001", "甲公司", "15/12", "15/12/19", "Z1219001", "1300", "1365",
                        "01 1.實 收 款", "3.其他", "F5列示", "F6單號", "F7重算", "F8檢查", "M修改", "D刪除", "備妥"})
    EXPECT_TRUE(shows(last, t)) << t << "\n" << last;
  for (const char* t : {"A新增", "Y拷備", "G改號"}) EXPECT_FALSE(shows(last, t)) << t;
  // The hint on the carried amount names the previous statement of the same customer.
  long prev = statement("INC_MAST", "CUS_NO", "INC_DAY", "INC_NO", "C001", "Z1118001", 0, 0);
  change("INC_MAST", prev, {{"END_YM", "15/11"}, {"YET_SUM", "1500"}, {"OVR_SUM", "20"}});
  runAt(INC_MAST, "Z1219001", "m<Tab><Tab><Tab>");
  EXPECT_TRUE(shows(last, "上期未清款:    1,500")) << last;
  runAt(INC_MAST, "Z1219001", "m<Tab><Tab><Tab><Tab>");
  EXPECT_TRUE(shows(last, "上期溢收:       20")) << last;
  change("INC_MAST", prev, {{"CUS_NO", "C000"}});
  runAt(INC_MAST, "Z1219001", "m<Tab><Tab><Tab>");
  EXPECT_TRUE(shows(last, "上期未清款:        0")) << "another customer's\n" << last;
  // Entering the monthly tax while it is 0 proposes 5 % of the invoice amount, rounded.
  runAt(INC_MAST, "Z1219001", "m<Tab>1230<Tab><Tab>");  // into the tax, then on
  EXPECT_TRUE(shows(rowWith(last, "月結稅金"), " 62")) << last;
  EXPECT_TRUE(shows(rowWith(last, "差    額"), "1427")) << "1,300 + 65 + 62\n" << last;
}

}  // namespace

namespace {

void openSlip(Code4*, CWnd*, char* number) { opened.push_back(std::string("2A ") + number); }

// The source slips of the shown statement: one row per slip (a slip of two lines once), returns
// marked; a chosen slip opens in its module, which the program registers; a window opened with
// a number opens no further module.
TEST_F(Cash, TheSourceSlipsListedAndOpened) {
  runAt(INC_MAST, nullptr, "<F5>");
  EXPECT_TRUE(shows(rowWith(last, "1,050"), "Z1219001")) << last;
  EXPECT_TRUE(shows(rowWith(last, "1,050"), "15/12/19")) << last;
  EXPECT_TRUE(shows(rowWith(last, "525"), "Z1219002")) << last;
  EXPECT_TRUE(shows(rowWith(last, "210"), "退")) << last;
  EXPECT_FALSE(shows(last, "Z1219009")) << "a slip of no statement";
  EXPECT_FALSE(shows(last, "Z1219005")) << "a line of the other side";
  EXPECT_FALSE(shows(last, "1,000 ")) << "the amount is the one with tax";

  kvd1::setSlipEntry("2A", openSlip);
  runAt(INC_MAST, nullptr, "<F5>2");  // rows: the return, then the slips by number
  EXPECT_EQ(opened, std::vector<std::string>{"2A Z1219002"});
  EXPECT_TRUE(shows(last, "Z1219001")) << "back on the statement\n" << last;
  EXPECT_TRUE(boxes.empty());

  runAt(INC_MAST, nullptr, "<F5>0");  // the sales-return module is not registered
  EXPECT_EQ(boxes, std::vector<std::string>{"此項作業尚未完成，暫不能使用!\n(OBK_MAST)"});

  boxes.clear();
  runAt(INC_MAST, "Z1219001", "<F5>2");
  EXPECT_EQ(boxes, std::vector<std::string>{"程式限制\n不得切換"});
  EXPECT_EQ(opened.size(), 1u);
  kvd1::setSlipEntry("2A", nullptr);
}

// Find by number: an unknown number asks again; the list runs in number order from the one found.
// The anomaly scan goes on from where it stopped: a negative difference, a statement of nothing,
// then the end of the file; started at the end it says so at once.
TEST_F(Cash, FindByNumberAndTheAnomalyScan) {
  long neg = statement("INC_MAST", "CUS_NO", "INC_DAY", "INC_NO", "C001", "Z1118001", 100, 0);
  change("INC_MAST", neg, {{"SUM", "200"}, {"HAD_SUM", "200"}, {"OFF_SUM", "-100"}, {"END_YM", "15/11"}});
  long zero = statement("INC_MAST", "CUS_NO", "INC_DAY", "INC_NO", "C001", "Z1118002", 0, 0);
  change("INC_MAST", zero, {{"END_YM", "15/11"}});
  runAt(INC_MAST, nullptr, "<F6>X<Enter>Z1118002<Enter><Enter>");
  EXPECT_EQ(boxes, std::vector<std::string>{"查無此資料!"});
  EXPECT_TRUE(shows(rowWith(last, "收款單號"), "Z1118002")) << last;

  boxes.clear();
  // Each scan in a window of its own: the start point is kept for the program's run.
  runAt(INC_MAST, nullptr, "<F8><End><BS><BS><BS><BS><BS><BS><BS><BS><Enter>");
  EXPECT_TRUE(shows(rowWith(last, "收款單號"), "Z1118001")) << last;
  for (int i = 0; i < 3; ++i) runAt(INC_MAST, nullptr, "<F8><Enter>");
  EXPECT_EQ(boxes, (std::vector<std::string>{"差額為負數", "本期帳款為零", "已搜尋至檔尾!", "已至檔尾!"}));
  EXPECT_TRUE(shows(rowWith(last, "收款單號"), "Z1219001")) << last;
}

// Field entry in modify mode: the only line cannot be removed; a kind other than received forces
// the means "other"; a new line needs a kind and a means and may not be 0; removing the middle
// one of three lines leaves two rows, renumbered.
TEST_F(Cash, PaymentLinesTypedCheckedAndRemoved) {
  runAt(INC_MAST, "Z1219001",
        "m<Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab><^U>2<Tab>0<Tab><Tab>1<Tab><Tab>2<Tab>0<Tab>5<^W>");
  EXPECT_EQ(boxes, (std::vector<std::string>{"1.-實收款,2.-折讓,3.-現金扣分,4.-其他扣抵 5.-呆帳 !",
                                             "1.支票,2.現金,3.其他 !", "不得為零!"}));
  EXPECT_EQ(rows("INC_MAST", {"SEQ_NO", "MY_C", "TCK_C", "SUM", "HAD_SUM", "OFF_SUM"}),
            (std::vector<std::string>{"01|2|3|0|5|1360", "02|1|2|5|5|1360"}));

  boxes.clear();
  runAt(INC_MAST, "Z1219001",
        "m<Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab>1<Tab>2<Tab>300<Up><Up><Up><^U><^W>");
  EXPECT_TRUE(boxes.empty()) << boxes.front() << under.front();
  EXPECT_EQ(rows("INC_MAST", {"SEQ_NO", "MY_C", "TCK_C", "SUM", "HAD_SUM", "OFF_SUM"}),
            (std::vector<std::string>{"01|2|3|0|300|1065", "02|1|2|300|300|1065"}));
}

}  // namespace

namespace {

const char* const kPayOne = "m<Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab>2<Tab>1000<^W>";

// While another workstation holds the statement table, the save writes nothing and says so; the
// window stays in modify mode (closing it asks). While another holds MIO_MAST, the
// recalculation writes nothing.
TEST_F(Cash, ASaveOrRecalculationWhoseLockIsRefusedWritesNothing) {
  const std::vector<std::string> before = rows("INC_MAST", kRowFields);
  {
    Code4 other;
    Data4* theirs = lockedByAnother(other, "INC_MAST");
    runAt(INC_MAST, "Z1219001", kPayOne);
    d4unlock(theirs);
    code4initUndo(&other);
  }
  EXPECT_EQ(boxes, std::vector<std::string>{"網路錯誤,作業中止!"});
  EXPECT_EQ(rows("INC_MAST", kRowFields), before);

  Data4* h = table("OUT_MAST");
  d4tagSelect(h, d4tag(h, "OUT_MAST"));
  ASSERT_EQ(d4seek(h, "Z1219002"), 0);
  f4assignDouble(d4field(h, "TOT_SUM"), 800);
  d4write(h, d4recNo(h));
  boxes.clear();
  {
    Code4 other;
    Data4* theirs = lockedByAnother(other, "MIO_MAST");
    runAt(INC_MAST, "Z1219001", "<F7>");
    d4unlock(theirs);
    code4initUndo(&other);
  }
  EXPECT_EQ(boxes, (std::vector<std::string>{"是否確定進行本作業?", "網路錯誤,作業中止!"}));
  EXPECT_EQ(rows("INC_MAST", kRowFields), before);
}

// A recalculation on another workstation while the statement is being paid: the save keeps the
// goods and tax it wrote, and the totals follow them.
TEST_F(Cash, TheSaveKeepsTheGoodsAnotherWorkstationRecalculated) {
  bool done = false;
  onBox = [&] {
    if (done) return;
    done = true;
    Code4 other;
    d0init(other);
    Data4* d = d4open(&other, "INC_MAST");
    ASSERT_NE(d, nullptr);
    d4top(d);
    f4assignDouble(d4field(d, "THS_SAL"), 1600);
    f4assignDouble(d4field(d, "THS_TAX"), 80);
    d4write(d, d4recNo(d));
    code4initUndo(&other);
  };
  // The box: a second line without a kind; the window still shows 1,300 when it saves.
  runAt(INC_MAST, "Z1219001", "m<Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab>2<Tab>1000<Tab><Tab><^W>");
  EXPECT_TRUE(done);
  EXPECT_EQ(rows("INC_MAST", kRowFields),
            std::vector<std::string>{"01|1|2|||||1000|1600|80|1600|80|1680|1000|680|"});
}

// Statement numbers (the day counter "INC") taken by two workstations at the same time never
// repeat: each takes the counter table's lock from its read to its write.
TEST_F(Cash, StatementNumbersTakenAtOnceByTwoWorkstations) {
  code4close(&cb);
  constexpr int kEach = 40;
  int out[2][2];
  pid_t pids[2];
  for (int w = 0; w < 2; ++w) {
    ASSERT_EQ(pipe(out[w]), 0);
    pids[w] = fork();
    if (pids[w] == 0) {
      qmt::Ui ui = qmt::ui();
      ui.key = [](int) { return -1; };  // a workstation waits for the lock
      qmt::setUi(ui);
      Code4 mine;
      d0init(mine);
      CodGeni ctx;
      ctx.assignCb(&mine);
      if (ctx.net_use2("AUT_MAST", "test", __LINE__) != 0) _exit(2);
      for (int i = 0; i < kEach; ++i) {
        GetNo00 g;
        g.assignCb(&mine);
        g.assignNoDay("Z1219");
        g.assignAUT_NO("INC");
        g.assignAUT_DAY("20261219");
        if (g.process() != 0) _exit(3);
        if (write(out[w][1], g.getNo(), 8) != 8) _exit(4);
      }
      code4initUndo(&mine);
      _exit(0);
    }
    close(out[w][1]);
  }
  std::set<std::string> numbers;
  for (int w = 0; w < 2; ++w) {
    char buf[8];
    while (read(out[w][0], buf, 8) == 8) numbers.insert(std::string(buf, 8));
    close(out[w][0]);
    int status = 0;
    waitpid(pids[w], &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  ASSERT_EQ(numbers.size(), std::size_t(2 * kEach));
  EXPECT_EQ(*numbers.begin(), "Z1219001");
  EXPECT_EQ(*numbers.rbegin(), "Z1219080");
  open(kTables);
}

}  // namespace
namespace {

void openReturn(Code4*, CWnd*, char* number) { opened.push_back(std::string("2B ") + number); }

// Inquire mode finds a statement by the key typed; the pick lists of the partner and of the
// partner's statements of that period and product line; a purchase return chosen in the
// payment window's source list opens in its module.
TEST_F(Cash, InquireThePickListsAndAReturnOpened) {
  statement("INC_MAST", "CUS_NO", "INC_DAY", "INC_NO", "C001", "Z1118001", 0, 0);
  runAt(INC_MAST, "Z1219001", "iC001<Tab>1512<Tab>A<Tab>Z1118001<^W>");
  EXPECT_TRUE(boxes.empty()) << boxes.front() << under.front();
  EXPECT_TRUE(shows(rowWith(last, "收款單號"), "Z1118001")) << last;
  EXPECT_TRUE(shows(last, "備妥"));

  runAt(INC_MAST, "Z1219001", "i<F2>");
  EXPECT_TRUE(shows(rowWith(last, "甲公司"), "C001")) << last;
  runAt(INC_MAST, "Z1219001", "iC001<Tab>1512<Tab>A<Tab><F2>");
  EXPECT_TRUE(shows(rowWith(last, "Z1219001"), "1,365")) << last;
  EXPECT_TRUE(shows(rowWith(last, "Z1219001"), "甲")) << last;
  EXPECT_TRUE(shows(rowWith(last, "Z1118001"), "15/12/19")) << last;

  kvd1::setSlipEntry("2B", openReturn);
  runAt(PAY_MAST, nullptr, "<F5>1");  // the purchase, then the return
  EXPECT_EQ(opened, std::vector<std::string>{"2B Z1219001"});
  kvd1::setSlipEntry("2B", nullptr);
}

}  // namespace
