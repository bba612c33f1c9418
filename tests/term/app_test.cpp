// The window stack on a headless terminal: nested modal loops, input to the top window only,
// idle processing, timers, the too-small message, menus, the key bar, the boxes.
#include "platform/term/app.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "platform/codepage/codepage.h"
#include "platform/term/button.h"
#include "platform/term/clipboard.h"
#include "platform/term/dialogs.h"
#include "platform/term/edit.h"
#include "platform/term/headless.h"

namespace term {
namespace {

// A terminal that counts how often the loop waited for input.
class CountingTerminal : public Headless {
 public:
  using Headless::Headless;
  std::optional<Key> read(int timeoutMs) override {
    ++reads;
    return Headless::read(timeoutMs);
  }
  int reads = 0;
};

// A window that records what reaches it.
class Probe : public Window {
 public:
  explicit Probe(int cols = 40, int rows = 10, Kind kind = Kind::Frame) : Window(cols, rows, kind) {}
  std::vector<std::string> log;
  int idles = 0, timers = 0;
  bool onKey(const Key& k) override {
    log.push_back(keyName(k));
    return Window::onKey(k);
  }
  void onCommand(int id) override {
    log.push_back("cmd" + std::to_string(id));
    if (onCmd) onCmd(id);
  }
  void onIdle() override {
    ++idles;
    if (idleHook) idleHook();
  }
  void onTimer(int) override { ++timers; }
  std::function<void(int)> onCmd;
  std::function<void()> idleHook;
};

std::string screenText(const Headless& t) { return t.screen().text(); }

TEST(App, NestedLoopsDisableTheParentAndGiveItsFocusBack) {
  Headless term(80, 24);
  App app(term);
  Probe parent;
  Edit a(1, 1, 5), b(2, 1, 5);
  parent.add(a);
  parent.add(b);
  parent.commands().add(1, fkey(2), "child");
  Probe child(20, 4);
  child.commands().add(9, fkey(3), "nine");
  bool parentEnabledInChild = true;
  int childResult = 0;
  parent.onCmd = [&](int id) {
    if (id != 1) return;
    child.idleHook = [&] { parentEnabledInChild = parent.enabled(); };
    childResult = app.runModal(child);
    EXPECT_EQ(app.top(), &parent);
  };
  term.push(key(KeyCode::Tab));  // focus to b
  term.push(fkey(2));            // the child's loop runs inside this command
  term.push(fkey(2));            // the child has no F2: only the child takes input
  term.push(fkey(3));
  term.push(key(KeyCode::Esc));  // closes the child (0)
  term.push(fkey(3));            // back in the parent: not its command
  int r = app.runModal(parent);
  EXPECT_EQ(r, -1);  // the script ended with the parent still open
  EXPECT_FALSE(parentEnabledInChild);
  EXPECT_EQ(childResult, 0);
  EXPECT_EQ(child.log, (std::vector<std::string>{"F2", "cmd9", "Esc"}));
  EXPECT_EQ(parent.log, (std::vector<std::string>{"cmd1", "F3"}));
  EXPECT_TRUE(parent.enabled());
  EXPECT_EQ(parent.focus(), &b);
}

TEST(App, ALoopReturnsOnlyWhenItsWindowClosesWithItsResult) {
  Headless term(80, 24);
  App app(term);
  Probe w;
  w.commands().add(1, ctrl('s'), "save");
  w.onCmd = [&](int) { w.close(42); };
  term.push(chr("x"));
  term.push(ctrl('s'));
  term.push(chr("y"));  // never read: the loop has returned
  EXPECT_EQ(app.runModal(w), 42);
  EXPECT_EQ(w.log, (std::vector<std::string>{"x", "cmd1"}));
  EXPECT_EQ(app.top(), nullptr);
}

TEST(App, IdleProcessingRunsAfterEveryEventAndEnablesCommands) {
  Headless term(80, 24);
  App app(term);
  Probe w;
  w.commands().add(1, fkey(5), "five");
  int appIdles = 0;
  app.setIdle([&] { ++appIdles; });
  // The command-enabling pass: F5 is enabled once "a" was typed.
  bool allow = false;
  w.idleHook = [&] {
    allow = allow || (!w.log.empty() && w.log.back() == "a");
    w.commands().enable(1, allow);
  };
  term.push(fkey(5));  // disabled: falls through to onKey
  term.push(chr("a"));
  term.push(fkey(5));  // the pass after "a" enabled it
  term.push(fkey(5));
  app.runModal(w);
  EXPECT_EQ(w.log, (std::vector<std::string>{"F5", "a", "cmd1", "cmd1"}));
  EXPECT_EQ(w.idles, 5);  // once before the first key and after each of the four keys
  EXPECT_EQ(appIdles, 5);
}

TEST(App, TimersFireThroughTheKeyWaitWithoutBusyWaiting) {
  CountingTerminal term(80, 24);
  App app(term);
  Probe w;
  app.startTimer(w, 100);
  term.pause(350);
  term.push(chr("a"));
  app.runModal(w);
  EXPECT_EQ(w.timers, 3);
  EXPECT_EQ(w.log, (std::vector<std::string>{"a"}));
  EXPECT_LE(term.reads, 6);  // one wait per timer tick and per key, no polling
}

TEST(App, AOneShotTimerFiresOnceAndATimerOfAClosedWindowNever) {
  Headless term(80, 24);
  App app(term);
  Probe w, other;
  app.startTimer(w, 50, false);
  int t2 = app.startTimer(w, 70);
  app.stopTimer(t2);
  app.startTimer(other, 10);  // other is not on the stack
  term.pause(500);
  app.runModal(w);
  EXPECT_EQ(w.timers, 1);
  EXPECT_EQ(other.timers, 0);
}

TEST(App, ATooSmallTerminalShowsAMessageAndTakesNoKeysUntilResized) {
  Headless term(50, 10);
  App app(term);
  Probe w(70, 16);
  w.commands().add(1, fkey(2), cp::tr("訊息"));
  std::string small, big;
  term.push(chr("a"));  // not handed on: nothing to see
  term.resizeTo(80, 24);
  term.push(chr("b"));
  w.idleHook = [&] {
    if (small.empty()) small = screenText(term);
  };
  app.runModal(w);
  EXPECT_NE(small.find("終端機視窗太小"), std::string::npos) << small;
  EXPECT_NE(small.find("70 x 19"), std::string::npos) << small;
  EXPECT_EQ(w.log, (std::vector<std::string>{"b"}));
  std::string now = screenText(term);
  EXPECT_EQ(now.find("終端機視窗太小"), std::string::npos);
  EXPECT_NE(now.find("F2訊息"), std::string::npos) << now;
}

TEST(App, FocusOrderPassesOverDisabledAndNonStopControlsAndWraps) {
  Headless term(80, 24);
  App app(term);
  Probe w;
  Edit a(0, 0, 4), b(1, 0, 4), c(2, 0, 4), d(3, 0, 4);
  b.enabled = false;
  c.tabStop = false;
  for (Edit* e : {&a, &b, &c, &d}) w.add(*e);
  std::vector<Control*> seen;
  w.idleHook = [&] { seen.push_back(w.focus()); };
  term.push(key(KeyCode::Tab));
  term.push(key(KeyCode::Tab));
  term.push(key(KeyCode::Tab, kShift));
  app.runModal(w);
  EXPECT_EQ(seen, (std::vector<Control*>{&a, &d, &a, &d}));
  EXPECT_EQ(w.nextFocus(&d, false), &a);
}

TEST(App, MenuBarFromTheCommandTable) {
  Headless term(80, 24);
  App app(term);
  Probe w;
  w.commands().add(1, ctrl('s'), cp::tr("儲存"));
  w.commands().add(2, ctrl('w'), cp::tr("關閉"));
  w.commands().add(3, fkey(4), cp::tr("刪除"));
  w.idleHook = [&] { w.commands().enable(3, false); };
  Menu& m = w.menu().add(cp::tr("檔案(&F)"));
  m.items = {{cp::tr("儲存(&S)"), 1}, {cp::tr("刪除(&D)"), 3}, {"", 0}, {cp::tr("關閉(&W)"), 2}};
  w.menu().add(cp::tr("說明(&H)")).items = {{cp::tr("關於(&A)"), 4}};
  std::string open;
  term.push(fkey(10));
  term.push(key(KeyCode::Down));  // passes over the disabled item and the line
  term.push(key(KeyCode::Enter));
  term.push(alt('f'));
  term.push(chr("d"));  // the mnemonic of a disabled item chooses nothing
  term.push(chr("s"));
  term.push(fkey(4));   // a disabled command's key does nothing
  term.push(alt('h'));
  term.push(key(KeyCode::Left));
  term.push(key(KeyCode::Esc));  // closes the menu, not the window
  term.push(chr("z"));
  w.onCmd = [&](int) {
    if (open.empty()) open = screenText(term);
  };
  app.runModal(w);
  EXPECT_EQ(w.log, (std::vector<std::string>{"cmd2", "cmd1", "F4", "z"}));
  EXPECT_NE(open.find("儲存"), std::string::npos);
  EXPECT_NE(open.find("^W"), std::string::npos) << open;  // the item shows its command's key
  // The key bar shows the enabled commands with their keys, and not the disabled one.
  std::string bar = term.screen().rowText(22);
  EXPECT_NE(bar.find("^S儲存"), std::string::npos) << bar;
  EXPECT_EQ(bar.find("刪除"), std::string::npos) << bar;
}

// A help menu added with last = true stays at the end when the window adds a menu after it;
// Left from the help menu reaches the added one.
TEST(App, AMenuAddedLaterStandsBeforeTheLastMenu) {
  Headless term(80, 24);
  App app(term);
  Probe w;
  w.commands().add(1, ctrl('s'), cp::tr("儲存"));
  w.commands().add(2, ctrl('t'), cp::tr("盤點"));
  w.menu().add(cp::tr("檔案(&F)")).items = {{cp::tr("儲存(&S)"), 1}};
  w.menu().add(cp::tr("說明(&H)"), true).items = {{cp::tr("儲存(&S)"), 1}};
  w.menu().add(cp::tr("維護")).items = {{cp::tr("盤點"), 2}};
  ASSERT_EQ(w.menu().menus().size(), 3u);
  EXPECT_EQ(w.menu().menus()[1].title, cp::tr("維護"));
  EXPECT_EQ(w.menu().menus()[2].title, cp::tr("說明(&H)"));
  std::string bar;
  term.push(alt('h'));
  term.push(key(KeyCode::Left));
  term.push(key(KeyCode::Enter));
  w.onCmd = [&](int) {
    if (bar.empty()) bar = screenText(term);
  };
  app.runModal(w);
  EXPECT_EQ(w.log, (std::vector<std::string>{"cmd2"}));
  std::size_t file = bar.find("檔案"), added = bar.find("維護"), help = bar.find("說明");
  ASSERT_NE(help, std::string::npos) << bar;
  EXPECT_LT(file, added) << bar;
  EXPECT_LT(added, help) << bar;
}

TEST(App, TheKeyBarShowsTheAlternativeKeyAndBothKeysRunTheCommand) {
  Headless term(80, 24);
  App app(term);
  Probe w;
  w.commands().add(7, fkey(1, kCtrl), cp::tr("選取"), fkey(12));
  term.push(fkey(1, kCtrl));
  term.push(fkey(12));
  app.runModal(w);
  EXPECT_EQ(w.log, (std::vector<std::string>{"cmd7", "cmd7"}));
  EXPECT_NE(term.screen().rowText(22).find("F12選取"), std::string::npos);
}

// A frame whose commands do not fit in the key bar's row: 40 cells, eight commands of 7 cells
// and the more mark of 9. F12 (not in the bar) takes a picture of the bar.
struct PartedBar {
  static constexpr int kShot = 99, kBarRow = 10;
  PartedBar() : app(term), w(40, 6) {
    const char* labels[] = {"新增", "查詢", "修改", "刪除", "列印", "預覽", "開窗", "結束"};
    for (int i = 0; i < 8; ++i) w.commands().add(i + 1, fkey(i + 2), cp::tr(labels[i]));
    w.commands().add(kShot, fkey(12), "shot").inKeyBar = false;
  }
  void shot() { term.push(fkey(12)); }
  Headless term{40, 12};
  App app;
  Probe w;
  std::vector<std::string> bars;
};

const char* const kPart1 = "F2新增 F3查詢 F4修改 F5刪除    ^K更多1/2";
const char* const kPart2 = "F6列印 F7預覽 F8開窗 F9結束    ^K更多2/2";

TEST(App, AKeyBarThatDoesNotFitShowsEveryCommandWithItsKeyOnSomePart) {
  PartedBar b;
  b.w.onCmd = [&](int id) {
    if (id == PartedBar::kShot) b.bars.push_back(b.term.screen().rowText(PartedBar::kBarRow));
  };
  b.shot();                               // the first part
  b.term.push(fkey(8));                   // a command of the second part runs from the first
  b.term.push(CommandTable::moreKey());   // Ctrl+K: the next part
  b.shot();
  b.term.push(ctrl('k'));                 // after the last part the first again
  b.shot();
  b.term.push(mouse(PartedBar::kBarRow, 35));  // a click on the more mark turns it too
  b.shot();
  b.term.push(mouse(PartedBar::kBarRow, 9));   // "F7預覽" of the part shown
  b.term.push(mouse(PartedBar::kBarRow, 27));  // the blanks before the mark: nothing
  b.app.runModal(b.w);
  EXPECT_EQ(b.bars, (std::vector<std::string>{kPart1, kPart2, kPart1, kPart2}));
  // The more key reaches no command and no onKey.
  EXPECT_EQ(b.w.log, (std::vector<std::string>{"cmd99", "cmd7", "cmd99", "cmd99", "cmd99", "cmd6"}));
}

// Another set of commands (another mode) shows from the first part; a bar that fits has no mark.
TEST(App, TheKeyBarStartsAgainAtItsFirstPartWhenItsCommandsChange) {
  PartedBar b;
  b.w.onCmd = [&](int id) {
    if (id == PartedBar::kShot) b.bars.push_back(b.term.screen().rowText(PartedBar::kBarRow));
    for (int c = 5; c <= 8; ++c)
      if (id == 1 || id == 2) b.w.commands().enable(c, id == 2);
  };
  b.term.push(ctrl('k'));
  b.shot();
  b.term.push(fkey(2));  // the commands of the second part disabled: all fit
  b.shot();
  b.term.push(ctrl('k'));  // nothing to turn
  b.term.push(fkey(3));  // enabled again
  b.shot();
  b.app.runModal(b.w);
  const std::string fits = std::string("F2新增 F3查詢 F4修改 F5刪除") + std::string(13, ' ');
  EXPECT_EQ(b.bars, (std::vector<std::string>{kPart2, fits, kPart1}));
  EXPECT_EQ(b.w.keyBarParts(), 2);
}

TEST(App, APopUpShowsItsOwnCommandsInTheKeyBar) {
  Headless term(80, 24);
  App app(term);
  Probe w, list(30, 8, Window::Kind::Popup);
  w.commands().add(1, fkey(2), cp::tr("主視窗"));
  list.commands().add(2, key(KeyCode::PgUp), cp::tr("上頁"));
  list.commands().add(3, key(KeyCode::PgDn), cp::tr("下頁"));
  std::string bar;
  w.onCmd = [&](int) { app.runModal(list); };
  list.idleHook = [&] { bar = term.screen().rowText(22); };
  term.push(fkey(2));
  term.push(key(KeyCode::PgDn));
  term.push(mouse(22, 0));  // a click on the key bar runs the pop-up's command
  term.push(key(KeyCode::Esc));
  app.runModal(w);
  EXPECT_NE(bar.find("PgUp上頁"), std::string::npos) << bar;
  EXPECT_EQ(bar.find("主視窗"), std::string::npos) << bar;
  EXPECT_EQ(list.log, (std::vector<std::string>{"cmd3", "cmd2", "Esc"}));
}

TEST(App, APopUpIsCentredOrPlacedAndKeptOnTheScreen) {
  Headless term(80, 24);
  App app(term);
  Probe p(20, 4, Window::Kind::Popup);
  app.openModeless(p);
  EXPECT_EQ(p.gridRow(), (24 - 6) / 2 + 1);
  EXPECT_EQ(p.gridCol(), (80 - 22) / 2 + 1);
  p.placeCol = 40;  // the right half
  app.redraw();
  EXPECT_EQ(p.gridCol(), 41);
  p.placeCol = 70;  // would reach beyond the right edge
  app.redraw();
  EXPECT_EQ(p.gridCol(), 80 - 22 + 1);
  app.closeModeless(p);
}

TEST(App, MouseClicksFocusControlsAndRunKeyBarCommands) {
  Headless term(80, 24);
  App app(term);
  Probe w;
  Edit a(1, 1, 5), b(3, 1, 5);
  Button ok(5, 1, "OK");
  int pressed = 0;
  ok.onPress = [&] { ++pressed; };
  w.add(a);
  w.add(b);
  w.add(ok);
  w.commands().add(1, fkey(2), "Two");
  Control* focusAfter = nullptr;
  term.push(mouse(1 + 3, 20 + 2));  // grid at row 1, column (80 - 40) / 2 = 20
  term.push(mouse(1 + 5, 20 + 2));
  term.push(mouse(22, 1));  // the key bar
  w.idleHook = [&] {
    if (!focusAfter && w.focus() == &b) focusAfter = &b;
  };
  app.runModal(w);
  EXPECT_EQ(focusAfter, &b);
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(w.log, (std::vector<std::string>{"cmd1"}));
}

TEST(App, StatusBarPanes) {
  Headless term(40, 10);
  App app(term);
  Probe w(40, 5);
  w.status().setPanes({0, 4});
  w.status().setText(0, cp::tr("已儲存"));
  w.status().setText(1, cp::tr("新增"));
  app.runModal(w);
  std::string row = term.screen().rowText(9);
  EXPECT_EQ(row.find("已儲存"), 0u) << row;
  EXPECT_NE(row.find("│新增"), std::string::npos) << row;
}

TEST(App, AModelessBoxTakesTheKeysThatPumpHands) {
  Headless term(80, 24);
  App app(term);
  Probe w, box(20, 3, Window::Kind::Popup);
  bool cancelled = false;
  box.commands().add(2, key(KeyCode::Esc), "cancel");
  box.onCmd = [&](int) { cancelled = true; };
  w.commands().add(1, fkey(2), "job");
  w.onCmd = [&](int) {
    app.openModeless(box);
    EXPECT_FALSE(w.enabled());
    app.pump();
    app.closeModeless(box);
  };
  term.push(fkey(2));
  term.push(key(KeyCode::Esc));  // read by pump, to the box
  app.runModal(w);
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(w.enabled());
}

struct BoxCase {
  const char* rule;
  Buttons buttons;
  int defaultButton;
  std::vector<Key> keys;
  int answer;
};

TEST(Dialogs, MessageBoxAnswersByKey) {
  const BoxCase cases[] = {
      {"Enter takes the default button", Buttons::YesNo, 1, {key(KeyCode::Enter)}, kIdNo},
      {"Y answers Yes", Buttons::YesNo, 1, {chr("y")}, kIdYes},
      {"Esc is No where there is no Cancel", Buttons::YesNo, 0, {key(KeyCode::Esc)}, kIdNo},
      {"Esc is Cancel", Buttons::OkCancel, 0, {key(KeyCode::Esc)}, kIdCancel},
      {"Right moves to the next button", Buttons::OkCancel, 0, {key(KeyCode::Right), key(KeyCode::Enter)}, kIdCancel},
      {"Esc on a lone OK is OK", Buttons::Ok, 0, {key(KeyCode::Esc)}, kIdOk},
      {"R answers Retry", Buttons::RetryCancel, 1, {chr("R")}, kIdRetry},
  };
  for (const BoxCase& c : cases) {
    Headless term(80, 24);
    App app(term);
    for (const Key& k : c.keys) term.push(k);
    EXPECT_EQ(messageBox(app, cp::tr("是否確定脫離?"), {}, Level::Question, c.buttons, c.defaultButton), c.answer)
        << c.rule;
  }
}

TEST(Dialogs, MessageBoxShowsItsIconTextAndButtons) {
  Headless term(80, 24);
  App app(term);
  Probe w;
  std::string shown;
  w.commands().add(1, fkey(2), "box");
  w.onCmd = [&](int) { messageBox(app, cp::tr("第一行\n第二行"), cp::tr("注意"), Level::Warning, Buttons::OkCancel); };
  term.push(fkey(2));
  app.setIdle([&] {
    if (app.top() != &w) shown = screenText(term);  // the box as it was shown before its last key
  });
  term.push(chr("x"));
  term.push(key(KeyCode::Enter));
  app.runModal(w);
  EXPECT_NE(shown.find("(!)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("第一行"), std::string::npos);
  EXPECT_NE(shown.find("第二行"), std::string::npos);
  EXPECT_NE(shown.find("注意"), std::string::npos);
  EXPECT_NE(shown.find("確定"), std::string::npos);
}

TEST(Dialogs, AnswerBoxCopiesTheTextBackBlankFilled) {
  struct {
    const char* rule;
    std::vector<Key> keys;
    int result;
    std::string buffer;
  } cases[] = {
      {"Enter answers OK", {chr("A"), chr("B"), key(KeyCode::Enter)}, kIdOk, "AB      "},
      {"Esc cancels and still gives the typed text", {chr("X"), chr("Y"), key(KeyCode::Esc)}, kIdCancel, "XY      "},
      {"the Cancel button", {chr("Q"), key(KeyCode::Tab), key(KeyCode::Tab), key(KeyCode::Enter)}, kIdCancel, "Q       "},
  };
  for (const auto& c : cases) {
    Headless term(80, 24);
    App app(term);
    for (const Key& k : c.keys) term.push(k);
    std::string buf(8, ' ');
    EXPECT_EQ(askText(app, cp::tr("代號"), buf), c.result) << c.rule;
    EXPECT_EQ(buf, c.buffer) << c.rule;
  }
}

TEST(Dialogs, AnswerBoxWithAMaskAndANumber) {
  Headless term(80, 24);
  App app(term);
  term.type("151219");
  term.push(key(KeyCode::Enter));
  std::string date(8, ' ');
  EXPECT_EQ(askText(app, cp::tr("日期"), date, {}, "99/99/99"), kIdOk);
  EXPECT_EQ(date, "15/12/19");
  term.type("12.5");
  term.push(key(KeyCode::Enter));
  double n = 3;
  EXPECT_EQ(askNumber(app, cp::tr("數量"), n, 8, 2), kIdOk);
  EXPECT_DOUBLE_EQ(n, 12.5);
}

TEST(Dialogs, ChoiceBoxAnswersByTheFirstCharacter) {
  std::vector<std::string> answers = {"0 " + cp::tr("上傳"), "1 " + cp::tr("下載")};
  {
    Headless term(80, 24);
    App app(term);
    term.push(chr("1"));
    EXPECT_EQ(choose(app, answers), 1);
  }
  {
    Headless term(80, 24);
    App app(term);
    term.push(key(KeyCode::Down));
    term.push(key(KeyCode::Enter));
    EXPECT_EQ(choose(app, answers), 1);
  }
  {
    Headless term(80, 24);
    App app(term);
    term.push(key(KeyCode::Esc));
    EXPECT_EQ(choose(app, answers), -1);
  }
}

TEST(Clipboard, ThroughAFileInTheCacheFolderAndOsc52) {
  char dir[] = "/tmp/term_clip_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  setenv("XDG_CACHE_HOME", dir, 1);
  Headless term(80, 24);
  App app(term);
  std::string text = "A" + cp::tr("中文");
  ASSERT_TRUE(clipboard::put(text));
  EXPECT_EQ(clipboard::get(), text);
  EXPECT_EQ(term.lastCopy(), "A中文");  // the terminal gets UTF-8
  std::ifstream f(std::string(dir) + "/trading-books/clipboard");
  std::string stored((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(stored, "A中文");

  // Ctrl+C in one edit, Ctrl+V in another.
  Probe w;
  Edit a(0, 0, 10), b(1, 0, 4);
  a.setText("XY" + cp::tr("中"));
  w.add(a);
  w.add(b);
  term.push(ctrl('c'));
  term.push(key(KeyCode::Tab));
  term.push(chr("Q"));
  term.push(ctrl('v'));  // "XY中" does not fit after "Q" in 4 bytes: "QXY" only
  app.runModal(w);
  EXPECT_EQ(b.text(), "QXY");
  std::string cmd = std::string("rm -rf ") + dir;
  ASSERT_EQ(system(cmd.c_str()), 0);
  unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace term
