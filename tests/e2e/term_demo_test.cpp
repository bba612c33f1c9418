// The terminal demo program in a real pseudo-terminal: what a user at an xterm sees and types.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "tests/e2e/harness.h"

namespace {

using namespace e2e;

const std::string kDemo = TB_BINARY_DIR "/platform/term/term_demo";

// The demo's window is 70 x 16 cells: with its menu row, key bar and status line it needs 70 x 19.
TEST(TermDemo, KeysFieldsMenuAndBoxes) {
  Pty t({kDemo, "/tmp"}, 24, 80);
  ASSERT_TRUE(t.waitFor("名稱")) << t.screen();

  // A Chinese text stands in the right columns: every character two columns, from grid column 2
  // (the grid is centred: (80 - 70) / 2 = 5, so screen column 7, row 1).
  int r, c;
  ASSERT_TRUE(t.find("中文測試", &r, &c)) << t.screen();
  EXPECT_EQ(r, 1);
  EXPECT_EQ(c, 7);
  EXPECT_EQ(t.cell(1, 7).text, "中");
  EXPECT_EQ(t.cell(1, 7).width, 2);
  EXPECT_EQ(t.cell(1, 9).text, "文");
  ASSERT_TRUE(t.find("名稱", &r, &c));
  EXPECT_EQ(c, 7);

  // The key bar shows the commands with their keys.
  EXPECT_TRUE(t.waitFor("F2訊息")) << t.screen();
  EXPECT_TRUE(t.waitFor("^S儲存"));

  // Keys arrive: each is shown on the window's key line.
  struct {
    std::string bytes;
    const char* shown;
  } cases[] = {
      {std::string(keys::ShiftTab), "按鍵：S-Tab"}, {keys::F(5), "按鍵：F5"},     {keys::F(3, true), "按鍵：S-F3"},
      {keys::F(12), "按鍵：F12"},      {std::string(keys::Tab), "按鍵：Tab"},     {keys::Ctrl('q'), "按鍵：^Q"},
      {keys::Alt('x'), "按鍵：A-X"},   {std::string(keys::PgDn), "按鍵：PgDn"},   {keys::F(1, false, true), "按鍵：C-F1"},
  };
  for (const auto& k : cases) {
    t.send(k.bytes);
    EXPECT_TRUE(t.waitFor(k.shown)) << k.shown << "\n" << t.screen();
  }

  // Typing into the first field (focus is on it after Shift+Tab, Tab: the name field), then Ctrl+S.
  t.send(keys::ShiftTab);
  t.send(keys::Tab);
  t.send("AB");
  t.send(keys::Ctrl('s'));
  EXPECT_TRUE(t.waitFor("已儲存：AB")) << t.screen();

  // F2: a message box; Enter answers it.
  t.send(keys::F(2));
  ASSERT_TRUE(t.waitFor("這是一個訊息")) << t.screen();
  t.send(keys::Enter);
  EXPECT_TRUE(t.waitGone("這是一個訊息")) << t.screen();

  // A click on the key bar runs its command where the terminal reports clicks.
  ASSERT_TRUE(t.find("F2訊息", &r, &c));
  t.send(keys::Click(r, c + 1));
  ASSERT_TRUE(t.waitFor("這是一個訊息")) << t.screen();
  t.send(keys::Esc);
  EXPECT_TRUE(t.waitGone("這是一個訊息")) << t.screen();

  // F10 opens the menu bar; Down and Enter pick the second item (the child window), Ctrl+W also.
  t.send(keys::F(10));
  ASSERT_TRUE(t.waitFor("子視窗(W)")) << t.screen();
  t.send(keys::Esc);
  ASSERT_TRUE(t.waitGone("子視窗(W)")) << t.screen();
  t.send(keys::Ctrl('w'));
  ASSERT_TRUE(t.waitFor("子視窗：按 Esc 關閉")) << t.screen();
  // The child takes the input: F2 (the parent's message) does nothing here.
  t.send(keys::F(2));
  t.settle(150);
  EXPECT_FALSE(t.find("這是一個訊息", &r, &c));
  t.send(keys::Esc);
  ASSERT_TRUE(t.waitFor("子視窗已關閉")) << t.screen();

  // Esc asks before leaving; No (the default, Enter) stays, Yes ends the program.
  t.send(keys::Esc);
  ASSERT_TRUE(t.waitFor("是否確定脫離?")) << t.screen();
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitGone("是否確定脫離?")) << t.screen();
  t.send(keys::Esc);
  ASSERT_TRUE(t.waitFor("是否確定脫離?"));
  t.send("y");
  int st = t.waitExit(5000);
  ASSERT_NE(st, -1);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}

TEST(TermDemo, TooSmallTerminalShowsMessageUntilResized) {
  Pty t({kDemo}, 12, 40);
  ASSERT_TRUE(t.waitFor("終端機視窗太小")) << t.screen();
  EXPECT_TRUE(t.waitFor("70 x 19"));
  t.resize(24, 80);
  ASSERT_TRUE(t.waitFor("名稱")) << t.screen();
  EXPECT_TRUE(t.waitGone("終端機視窗太小"));
  t.resize(18, 80);  // one row short
  EXPECT_TRUE(t.waitFor("終端機視窗太小")) << t.screen();
  t.resize(19, 70);  // exactly enough
  EXPECT_TRUE(t.waitFor("名稱")) << t.screen();
}

TEST(TermDemo, AnswerBoxEscCancelsAndKeepsTheTypedText) {
  Pty t({kDemo}, 24, 80);
  ASSERT_TRUE(t.waitFor("名稱"));
  t.send(keys::F(3));
  ASSERT_TRUE(t.waitFor("代號")) << t.screen();
  ASSERT_TRUE(t.waitFor("請輸入..."));
  t.send("XY");
  t.settle(50);
  t.send(keys::Esc);
  EXPECT_TRUE(t.waitFor("回答2:[XY      ]")) << t.screen();
}

}  // namespace

namespace {

TEST(TermDemo, TermSignalEndsTheLoopsAndTheProgramCleanly) {
  e2e::Pty t({kDemo}, 24, 80);
  ASSERT_TRUE(t.waitFor("名稱"));
  t.send(e2e::keys::F(2));  // inside a nested loop
  ASSERT_TRUE(t.waitFor("這是一個訊息"));
  kill(t.pid(), SIGTERM);
  int st = t.waitExit(5000);
  ASSERT_NE(st, -1);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
}

}  // namespace
