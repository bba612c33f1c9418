// The master-file windows driven by keys on the headless screen: each case types its keys into
// one module over the same few records, then compares the message boxes shown and the table's
// rows with what a clerk expects (written by hand).
#include <functional>

#include "P0traday.h"
#include "module_fixture.h"

namespace {

struct Module {
  const char* name;
  void (*entry)(Code4*, CWnd*);
  std::vector<std::pair<int (*)(int, CodGeni*), const char*>> tables;  // table 1 first
  std::vector<const char*> fields;                                     // compared of table 1
};

const Module kCus = {"customers", CUS_MAST,
                     {{chk_cus, "CUS_MAST"}, {chk_emp, "EMP_MAST"}, {chk_sec, "SEC_MAST"}},
                     {"CUS_NO", "NAME", "ALIAS", "BOSER", "SEC_C", "EMP_NO"}};
const Module kSup = {"suppliers", SUP_MAST, {{chk_sup, "SUP_MAST"}}, {"SUP_NO", "NAME", "ALIAS", "BOSER"}};
const Module kWei = {"sites", WEI_MAST, {{chk_wei, "WEI_MAST"}, {chk_cus, "CUS_MAST"}, {chk_sup, "SUP_MAST"}},
                     {"CUS_NO", "WEI_NO", "WEI_NA", "TEL_NO"}};
const Module kEmp = {"employees", EMP_MAST, {{chk_emp, "EMP_MAST"}},
                     {"EMP_NO", "EMP_NA", "SEX_C", "BIR_DAY", "PID"}};
const Module kMat = {"products", MAT_MAST, {{chk_mat, "MAT_MAST"}, {chk_com, "COM_MAST"}, {chk_mio, "MIO_MAST"}},
                     {"MAT_NO", "MAT_NAME", "UNIT", "UNIT1", "TRA_AMOU", "PRICE2", "IS_STK", "IS_ASM"}};

struct Case {
  const Module* module;
  const char* rule;  // what the case shows, in the clerk's words
  const char* keys;
  std::vector<std::string> boxes;
  std::vector<std::string> rows;  // table 1 afterwards, in record order
  const char* shown = nullptr;    // a text the screen holds at the end
  const char* answers = "";       // the answers to the questions, in order ('y' / 'n')
};

// Two customers, two suppliers, a site of each customer, two employees, two products; the
// windows open on the last one of each (the sites on the first).
class MasterFiles : public ModuleScreen {
 protected:
  void SetUp() override {
    ModuleScreen::SetUp();
    qmt::setToday("20261219");
    open({{chk_cus, "CUS_MAST"}, {chk_sup, "SUP_MAST"}, {chk_wei, "WEI_MAST"}, {chk_emp, "EMP_MAST"},
          {chk_sec, "SEC_MAST"}, {chk_mat, "MAT_MAST"}, {chk_com, "COM_MAST"}, {chk_mio, "MIO_MAST"}});
    append("SEC_MAST", {{"SEC_C", "N1"}});
    append("CUS_MAST", {{"CUS_NO", "C001"}, {"NAME", cp::fromUtf8("甲公司")}, {"ALIAS", cp::fromUtf8("甲")},
                        {"BOSER", cp::fromUtf8("陳一")}});
    append("CUS_MAST", {{"CUS_NO", "C002"}, {"NAME", cp::fromUtf8("乙商行")}, {"ALIAS", cp::fromUtf8("乙")},
                        {"BOSER", cp::fromUtf8("林二")}});
    append("SUP_MAST", {{"SUP_NO", "S001"}, {"NAME", cp::fromUtf8("丙工廠")}, {"ALIAS", cp::fromUtf8("丙")}});
    append("SUP_MAST", {{"SUP_NO", "S002"}, {"NAME", cp::fromUtf8("丁材料行")}, {"ALIAS", cp::fromUtf8("丁")}});
    append("WEI_MAST", {{"CUS_NO", "C001"}, {"WEI_NO", "001"}, {"WEI_NA", cp::fromUtf8("北倉")}});
    append("WEI_MAST", {{"CUS_NO", "C002"}, {"WEI_NO", "001"}, {"WEI_NA", cp::fromUtf8("南倉")}});
    append("EMP_MAST", {{"EMP_NO", "E0001"}, {"EMP_NA", cp::fromUtf8("王大")}, {"SEX_C", "1"}});
    append("EMP_MAST", {{"EMP_NO", "E0002"}, {"EMP_NA", cp::fromUtf8("李二")}, {"SEX_C", "2"},
                        {"JOB_DAY", "20251114"}});  // 400 days before the test's today
    append("MAT_MAST", {{"MAT_NO", "P001"}, {"MAT_NAME", cp::fromUtf8("螺絲")}, {"UNIT", "PCS"},
                        {"IS_STK", "Y"}, {"IS_ASM", "N"}});
    append("MAT_MAST", {{"MAT_NO", "P002"}, {"MAT_NAME", cp::fromUtf8("螺帽")}, {"UNIT", "PCS"},
                        {"IS_STK", "Y"}, {"IS_ASM", "N"}});
    append("COM_MAST", {{"COM_NO", "P001"}, {"MAT_NO", "P001"}, {"IS_ASM", "N"}});
    append("COM_MAST", {{"COM_NO", "SCREW"}, {"MAT_NO", "P001"}, {"IS_ASM", "N"}});
    append("COM_MAST", {{"COM_NO", "P002"}, {"MAT_NO", "P002"}, {"IS_ASM", "N"}});
    append("COM_MAST", {{"COM_NO", "NUT"}, {"MAT_NO", "P002"}, {"IS_ASM", "N"}});
    append("MIO_MAST", {{"IO_C", "1"}, {"WAY_C", "A"}, {"MAT_NO", "P002"}, {"MAT_NO1", "P002"},
                        {"MIO_DAY", "20261201"}, {"AMOU", "5"}, {"CAL_C", "1"}, {"CUM_AMOU", "5"}});
  }
  void TearDown() override {
    qmt::setToday(nullptr);
    ModuleScreen::TearDown();
  }
  std::vector<std::string> rowsOf(const Module& m) { return rows(m.tables[0].second, m.fields); }
  void runCase(const Case& c) {
    SCOPED_TRACE(std::string(c.module->name) + ": " + c.rule);
    answers = c.answers;
    keys(c.keys);
    std::initializer_list<std::pair<int (*)(int, CodGeni*), const char*>> none = {};
    run(c.module->entry, none);
    for (auto& [chk, name] : c.module->tables) {
      ASSERT_EQ(chk(0, &ctx), 0);
      ASSERT_EQ(ctx.net_use2(name, "test", __LINE__), 0);
    }
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(rowsOf(*c.module), c.rows);
    if (c.shown) {
      EXPECT_TRUE(shows(last, c.shown)) << last;
    }
  }
};

const std::vector<std::string> kCusRows = {"C001|甲公司|甲|陳一||", "C002|乙商行|乙|林二||"};
const std::vector<std::string> kSupRows = {"S001|丙工廠|丙|", "S002|丁材料行|丁|"};
const std::vector<std::string> kWeiRows = {"C001|001|北倉|", "C002|001|南倉|"};
const std::vector<std::string> kEmpRows = {"E0001|王大|1||", "E0002|李二|2||"};
const std::vector<std::string> kMatRows = {"P001|螺絲|PCS||0|0|Y|N", "P002|螺帽|PCS||0|0|Y|N"};

template <class... More>
std::vector<std::string> plus(std::vector<std::string> v, More... more) {
  (v.push_back(more), ...);
  return v;
}

const Case kCases[] = {
    // ---- adding ---------------------------------------------------------------------------------
    {&kCus, "add: the short name takes the start of the name; add mode stays open, cleared",
     "AC003<Enter>丙企業有限公司<Enter><Enter>張三<^W>", {},
     plus(kCusRows, "C003|丙企業有限公司|丙企業有|張三||"), "新增"},
    {&kCus, "add with a code that exists shows that customer", "AC001<Enter>", {"此為存在資料!"}, kCusRows,
     "甲公司"},
    {&kCus, "add with a blank code", "A<Enter>", {"代號,不得空白!"}, kCusRows},
    {&kSup, "add a supplier", "AS003<Enter>戊公司<^W>", {}, plus(kSupRows, "S003|戊公司||")},
    {&kWei, "add a site of a customer; the parent's name is shown", "AC001<Enter>002<Enter>東倉<^W>", {},
     plus(kWeiRows, "C001|002|東倉|")},
    {&kWei, "a parent that is no customer, even a supplier's code", "AS001<Enter>", {"查無此母客代號!"}, kWeiRows},
    {&kWei, "a blank site number", "AC001<Enter><Enter>", {"代號,不得空白!"}, kWeiRows},
    {&kWei, "a blank site name is refused at the save", "AC002<Enter>009<^W>", {"不得空白!"}, kWeiRows},
    {&kEmp, "add an employee with sex and birthday", "AE0003<Enter>趙六<Enter>1<Enter>70/01/02<^W>", {},
     plus(kEmpRows, "E0003|趙六|1|19810102|")},
    {&kEmp, "sex left blank stops the save", "AE0003<Enter>趙六<^W>", {"請輸入 1 或 2 !"}, kEmpRows},
    {&kEmp, "a wrong birthday", "AE0003<Enter>趙六<Enter>2<Enter>70/13/40<Enter>", {"日期有誤!"}, kEmpRows},
    {&kEmp, "an identity number that fails its check only warns",
     "AE0003<Enter>趙六<Enter>2<Enter><Enter>A123456780<^W>", {"警告!\n身份証號有誤!"},
     plus(kEmpRows, "E0003|趙六|2||A123456780")},
    {&kMat, "add a product: package unit, package price from the unit price, stock kept by choice",
     "AP003<Enter>墊片<Enter><Enter><Enter>PCS<Enter><Enter>12<Enter><Enter>2<Enter><Enter>Y<^W>", {},
     plus(kMatRows, "P003|墊片|PCS|PCS|12|24|Y|N")},
    {&kMat, "a new product keeps no stock unless it is chosen", "AP003<Enter>墊片<^W>", {},
     plus(kMatRows, "P003|墊片|||0|0|N|N")},
    {&kMat, "a blank name is refused", "AP003<Enter><Enter>", {"不得空白!"}, kMatRows},

    // ---- finding ----------------------------------------------------------------------------------
    {&kCus, "find by name: the list starts at the first name that begins with the answer",
     "<F5>甲<Enter><Enter>", {}, kCusRows, "C001"},
    {&kCus, "find by name with no such name asks again; Esc ends it", "<F5>無<Enter><Esc>", {"查無此資料!"},
     kCusRows, "C002"},
    {&kSup, "find a supplier by its full name", "<F5>丙工<Enter><Enter>", {}, kSupRows, "S001"},
    {&kWei, "find a site by its name", "<F5>南<Enter><Enter>", {}, kWeiRows, "乙商行"},
    {&kMat, "find a product by name", "<F5>螺絲<Enter><Enter>", {}, kMatRows, "P001"},
    {&kCus, "inquire by code", "IC001<Enter>", {}, kCusRows, "甲公司"},
    {&kEmp, "inquire an employee by code", "IE0001<Enter>", {}, kEmpRows, "王大"},
    {&kCus, "the code's pick list: the chosen code goes into the field and is checked at once", "A<F2><Enter>",
     {"此為存在資料!"}, kCusRows, "甲公司"},
    {&kCus, "the salesman's pick list gives the whole code, which is stored whole",
     "M<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><F2><Down><Enter><^W>",
     {}, {"C001|甲公司|甲|陳一||", "C002|乙商行|乙|林二||E0002"}},
    {&kCus, "inquire with an unknown code", "IC009<Enter>", {"查無此代號!"}, kCusRows},
    {&kMat, "inquire with a common code shows the product it stands for", "ISCREW<Enter>", {}, kMatRows, "螺絲"},

    // ---- modifying ----------------------------------------------------------------------------------
    {&kCus, "modify: a sales area must exist; the salesman keeps all five characters",
     "M<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>ZZ<Enter>N1<Enter>E0001<^W>",
     {"查無此分區代號!"}, {"C001|甲公司|甲|陳一||", "C002|乙商行|乙|林二|N1|E0001"}},
    {&kCus, "modify without retyping keeps what is stored", "M<^W>", {}, kCusRows},
    {&kSup, "modify the person in charge", "M<Enter><Enter>黃七<^W>", {}, {"S001|丙工廠|丙|", "S002|丁材料行|丁|黃七"}},
    {&kEmp, "modify the name", "M王二<^W>", {}, {"E0001|王大|1||", "E0002|王二|2||"}},
    {&kWei, "modify a site: the key fields stay, the name changes", "M西倉<^W>", {},
     {"C001|001|西倉|", "C002|001|南倉|"}},
    {&kMat, "modify a product's name", "M六角螺帽<^W>", {}, {"P001|螺絲|PCS||0|0|Y|N", "P002|六角螺帽|PCS||0|0|Y|N"}},
    {&kMat, "a common code held by another product is refused",
     "UM<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>"
     "NUT<Enter>",
     {"此通用代號為其他產品使用中!\nP002"}, kMatRows},

    // ---- copying and changing the code ----------------------------------------------------------
    {&kCus, "copy the shown customer under a new code", "YC009<^W>", {}, plus(kCusRows, "C009|乙商行|乙|林二||")},
    {&kCus, "copy to a code that exists", "YC001<Enter>", {"此為已存在代號,不得拷備!"}, kCusRows},
    {&kCus, "change the code", "GC007<^W>", {}, {"C001|甲公司|甲|陳一||", "C007|乙商行|乙|林二||"}, "C007"},
    {&kCus, "change to the same code is refused", "G<^W>", {"目的號已存在,不得改號!"}, kCusRows},
    {&kSup, "copy a supplier", "YS005<^W>", {}, plus(kSupRows, "S005|丁材料行|丁|")},
    {&kWei, "copy a site to another number", "Y<Enter>005<^W>", {}, plus(kWeiRows, "C001|005|北倉|")},
    {&kSup, "change a supplier's code", "GS009<^W>", {}, {"S001|丙工廠|丙|", "S009|丁材料行|丁|"}},
    {&kWei, "move a site to another customer whose number is free", "GC002<Enter>002<^W>", {},
     {"C002|002|北倉|", "C002|001|南倉|"}, "乙商行"},
    {&kEmp, "change an employee's code", "GE0009<^W>", {}, {"E0001|王大|1||", "E0009|李二|2||"}},
    {&kEmp, "copy an employee", "YE0005<^W>", {}, plus(kEmpRows, "E0005|李二|2||")},

    // ---- deleting -------------------------------------------------------------------------------------
    {&kCus, "delete asks, deletes and shows the previous customer", "D", {"是否確定刪除(Y/N)?", "記錄刪除完成,"},
     {"C001|甲公司|甲|陳一||"}, "甲公司", "y"},
    {&kCus, "delete answered No keeps the customer", "D", {"是否確定刪除(Y/N)?"}, kCusRows, "乙商行", "n"},
    {&kSup, "delete a supplier", "D", {"是否確定刪除(Y/N)?", "記錄刪除完成,"}, {"S001|丙工廠|丙|"}},
    {&kWei, "delete the first site shows the next", "D", {"是否確定刪除(Y/N)?", "記錄刪除完成,"},
     {"C002|001|南倉|"}, "南倉"},
    {&kEmp, "delete an employee", "D", {"是否確定刪除(Y/N)?", "記錄刪除完成,"}, {"E0001|王大|1||"}},

    // ---- leaving ---------------------------------------------------------------------------------------
    {&kCus, "Esc in add mode asks before leaving; No keeps the typed values", "AC005<Esc>",
     {"是否確定脫離?"}, kCusRows, "C005", "n"},
};

TEST_F(MasterFiles, Cases) {
  for (const Case& c : kCases) {
    TearDown();
    SetUp();
    runCase(c);
  }
}

}  // namespace

namespace {

// The seniority is computed afresh whenever an employee is shown: years of 365 days, months of
// 30 days, days.
TEST_F(MasterFiles, SeniorityOfTheShownEmployee) {
  keys("");
  run(EMP_MAST, {});
  EXPECT_TRUE(shows(last, "年資 : 01 年 01 月 05 日")) << last;
  // A leave date 20 days after the hire date: days only.
  SetUp();
  open({{chk_emp, "EMP_MAST"}});
  append("EMP_MAST", {{"EMP_NO", "E0003"}, {"EMP_NA", cp::fromUtf8("周三")}, {"SEX_C", "1"},
                      {"JOB_DAY", "20260101"}, {"EXP_DAY", "20260121"}});
  keys("");
  run(EMP_MAST, {});
  EXPECT_TRUE(shows(last, "年資 :    年    月 20 日")) << last;
}

// The site list of a parent holds only that parent's sites.
TEST_F(MasterFiles, SiteListOfOneParent) {
  keys("AC002<Enter><F2>");  // the keys end while the list is open
  run(WEI_MAST, {});
  EXPECT_TRUE(shows(last, "南倉")) << last;
  EXPECT_FALSE(shows(last, "北倉")) << last;
}

}  // namespace

namespace {

std::vector<std::string> comRows(ModuleScreen& t, Data4* com) {
  (void)t;
  std::vector<std::string> out;
  for (long r = 1; com && r <= d4recCount(com); ++r) {
    d4go(com, r);
    if (d4deleted(com)) continue;
    std::string a = f4str(d4field(com, "COM_NO")), b = f4str(d4field(com, "MAT_NO"));
    out.push_back(a.erase(a.find_last_not_of(' ') + 1) + ">" + b.erase(b.find_last_not_of(' ') + 1));
  }
  return out;
}

class Products : public MasterFiles {
 protected:
  void runProducts(const char* k) {
    keys(k);
    run(MAT_MAST, {{chk_mat, "MAT_MAST"}, {chk_com, "COM_MAST"}, {chk_mio, "MIO_MAST"}});
  }
  std::vector<std::string> codes() { return comRows(*this, table("COM_MAST")); }
};

// A product added with a package unit and a further common code gets its own code row and that
// code's row.
TEST_F(Products, AddWithAPackageUnitAndACommonCode) {
  runProducts("AP003<Enter>墊片<Enter><Enter><Enter>PCS<Enter>BOX<Enter>12<Enter>"
              "<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>WASHER<Enter>1<^W>");
  EXPECT_EQ(boxes, std::vector<std::string>{});
  EXPECT_EQ(rows("MAT_MAST", {"MAT_NO", "UNIT", "UNIT1"}).back(), "P003|PCS|BOX");
  EXPECT_EQ(codes(), (std::vector<std::string>{"P001>P001", "SCREW>P001", "P002>P002", "NUT>P002",
                                               "P003>P003", "WASHER>P003"}));
}

// A new code: the product's rows follow it and the old code stays one of its codes.
TEST_F(Products, ChangeCodeKeepsTheOldCodeAsACommonCode) {
  runProducts("UGP009<^W>");
  EXPECT_EQ(rows("MAT_MAST", {"MAT_NO"}), (std::vector<std::string>{"P009", "P002"}));
  EXPECT_EQ(codes(), (std::vector<std::string>{"P001>P009", "SCREW>P009", "P002>P002", "NUT>P002", "P009>P009"}));
}

// A copied product gets its own code row; the codes of the product copied stay with it.
TEST_F(Products, CopyGetsOnlyItsOwnCode) {
  runProducts("YP005<^W>");
  EXPECT_EQ(rows("MAT_MAST", {"MAT_NO", "MAT_NAME"}), (std::vector<std::string>{"P001|螺絲", "P002|螺帽", "P005|螺帽"}));
  EXPECT_EQ(codes(), (std::vector<std::string>{"P001>P001", "SCREW>P001", "P002>P002", "NUT>P002", "P005>P005"}));
}

// Deleting a product removes its codes but none of its movement lines.
TEST_F(Products, DeleteRemovesTheCodesNotTheMovements) {
  runProducts("D");
  EXPECT_EQ(boxes, (std::vector<std::string>{"是否確定刪除(Y/N)?", "記錄刪除完成,"}));
  EXPECT_EQ(rows("MAT_MAST", {"MAT_NO"}), std::vector<std::string>{"P001"});
  EXPECT_EQ(codes(), (std::vector<std::string>{"P001>P001", "SCREW>P001"}));
  EXPECT_EQ(rows("MIO_MAST", {"MAT_NO1"}), std::vector<std::string>{"P002"});
}

// The count of the shown product: the dialog proposes today and the stock at its end; a second
// count on the same day replaces the first; the stock shown follows. A save stores the stock shown.
TEST_F(Products, StockCountTwiceOnOneDay) {
  runProducts("<F7><Enter>100<Enter><F7><Enter>80<Enter>M<^W>");
  EXPECT_EQ(boxes, std::vector<std::string>{});
  EXPECT_EQ(rows("MIO_MAST", {"IO_C", "WAY_C", "MAT_NO1", "MIO_DAY", "AMOU", "CUM_AMOU"}),
            (std::vector<std::string>{"1|A|P002|20261201|5|5", "0|0|P002|20261219|80|80"}));
  EXPECT_EQ(rows("MAT_MAST", {"MAT_NO", "CUR_AMOU"}), (std::vector<std::string>{"P001|0", "P002|80"}));
  EXPECT_TRUE(shows(last, "現  存  量 :     80")) << last;
}

// A count needs a saved product: a code typed in add mode, or a copy's new code before its
// save, is refused and no movement line is written.
TEST_F(Products, StockCountOfAnUnsavedCodeIsRefused) {
  runProducts("AP009<Enter><F7><Esc>TYP008<F7>");
  EXPECT_EQ(boxes, (std::vector<std::string>{"查無此代號!", "是否確定脫離?", "查無此代號!"}));
  EXPECT_EQ(rows("MIO_MAST", {"MAT_NO1"}), std::vector<std::string>{"P002"});
}

// The code list shows each code with the name of the product it stands for; the browse list
// shows the stock of each product at the end of today.
TEST_F(Products, Lists) {
  runProducts("A<F2>");
  EXPECT_TRUE(shows(rowWith(last, "SCREW"), "螺絲")) << last;
  SetUp();
  runProducts("<F6>");
  EXPECT_TRUE(shows(last, "現存量")) << last;
  const std::string row = rowWith(last, "P002");
  EXPECT_TRUE(shows(row, "螺帽") && row.find(" 5 ") != std::string::npos) << last;
}

// The rebuild restores a damaged running figure from the postings.
TEST_F(Products, LedgerRebuild) {
  change("MIO_MAST", 1, {{"CUM_AMOU", "999"}, {"CUM_SUM", "999"}});
  runProducts("<F8>");
  EXPECT_EQ(boxes, (std::vector<std::string>{"是否確定進行本作業?", "作業完成!"}));
  EXPECT_EQ(rows("MIO_MAST", {"CUM_AMOU", "CUM_SUM", "CAL_C"}), std::vector<std::string>{"5|0|1"});
}

class Parameters : public ModuleScreen {
 protected:
  void runSys(const char* k) {
    keys(k);
    run(SYS_MAST, {{chk_sys, "SYS_MAST"}});
  }
  std::vector<std::string> record() {
    return rows("SYS_MAST", {"SEQ_NO", "OUT_PRT", "OBK_PRT", "INP_PRT", "IBK_PRT", "OUT_ORD", "INP_ORD", "IS_SUIT",
                             "OUT_SAY1", "BAK_PATH", "MON_TAX1", "NGET_LAS"});
  }
};

// The parameters edited and read back; a data folder without the record gets it. The blank
// backup folder takes the data folder on entering; the tick stores "1".
TEST_F(Parameters, EditedAndReadBack) {
  open({{chk_sys, "SYS_MAST"}});
  runSys("MY<Enter>N<Enter>N<Enter>N<Enter>Y<Enter>Y<Enter>N<Enter>甲公司<Enter><Enter><Enter><Enter><Enter>"
         "<Enter><Enter> <^W>");
  EXPECT_EQ(boxes, std::vector<std::string>{});
  EXPECT_EQ(record(), std::vector<std::string>{"01|Y|N|N|N|Y|Y|N|甲公司|" + dir_ + "|1|"});
  // Read back by the window: the next run shows them.
  keys("");
  boxes.clear();
  run(SYS_MAST, {{chk_sys, "SYS_MAST"}});
  EXPECT_TRUE(shows(last, "甲公司")) << last;
}

// A blank flag stops the save; a backup folder that does not exist only warns; the record
// commands other than modify do nothing here.
TEST_F(Parameters, FlagsAndBackupFolder) {
  open({{chk_sys, "SYS_MAST"}});
  append("SYS_MAST", {{"SEQ_NO", "01"}, {"OUT_PRT", "Y"}, {"OBK_PRT", "N"}, {"INP_PRT", "N"}, {"IBK_PRT", "N"},
                      {"OUT_ORD", "Y"}, {"INP_ORD", "Y"}, {"IS_SUIT", "N"}});
  runSys("ADYGM <^W><Esc>");
  EXPECT_EQ(boxes, (std::vector<std::string>{"請輸入 Y 或 N !", "是否確定脫離?"}));
  EXPECT_EQ(record(), std::vector<std::string>{"01|Y|N|N|N|Y|Y|N||||"});

  boxes.clear();
  runSys("M<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>"
         "/no/such/folder<^W>");
  EXPECT_EQ(boxes, std::vector<std::string>{"備份路徑不存在!\n/no/such/folder"});
  EXPECT_EQ(record(), std::vector<std::string>{"01|Y|N|N|N|Y|Y|N||/no/such/folder||"});
}

}  // namespace
