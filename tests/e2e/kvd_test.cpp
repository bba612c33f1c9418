// The main program kvd in a real pseudo-terminal: what a user at an xterm sees and types.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <cctype>
#include <set>
#include <span>
#include <string>

#include "CodGeni.h"
#include "P0glob.h"
#include "dbase.h"
#include "dispatch.h"
#include "platform/codepage/codepage.h"
#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;

const std::string kKvd = TB_BINARY_DIR "/kvd/kvd";
// The program's version, as its build states it: the data version it works on.
const char* const kVersion = "1.00";

// A private folder with its own configuration folder, so the program's profile stays there.
class KvdRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kvd_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    base = tmpl;
    data = base / "data";
    fs::create_directories(data);
    fs::create_directories(base / "config");
  }
  void TearDown() override { fs::remove_all(base); }

  // The backup's default folder is the home folder: the test's own.
  std::vector<std::string> env() const {
    return {"XDG_CONFIG_HOME=" + (base / "config").string(), "HOME=" + base.string()};
  }
  std::set<std::string> files(const fs::path& dir) const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
  }
  // The parameter table made by its definition, with record "01" holding the data version.
  void setDataVersion(const std::string& v) {
    const fs::path old = fs::current_path();
    fs::current_path(data);
    Code4 cb;
    d0init(cb);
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
      f4assign(d4field(d, "ELS_VER"), v.c_str());
      ASSERT_EQ(d4append(d), 0);
    } else {
      f4assign(d4field(d, "ELS_VER"), v.c_str());
      ASSERT_EQ(d4write(d, d4recNo(d)), 0);
    }
    code4initUndo(&cb);
    fs::current_path(old);
  }
  // Presses a key and waits for the box with text; Enter closes it.
  void answer(Pty& t, std::string_view key, const std::string& text) {
    t.send(key);
    ASSERT_TRUE(t.waitFor(text)) << "waiting for " << text << "\n" << t.screen();
    t.send(keys::Enter);
    ASSERT_TRUE(t.waitGone(text)) << t.screen();
  }

  // Presses a key that starts the backup: it names its archive, then asks; Enter answers No.
  void backupAsked(Pty& t, std::string_view key) {
    answer(t, key, "備份路徑為：");
    ASSERT_TRUE(t.waitFor("是否確定進行本作業?")) << t.screen();
    t.send(keys::Enter);
    ASSERT_TRUE(t.waitGone("是否確定進行本作業?")) << t.screen();
  }

  fs::path base, data;
};

const char* const kRefused = "資料版本不一致";

// An item whose module has not landed yet: its mnemonic key and the entry its message names
// ("" when every item of the menu has landed). Modules land one by one, so the test asks the table.
std::pair<std::string, std::string> unbuilt(std::span<const kvd::MenuRow> rows, int from = 400) {
  std::string taken;  // of two items with one mnemonic the first takes it
  for (const kvd::MenuRow& r : rows) {
    if (r.act == kvd::Act::None) continue;
    const char key = char(std::tolower(r.label[1]));  // "&X...": the mnemonic follows "&"
    const bool first = taken.find(key) == std::string::npos;
    taken += key;
    if (r.id < from || r.act == kvd::Act::Reports || r.built() || !first) continue;
    return {std::string(1, key), std::string("(") + r.entry + ")"};
  }
  return {"", ""};
}

TEST_F(KvdRun, FreshFolderVersionCheckMenusAboutAndExit) {
  Pty t({kKvd, data.string()}, 30, 100, env());
  // The splash banner first, then the main menu.
  EXPECT_TRUE(t.waitFor("Trading books  版本 1.00")) << t.screen();
  ASSERT_TRUE(t.waitFor("1.系統參數設定......輸入")) << t.screen();
  EXPECT_TRUE(t.waitFor("Z.檔案維護..........維護"));
  EXPECT_TRUE(t.waitFor(std::string("版本：") + kVersion)) << t.screen();
  EXPECT_TRUE(t.waitFor("基本資料"));
  EXPECT_TRUE(t.waitFor("00.Tovo買賣業管理系統"));

  // A new, empty folder: every item but the file maintenance is refused.
  t.send("1");
  ASSERT_TRUE(t.waitFor(kRefused)) << t.screen();
  EXPECT_TRUE(t.waitFor("請先進行【檔案維護】之【更版】作業!"));
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitGone(kRefused));
  const bool maintenanceBuilt = kvd::findRow(kvd::mainMenuRows(), 432)->built();
  if (!maintenanceBuilt) answer(t, "z", "(FIL_PACK)");

  // The data version differs: still refused.
  setDataVersion("0.90");
  answer(t, "5", kRefused);
  answer(t, "y", kRefused);
  if (!maintenanceBuilt) answer(t, "z", "(FIL_PACK)");

  // Once it matches, the items run: an item not built says so, the backup asks first.
  setDataVersion(kVersion);
  if (auto [key, entry] = unbuilt(kvd::mainMenuRows()); !key.empty()) answer(t, key, entry);
  backupAsked(t, "y");
  // The arrows move between the buttons: up from the backup is the closing, down again the
  // backup; left of it the extension program (row 16, column 30).
  t.send(keys::Up);
  t.send(keys::Down);
  backupAsked(t, keys::Enter);
  t.send(keys::Left);
  answer(t, keys::Enter, "(kvd_ext)");
  // A click on a button chooses it.
  int r, c;
  ASSERT_TRUE(t.waitFor("Y.資料備份")) << t.screen();  // the box before it has gone whole
  ASSERT_TRUE(t.find("Y.資料備份", &r, &c)) << t.screen();
  backupAsked(t, keys::Click(r, c + 2));

  // The other-reports menu, and back.
  t.send("h");
  ASSERT_TRUE(t.waitFor("1.商品基本資料......列印")) << t.screen();
  EXPECT_TRUE(t.waitFor("應收帳款"));
  EXPECT_TRUE(t.waitFor("98.其他報表..........選單"));
  if (auto [key, entry] = unbuilt(kvd::reportMenuRows()); !key.empty()) answer(t, key, entry);
  t.send(keys::Esc);
  ASSERT_TRUE(t.waitGone("1.商品基本資料......列印")) << t.screen();
  ASSERT_TRUE(t.waitFor("1.系統參數設定......輸入")) << t.screen();

  // The About box.
  t.send(keys::F(1));
  ASSERT_TRUE(t.waitFor("關於本軟體...")) << t.screen();
  EXPECT_TRUE(t.waitFor(std::string("版　本　號：") + kVersion)) << t.screen();
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitGone("關於本軟體...")) << t.screen();

  // Esc asks before leaving; No (the default) stays, Yes ends the program.
  t.send(keys::Esc);
  ASSERT_TRUE(t.waitFor("是否確定脫離?")) << t.screen();
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitGone("是否確定脫離?")) << t.screen();
  backupAsked(t, "y");  // the menu still takes its keys
  t.send(keys::Esc);
  ASSERT_TRUE(t.waitFor("是否確定脫離?"));
  t.send("y");
  int st = t.waitExit(5000);
  ASSERT_NE(st, -1);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  // Nothing left behind but the parameter table the test made.
  EXPECT_EQ(files(data), (std::set<std::string>{"SYS_MAST.CDX", "SYS_MAST.DBF"}));
}

TEST_F(KvdRun, DemoFolderIsMadeOnceAndItsItemsRun) {
  const fs::path demo = base / "demo";
  {
    Pty t({kKvd, "--demo", demo.string()}, 30, 100, env());
    ASSERT_TRUE(t.waitFor("1.系統參數設定......輸入")) << t.screen();
    backupAsked(t, "y");  // the data version of a demo folder is the program's
    t.send(keys::Esc);
    ASSERT_TRUE(t.waitFor("是否確定脫離?"));
    t.send("y");
    ASSERT_NE(t.waitExit(5000), -1);
  }
  const std::set<std::string> made = files(demo);
  EXPECT_EQ(made.size(), 46u);  // 23 tables with their indexes, nothing else
  EXPECT_TRUE(made.count("MIO_MAST.DBF") && made.count("SYS_MAST.CDX"));
  // A second start leaves the folder as it is.
  Pty t({kKvd, "--demo", demo.string()}, 30, 100, env());
  ASSERT_TRUE(t.waitFor("1.系統參數設定......輸入")) << t.screen();
  t.send(keys::Esc);
  ASSERT_TRUE(t.waitFor("是否確定脫離?"));
  t.send("y");
  ASSERT_NE(t.waitExit(5000), -1);
  EXPECT_EQ(files(demo), made);
}

TEST_F(KvdRun, TooNarrowTerminalSaysWhatItNeeds) {
  Pty t({kKvd, data.string()}, 24, 80, env());
  ASSERT_TRUE(t.waitFor("85 x 23")) << t.screen();
  t.resize(24, 85);
  ASSERT_TRUE(t.waitFor("1.系統參數設定......輸入")) << t.screen();
}

}  // namespace
