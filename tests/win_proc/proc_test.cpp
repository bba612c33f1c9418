// A processing module over EMP_MAST: a from-code with its "..." pick list, a limit and a check
// box; its job walks the employees from the code under the progress box.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "P0mov.h"
#include "Prog_dlg.h"
#include "Win_list.h"
#include "Win_proc.h"
#include "dbase.h"
#include "platform/codepage/codepage.h"
#include "platform/term/app.h"
#include "tests/kvd0/dbase_fixture.h"
#include "tests/win_boxes/screen_spy.h"

namespace {

using term::KeyCode;
using term::chr;
using term::key;

const char* const kSrc = "tests\\win_proc\\proc";

class EmpJob : public WinProc {
 public:
  EmpJob(Code4* cb, term::Window* parent) : WinProc(400, parent, 80, 20, 9, 5, 4, 400) { assignCb(cb); }

  char from[6] = {};
  char mark[2] = {};
  double limit = 0;
  scrfid_st fids[4];
  std::vector<int> checks;  // the fields chkFid was asked about
  std::vector<int> scrGets;
  int done = 0;
  bool stopped = false;
  bool lockEach = false;
  std::function<void(int)> onRecord;  // what the user does while record n is worked on
  std::function<void()> afterRun;     // and after the job (keys typed during it go to the box)

  int Create1() override {
    WinProc::Create1();
    fids[0] = fid(2, 20, 'C', 5, 0, 'G', from, "CEDIT");
    fids[1] = fid(2, 26, 'C', 0, 0, 'G', nullptr, "CBUTTON");
    fids[2] = fid(4, 20, 'N', 3, 0, 'G', &limit, "CBEDIT");
    fids[3] = fid(6, 20, 'C', 1, 0, 'G', mark, "CHECK");
    setFields(fids, 4);
    for (int i = 0; i < 4; ++i) Wg4(i);
    intVar();
    dspFid(0);
    if (net_use2("EMP_MAST", kSrc, __LINE__) != 0) return -1;
    setScr_t(0);
    return 0;
  }
  int chkFid(int i) override {
    checks.push_back(i);
    if (i == 2 && limit > 100) {  // a limit above 100 is refused
      msg(0, cp::tr("筆數不得大於100!").c_str(), nullptr);
      return 1;
    }
    return 0;
  }
  void scrGet(int i) override { scrGets.push_back(i); }
  int winDat(std::string& buf) override {
    buf = std::string(f4str(d4field(cur_data, "EMP_NO"))) + "^" + f4str(d4field(cur_data, "EMP_NA"));
    return 1;
  }
  void plist(int i) override {
    if (i != 0) return;
    WinList list(this, (cp::tr("代號 ") + "^" + cp::tr("姓名    ")).c_str(), WinFram::winDatBack);
    if (list.DoModal() == 1) {
      fids[0].setText(f4str(d4field(cur_data, "EMP_NO")));
      setFidText(0, 1);
    }
  }
  void OnButtonClick(int id) override {
    if (id == 401) plist(0);
  }
  // The job: every employee from the code on, one step of the box each; Cancel stops it.
  void OnRun() override {
    done = 0;
    stopped = false;
    CProgressDlg dlg(326);
    dlg.Create(this);
    dlg.SetRange32(0, 20);
    seek2(fids[0].trimmed().c_str(), kSrc, __LINE__);
    for (; !d4eof(cur_data); skip2(1, kSrc, __LINE__)) {
      ++done;
      if (onRecord) onRecord(done);
      if (lockEach && rec_lock2(d4recNo(cur_data), kSrc, __LINE__) != 0) {
        msg(0, cp::tr("網路錯誤,作業中止!").c_str(), nullptr);
        stopped = true;
        break;
      }
      dlg.SetPos(done);
      if (dlg.CheckCancelButton()) {
        stopped = true;
        break;
      }
    }
    unlock_all();
    dlg.DestroyWindow();
    if (afterRun) afterRun();
  }
};

class ProcWindow : public DataFolder {
 protected:
  void SetUp() override {
    DataFolder::SetUp();
    qmt::Ui ui;  // boxes are recorded; lock waits and their keys go through the window system
    ui.box = [this](const qmt::Box& b) {
      boxes.push_back(b.text);
      return qmt::IDOK;
    };
    qmt::setUi(ui);
    WinFram::setString(400, cp::tr("資料檔維護"));
    ASSERT_EQ(chk_emp(0, &ctx), 0);
    CodGeni maker;
    maker.assignCb(&cb);
    ASSERT_EQ(maker.net_use2("EMP_MAST", kSrc, __LINE__), 0);
    Data4* d = maker.curData();
    for (int i = 1; i <= 20; ++i) {
      char no[8];
      std::snprintf(no, sizeof no, "%05d", i);
      d4appendStart(d, 0);
      d4blank(d);
      f4assign(d4field(d, "EMP_NO"), no);
      f4assign(d4field(d, "EMP_NA"), "NAME");
      ASSERT_EQ(d4append(d), 0);
    }
    d4close(d);
  }
  void TearDown() override {
    qmt::setUi({});
    DataFolder::TearDown();
  }
  std::vector<std::string> boxes;
};

// Ctrl+R runs the job under the progress box; Esc pressed while record 4 is worked on stops it
// there. The window takes its keys again afterwards: Esc closes it with -1, without a question.
TEST_F(ProcWindow, JobRunsOnCtrlRUnderTheProgressBoxAndStopsOnCancel) {
  ScreenSpy t(100, 30);
  term::App app(t);
  EmpJob w(&cb, nullptr);
  ASSERT_EQ(w.Create1(), 0);
  bool boxShown = false;
  w.onRecord = [&](int n) {
    if (n == 2) boxShown = shows(t.screen(), "資料處理中....") && shows(t.screen(), "5%");
    if (n == 4) t.push(key(KeyCode::Esc));
  };
  w.afterRun = [&] { t.push(key(KeyCode::Esc)); };
  t.push(term::ctrl('r'));
  EXPECT_EQ(w.DoModal(), -1);
  EXPECT_EQ(w.done, 4);
  EXPECT_TRUE(w.stopped);
  EXPECT_TRUE(boxShown);
  EXPECT_TRUE(boxes.empty());  // no question on leaving
  // the key bar shows the job's key
  EXPECT_NE(t.shots.at(0).rowText(28).find("^R執行"), std::string::npos) << t.shots.at(0).rowText(28);
}

// Typed characters go into the field; the "..." pick list (F2 for Ctrl+F1) puts the chosen code
// there; the job then runs from that code to the end without a Cancel.
TEST_F(ProcWindow, PickListFillsTheFieldAndTheJobStartsThere) {
  ScreenSpy t(100, 30);
  term::App app(t);
  EmpJob w(&cb, nullptr);
  ASSERT_EQ(w.Create1(), 0);
  t.type("00009");
  t.push(term::fkey(2));  // the pick list of the code field, from the first employee
  t.push(chr("c"));       // row 12: employee 00013
  t.push(term::ctrl('r'));
  w.afterRun = [&] { t.push(key(KeyCode::Esc)); };
  EXPECT_EQ(w.DoModal(), -1);
  EXPECT_STREQ(w.from, "00013");
  EXPECT_EQ(w.done, 8);
  EXPECT_FALSE(w.stopped);
}

// Enter on the last field checks it and wraps to the first field, whose arrival checks the field
// left again; a refused value keeps the focus (the field is not left).
TEST_F(ProcWindow, EnterOnTheLastFieldChecksItThenWraps) {
  ScreenSpy t(100, 30);
  term::App app(t);
  EmpJob w(&cb, nullptr);
  ASSERT_EQ(w.Create1(), 0);
  t.push(key(KeyCode::Enter));  // code -> limit (the "..." takes no tab stop)
  t.type("200");
  t.push(key(KeyCode::Enter));  // refused: 200 > 100
  t.push(key(KeyCode::Backspace));
  t.push(key(KeyCode::Backspace));
  t.push(key(KeyCode::Backspace));
  t.type("50");
  t.push(key(KeyCode::Enter));  // limit -> check box
  t.push(key(KeyCode::Enter));  // the last field: checked, then the first field
  t.push(key(KeyCode::Esc));
  EXPECT_EQ(w.DoModal(), -1);
  EXPECT_EQ(w.checks, (std::vector<int>{0, 2, 2, 3, 3}));
  EXPECT_EQ(boxes, std::vector<std::string>{cp::tr("筆數不得大於100!") + "\n"});
  EXPECT_DOUBLE_EQ(w.limit, 50);
  EXPECT_EQ(w.curFid, 0);
}

// A record held by another user: the job's lock wait shows that it waits in the window's status
// line while the progress box is up, and Esc ends it as the lock failure the job reports.
TEST_F(ProcWindow, LockWaitShowsItWaitsAndEndsOnEsc) {
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    close(go[1]);
    Code4 other;
    code4init(&other);
    other.logFile = "";
    Data4* d = d4open(&other, "EMP_MAST");
    char c = d && d4lock(d, 1) == 0 ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(2);
    if (read(go[0], &c, 1) < 0) _exit(2);
    _exit(0);
  }
  close(ready[1]);
  close(go[0]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  ASSERT_EQ(c, 'y');

  ScreenSpy t(100, 30);
  term::App app(t);
  EmpJob w(&cb, nullptr);
  ASSERT_EQ(w.Create1(), 0);
  w.lockEach = true;
  std::size_t before = 0;
  w.onRecord = [&](int) {
    before = t.shots.size();
    t.pause(500);  // the user waits a while, then gives up
    t.push(key(KeyCode::Esc));
  };
  t.push(term::ctrl('r'));
  w.afterRun = [&] { t.push(key(KeyCode::Esc)); };
  EXPECT_EQ(w.DoModal(), -1);
  close(go[1]);
  waitpid(pid, nullptr, 0);

  EXPECT_EQ(w.done, 1);
  EXPECT_TRUE(w.stopped);
  EXPECT_EQ(boxes, std::vector<std::string>{cp::tr("網路錯誤,作業中止!") + "\n"});
  // while it waited: the wait's text in the status line, the progress box still up
  std::string waitText = cp::toUtf8(qmt::lockWaitText());
  int waiting = 0;
  for (std::size_t i = before; i < t.shots.size(); ++i)
    if (t.shots[i].rowText(29).find(waitText) != std::string::npos && shows(t.shots[i], "資料處理中....")) ++waiting;
  EXPECT_GE(waiting, 2);
  EXPECT_EQ(t.shots.back().rowText(29).find(waitText), std::string::npos);  // cleared afterwards
}

}  // namespace
