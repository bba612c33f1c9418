/*
 * Builds pop-up windows around a row of answer buttons and runs each one until it closes with an
 * id or index. ButtonBox lays out and owns the answer buttons; button presses, letters, Esc and
 * key bar entries all end in close, whose value runModal hands back. messageBox and choose add
 * their own content through local subclasses. askText and askNumber create an input and pass it to
 * runAnswer, which places it beside the prompt; they read it after the box has closed.
 */
#include "platform/term/dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "platform/codepage/codepage.h"
#include "platform/term/app.h"
#include "platform/term/button.h"
#include "platform/term/edit.h"
#include "platform/term/format_edit.h"
#include "platform/term/static_text.h"

namespace term {

namespace {

struct Answer {
  const char* label;  // UTF-8, converted for the code page
  // The value the box closes with.
  int id;
  // Lower-case letter that presses the button, or 0 for none.
  char key;
};

// A pop-up with a row of answer buttons; Enter presses the focused one, Esc the cancel answer.
class ButtonBox : public Window {
 public:
  ButtonBox(int cols, int rows) : Window(cols, rows, Kind::Popup) {}
  // Call once the box has its final width, since the row is centred in it. The window only refers
  // to the buttons; buttons_ owns them, and unique_ptr keeps their addresses fixed while the
  // vector grows.
  void addButtons(const std::vector<Answer>& answers, int row, int defaultButton, int cancelId) {
    cancel_ = cancelId;
    int total = 0;
    // The 4 is two brackets plus a gap of two. Two labels of 4 bytes total 16, so in 20 columns
    // the first button starts at 2 and the second at 10.
    for (const Answer& a : answers) total += int(cp::tr(a.label).size()) + 4;
    int col = std::max(0, (cols() - total) / 2);
    for (std::size_t i = 0; i < answers.size(); ++i) {
      auto b = std::make_unique<Button>(row, col, cp::tr(answers[i].label));
      int id = answers[i].id;
      b->onPress = [this, id] { close(id); };
      b->isDefault = int(i) == defaultButton;
      keys_.push_back(answers[i].key);
      col += b->width + 2;
      buttons_.push_back(std::move(b));
    }
    for (auto& b : buttons_) add(*b);
    // An index out of range, such as the -1 from choose, leaves the focus for the caller to set.
    if (defaultButton >= 0 && defaultButton < int(buttons_.size())) setFocus(buttons_[std::size_t(defaultButton)].get());
  }
  bool preKey(const Key& k) override {
    if (k.is(KeyCode::Esc)) {
      onCancel();
      return true;
    }
    if (k.is(KeyCode::Left) || k.is(KeyCode::Right) || k.is(KeyCode::Up) || k.is(KeyCode::Down)) {
      // Arrows move the focus only from a button; in an input they are left for the input itself.
      if (dynamic_cast<Button*>(focus())) focusNext(k.is(KeyCode::Left) || k.is(KeyCode::Up));
      return dynamic_cast<Button*>(focus()) != nullptr;
    }
    // Letters answer only while a button has the focus, so that text typed into an input cannot
    // close the box.
    if (k.isChar() && k.text.size() == 1 && dynamic_cast<Button*>(focus())) {
      char c = k.text[0];
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
      // keys_ and buttons_ are filled together, so one index serves both. Entries of 0 are
      // skipped.
      for (std::size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] && keys_[i] == c) {
          buttons_[i]->press();
          return true;
        }
    }
    return false;
  }
  virtual void onCancel() { close(cancel_); }
  // The key bar's entries (a click on one answers as its key does).
  void onCommand(int id) override {
    // The cancel id goes through onCancel so that a subclass overriding it sees the click as well
    // as Esc.
    if (id == cancel_) onCancel();
    else close(id);
  }
  void keyBar(int okId, int cancelId) {
    // An okId of 0 leaves out the Enter entry, as choose wants.
    if (okId) commands().add(okId, key(KeyCode::Enter), cp::tr("確定"));
    commands().add(cancelId, key(KeyCode::Esc), cp::tr("取消"));
  }

 protected:
  std::vector<std::unique_ptr<Button>> buttons_;
  std::vector<char> keys_;
  int cancel_ = kIdCancel;
};

// Keeps empty lines: "a\n\nb" gives three entries, and an empty text gives one empty entry, so the
// result is never empty.
std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    std::size_t at = cp::findChar(text, '\n', from);
    out.emplace_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return out;
    from = at + 1;
  }
}

}  // namespace

int messageBox(App& app, std::string_view text, std::string_view title, Level level, Buttons buttons,
               int defaultButton) {
  std::vector<Answer> answers;
  switch (buttons) {
    case Buttons::Ok: answers = {{"確定", kIdOk, 'o'}}; break;
    case Buttons::OkCancel: answers = {{"確定", kIdOk, 'o'}, {"取消", kIdCancel, 'c'}}; break;
    case Buttons::YesNo: answers = {{"是(Y)", kIdYes, 'y'}, {"否(N)", kIdNo, 'n'}}; break;
    case Buttons::YesNoCancel:
      answers = {{"是(Y)", kIdYes, 'y'}, {"否(N)", kIdNo, 'n'}, {"取消", kIdCancel, 'c'}};
      break;
    case Buttons::RetryCancel: answers = {{"重試(R)", kIdRetry, 'r'}, {"取消", kIdCancel, 'c'}}; break;
  }
  // Picks what Esc means from the buttons present: Cancel if it is the last answer, No for YesNo,
  // otherwise OK. This needs Cancel to stay last in the lists above.
  int cancel = answers.back().id == kIdCancel ? kIdCancel : buttons == Buttons::YesNo ? kIdNo : kIdOk;
  // Both tables are indexed by Level, so their order must follow the enum.
  static const char* const icons[] = {"(i)", "(!)", "(X)", "(?)"};
  static const Attr iconAttr[] = {{kWhite, kBlue, kBold}, {kBlack, kYellow, kBold}, {kWhite, kRed, kBold},
                                  {kWhite, kBlue, kBold}};
  std::vector<std::string> ls = lines(text);
  int textW = 0;
  for (const std::string& l : ls) textW = std::max(textW, int(l.size()));
  int buttonsW = 0;
  for (const Answer& a : answers) buttonsW += int(cp::tr(a.label).size()) + 4;
  // The text starts at column 5, after the icon, and the 7 leaves two more cells on the right; 20
  // is the least width.
  int cols = std::max({textW + 7, buttonsW + 2, int(title.size()) + 4, 20});
  // Two lines of text give 6 rows: text on 1 and 2, a blank on 3, buttons on 4, and the frame on 0
  // and 5.
  int rows = int(ls.size()) + 4;

  struct Box : ButtonBox {
    using ButtonBox::ButtonBox;
    std::vector<std::string> ls;
    int level = 0;
    void paint(Canvas& c) override {
      c.glyphs(1, 1, icons[level], iconAttr[level]);
      for (std::size_t i = 0; i < ls.size(); ++i) c.text(1 + int(i), 5, ls[i], Palette::popup());
    }
  } box(cols, rows);
  box.title = title.empty() ? cp::tr("訊息") : std::string(title);
  box.ls = ls;
  box.level = int(level);
  // A default index out of range is pulled in: 5 with two answers becomes 1.
  box.addButtons(answers, rows - 2, std::clamp(defaultButton, 0, int(answers.size()) - 1), cancel);
  int r = app.runModal(box);
  // A negative result is not one of the answers, so it counts as cancelling.
  return r < 0 ? cancel : r;
}

namespace {

class AnswerBox : public ButtonBox {
 public:
  using ButtonBox::ButtonBox;
  bool preKey(const Key& k) override {
    // With a button focused, Enter passes on to that button; otherwise Enter on Cancel would
    // answer OK.
    if (k.is(KeyCode::Enter) && !dynamic_cast<Button*>(focus())) {  // Enter in the input answers OK
      close(kIdOk);
      return true;
    }
    return ButtonBox::preKey(k);
  }
};

// Runs the box around an input that the caller owns and reads afterwards. Whatever the box closes
// with, the result is reduced to OK or Cancel.
int runAnswer(App& app, std::string_view prompt, std::string_view title, Control& input, int width) {
  int p = int(prompt.size());
  int cols = std::max(p + width + 4, 24);
  AnswerBox box(cols, 5);
  box.title = title.empty() ? cp::tr("請輸入...") : std::string(title);
  StaticText label(1, 1, std::string(prompt));
  input.row = 1;
  // One blank stands between prompt and input: a prompt of 10 puts the input at column 12, and
  // with width 20 the box has 34 columns.
  input.col = p + 2;
  box.add(label);
  box.add(input);
  box.addButtons({{"確定", kIdOk, 0}, {"取消", kIdCancel, 0}}, 3, 0, kIdCancel);
  box.keyBar(kIdOk, kIdCancel);
  // Must follow addButtons, which puts the focus on OK.
  box.setFocus(&input);
  int r = app.runModal(box);
  // The input outlives the box, so it is taken out before the box is destroyed.
  box.remove(input);
  return r == kIdOk ? kIdOk : kIdCancel;
}

std::string trimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

}  // namespace

int askText(App& app, std::string_view prompt, std::string& buffer, std::string_view title, std::string_view mask,
            bool password, bool upperCase) {
  // The caller sets the field's size through the buffer: 10 blanks give an empty field 10 wide,
  // and typing "AB" returns "AB" and 8 blanks.
  int width = int(buffer.size());
  std::string typed;
  int r;
  // With a mask, password and upperCase have no effect.
  if (!mask.empty()) {
    FormatEdit in(0, 0, int(mask.size()));
    in.setFormatType(FormatEdit::kMask);
    in.setMask(mask);
    in.setMaxLength(width);
    in.setText(trimRight(buffer));
    r = runAnswer(app, prompt, title, in, int(mask.size()));
    typed = in.text();
  } else {
    Edit in(0, 0, std::max(width, 1), width);
    in.password = password;
    in.upperCase = upperCase;
    in.setText(trimRight(buffer));
    r = runAnswer(app, prompt, title, in, std::max(width, 1));
    typed = in.text();
  }
  buffer = cp::fit(typed, std::size_t(width));  // blank-filled to the buffer's width
  return r;
}

int askNumber(App& app, std::string_view prompt, double& number, int width, int decimals, std::string_view title) {
  FormatEdit in(0, 0, width);
  in.setFormatType(FormatEdit::kNumber);
  in.setMaxLength(width);
  in.setDecimals(decimals);
  char buf[64];
  // The text starts with fixed decimals: 3.5 with 2 decimals becomes "3.50".
  std::snprintf(buf, sizeof buf, "%.*f", decimals, number);
  in.setText(buf);
  int r = runAnswer(app, prompt, title, in, width);
  // Set on cancel too, so a caller that wants the old value must keep a copy.
  number = in.value();
  return r;
}

int choose(App& app, const std::vector<std::string>& answers, std::string_view title) {
  int longest = 0;
  for (const std::string& a : answers) longest = std::max(longest, int(a.size()));
  int n = int(answers.size());
  struct Box : ButtonBox {
    using ButtonBox::ButtonBox;
    std::vector<std::string> firsts;
    bool preKey(const Key& k) override {
      if (k.isChar())  // the first character of an answer picks it
        for (std::size_t i = 0; i < firsts.size(); ++i)
          if (firsts[i] == k.text || (k.text.size() == 1 && firsts[i].size() == 1 &&
                                      (firsts[i][0] | 0x20) == (k.text[0] | 0x20) && std::isalpha(static_cast<unsigned char>(k.text[0])))) {
            close(int(i));
            return true;
          }
      return ButtonBox::preKey(k);
    }
  } box(std::max(longest + 6, 20), n + 4);
  box.title = title.empty() ? cp::tr("請選擇...") : std::string(title);
  // Owns the answer buttons, which the box only refers to, so it must live until runModal returns.
  std::vector<std::unique_ptr<Button>> picks;
  for (int i = 0; i < n; ++i) {
    const std::string& a = answers[std::size_t(i)];
    box.firsts.push_back(a.substr(0, cp::charLen(a, 0)));
    auto b = std::make_unique<Button>(1 + i, 1, a, longest + 4);
    // Closes with the index, which cannot clash with Cancel's -1.
    b->onPress = [&box, i] { box.close(i); };
    box.add(*b);
    picks.push_back(std::move(b));
  }
  box.addButtons({{"取消", -1, 0}}, n + 2, -1, -1);
  box.keyBar(0, -1);
  // addButtons was given no default, so the first answer takes the focus here; an empty list
  // leaves just Cancel.
  if (!picks.empty()) box.setFocus(picks[0].get());
  int r = app.runModal(box);
  return r;
}

}  // namespace term
