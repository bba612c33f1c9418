// Message boxes and the internal-error box.
#include <sys/wait.h>

#include "platform/term/app.h"
#include "platform/term/headless.h"
#include "qmt_fixture.h"

namespace {

// Checks the boxes that the message routines put up, through a scripted presenter that records
// them or through a headless terminal fed with queued keys. Recorded box text is split at its line
// ends; whatever follows the last line end is dropped, which works because each box line is ended
// by one. The internal-error cases run in child processes that report by exit code, because the
// second internal error ends its process.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
    out.push_back(text.substr(from, nl - from));
  return out;
}

TEST(Msg, LevelGivesButtonsIconAndDefault) {
  ScriptedUi ui;
  ui.install();
  struct Case {
    int level;
    qmt::Buttons buttons;
    qmt::Icon icon;
    int defaultAnswer;
  } cases[] = {
      {0, qmt::Buttons::ok, qmt::Icon::exclamation, qmt::IDOK},
      {1, qmt::Buttons::ok, qmt::Icon::information, qmt::IDOK},
      {2, qmt::Buttons::yesNoCancel, qmt::Icon::question, qmt::IDCANCEL},  // Enter alone: Cancel
      {3, qmt::Buttons::ok, qmt::Icon::stop, qmt::IDOK},
  };
  for (const Case& c : cases) {
    // No answers are scripted, so the presenter returns the default button of the box and the
    // result shows which default msg chose.
    EXPECT_EQ(msg(c.level, "a", nullptr), c.defaultAnswer) << c.level;
    EXPECT_EQ(ui.boxes.back().buttons, c.buttons) << c.level;
    EXPECT_EQ(ui.boxes.back().icon, c.icon) << c.level;
  }
}

TEST(Msg, TextsOneLineEachLeadingHashDropped) {
  ScriptedUi ui;
  ui.install();
  // The null pointer ends the argument list and must be there. An empty text and a lone "#" both
  // still take a line of their own.
  msg(0, "#first", "se#cond", "", "#", nullptr);
  EXPECT_EQ(ui.boxes.back().text, "first\nse#cond\n\n\n");
  // no fixed limit on the joined text
  std::string wide(1000, 'x');
  msg(0, wide.c_str(), wide.c_str(), nullptr);
  // Two texts of 1000 characters and a line end for each make 2002.
  EXPECT_EQ(ui.boxes.back().text.size(), 2002u);
}

TEST(Msg, YesNoHasNoAsDefault) {
  ScriptedUi ui;
  ui.install();
  EXPECT_EQ(yn_msg("q?"), 0);
  EXPECT_EQ(ui.boxes.back().buttons, qmt::Buttons::yesNo);
  EXPECT_EQ(ui.boxes.back().defaultButton, 1);
  // The scripted answer replaces the default No; yn_msg turns the button into 1 for Yes and 0 for
  // anything this test gives otherwise.
  ui.answers = {qmt::IDYES};
  EXPECT_EQ(yn_msg("q?"), 1);
}

TEST(Msg, ThroughTheWindowSystem) {
  term::Headless screen(100, 30);
  term::App app(screen);
  // Keys are queued before each call, because msg returns only when the box has been answered.
  screen.type("y");
  EXPECT_EQ(msg(2, "go on?", nullptr), qmt::IDYES);
  screen.push(term::key(term::KeyCode::Enter));
  EXPECT_EQ(msg(2, "go on?", nullptr), qmt::IDCANCEL);  // Enter alone takes the default
  screen.push(term::key(term::KeyCode::Enter));
  EXPECT_EQ(yn_msg("sure?"), 0);
  screen.type("y");
  EXPECT_EQ(yn_msg("sure?"), 1);
  screen.push(term::key(term::KeyCode::Enter));
  EXPECT_EQ(msg(0, "done", nullptr), qmt::IDOK);
}

TEST(Msg, ToneTable) {
  // Notes are semitone steps around 440 Hz at 54: twelve steps up doubles it to 880, and three
  // steps up gives 440 * 2^(3/12), about 523. Numbers outside the table, such as 0 and 93, give 0.
  EXPECT_EQ(qmt::noteHz(54), 440);
  EXPECT_EQ(qmt::noteHz(66), 880);
  EXPECT_EQ(qmt::noteHz(57), 523);
  EXPECT_EQ(qmt::noteHz(0), 0);
  EXPECT_EQ(qmt::noteHz(93), 0);
}

// The box of the first internal error, as lines.
class InternalError : public InFolder {};

struct ErrCase {
  const char* text1;
  const char* text2;
  std::string line7, line8;
};

// Runs in a child: exits 0 when the first internal error shows exactly the expected box.
void firstErrorBox(const ErrCase& c, const std::string& folder) {
  ScriptedUi ui;
  ui.install();
  // u0error takes the place, version and debug text from these globals, so they must be set before
  // the call. Each check below has its own exit code, which tells the parent which one failed.
  cur_file = "Kvd/out_mast/out_mast";
  cur_id = "04";
  cur_line = 120;
  debug_info = "seek(A)";
  version_no = "1.02";
  if (u0error(-999, c.text1, c.text2) != 0) _exit(10);
  if (ui.boxes.size() != 1) _exit(11);
  const qmt::Box& b = ui.boxes[0];
  std::vector<std::string> want = {
      cp::tr("程序名稱 :") + "Kvd/out_mast/out_mast", cp::tr("來源ＩＤ :") + "04",
      cp::tr("行    號 :") + "120", cp::tr("錯誤代碼 :") + "-999",
      cp::tr("資 料 夾 :") + folder, cp::tr("除錯資訊1:") + "seek(A)",
      cp::tr("除錯資訊2:") + c.line7, "          " + c.line8,
      cp::tr("版 次 別 :") + "1.02", cp::tr("＜按CTRL+C可複製以上訊息＞")};
  if (lines(b.text) != want) _exit(12);
  if (b.icon != qmt::Icon::stop || !b.copyable) _exit(13);
  if (ui.clipboard.size() != 1 || ui.clipboard[0] != b.text) _exit(14);  // the texts to copy
  _exit(0);
}

TEST_F(InternalError, FirstErrorShowsTheTenLinesAndReturns) {
  const ErrCase cases[] = {
      {nullptr, nullptr, "", ""},
      {"cur_tag==NULL", nullptr, "cur_tag==NULL", ""},  // text2 only with text1
      {"a", "b", "a", "b"},
  };
  // Each case gets a child of its own, so the error it raises is the first one of that process.
  for (const ErrCase& c : cases)
    EXPECT_EXIT(firstErrorBox(c, dir_), ::testing::ExitedWithCode(0), "")
        << (c.text1 ? c.text1 : "none");
}

void cutAt79() {
  ScriptedUi ui;
  ui.install();
  std::string big5 = cp::fromUtf8("錯");
  debug_info = "x";
  // Sixty two-byte characters after the "x" make 121 bytes, well past the limit. With the ten-byte
  // label, 79 leaves room for the "x" and 34 whole characters: 10 + 1 + 68.
  for (int i = 0; i < 60; ++i) debug_info += big5;
  u0error(-999);
  const std::string line = lines(ui.boxes[0].text)[5];
  // the 10-byte label, "x", then whole two-byte characters only
  _exit(line.size() == 79 && cp::cutPos(line, 79) == 79 ? 0 : 1);
}

TEST_F(InternalError, LongValuesAreCutAt79OnACharacterBoundary) {
  EXPECT_EXIT(cutAt79(), ::testing::ExitedWithCode(0), "");
}

void twoErrors() {
  ScriptedUi ui;
  ui.install();
  Code4 cb;
  d0init(cb);
  static const FIELD4INFO f[] = {{"NAME", 'C', 10, 0, 0}, {nullptr, 0, 0, 0, 0}};
  Data4* d = d4create(&cb, "KEEP", f, nullptr);
  for (const char* v : {"saved", "pending"}) {
    d4appendStart(d, 0);
    f4assign(d4field(d, "NAME"), v);
    d4append(d);
  }
  char name[16];
  mk_temp(name, -1);
  // An empty table file under the temporary name gives the second error something to remove.
  std::fclose(std::fopen((std::string(name) + ".dbf").c_str(), "w"));
  u0error(-999, "first");
  // Only the fatal handler is replaced, on a copy of the current presenter. It writes the text to
  // stderr as UTF-8, where the parent matches it.
  qmt::Ui quiet = qmt::ui();
  quiet.fatal = [](const std::string& s) {
    std::fprintf(stderr, "FATAL %s\n", cp::toUtf8(s).c_str());
  };
  qmt::setUi(quiet);
  u0error(-999, "second");
  _exit(0);  // not reached
}

TEST_F(InternalError, SecondErrorFlushesClosesRemovesOwnWorkFilesAndEnds) {
  EXPECT_EXIT(twoErrors(), ::testing::ExitedWithCode(1), "FATAL 請將之前錯誤訊息，告知設計人員。");
  Code4 cb;
  Data4* d = d4open(&cb, "KEEP");
  ASSERT_NE(d, nullptr);
  // The child ended without closing the table itself, so finding both records shows that the error
  // path wrote them out.
  EXPECT_EQ(d4recCount(d), 2);
  d4close(d);
  // Work files are known by a leading "#" in their names; none may be left in the folder.
  int hashes = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_))
    hashes += e.path().filename().string()[0] == '#';
  EXPECT_EQ(hashes, 0);
}

}  // namespace
