// The report window's criteria screen: the states "設定範圍" and "準備列印" with their commands,
// typed characters going to the field, a focus move checking the field left, the start button,
// and Esc closing the window at once without a question.
#include <gtest/gtest.h>

#include "P0msg.h"
#include "Win_prnt.h"
#include "platform/codepage/codepage.h"
#include "platform/term/app.h"
#include "platform/term/headless.h"

namespace {

class Criteria : public WinPrnt {
 public:
  Criteria() : WinPrnt(415, nullptr, 80, 20, 9, 5, 4, 0, 415) {}
  char code[5] = {};
  char answer[2] = {};
  scrfid_st fids[3];
  std::vector<int> checked;

  int Create1() override {
    WinPrnt::Create1();
    brkLevels = 0;
    fids[0] = fid(2, 20, 'C', 4, 0, 'G', code, "CEDIT");
    fids[1] = fid(4, 20, 'C', 1, 0, 'G', answer, "CEDIT");
    fids[2] = fid(4, 24, 'C', 0, 0, 'G', nullptr, "OK");
    setFields(fids, 3);
    for (int i = 0; i < 3; ++i) Wg4(i);
    intVar();
    curFid = 0;
    setScr_t(0);
    updModStr(0);
    return 0;
  }
  int chkFid(int i) override {
    checked.push_back(i);
    return 0;
  }
  void OnButtonClick(int id) override {
    if (id == 402) updModStr(1);
  }
};

TEST(ReportWindow, CriteriaStatesAndKeys) {
  ASSERT_TRUE(cp::setActive(cp::kBig5));
  int questions = 0;
  qmt::Ui ui;
  ui.box = [&](const qmt::Box&) {
    ++questions;
    return qmt::IDYES;
  };
  qmt::setUi(ui);
  term::Headless tty(100, 30);
  term::App app(tty);
  Criteria w;
  w.Create1();
  EXPECT_EQ(w.status().text(1), cp::tr("設定範圍"));
  EXPECT_FALSE(w.commands().enabled(ID_PRT));
  EXPECT_FALSE(w.commands().enabled(ID_SCR));
  std::vector<std::string> states;
  app.setIdle([&] { states.push_back(cp::toUtf8(w.status().text(1))); });
  tty.type("ab");                              // letters are typed into the field, no commands
  tty.push(term::key(term::KeyCode::Enter));   // to the answer: the code is checked
  tty.push(term::key(term::KeyCode::Enter));   // onto the button right after: not checked
  tty.push(term::chr(" "));                    // the button: ready to print
  tty.push(term::key(term::KeyCode::Esc));     // closes at once
  w.DoModal();
  EXPECT_EQ(std::string(w.code), "ab  ");
  EXPECT_EQ(w.checked, std::vector<int>{0});
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), "準備列印");
  EXPECT_TRUE(w.commands().enabled(ID_PRT));
  EXPECT_TRUE(w.commands().enabled(ID_SCR));
  EXPECT_FALSE(w.isOpen());
  EXPECT_EQ(questions, 0);  // no "是否確定脫離?"
}

}  // namespace
