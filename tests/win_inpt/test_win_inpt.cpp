// The one-record form driven by keys on the headless screen, over a real EMP_MAST made by the
// system's own table definition in a fresh folder. Each case scripts the keys a clerk types and
// checks what the screen and the table hold between them.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "P0glob.h"
#include "P0mov.h"
#include "Win_popu.h"
#include "dbase.h"
#include "emp_form.h"
#include "platform/codepage/codepage.h"
#include "platform/term/app.h"
#include "platform/term/headless.h"

namespace {

using term::KeyCode;

// A headless terminal whose script also holds checks: each runs when the form asks for the key
// that follows it, so it sees the screen as the keys before it left it.
class Script : public term::Headless {
 public:
  Script() : term::Headless(100, 30) {}
  void key(KeyCode c, unsigned mods = 0) { push(term::key(c, mods)), ++pushed_; }
  void ctrl(char c) { push(term::ctrl(c)), ++pushed_; }
  void fkey(int n) { push(term::fkey(n)), ++pushed_; }
  void click(int row, int col) { push(term::mouse(row, col)), ++pushed_; }
  void resize(int cols, int rows) { resizeTo(cols, rows), ++pushed_; }
  void typeText(const char* utf8) {
    std::string t = cp::tr(utf8);
    for (std::size_t i = 0; i < t.size(); i += cp::charLen(t, i)) ++pushed_;
    type(t);
  }
  void then(std::function<void()> check) { checks_.push_back({pushed_, std::move(check)}); }
  std::optional<term::Key> read(int timeoutMs) override {
    runChecks();
    std::optional<term::Key> k = term::Headless::read(timeoutMs);
    if (k) ++read_;
    else runChecks(true);
    return k;
  }
  std::string screenText() const { return screen().text(); }
  std::string statusLine() const { return screen().rowText(screen().rows() - 1); }
  bool shows(const char* utf8) const { return screenText().find(utf8) != std::string::npos; }
  int checksLeft() const { return int(checks_.size()); }

 private:
  void runChecks(bool all = false) {
    while (!checks_.empty() && (all || checks_.front().at <= read_)) {
      auto c = std::move(checks_.front().fn);
      checks_.erase(checks_.begin());
      c();
    }
  }
  struct Check {
    std::size_t at;
    std::function<void()> fn;
  };
  std::vector<Check> checks_;
  std::size_t pushed_ = 0, read_ = 0;
};

// One employee as the table holds it.
struct Emp {
  const char *no, *name, *sex, *birth, *tel;
};

class WinInptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/win_inpt_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    default_dir = dir_;
    d0init(cb_);
    CodGeni ctx;
    ctx.assignCb(&cb_);
    ASSERT_EQ(chk_emp(0, &ctx), 0);
    seed({{"E001", "張三", "1", "19800101", "0911"},
          {"E002", "李四", "2", "19810202", "0922"},
          {"E003", "王五", "1", "19820303", "0933"}});
  }
  void TearDown() override {
    code4close(&cb_);
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

  static void put(Data4* d, const char* field, const char* utf8) { f4assign(d4field(d, field), cp::tr(utf8).c_str()); }

  void seed(const std::vector<Emp>& emps) {
    Code4 c;
    d0init(c);
    Data4* d = d4open(&c, "EMP_MAST");
    ASSERT_NE(d, nullptr);
    for (const Emp& e : emps) {
      d4appendStart(d, 0);
      d4blank(d);
      put(d, "EMP_NO", e.no);
      put(d, "EMP_NA", e.name);
      put(d, "SEX_C", e.sex);
      put(d, "BIR_DAY", e.birth);
      put(d, "TEL1", e.tel);
      ASSERT_EQ(d4append(d), 0);
    }
    code4close(&c);
  }

  // The live employees in code order: "NO|NAME|SEX|BIRTH|TEL" with blanks trimmed, in UTF-8.
  std::vector<std::string> table() {
    Code4 c;
    d0init(c);
    std::vector<std::string> out;
    Data4* d = d4open(&c, "EMP_MAST");
    if (!d) return out;
    d4tagSelect(d, d4tag(d, "EMP_MAST"));
    for (d4top(d); !d4eof(d); d4skip(d, 1)) {
      std::string row;
      for (const char* f : {"EMP_NO", "EMP_NA", "SEX_C", "BIR_DAY", "TEL1"}) {
        std::string v = f4str(d4field(d, f));
        while (!v.empty() && v.back() == ' ') v.pop_back();
        row += (row.empty() ? "" : "|") + cp::toUtf8(v);
      }
      out.push_back(row);
    }
    code4close(&c);
    return out;
  }
  long physicalCount() {
    Code4 c;
    d0init(c);
    Data4* d = d4open(&c, "EMP_MAST");
    long n = d ? d4recCount(d) : -1;
    code4close(&c);
    return n;
  }

  // Runs the form until the script has been typed; its result.
  int run(EmpForm* keep = nullptr) {
    term::App app(keys);
    EmpForm form(&cb_, nullptr);
    form_ = &form;
    form.Create1();
    int r = form.DoModal();
    form_ = nullptr;
    (void)keep;
    EXPECT_EQ(keys.checksLeft(), 0);
    return r;
  }
  // Where the focus is: the field index, -1 none.
  int focusField() { return form_ ? form_->wndToScrt(form_->focus()) : -2; }
  std::string mode() { return keys.statusLine(); }

  Script keys;
  Code4 cb_;
  EmpForm* form_ = nullptr;
  std::string dir_;
  std::filesystem::path old_;
};

const std::vector<std::string> kSeeded = {"E001|張三|1|19800101|0911", "E002|李四|2|19810202|0922",
                                          "E003|王五|1|19820303|0933"};

// The form opens on the last record; H, T, U and N browse, and each end says so and stays.
TEST_F(WinInptTest, BrowseStopsAtBothEndsOfTheTable) {
  keys.then([&] {
    EXPECT_TRUE(keys.shows("E003")) << keys.screenText();
    EXPECT_TRUE(keys.shows("王五"));
    EXPECT_TRUE(keys.shows("71/03/03"));  // the birthday in its ROC form
    EXPECT_NE(mode().find("...."), std::string::npos) << mode();
    EXPECT_TRUE(keys.shows("A新增")) << keys.screenText();  // browse keys in the key bar
    EXPECT_FALSE(keys.shows("^W存檔"));
  });
  keys.typeText("n");
  keys.then([&] { EXPECT_TRUE(keys.shows("檔案結尾!")) << keys.screenText(); });
  keys.key(KeyCode::Enter);
  keys.then([&] { EXPECT_TRUE(keys.shows("E003")); });
  keys.typeText("H");
  keys.then([&] { EXPECT_TRUE(keys.shows("張三")) << keys.screenText(); });
  keys.typeText("u");
  keys.then([&] { EXPECT_TRUE(keys.shows("檔案開頭!")) << keys.screenText(); });
  keys.key(KeyCode::Enter);
  keys.then([&] { EXPECT_TRUE(keys.shows("張三")); });
  keys.typeText("n");
  keys.then([&] { EXPECT_TRUE(keys.shows("李四")); });
  keys.typeText("T");
  keys.then([&] { EXPECT_TRUE(keys.shows("王五")); });
  keys.key(KeyCode::Esc);  // browse mode: the window closes
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(table(), kSeeded);
}

// Add mode stays in add mode after a save with cleared fields; Esc asks, No keeps the values,
// Yes leaves; an existing or blank code is refused.
// On an 80-column terminal the browse commands do not all fit in the key bar: the rest (Ctrl+E,
// F1) is on its second part, which Ctrl+K shows; F1 works from either part.
TEST_F(WinInptTest, EveryBrowseCommandIsOnSomePartOfAnEightyColumnKeyBar) {
  seed({{"E001", "張三", "1", "19800101", "0911"}});
  keys.resize(80, 24);
  keys.then([&] {
    EXPECT_EQ(keys.screen().rowText(22),
              "Esc脫離 A新增 I查詢 M修改 D刪除 Y拷備 G改號 H首筆 T尾筆 U上筆 N下筆    ^K更多1/2");
  });
  keys.ctrl('k');
  keys.then([&] {
    EXPECT_EQ(keys.screen().rowText(22), "^E結束 F1說明" + std::string(58, ' ') + "^K更多2/2");
  });
  keys.fkey(1);
  keys.then([&] { EXPECT_NE(keys.statusLine().find("說明"), std::string::npos) << keys.statusLine(); });
  keys.key(KeyCode::Esc);
  EXPECT_EQ(run(), 0);
}

TEST_F(WinInptTest, AddSavesAndStaysInAddModeEscAsks) {
  keys.typeText("a");
  keys.then([&] {
    EXPECT_NE(mode().find("新增"), std::string::npos) << mode();
    EXPECT_EQ(focusField(), EmpForm::kCode);
    EXPECT_TRUE(keys.shows("^W存檔")) << keys.screenText();
    EXPECT_FALSE(keys.shows("A新增"));
  });
  keys.typeText("e004");  // upper-cased by the field
  keys.key(KeyCode::Enter);
  keys.then([&] { EXPECT_EQ(focusField(), EmpForm::kName); });  // the "..." is passed over
  keys.typeText("趙六");
  keys.key(KeyCode::Tab);
  keys.typeText("2");
  keys.key(KeyCode::Down);
  keys.typeText("850607");
  keys.key(KeyCode::Enter);
  keys.typeText("0944");
  keys.ctrl('w');
  keys.then([&] {
    EXPECT_NE(mode().find("新增"), std::string::npos) << mode();
    EXPECT_EQ(focusField(), EmpForm::kCode);
    EXPECT_FALSE(keys.shows("趙六")) << keys.screenText();
    EXPECT_EQ(table().size(), 4u);
    EXPECT_EQ(table()[3], "E004|趙六|2|19960607|0944");
  });
  keys.typeText("E005");
  keys.key(KeyCode::Esc);
  keys.then([&] { EXPECT_TRUE(keys.shows("是否確定脫離?")) << keys.screenText(); });
  keys.typeText("n");
  keys.then([&] {
    EXPECT_NE(mode().find("新增"), std::string::npos);
    EXPECT_TRUE(keys.shows("E005"));
  });
  keys.key(KeyCode::Esc);
  keys.typeText("y");
  keys.then([&] {
    EXPECT_NE(mode().find("...."), std::string::npos) << mode();
    EXPECT_FALSE(keys.shows("E005"));
  });
  // An existing code: refused, the record shown, browse mode.
  keys.typeText("a");
  keys.typeText("E001");
  keys.key(KeyCode::Enter);
  keys.then([&] { EXPECT_TRUE(keys.shows("此為存在資料!")) << keys.screenText(); });
  keys.key(KeyCode::Enter);
  keys.then([&] {
    EXPECT_TRUE(keys.shows("張三"));
    EXPECT_NE(mode().find("...."), std::string::npos);
  });
  // A blank code: refused, the focus stays on it.
  keys.typeText("a");
  keys.key(KeyCode::Enter);
  keys.then([&] { EXPECT_TRUE(keys.shows("代號,不得空白!")) << keys.screenText(); });
  keys.key(KeyCode::Enter);
  keys.then([&] {
    EXPECT_EQ(focusField(), EmpForm::kCode);
    EXPECT_NE(mode().find("新增"), std::string::npos);
  });
  keys.key(KeyCode::Esc);
  keys.typeText("y");
  keys.key(KeyCode::Esc);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(table().size(), 4u);
}

// Inquire: a code not found is refused and keeps the focus; Esc leaves without a question;
// Ctrl+W acts as Enter and shows the record found.
TEST_F(WinInptTest, InquireFindsOrRefuses) {
  keys.typeText("i");
  keys.then([&] { EXPECT_NE(mode().find("查詢"), std::string::npos) << mode(); });
  keys.typeText("E009");
  keys.key(KeyCode::Enter);
  keys.then([&] { EXPECT_TRUE(keys.shows("查無此代號!")) << keys.screenText(); });
  keys.key(KeyCode::Enter);
  keys.then([&] {
    EXPECT_EQ(focusField(), EmpForm::kCode);
    EXPECT_NE(mode().find("查詢"), std::string::npos);
  });
  keys.key(KeyCode::Esc);  // no question in inquire mode
  keys.then([&] {
    EXPECT_FALSE(keys.shows("是否確定脫離?"));
    EXPECT_NE(mode().find("...."), std::string::npos);
    EXPECT_TRUE(keys.shows("王五"));  // the record shown before comes back
  });
  keys.typeText("i");
  keys.typeText("E002");
  keys.ctrl('w');
  keys.then([&] {
    EXPECT_TRUE(keys.shows("李四")) << keys.screenText();
    EXPECT_NE(mode().find("...."), std::string::npos);
  });
  keys.key(KeyCode::Esc);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(table(), kSeeded);
}

// Modify starts after the key fields and writes the shown record; when another workstation has
// renamed the record meanwhile, the save fails and writes into no other record.
TEST_F(WinInptTest, ModifyWritesTheShownRecordOrNothing) {
  keys.typeText("m");
  keys.then([&] {
    EXPECT_NE(mode().find("修改"), std::string::npos) << mode();
    EXPECT_EQ(focusField(), EmpForm::kName);
    EXPECT_FALSE(form_->fids[EmpForm::kCode].control->enabled);
  });
  keys.typeText("王大五");
  keys.ctrl('w');
  keys.then([&] {
    EXPECT_NE(mode().find("...."), std::string::npos) << mode();
    EXPECT_TRUE(keys.shows("王大五"));
    EXPECT_EQ(table()[2], "E003|王大五|1|19820303|0933");
  });
  keys.typeText("m");
  keys.typeText("錢七");
  keys.then([&] {  // another workstation renames E003 to E009
    Code4 c;
    d0init(c);
    Data4* d = d4open(&c, "EMP_MAST");
    d4go(d, 3);
    put(d, "EMP_NO", "E009");
    d4write(d, 3);
    code4close(&c);
  });
  keys.ctrl('w');
  keys.then([&] { EXPECT_TRUE(keys.shows("網路錯誤,作業中止!")) << keys.screenText(); });
  keys.key(KeyCode::Enter);
  keys.then([&] { EXPECT_NE(mode().find("修改"), std::string::npos) << mode(); });
  keys.key(KeyCode::Esc);
  keys.typeText("y");
  keys.key(KeyCode::Esc);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(table(), (std::vector<std::string>{"E001|張三|1|19800101|0911", "E002|李四|2|19810202|0922",
                                               "E009|王大五|1|19820303|0933"}));
}

// Delete asks first; the next record is shown, else the one before, else an empty screen; copy
// and change code need a record on the screen.
TEST_F(WinInptTest, DeleteAsksAndShowsANeighbour) {
  keys.typeText("d");
  keys.then([&] { EXPECT_TRUE(keys.shows("是否確定刪除(Y/N)?")) << keys.screenText(); });
  keys.typeText("n");
  keys.then([&] { EXPECT_EQ(table(), kSeeded); });
  keys.typeText("d");
  keys.typeText("y");
  keys.then([&] { EXPECT_TRUE(keys.shows("記錄刪除完成,")) << keys.screenText(); });
  keys.key(KeyCode::Enter);
  keys.then([&] { EXPECT_TRUE(keys.shows("李四")) << keys.screenText(); });  // the last: the one before
  keys.typeText("h");
  keys.typeText("d");
  keys.typeText("y");
  keys.key(KeyCode::Enter);
  keys.then([&] { EXPECT_TRUE(keys.shows("李四")) << keys.screenText(); });  // the first: the next
  keys.typeText("d");
  keys.typeText("y");
  keys.key(KeyCode::Enter);
  keys.then([&] {
    EXPECT_FALSE(keys.shows("李四"));
    EXPECT_EQ(form_->curRec, 0);
    EXPECT_TRUE(table().empty());
  });
  keys.typeText("d");
  keys.then([&] { EXPECT_TRUE(keys.shows("已存資料才可刪除,")) << keys.screenText(); });
  keys.key(KeyCode::Enter);
  keys.typeText("y");
  keys.then([&] { EXPECT_TRUE(keys.shows("已存在資料才可拷備!")) << keys.screenText(); });
  keys.key(KeyCode::Enter);
  keys.typeText("g");
  keys.then([&] { EXPECT_TRUE(keys.shows("已存在資料才可改代號!")) << keys.screenText(); });
  keys.key(KeyCode::Enter);
  keys.then([&] { EXPECT_NE(mode().find("...."), std::string::npos); });
  keys.typeText("h");
  keys.then([&] { EXPECT_TRUE(keys.shows("檔案內無任何資料!")) << keys.screenText(); });
  keys.key(KeyCode::Enter);
  keys.key(KeyCode::Esc);
  EXPECT_EQ(run(), 0);
}

// Copy makes a new record of the shown values under a new code; change code renames the shown
// record; an existing code is refused in both.
TEST_F(WinInptTest, CopyAndChangeCode) {
  keys.typeText("y");
  keys.then([&] {
    EXPECT_NE(mode().find("拷備"), std::string::npos) << mode();
    EXPECT_EQ(focusField(), EmpForm::kCode);
  });
  keys.typeText("E001");
  keys.key(KeyCode::Enter);
  keys.then([&] { EXPECT_TRUE(keys.shows("此為已存在代號,不得拷備!")) << keys.screenText(); });
  keys.key(KeyCode::Enter);
  keys.typeText("E005");
  keys.ctrl('w');
  keys.then([&] {
    EXPECT_NE(mode().find("...."), std::string::npos) << mode();
    EXPECT_TRUE(keys.shows("E005"));
    EXPECT_EQ(table().size(), 4u);
    EXPECT_EQ(table()[3], "E005|王五|1|19820303|0933");
  });
  keys.typeText("g");
  keys.then([&] { EXPECT_NE(mode().find("改號"), std::string::npos) << mode(); });
  keys.typeText("E002");
  keys.key(KeyCode::Enter);
  keys.then([&] { EXPECT_TRUE(keys.shows("目的號已存在,不得改號!")) << keys.screenText(); });
  keys.key(KeyCode::Enter);
  keys.typeText("E006");
  keys.ctrl('w');
  keys.key(KeyCode::Esc);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(table(), (std::vector<std::string>{"E001|張三|1|19800101|0911", "E002|李四|2|19810202|0922",
                                               "E003|王五|1|19820303|0933", "E006|王五|1|19820303|0933"}));
  EXPECT_EQ(physicalCount(), 4);
}

// A save waits for the whole-table lock and shows that it waits; Esc ends the wait as the lock
// failure: "網路錯誤,作業中止!", nothing written, the mode and the values stay. An add whose
// append got through but whose table lock did not leaves no record behind.
TEST_F(WinInptTest, SaveUnderTheTableLockWritesNothingWhenRefused) {
  Code4 other;
  d0init(other);
  Data4* held = d4open(&other, "EMP_MAST");
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(d4lockAll(held), 0);

  // A delete waits for its record the same way.
  keys.typeText("d");
  keys.typeText("y");
  keys.key(KeyCode::Esc);  // ends the wait for the record lock
  keys.then([&] { EXPECT_TRUE(keys.shows("網路錯誤,作業中止!")) << keys.screenText(); });
  keys.key(KeyCode::Enter);
  keys.then([&] { EXPECT_EQ(table(), kSeeded); });
  keys.typeText("m");
  keys.typeText("孫八");
  keys.ctrl('w');
  keys.then([&] { EXPECT_NE(keys.statusLine().find(cp::toUtf8(qmt::lockWaitText())), std::string::npos) << keys.statusLine(); });
  keys.key(KeyCode::Esc);  // ends the wait
  keys.then([&] { EXPECT_TRUE(keys.shows("網路錯誤,作業中止!")) << keys.screenText(); });
  keys.key(KeyCode::Enter);
  keys.then([&] {
    EXPECT_EQ(table(), kSeeded);
    EXPECT_NE(mode().find("修改"), std::string::npos) << mode();
    EXPECT_TRUE(keys.shows("孫八"));
    // now the other workstation holds only one record: the append is had, the table lock not
    d4unlock(held);
    ASSERT_EQ(d4lock(held, 1), 0);
  });
  keys.key(KeyCode::Esc);
  keys.typeText("y");
  keys.typeText("a");
  keys.typeText("E007");
  keys.key(KeyCode::Enter);
  keys.typeText("周九");
  keys.ctrl('w');
  keys.key(KeyCode::Esc);  // ends the wait for the table lock
  keys.then([&] { EXPECT_TRUE(keys.shows("網路錯誤,作業中止!")) << keys.screenText(); });
  keys.key(KeyCode::Enter);
  keys.then([&] {
    EXPECT_EQ(table(), kSeeded);  // the blank record appended was deleted again
    EXPECT_EQ(physicalCount(), 4);
    EXPECT_NE(mode().find("新增"), std::string::npos);
    EXPECT_TRUE(keys.shows("周九"));
    d4unlock(held);
  });
  keys.ctrl('w');  // the lock is free now: saved
  keys.then([&] { EXPECT_EQ(table().size(), 4u); });
  keys.key(KeyCode::Esc);
  keys.typeText("y");
  keys.key(KeyCode::Esc);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(table().back(), "E007|周九|||");
  code4close(&other);
}

// A refused field keeps the focus; Up leaves it unchecked; the save checks every field and
// stops at the refused one, writing nothing.
TEST_F(WinInptTest, ValidationOnLeavingAFieldKeepsTheFocus) {
  keys.typeText("a");
  keys.typeText("E008");
  keys.key(KeyCode::Enter);
  keys.typeText("吳十");
  keys.key(KeyCode::Enter);
  keys.typeText("3");
  keys.key(KeyCode::Enter);
  keys.then([&] { EXPECT_TRUE(keys.shows("性別代號只可為1或2!")) << keys.screenText(); });
  keys.key(KeyCode::Enter);
  keys.then([&] {
    EXPECT_EQ(focusField(), EmpForm::kSex);
    EXPECT_NE(mode().find("新增"), std::string::npos);
  });
  keys.key(KeyCode::Up);  // moving up is not checked
  keys.then([&] { EXPECT_EQ(focusField(), EmpForm::kName); });
  keys.ctrl('w');
  keys.then([&] { EXPECT_TRUE(keys.shows("性別代號只可為1或2!")) << keys.screenText(); });
  keys.key(KeyCode::Enter);
  keys.then([&] {
    EXPECT_EQ(focusField(), EmpForm::kSex);
    EXPECT_EQ(table(), kSeeded);
  });
  keys.typeText("1");
  keys.ctrl('w');
  keys.then([&] { EXPECT_EQ(table().size(), 4u); });
  keys.key(KeyCode::Esc);
  keys.typeText("y");
  keys.key(KeyCode::Esc);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(table()[3], "E008|吳十|1||");
}

// The pick list of the code field (Ctrl+F1, or F2 where the terminal cannot send it): rows from
// the typed code on, Down and Enter or a row key choose, the choice is checked at once; Esc
// chooses nothing; a field without a "..." after it, the last one included, opens nothing.
TEST_F(WinInptTest, PickListChoosesTheCode) {
  keys.typeText("i");
  keys.fkey(2);
  keys.then([&] {
    EXPECT_TRUE(keys.shows("E001  張三")) << keys.screenText();
    EXPECT_TRUE(keys.shows("E003  王五"));
  });
  keys.key(KeyCode::Down);
  keys.key(KeyCode::Enter);
  keys.then([&] {
    EXPECT_NE(mode().find("...."), std::string::npos) << mode();
    EXPECT_TRUE(keys.shows("李四")) << keys.screenText();
  });
  keys.typeText("i");
  keys.key(KeyCode::F1, term::kCtrl);
  keys.typeText("2");  // row key 2: the third row
  keys.then([&] { EXPECT_TRUE(keys.shows("王五")) << keys.screenText(); });
  keys.typeText("i");
  keys.fkey(2);
  keys.key(KeyCode::Esc);
  keys.then([&] {
    EXPECT_NE(mode().find("查詢"), std::string::npos) << mode();
    EXPECT_EQ(focusField(), EmpForm::kCode);
  });
  keys.key(KeyCode::Esc);
  // A click on the "..." after the code: the code is read but not checked (a blank code would
  // be refused in inquire mode), and the button opens the code's pick list.
  keys.typeText("i");
  keys.click(1 + 1, 10 + 18);  // grid row 1, column 18; the 80-cell grid stands at column 10
  keys.then([&] {
    EXPECT_FALSE(keys.shows("查無此代號!")) << keys.screenText();
    EXPECT_TRUE(keys.shows("E001  張三")) << keys.screenText();
  });
  keys.key(KeyCode::Esc);
  keys.key(KeyCode::Esc);
  keys.typeText("m");  // modify: the focus on the name, which has no "..." after it
  keys.fkey(2);
  keys.then([&] {
    EXPECT_FALSE(keys.shows("E001  張三")) << keys.screenText();
    EXPECT_EQ(focusField(), EmpForm::kName);
  });
  keys.key(KeyCode::Tab);
  keys.key(KeyCode::Tab);
  keys.key(KeyCode::Tab);
  keys.then([&] { EXPECT_EQ(focusField(), EmpForm::kTel); });
  keys.fkey(2);  // the last field: nothing after it
  keys.then([&] { EXPECT_FALSE(keys.shows("E001  張三")) << keys.screenText(); });
  keys.key(KeyCode::Esc);
  keys.typeText("y");
  keys.key(KeyCode::Esc);
  EXPECT_EQ(run(), 0);
}

// The pick list scrolls through the form's data callback: rows come in after the last one and
// before the first one, and stop at the ends of the table.
TEST_F(WinInptTest, PickListScrollsOverTheTable) {
  std::vector<std::string> codes;
  std::vector<Emp> more;
  for (int i = 4; i <= 20; ++i) codes.push_back("E" + std::string(i < 10 ? "00" : "0") + std::to_string(i));
  for (const std::string& c : codes) more.push_back({c.c_str(), "x", "1", "19800101", ""});
  seed(more);
  keys.typeText("i");
  keys.fkey(2);
  keys.then([&] {
    EXPECT_TRUE(keys.shows("E016  x")) << keys.screenText();
    EXPECT_FALSE(keys.shows("E017"));
  });
  for (int i = 0; i < 19; ++i) keys.key(KeyCode::Down);  // four rows past the page: E017 to E020 come in
  keys.then([&] {
    EXPECT_TRUE(keys.shows("E020  x")) << keys.screenText();
    EXPECT_FALSE(keys.shows("E004"));
    EXPECT_TRUE(keys.shows("E005"));
  });
  keys.key(KeyCode::PgUp);
  keys.then([&] { EXPECT_TRUE(keys.shows("E001  張三")) << keys.screenText(); });
  keys.key(KeyCode::Esc);
  keys.key(KeyCode::Esc);
  keys.key(KeyCode::Esc);
  EXPECT_EQ(run(), 0);
}

// The pop-up input frame: in a mode from the start, Esc closes it at once with -1; moving onto
// its Cancel button checks nothing.
class Popup : public WinPopu {
 public:
  Popup() : WinPopu(430, nullptr, 30, 5) {}
  int chkFid(int i) override {
    ++checks;
    return i == 0 && text[0] == 'X' ? 1 : 0;
  }
  scrfid_st f[2];
  char text[5] = "    ";
  int checks = 0;
};

TEST(WinPopuTest, EscClosesAtOnceAndCancelChecksNothing) {
  Script keys;
  term::App app(keys);
  Popup p;
  p.Create1();
  p.f[0] = fid(1, 2, 'C', 4, 0, 'G', p.text, "CEDIT");
  p.f[1] = fid(1, 10, 'C', 0, 0, 'G', nullptr, "CANCEL");
  p.setFields(p.f, 2);
  p.Wg4(0);
  p.Wg4(1);
  p.intVar();
  p.dspFid();
  p.setScr_t(0);
  keys.typeText("X");
  keys.then([&] {
    // a click on Cancel leaves the field unchecked
    p.setFocus(p.f[1].control);
    EXPECT_EQ(p.checks, 0);
    EXPECT_NE(keys.statusLine().find("新增"), std::string::npos) << keys.statusLine();
  });
  keys.key(KeyCode::Esc);
  EXPECT_EQ(p.DoModal(), -1);
  EXPECT_FALSE(keys.shows("是否確定脫離?"));
  EXPECT_EQ(keys.checksLeft(), 0);
}

}  // namespace
