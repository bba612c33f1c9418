// The question boxes: the answer comes back blank-filled to the buffer's width, Esc cancels, a
// password never shows or leaves the box, and the choice box answers by a key.
#include <gtest/gtest.h>

#include <cstring>

#include "Msg_box.h"
#include "platform/codepage/codepage.h"
#include "platform/term/app.h"
#include "screen_spy.h"

namespace {

using term::KeyCode;
using term::chr;
using term::key;

TEST(AnswerBox, CopiesTheAnswerBackBlankFilledAndEscCancels) {
  struct {
    const char* rule;
    std::vector<term::Key> keys;
    // The length of this text, blanks included, is the width of the answer: 4 blanks let in "1234"
    // and drop the 5.
    const char* start;
    // 1 is an accepted answer, 2 a cancelled one.
    int result;
    const char* buffer;
  } cases[] = {
      {"a buffer of 8 blanks: AB and Enter", {chr("A"), chr("B"), key(KeyCode::Enter)}, "        ", 1, "AB      "},
      {"Esc cancels and still gives the typed text", {chr("X"), chr("Y"), key(KeyCode::Esc)}, "        ", 2, "XY      "},
      {"the start text is edited, the width kept", {key(KeyCode::End), chr("9"), key(KeyCode::Enter)}, "A1      ", 1,
       "A19     "},
      {"the OK button by Tab and Enter", {chr("Q"), key(KeyCode::Tab), key(KeyCode::Enter)}, "    ", 1, "Q   "},
      {"the Cancel button by Tab, Tab and Enter", {chr("Q"), key(KeyCode::Tab), key(KeyCode::Tab), key(KeyCode::Enter)},
       "    ", 2, "Q   "},
      {"no more than the width goes in", {chr("1"), chr("2"), chr("3"), chr("4"), chr("5"), key(KeyCode::Enter)}, "    ",
       1, "1234"},
  };
  for (const auto& c : cases) {
    ScreenSpy t(80, 24);
    term::App app(t);
    // The box runs its own key loop inside ans_msg, so the whole input must be queued before the
    // call.
    for (const term::Key& k : c.keys) t.push(k);
    // Room for the longest start text, 8 characters, and its terminator. The width follows the
    // text, not these 16 bytes.
    char buf[16];
    std::strcpy(buf, c.start);
    EXPECT_EQ(ans_msg(nullptr, cp::tr("代號:").c_str(), buf), c.result) << c.rule;
    // The comparison runs to the terminator, so it also checks the blank fill and that the length
    // has not changed.
    EXPECT_STREQ(buf, c.buffer) << c.rule;
    // the title, the prompt and the keys of the buttons are on the screen
    const term::Screen& s = t.shots[0];
    // shots[0] is the screen before the first key. Prompts go in as code-page bytes through
    // cp::tr, but screen text reads back as UTF-8, so the literals here stay unconverted.
    EXPECT_TRUE(shows(s, "請輸入...")) << c.rule;
    EXPECT_TRUE(shows(s, "代號:")) << c.rule;
    // Rows count from 0: on 24 rows the key bar is row 22, the last but one.
    EXPECT_NE(s.rowText(22).find("Enter確定"), std::string::npos) << c.rule;
    EXPECT_NE(s.rowText(22).find("Esc取消"), std::string::npos) << c.rule;
  }
}

TEST(AnswerBox, MaskNumberTitleAndUpperCase) {
  {
    ScreenSpy t(80, 24);
    term::App app(t);
    // Only the digits are typed; the mask supplies the slashes, so six keys fill the eight places
    // of 15/12/19.
    t.type("151219");
    t.push(key(KeyCode::Enter));
    std::string date(8, ' ');
    CAnsMsg box(nullptr);
    box.assignTitle(cp::tr("列印日期").c_str());
    EXPECT_EQ(box.DoModal(cp::tr("日期").c_str(), date, "99/99/99"), 1);
    EXPECT_EQ(date, "15/12/19");
    EXPECT_TRUE(shows(t.shots[0], "列印日期"));
  }
  {
    ScreenSpy t(80, 24);
    term::App app(t);
    t.type("12.5");
    t.push(key(KeyCode::Enter));
    double n = 0;
    // The number form reads the typed text back into the double; 12.5 is exact in binary, so no
    // rounding blurs the check.
    EXPECT_EQ(ans_msg(nullptr, cp::tr("數量").c_str(), &n, 8, 2), 1);
    EXPECT_DOUBLE_EQ(n, 12.5);
  }
  {
    ScreenSpy t(80, 24);
    term::App app(t);
    t.type("ab1");
    t.push(key(KeyCode::Enter));
    std::string code(5, ' ');
    CAnsMsg box(nullptr);
    // The style has to be set before DoModal, which does not return until the box is closed.
    box.assignStyle(ANS_UPPERCASE);
    EXPECT_EQ(box.DoModal(cp::tr("代號").c_str(), code), 1);
    EXPECT_EQ(code, "AB1  ");
  }
}

// Every screen while the password is typed shows stars, never a typed character; Ctrl+C does
// not copy it; Enter gives it to the caller blank-filled.
TEST(PasswordBox, ShowsNoTypedCharacter) {
  ScreenSpy t(80, 24);
  term::App app(t);
  t.type("s3cr");
  t.push(term::ctrl('c'));
  t.push(key(KeyCode::Enter));
  std::string pw(10, ' ');
  EXPECT_EQ(pas_msg(nullptr, cp::tr("請輸入密碼:").c_str(), pw), 1);
  EXPECT_EQ(pw, "s3cr      ");
  // One screen is kept before each key: four characters, Ctrl+C and Enter make six.
  ASSERT_EQ(t.shots.size(), 6u);
  for (const term::Screen& s : t.shots) {  // the input after the prompt: stars and blanks only
    // The text after the prompt starts 7 bytes on: two characters of three UTF-8 bytes each and
    // the colon.
    std::string after;
    for (int r = 0; r < s.rows(); ++r)
      if (std::size_t at = s.rowText(r).find("密碼:"); at != std::string::npos) after = s.rowText(r).substr(at + 7);
    // Without this check a prompt that was not found would pass, since the search below finds
    // nothing wrong in an empty string.
    EXPECT_FALSE(after.empty());
    // The search goes byte by byte, so the three bytes of the frame line are allowed along with
    // stars and blanks.
    EXPECT_EQ(after.find_first_not_of("* │"), std::string::npos) << after;
  }
  // shots[4] is the first screen with all four characters in, taken before Ctrl+C is read.
  EXPECT_TRUE(shows(t.shots[4], "****"));
  EXPECT_EQ(t.lastCopy(), "");
}

TEST(ChoiceBox, AnswersByTheFirstCharacterAndEscCancels) {
  struct {
    const char* rule;
    std::vector<term::Key> keys;
    int result;
    // The first character of the chosen answer. The number 0 means no choice and differs from '0',
    // the key of the first answer.
    char chosen;
  } cases[] = {
      {"the key 1 picks the second answer", {chr("1")}, 1, '1'},
      {"Down and Enter on its button", {key(KeyCode::Down), key(KeyCode::Enter)}, 1, '1'},
      {"Esc cancels", {key(KeyCode::Esc)}, 2, 0},
      {"the Cancel button", {key(KeyCode::Tab), key(KeyCode::Tab), key(KeyCode::Enter)}, 2, 0},
  };
  for (const auto& c : cases) {
    ScreenSpy t(80, 24);
    term::App app(t);
    for (const term::Key& k : c.keys) t.push(k);
    CChoMsg box(nullptr);
    // The leading digit is both the key that picks the answer and the value getResult gives back.
    box.add(("0" + cp::tr("上傳資料")).c_str());
    box.add(("1" + cp::tr("下載資料")).c_str());
    EXPECT_EQ(box.DoModal(), c.result) << c.rule;
    EXPECT_EQ(box.getResult(), c.chosen) << c.rule;
    EXPECT_TRUE(shows(t.shots[0], "請選擇...")) << c.rule;
    EXPECT_TRUE(shows(t.shots[0], "1下載資料")) << c.rule;
    EXPECT_NE(t.shots[0].rowText(22).find("Esc取消"), std::string::npos) << c.rule;
  }
}

// No App is alive here, so the boxes return 2 at once, as for a cancel. The buffer keeps its text,
// and the choice box reports 0.
TEST(Boxes, WithoutTheWindowSystemTheyCancel) {
  std::string buf = "AB";
  EXPECT_EQ(ans_msg(nullptr, "x", buf), 2);
  EXPECT_EQ(buf, "AB");
  EXPECT_EQ(pas_msg(nullptr, "x", buf), 2);
  CChoMsg box(nullptr);
  box.add("0");
  EXPECT_EQ(box.DoModal(), 2);
  EXPECT_EQ(box.getResult(), 0);
}

}  // namespace
