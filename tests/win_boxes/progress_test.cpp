// The progress box: its percentage, Cancel while the job runs, the window below it held; and the
// splash, which a key ends without passing the key on.
#include <gtest/gtest.h>

#include "Prog_dlg.h"
#include "platform/codepage/codepage.h"
#include "platform/term/app.h"
#include "screen_spy.h"

namespace {

using term::KeyCode;
using term::key;

TEST(ProgressBox, ShowsThePercentageOfTheRange) {
  struct {
    int lower, upper, pos;
    const char* shown;
  } cases[] = {
      {0, 200, 150, "75%"}, {0, 200, 200, "100%"}, {0, 101, 101, "100%"}, {0, 101, 100, "99%"}, {0, 101, 0, "0%"},
      {100, 300, 250, "75%"},
  };
  for (const auto& c : cases) {
    ScreenSpy t(80, 24);
    term::App app(t);
    CProgressDlg dlg(326);
    ASSERT_NE(dlg.Create(nullptr), 0);
    dlg.SetRange32(c.lower, c.upper);
    dlg.SetPos(c.pos);
    dlg.SetStatus(cp::tr("處理中").c_str());
    dlg.CheckCancelButton();  // shows the box as it now stands
    const term::Screen& s = t.screen();
    EXPECT_TRUE(shows(s, c.shown)) << c.lower << "-" << c.upper << " at " << c.pos;
    EXPECT_EQ(dlg.percentText(), c.shown);
    EXPECT_TRUE(shows(s, "資料處理中...."));
    EXPECT_TRUE(shows(s, "處理中"));
  }
}

TEST(ProgressBox, StepsAndCaptions) {
  CProgressDlg dlg;  // without the window system: no box, the calls still count
  EXPECT_EQ(dlg.Create(nullptr), 0);
  EXPECT_EQ(dlg.SetStep(25), 10);
  EXPECT_EQ(dlg.StepIt(), 0);
  EXPECT_EQ(dlg.StepIt(), 25);
  EXPECT_EQ(dlg.OffsetPos(5), 50);
  EXPECT_EQ(dlg.SetPos(7), 55);
  EXPECT_EQ(dlg.CheckCancelButton(), 0);
  ScreenSpy t(80, 24);
  term::App app(t);
  CProgressDlg index(325);
  ASSERT_NE(index.Create(nullptr), 0);
  index.CheckCancelButton();
  EXPECT_TRUE(shows(t.screen(), "索引檔維護...."));
  EXPECT_TRUE(shows(t.screen(), " 0 %"));
}

// Esc (or the button) while the job runs marks Cancel once; only the box takes the keys, the
// window below gets them again when the box is gone.
TEST(ProgressBox, CancelWorksWhileTheJobRuns) {
  // A window whose command runs a job under the box; the job types as the user would meanwhile.
  struct Runner : term::Window {
    explicit Runner(ScreenSpy& t) : term::Window(60, 20), t(t) { commands().add(341, term::ctrl('r'), cp::tr("執行")); }
    ScreenSpy& t;
    int answers[3] = {-1, -1, -1};
    std::string typed;  // characters that reached this window
    bool onKey(const term::Key& k) override {
      if (k.isChar()) typed += k.text;
      return Window::onKey(k);
    }
    void onCommand(int) override {
      CProgressDlg dlg;
      dlg.Create(this);
      dlg.SetRange32(0, 3);
      t.push(term::chr("x"));  // the window below takes no key while the box is up
      t.push(key(KeyCode::Esc));
      dlg.StepIt();
      answers[0] = dlg.CheckCancelButton();
      answers[1] = dlg.CheckCancelButton();
      t.push(key(KeyCode::Enter));  // the Cancel button has the focus
      answers[2] = dlg.CheckCancelButton();
      t.push(term::chr("y"));  // after the box: for the window again
    }
  };
  ScreenSpy t(80, 24);
  term::App app(t);
  Runner runner(t);
  t.push(term::ctrl('r'));
  app.runModal(runner);
  EXPECT_EQ(runner.answers[0], 1);
  EXPECT_EQ(runner.answers[1], 0);
  EXPECT_EQ(runner.answers[2], 1);
  EXPECT_EQ(runner.typed, "y");
}

TEST(Splash, AKeyEndsItAndIsNotPassedOn) {
  CSplashWnd::SetBanner(100, {cp::tr("進銷存管理系統")});
  struct {
    bool enabled;
    int keysLeft;
  } cases[] = {{true, 0}, {false, 1}};
  for (const auto& c : cases) {
    ScreenSpy t(80, 24);
    term::App app(t);
    t.push(term::chr("x"));
    CSplashWnd::EnableSplashScreen(c.enabled);
    CSplashWnd::ShowSplashScreen(nullptr, 100);
    if (c.enabled) {
      EXPECT_TRUE(shows(t.shots.at(0), "進銷存管理系統"));
    }
    int left = 0;
    while (t.read(0)) ++left;
    EXPECT_EQ(left, c.keysLeft);
  }
  // the timer ends it too (virtual time: 750 ms pass at once when no key comes)
  ScreenSpy t(80, 24);
  term::App app(t);
  t.pause(1000);
  t.push(term::chr("z"));
  CSplashWnd::EnableSplashScreen(true);
  CSplashWnd::ShowSplashScreen(nullptr, 100);
  auto k = t.read(-1);
  ASSERT_TRUE(k.has_value());
  EXPECT_EQ(k->text, "z");
  EXPECT_FALSE(CSplashWnd::PreTranslateAppMessage(*k));
}

}  // namespace
