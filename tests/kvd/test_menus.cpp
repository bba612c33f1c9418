// The menus: the items their tables give, the keys, the data-version check, and the message of
// an item whose module is not built yet; on the headless terminal with scripted message boxes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "P0glob.h"
#include "P0msg.h"
#include "dbase.h"
#include "menus.h"
#include "platform/codepage/codepage.h"
#include "platform/profile/profile.h"
#include "platform/term/app.h"
#include "platform/term/headless.h"

namespace {

namespace fs = std::filesystem;
using kvd::MenuRow;

// Both tables: one row per id from 400 to 432 in order; a row with a button names its entry and
// nothing else; buttons of one row of the grid do not overlap and stay inside the 85 columns.
TEST(MenuTables, IdsLabelsEntriesAndPlaces) {
  for (auto rows : {kvd::mainMenuRows(), kvd::reportMenuRows()}) {
    ASSERT_EQ(rows.size(), 33u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const MenuRow& r = rows[i];
      EXPECT_EQ(r.id, int(400 + i));
      const std::string label = cp::tr(r.label);
      const bool button = label.size() >= 2 && label[1] != ' ';
      EXPECT_EQ(button, r.act != kvd::Act::None) << r.id;
      EXPECT_EQ(button, r.entry != nullptr) << r.id;
      if (!button) continue;
      const int width = int(label.size()) - 1 + 2;  // without "&", with the brackets
      EXPECT_LE(r.col + width, 85) << r.id;
      for (const MenuRow& o : rows) {
        if (&o != &r && o.row == r.row && o.act != kvd::Act::None && o.col > r.col) {
          EXPECT_LE(r.col + width, o.col) << r.id << " " << o.id;
        }
      }
    }
  }
  // Only the file maintenance goes without the data-version check; the other-reports menu never checks.
  for (const MenuRow& r : kvd::mainMenuRows()) EXPECT_EQ(r.checkVersion, r.id != 432) << r.id;
  for (const MenuRow& r : kvd::reportMenuRows()) EXPECT_FALSE(r.checkVersion) << r.id;
  EXPECT_EQ(std::string(kvd::findRow(kvd::mainMenuRows(), 419)->entry), "Q98");
}

class MenuFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kvd_menus_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    old = fs::current_path();
    fs::current_path(dir);
    default_dir = dir.string();
    version_no = "1.00";
    qmt::Ui ui;
    ui.box = [this](const qmt::Box& b) {
      boxes.push_back(cp::toUtf8(b.text));
      int a = answers.empty() ? qmt::IDOK : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return a;
    };
    ui.key = [](int) { return -1; };
    ui.status = [](const std::string&) {};
    qmt::setUi(ui);
    d0init(cb);
  }
  void TearDown() override {
    code4initUndo(&cb);
    qmt::setUi({});
    fs::current_path(old);
    fs::remove_all(dir);
  }
  // SYS_MAST by its definition, record "01" with that data version.
  void dataVersion(const char* v) {
    CodGeni ctx;
    ctx.assignCb(&cb);
    ASSERT_EQ(chk_sys(0, &ctx), 0);
    Data4* d = d4open(&cb, "SYS_MAST");
    ASSERT_NE(d, nullptr);
    d4top(d);
    if (d4eof(d)) {
      ASSERT_EQ(d4appendStart(d, 0), 0);
      d4blank(d);
      f4assign(d4field(d, "SEQ_NO"), "01");
      f4assign(d4field(d, "ELS_VER"), v);
      ASSERT_EQ(d4append(d), 0);
    } else {
      f4assign(d4field(d, "ELS_VER"), v);
      ASSERT_EQ(d4write(d, d4recNo(d)), 0);
    }
    d4close(d);
  }
  bool shown(const std::string& text) const {
    for (const std::string& b : boxes)
      if (b.find(text) != std::string::npos) return true;
    return false;
  }

  fs::path dir, old;
  Code4 cb;
  std::vector<std::string> boxes;
  std::vector<int> answers;
};

// The program's version and the data version, both cut or padded to 5 characters, must agree.
TEST_F(MenuFolder, DataVersionCheck) {
  kvd::Q00 menu(&cb);
  EXPECT_FALSE(menu.chkVer());  // no SYS_MAST.CDX: a new folder
  struct {
    const char *program, *data;
    bool pass;
  } cases[] = {
      {"1.00", "1.00", true},   {"2.00i", "2.00", false}, {"2.0", "2.0", true},
      {"1.00", "0.90", false},  {"1.00", "", false},      {"1.00abc", "1.00a", true},
  };
  for (const auto& c : cases) {
    dataVersion(c.data);
    version_no = c.program;
    EXPECT_EQ(menu.chkVer(), c.pass) << c.program << " / " << c.data;
    EXPECT_EQ(code4data(&cb, "SYS_MAST"), nullptr) << "every table is closed after the check";
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MenuFolder, ParameterTableThatCannotBeOpenedLetsTheCommandRun) {
  dataVersion("1.00");
  fs::remove("SYS_MAST.DBF");
  fs::create_directory("SYS_MAST.DBF");  // there, yet no table
  kvd::Q00 menu(&cb);
  EXPECT_TRUE(menu.chkVer());
  EXPECT_TRUE(shown("開檔錯誤")) << (boxes.empty() ? "" : boxes[0]);
}

TEST_F(MenuFolder, ItemsButtonsKeysAndMessages) {
  kvd::Q00 menu(&cb);
  menu.creMenu();
  EXPECT_EQ(menu.buttonCount(), 29);  // 33 ids, 4 without a button
  EXPECT_EQ(menu.buttonOf(415), nullptr);
  ASSERT_NE(menu.buttonOf(416), nullptr);  // the next item keeps its id
  EXPECT_EQ(menu.buttonOf(416)->label, cp::tr("&F.收款單............輸入"));
  EXPECT_EQ(menu.focus(), menu.buttonOf(400));

  // Arrows: Down and Up in list order (wrapping), Right and Left to the nearest button beside.
  struct {
    term::KeyCode key;
    int to;
  } moves[] = {{term::KeyCode::Down, 401}, {term::KeyCode::Right, 412}, {term::KeyCode::Right, 423},
               {term::KeyCode::Right, 423}, {term::KeyCode::Left, 412},  {term::KeyCode::Left, 401},
               {term::KeyCode::Up, 400},    {term::KeyCode::Up, 432}};
  for (const auto& m : moves) {
    menu.handleKey(term::key(m.key));
    EXPECT_EQ(menu.focus(), menu.buttonOf(m.to)) << m.to;
  }

  // A mnemonic chooses its item: refused while the data version differs, the file maintenance not.
  menu.handleKey(term::chr("5"));
  EXPECT_EQ(menu.itemIndex(), 4);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("資料版本不一致"), std::string::npos);
  if (!kvd::findRow(kvd::mainMenuRows(), 432)->built()) {
    menu.handleKey(term::chr("z"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].find("(FIL_PACK)"), std::string::npos) << boxes[1];
    EXPECT_EQ(menu.focus(), menu.buttonOf(432));
  }
  boxes.clear();

  // With the version matching, Enter on an item runs it: the backup names its archive and asks
  // (answered No).
  dataVersion("1.00");
  menu.setFocus(menu.buttonOf(431));
  menu.handleKey(term::key(term::KeyCode::Enter));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("備份路徑為："), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[1].find("是否確定進行本作業?"), std::string::npos) << boxes[1];
  EXPECT_EQ(menu.focus(), menu.buttonOf(431));
  EXPECT_EQ(menu.itemIndex(), 31);
}

// The AutoFont entry writes the negation of the profile value and says when it takes effect;
// twice gives the first value back.
TEST_F(MenuFolder, AutoFontToggles) {
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  fs::create_directories(dir / "config");
  kvd::Q00 menu(&cb);
  EXPECT_EQ(prof::profileInt("kvd", "FONT", "AutoFont", 1), 1);
  menu.onCommand(kvd::kCmdAutoFont);
  EXPECT_EQ(prof::profileInt("kvd", "FONT", "AutoFont", 1), 0);
  menu.onCommand(kvd::kCmdAutoFont);
  EXPECT_EQ(prof::profileInt("kvd", "FONT", "AutoFont", 1), 1);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("新設定，在下次打開本劃面時生效。"), std::string::npos);
  unsetenv("XDG_CONFIG_HOME");
}

// Esc on the main menu asks first (No keeps it open), on the other-reports menu it closes at once.
TEST_F(MenuFolder, ClosingQuestionOnlyOnTheMainMenu) {
  term::Headless t(100, 30);
  term::App app(t);
  {
    kvd::Q00 menu(&cb);
    t.push(term::key(term::KeyCode::Esc));
    t.push(term::key(term::KeyCode::Esc));
    answers = {qmt::IDNO, qmt::IDYES};
    menu.runMenu();
    EXPECT_FALSE(menu.isOpen());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("是否確定脫離?"), std::string::npos);
    EXPECT_NE(t.screen().text().find("1.系統參數設定......輸入"), std::string::npos) << t.screen().text();
  }
  boxes.clear();
  {
    // File > Exit from the menu bar asks the same question; Yes ends the loop with 0.
    kvd::Q00 menu(&cb);
    t.push(term::fkey(10));
    t.push(term::key(term::KeyCode::Enter));
    answers = {qmt::IDYES};
    EXPECT_EQ(menu.runMenu(), 0);
    EXPECT_FALSE(menu.isOpen());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("是否確定脫離?"), std::string::npos);
  }
  boxes.clear();
  {
    kvd::Q98 menu(&cb, nullptr);
    t.push(term::key(term::KeyCode::Esc));
    t.push(term::chr("1"));  // not reached: the menu has closed
    menu.runMenu();
    EXPECT_FALSE(menu.isOpen());
    EXPECT_TRUE(boxes.empty());
  }
}

}  // namespace
