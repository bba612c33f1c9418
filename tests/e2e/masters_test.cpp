// The master-file modules through the real main program in a pseudo-terminal: each test makes a
// fresh demo folder (kvd --demo), goes through the main menu into a module and keeps records by
// keys as a clerk would; after the program has ended the tables are read by python3-dbfread.
//
// The demo folder holds customers C001-C004 (C001 大華商行 with site 001 大華二店), suppliers
// S001-S003, employees E0001-E0003 and products A001 … G001 with their November and December
// movements (A001: 8 boxes of 24 bought on 2026-11-03 at 192 a box, 3 boxes sold on 11-12,
// 12 bottles on 12-02).
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "P0glob.h"
#include "dbase.h"
#include "tests/e2e/kvd_driver.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;

const char* const kReady = "....";  // a master module is ready when its empty fields stand

// Rows read sorted (see e2e::dbfRows).
Rows sortedRows(const fs::path& dir, const std::string& table, const std::string& fields,
                const std::string& where = "True") {
  return dbfRows(dir, table, fields, where, true);
}

class Masters : public KvdTest {
 protected:
  Masters() : KvdTest("masters_e2e", 100) {}
  void open(const std::string& key, const std::string& title) { KvdTest::open(key, title, kReady); }
};

// ---- the five master files, one cycle each ----------------------------------------------------------

struct MasterCase {
  const char* label;
  const char* menuKey;
  const char* title;
  // Codes as typed, a part per key field ("C001", or parent then site); each part but the last is
  // followed by Enter. existing: a code the demo has, with the first parts of the others.
  std::vector<std::string> added, copied, renamed, existing;
  const char* existingName;  // shown when the existing code is typed in add mode
  std::string addKeys;       // after the code, up to the refused value
  std::string badKeys;       // a value the module refuses with badMessage (none: nullptr)
  const char* badMessage;
  std::string restKeys;      // the other fields, up to the field before Ctrl+W
  std::vector<std::string> inquired;  // at the end the renamed record is found by this code
  const char* name;                   // typed in add mode
  const char* newName;                // typed in modify mode, which starts on the field after the code
  // Find by name: the command key, the box's title, an answer that finds nothing and one that
  // finds the added record, and that record's row in the list (a column as wide as its title),
  // chosen by choose. Without the command (employees, findTitle nullptr) findKey opens the pick
  // list of the code in inquire mode.
  std::string findKey;
  const char* findTitle;
  const char* findMiss;
  const char* findHit;
  const char* listed;
  const char* choose;
  // Read back after the program ended; the rows of the demo data the test does not look at are
  // left out by where.
  const char* table;
  const char* fields;
  const char* where;
  std::vector<std::string> rows;
  // A second table the module keeps beside its own (the products' codes).
  const char* table2 = nullptr;
  const char* fields2 = nullptr;
  const char* where2 = nullptr;
  std::vector<std::string> rows2 = {};
};

void PrintTo(const MasterCase& c, std::ostream* os) { *os << c.label; }

std::string typed(const std::vector<std::string>& parts) {
  std::string s;
  for (const std::string& p : parts) s += p + "\r";
  return s;
}

// The fields typed in add mode after the code run up to a value the module refuses (badKeys),
// then on to the field before Ctrl+W (restKeys); the refused text is selected, so typing replaces it.
const MasterCase kCases[] = {
    {.label = "Customer", .menuKey = "5", .title = "01.客戶資料建檔作業",
     .added = {"C005"}, .copied = {"C006"}, .renamed = {"C007"}, .existing = {"C001"}, .existingName = "大華商行",
     // name, the short name filled from it, person in charge, pager, contact, pager, telephone,
     // fax, address, postal area, tax number; a sales area that is not one, then a salesman whose
     // five-character code fills the three cells of the field
     .addKeys = "測試公司\r\r林測試\r\r\r\r02-1234-5678\r\r台北市測試路9號\r\r\r",
     .badKeys = "X99\r", .badMessage = "查無此分區代號!", .restKeys = "N01\rE0002",
     .inquired = {"C007"}, .name = "測試公司", .newName = "測試商行",
     .findKey = keys::F(5), .findTitle = "請輸入客戶名稱", .findMiss = "無此客戶", .findHit = "測試",
     .listed = "測試公司",  // the short name
     .choose = "\r",
     .table = "CUS_MAST", .fields = "CUS_NO,NAME,ALIAS,BOSER,TEL1,ADDR1,SEC_C,EMP_NO",
     .where = "r['CUS_NO'] >= 'C005'",
     .rows = {"C007|測試商行|測試公司|林測試|02-1234-5678|台北市測試路9號|N01|E0002"}},
    {.label = "Supplier", .menuKey = "7", .title = "20.廠商資料輸入..作業",
     .added = {"S004"}, .copied = {"S005"}, .renamed = {"S006"}, .existing = {"S001"},
     .existingName = "金源食品股份有限公司",
     .addKeys = "測試供應社\r\r周測試\r\r\r\r03-111-2222", .badKeys = "", .badMessage = nullptr, .restKeys = "",
     .inquired = {"S006"}, .name = "測試供應社", .newName = "測試供應公司",
     .findKey = keys::F(5), .findTitle = "請輸入廠商名稱", .findMiss = "無此廠商", .findHit = "測試",
     .listed = "測試供應 S004",  // the full name, cut to its column, a blank, the code
     .choose = "\r",
     .table = "SUP_MAST", .fields = "SUP_NO,NAME,ALIAS,BOSER,TEL1", .where = "r['SUP_NO'] >= 'S004'",
     .rows = {"S006|測試供應公司|測試供應|周測試|03-111-2222"}},
    {.label = "DeliverySite", .menuKey = "6", .title = "05.衛星客戶..輸入",
     .added = {"C001", "002"}, .copied = {"C001", "003"}, .renamed = {"C001", "004"}, .existing = {"C001", "001"},
     .existingName = "大華二店",
     // a blank name, then name, telephone, address
     .addKeys = "", .badKeys = "\r", .badMessage = "不得空白!", .restKeys = "測試店\r0223456789\r台北市測試路1號",
     .inquired = {"C001", "004"}, .name = "測試店", .newName = "測試新店",
     .findKey = keys::F(5), .findTitle = "請輸入衛客名稱", .findMiss = "無此店", .findHit = "測試", .listed = "測試店", .choose = "\r",
     .table = "WEI_MAST", .fields = "CUS_NO,WEI_NO,WEI_NA,TEL_NO,GOD_ADDR", .where = "True",
     .rows = {"C001|001|大華二店|0227112222|台北市信義區松仁路5號", "C001|004|測試新店|0223456789|台北市測試路1號"}},
    {.label = "Employee", .menuKey = "3", .title = "21.員工基本資料..建檔",
     .added = {"E0004"}, .copied = {"E0005"}, .renamed = {"E0006"}, .existing = {"E0001"}, .existingName = "王大明",
     // name; the sex left blank, then chosen; birthday, identity number, postal area, address,
     // telephone, pager, contact, its telephone, title, hire date (ROC 114/01/05)
     .addKeys = "測試員\r", .badKeys = "\r", .badMessage = "請輸入 1 或 2 !",
     .restKeys = "2\r\r\r\r\r0912-345678\r\r\r\r助理\r140105",
     .inquired = {"E0006"}, .name = "測試員", .newName = "測試員甲",
     // Ctrl+F1: the list from the first employee, the new one its row 3
     .findKey = keys::F(1, false, true), .findTitle = nullptr, .findMiss = nullptr, .findHit = nullptr,
     .listed = "E0004 測試員", .choose = "3",
     .table = "EMP_MAST", .fields = "EMP_NO,EMP_NA,SEX_C,TEL1,TIT_SAY,JOB_DAY", .where = "r['EMP_NO'] >= 'E0004'",
     .rows = {"E0006|測試員甲|2|0912-345678|助理|20250105"}},
    {.label = "Product", .menuKey = "4", .title = "02.商品資料輸入作業",
     .added = {"T001"}, .copied = {"T002"}, .renamed = {"T003"}, .existing = {"A001"}, .existingName = "礦泉水600ml",
     // name, two descriptions, unit, package unit, 12 to a package, cost, price, package price
     // (proposed: 10 x 12), a stock item, highest and safety stock, category, assembled, wage; a
     // further common code that another product holds, then a free one and the action "add"
     .addKeys = "測試商品\r\r\r個\r盒\r12\r5\r10\r\rY\r\r\r測試\r\r\r",
     .badKeys = "A001\r", .badMessage = "此通用代號為其他產品使用中!", .restKeys = "TX01\r1",
     .inquired = {"TX01"}, .name = "測試商品", .newName = "測試新品",
     .findKey = keys::F(5), .findTitle = "請輸入商品名稱", .findMiss = "無此品", .findHit = "測試", .listed = "測試商品", .choose = "\r",
     .table = "MAT_MAST", .fields = "MAT_NO,MAT_NAME,UNIT,UNIT1,TRA_AMOU,UNIT_COST,PRICE1,PRICE2,IS_STK,IS_ASM,SORT_C",
     .where = "r['MAT_NO'] >= 'T'", .rows = {"T003|測試新品|個|盒|12|5|10|120|Y|N|測試"},
     // the old code stays one of the renamed product's codes; the deleted copy's code is gone
     .table2 = "COM_MAST", .fields2 = "COM_NO,MAT_NO,IS_ASM", .where2 = "r['MAT_NO'] >= 'T'",
     .rows2 = {"T001|T003|N", "T003|T003|N", "TX01|T003|N"}},
};

class MasterCycle : public Masters, public ::testing::WithParamInterface<MasterCase> {};

TEST_P(MasterCycle, AddFindModifyCopyRenameDelete) {
  const MasterCase& c = GetParam();
  start();
  open(c.menuKey, c.title);

  // Add: a code the file has is refused and that record is shown in browse mode.
  t->send("a");
  waitFor(kEditing);
  expectBox(typed(c.existing), "此為存在資料!");
  waitFor(kBrowse);
  waitFor(c.existingName);
  // A blank code is refused.
  t->send("a");
  waitFor(kEditing);
  std::vector<std::string> blank = c.added;
  blank.back() = "";
  expectBox(typed(blank), "代號,不得空白!");
  // The new record: saved, the form cleared for the next one.
  t->send(c.added.back() + kEnter + c.addKeys);
  if (c.badMessage) expectBox(c.badKeys, c.badMessage);
  t->send(c.restKeys);
  waitFor(c.name);
  t->send(kSave);
  ASSERT_TRUE(t->waitGone(c.name, kWait)) << t->screen();
  leaveMode();

  // Inquire: an unknown code, then the new one.
  t->send("i");
  waitFor(kEditing);
  std::vector<std::string> unknown = c.added;
  unknown.back() = c.added.back().size() == 3 ? "999" : "Z999";
  expectBox(typed(unknown), "查無此代號!");
  t->send(keys::Esc);
  waitFor(kBrowse);

  // Find by name: a name that begins no record asks again; the hit's list chooses the record.
  if (c.findTitle) {
    t->send(c.findKey);
    waitFor(c.findTitle);
    expectBox(std::string(c.findMiss) + kEnter, "查無此資料!");
    waitFor(c.findTitle);
    t->send(std::string(c.findHit) + kEnter);
    ASSERT_TRUE(t->waitGone(c.findTitle, kWait)) << t->screen();
  } else {
    t->send("i");
    waitFor(kEditing);
    t->send(c.findKey);
  }
  waitFor(c.listed);
  t->send(c.choose);
  waitFor(kBrowse);
  waitFor(c.name);
  int r, col;
  for (const std::string& part : c.added) EXPECT_TRUE(t->find(part, &r, &col)) << t->screen();

  // Modify: the name is replaced, the record saved and shown in browse mode.
  t->send("m");
  waitFor(kEditing);
  t->send(std::string(c.newName) + kSave);
  waitFor(kBrowse);
  waitFor(c.newName);

  // Copy: to an existing code refused, then to a new code.
  t->send("y");
  waitFor(kEditing);
  expectBox(typed(c.existing), "此為已存在代號,不得拷備!");
  t->send(c.copied.back() + kSave);
  waitFor(kBrowse);
  waitFor(c.copied.back());
  waitFor(c.newName);

  // Change code of the added record: to an existing code refused, then to a new one.
  t->send("u");
  waitFor(c.added.back());
  t->send("g");
  waitFor(kEditing);
  expectBox(typed(c.existing), "目的號已存在,不得改號!");
  t->send(c.renamed.back() + kSave);
  waitFor(kBrowse);
  waitFor(c.renamed.back());

  // Delete the copy (just before the renamed record) after the question.
  t->send("u");
  waitFor(c.copied.back());
  t->send("d");
  waitFor("是否確定刪除(Y/N)?");
  t->send("y");
  waitFor("記錄刪除完成,");
  t->send(kEnter);
  waitFor(c.renamed.back());

  // Past either end the first or the last record stays.
  expectBox("t" + std::string("n"), "檔案結尾!");
  waitFor(kBrowse);
  t->send("h");
  ASSERT_TRUE(t->waitGone(c.newName, kWait)) << t->screen();
  expectBox("u", "檔案開頭!");
  waitFor(c.existingName);

  // The renamed record is found again by inquiry (a product also by its further code).
  t->send("i");
  waitFor(kEditing);
  t->send(typed(c.inquired));
  waitFor(kBrowse);
  waitFor(c.newName);
  for (const std::string& part : c.renamed) EXPECT_TRUE(t->find(part, &r, &col)) << t->screen();
  quit();

  EXPECT_EQ(sortedRows(demo, c.table, c.fields, c.where), c.rows);
  if (c.table2) {
    EXPECT_EQ(sortedRows(demo, c.table2, c.fields2, c.where2), c.rows2);
  }
}

INSTANTIATE_TEST_SUITE_P(Modules, MasterCycle, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- the product's stock count and ledger rebuild ---------------------------------------------------

const char* const kA001Lines = "MAT_NO,IO_C,WAY_C,MIO_DAY,AMOU,TRA_AMOU,CUM_AMOU,CUM_SUM,MIO_SUM";

// Counts are entered in the dialog "盤點結果輸入": the day, then the quantity at its end.
void count(Pty& t, const std::string& day, const std::string& proposedDay, const std::string& qty,
           const std::string& proposedQty) {
  if (::testing::Test::HasFatalFailure()) return;
  t.send(keys::F(7));
  ASSERT_TRUE(t.waitFor("盤點結果輸入", kWait)) << t.screen();
  ASSERT_TRUE(t.waitFor("盤點日期： " + proposedDay, kWait)) << t.screen();
  t.send(day + kEnter);
  ASSERT_TRUE(t.waitFor("結存數量： " + proposedQty, kWait)) << t.screen();
  t.send(qty + kEnter);
  ASSERT_TRUE(t.waitGone("盤點結果輸入", kWait)) << t.screen();
}

TEST_F(Masters, StockCountTwiceOnOneDayBeforeLaterMovements) {
  start();
  open("4", "02.商品資料輸入作業");
  // A code typed in add mode is no product yet: nothing to count.
  t->send("a");
  waitFor(kEditing);
  expectBox("T009" + kEnter + keys::F(7), "查無此代號!");
  leaveMode();
  t->send("h");
  waitFor("礦泉水600ml");
  waitFor("現  存  量 :    108");  // 192 bought, 72 and 12 sold
  // A count on 2026-11-20, after the sale of 11-12 and before that of 12-02: the dialog first
  // proposes today and the stock at its end; the 12 sold on 12-02 come off the counted 100.
  int r, col;
  ASSERT_TRUE(t->find("現存 日 期 : ", &r, &col)) << t->screen();
  const std::string shownDay = t->row(r);
  const std::string today = shownDay.substr(shownDay.find("期 : ") + std::string("期 : ").size(), 8);
  count(*t, "151120", today, "100", "108");
  waitFor("現  存  量 :     88");
  waitFor("包裝現存量 :      3.667");
  // Cancel writes nothing.
  t->send(keys::F(7));
  waitFor("盤點日期： 15/11/20");
  t->send(keys::Esc);
  ASSERT_TRUE(t->waitGone("盤點結果輸入", kWait)) << t->screen();
  // The same day again proposes the day of the first count and the stock at its end; the second
  // count replaces the first.
  count(*t, "", "15/11/20", "90", "100");
  waitFor("現  存  量 :     78");
  waitFor("包裝現存量 :      3.250");
  quit();
  // One stocktake line of the day, valued at the average cost before it (8 a bottle); the sale of
  // 12-02 runs on from it.
  EXPECT_EQ(sortedRows(demo, "MIO_MAST", kA001Lines, "r['MAT_NO'].strip() == 'A001'"),
            (std::vector<std::string>{"A001|0|0|20261120|90|1|90|720|720", "A001|1|A|20261103|8|24|192|1536|1536",
                                      "A001|2|A|20261112|3|24|120|960|576", "A001|2|A|20261202|12|24|78|624|96"}));
  EXPECT_EQ(sortedRows(demo, "MIO_MAST", kA001Lines, "r['MAT_NO'].strip() == 'T009'"), std::vector<std::string>{});
}

TEST_F(Masters, LedgerRebuildRestoresDamagedRunningFigures) {
  start();
  quitMenu();  // the demo folder is made
  {
    // Every line's running quantity and values overwritten.
    Code4 c;
    d0init(c);
    Data4* d = d4open(&c, (demo / "MIO_MAST").c_str());
    ASSERT_NE(d, nullptr);
    for (d4top(d); !d4eof(d); d4skip(d, 1)) {
      f4assignDouble(d4field(d, "CUM_AMOU"), 999);
      f4assignDouble(d4field(d, "CUM_SUM"), 0);
      f4assignDouble(d4field(d, "MIO_SUM"), 0);
      ASSERT_EQ(d4write(d, d4recNo(d)), 0);
    }
    code4close(&c);
  }
  start();
  open("4", "02.商品資料輸入作業");
  // Through the menu "維護", the one before "說明(H)" (the key bar of 100 columns has no room
  // for F8): F10 opens the first menu, Left goes round to the last, then to the one before it.
  t->send(keys::F(10));
  t->send(keys::Left);
  t->send(keys::Left);
  waitFor("重算庫存 F8");
  t->send(std::string(keys::Down) + kEnter);
  waitFor("是否確定進行本作業?");
  t->send("y");
  waitFor("作業完成!");
  t->send(kEnter);
  ASSERT_TRUE(t->waitGone("作業完成!", kWait)) << t->screen();
  quit();
  // The postings one by one: quantity on hand, its value at the moving average, the line's value.
  EXPECT_EQ(sortedRows(demo, "MIO_MAST", "MAT_NO,MIO_DAY,IO_C,WAY_C,AMOU,CUM_AMOU,CUM_SUM,MIO_SUM"),
            (std::vector<std::string>{
                "A001|20261103|1|A|8|192|1536|1536",   // 8 boxes of 24 at 192 a box
                "A001|20261112|2|A|3|120|960|576",     // 3 boxes sold at 8 a bottle
                "A001|20261202|2|A|12|108|864|96",     // 12 bottles
                "A002|20261105|1|A|6|144|1584|1584",   // 6 boxes of 24 at 264: 11 a bottle
                "A002|20261115|2|A|48|96|1056|528",
                "A002|20261120|1|B|6|102|1176|120",    // returned by the customer at its price 20
                "B001|20261103|1|A|5|60|1200|1200",    // 5 boxes of 12 at 240: 20 a pack
                "B001|20261112|2|A|24|36|720|480",
                "B002|20261105|1|A|4|80|1120|1120",    // 4 boxes of 20 at 280: 14 a pack
                "B002|20261202|2|A|1|60|840|280",      // a box of 20
                "C001|20261105|1|A|30|30|2400|2400",   // 30 at 80
                "C001|20261115|2|A|10|20|1600|800",
                "C001|20261122|2|B|2|18|1440|160",     // 2 returned to the supplier
            }));
}

// ---- the system parameters --------------------------------------------------------------------------

TEST_F(Masters, ParametersEdited) {
  start();
  open("1", "16.系統參數..設定");
  waitFor("示範商行");  // the first letterhead line
  // Modify starts on the first flag: Y; the next flag left blank is refused.
  t->send("m");
  waitFor(kEditing);
  t->send("Y" + kEnter + " " + kEnter);
  waitFor("請輸入 Y 或 N !");
  t->send(kEnter);
  ASSERT_TRUE(t->waitGone("請輸入 Y 或 N !", kWait)) << t->screen();
  // The other flags as they are; the fourth letterhead line; the backup folder, which entering
  // fills with the data folder, typed as one that does not exist: a warning only.
  t->send("N" + kEnter + kEnter + kEnter + kEnter + kEnter + kEnter + kEnter + kEnter + kEnter + "統一編號12345678" +
          kEnter + kEnter + kEnter);
  waitFor(demo.string());
  t->send("/nonexistent/bak" + kEnter);
  waitFor("備份路徑不存在!");
  waitFor("/nonexistent/bak");
  t->send(kEnter);
  ASSERT_TRUE(t->waitGone("備份路徑不存在!", kWait)) << t->screen();
  // Business tax added at settlement: the box ticked. The save checks every field again: the
  // warning once more, then the record is written.
  t->send(" ");
  expectBox(kSave, "備份路徑不存在!");
  waitFor("Esc脫離 M修改");  // browse mode of this window
  waitFor("統一編號12345678");
  quit();
  EXPECT_EQ(sortedRows(demo, "SYS_MAST", "SEQ_NO,OUT_PRT,OBK_PRT,INP_PRT,OUT_ORD,OUT_SAY1,OUT_SAY4,BAK_PATH,MON_TAX1,NGET_LAS"),
            std::vector<std::string>{"01|Y|N|N|Y|示範商行|統一編號12345678|/nonexistent/bak|1|"});
}

}  // namespace
