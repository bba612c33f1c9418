/*
 * Turns each question into one call of term::askText, term::askNumber or term::choose, with a
 * default title when none was assigned. The text questions of CAnsMsg and CPasMsg meet in ask; a
 * char buffer first goes through throughChars, which works on a std::string copy and writes the
 * answer back over the buffer. Without a current term::App the boxes give 2, the same as Cancel.
 * The free functions build a temporary box for one question, so they run with the default title
 * and no style bits.
 */
#include "Msg_box.h"

#include <cstring>

#include "platform/codepage/codepage.h"
#include "platform/term/app.h"
#include "platform/term/dialogs.h"

namespace {

const std::string& askTitle() { return cp::tr("請輸入...", "请输入..."); }

// A char buffer's text in and out: its width is its current length, and the answer goes back
// over exactly that many bytes.
template <class F>
int throughChars(char* buffer, F ask) {
  // A null buffer counts as Cancel, and no box is shown.
  if (!buffer) return 2;
  std::string s(buffer);
  int r = ask(s);
  // ask worked on the copy s, so strlen(buffer) still gives the starting length: for "ABC  " five
  // bytes are written and the zero after them stays. ask must leave s at least that long. A buffer
  // holding "" has width 0 and takes no answer.
  std::memcpy(buffer, s.data(), std::strlen(buffer));
  return r;
}

// The answer box of CAnsMsg and CPasMsg; without the window system: Cancel, the buffer as it was.
int ask(const std::string& title, const char* prompt, std::string& buffer, const char* mask, bool password,
        bool upperCase) {
  term::App* app = term::App::current();
  if (!app) {
    buffer = cp::fit(buffer, buffer.size());
    return 2;
  }
  return term::askText(*app, prompt ? prompt : "", buffer, title.empty() ? askTitle() : title, mask ? mask : "",
                       password, upperCase);
}

}  // namespace

CAnsMsg::CAnsMsg(term::Window* parent) : parent_(parent) {}

void CAnsMsg::assignTitle(const char* title) { title_ = title ? title : ""; }
void CAnsMsg::assignStyle(unsigned long style) { style_ = style; }

int CAnsMsg::text(const char* prompt, std::string& buffer, const char* mask) {
  // Of the style bits, ANS_UPPERCASE alone is looked at here.
  return ask(title_, prompt, buffer, mask, false, (style_ & ANS_UPPERCASE) != 0);
}

int CAnsMsg::DoModal(const char* prompt, std::string& buffer) { return text(prompt, buffer, nullptr); }
int CAnsMsg::DoModal(const char* prompt, std::string& buffer, const char* mask) { return text(prompt, buffer, mask); }
int CAnsMsg::DoModal(const char* prompt, char* buffer) {
  return throughChars(buffer, [&](std::string& s) { return text(prompt, s, nullptr); });
}
int CAnsMsg::DoModal(const char* prompt, char* buffer, const char* mask) {
  return throughChars(buffer, [&](std::string& s) { return text(prompt, s, mask); });
}

int CAnsMsg::DoModal(const char* prompt, double* value, int width, int decimals) {
  term::App* app = term::App::current();
  if (!app || !value) return 2;
  const std::string& title = title_.empty() ? askTitle() : title_;
  return term::askNumber(*app, prompt ? prompt : "", *value, width, decimals, title);
}

CPasMsg::CPasMsg(term::Window* parent) : parent_(parent) {}

void CPasMsg::assignTitle(const char* title) { title_ = title ? title : ""; }

// The password goes without a mask and without upper-casing, so it keeps the case it was typed in.
int CPasMsg::DoModal(const char* prompt, std::string& buffer) { return ask(title_, prompt, buffer, nullptr, true, false); }

int CPasMsg::DoModal(const char* prompt, char* buffer) {
  return throughChars(buffer, [&](std::string& s) { return DoModal(prompt, s); });
}

CChoMsg::CChoMsg(term::Window* parent) : parent_(parent) {}

void CChoMsg::assignTitle(const char* title) { title_ = title ? title : ""; }
void CChoMsg::add(const char* answer) { answers_.emplace_back(answer ? answer : ""); }

int CChoMsg::DoModal() {
  // Cleared before the early returns, so a cancelled second run does not show the first run's
  // answer.
  result_ = 0;
  term::App* app = term::App::current();
  if (!app) return 2;
  const std::string& title = title_.empty() ? cp::tr("請選擇...", "请选择...") : title_;
  int i = term::choose(*app, answers_, title);
  // The range test must stand before the index. An empty answer has no first character to give
  // back and counts as Cancel, which keeps 0 in result_ for "none chosen".
  if (i < 0 || i >= int(answers_.size()) || answers_[std::size_t(i)].empty()) return 2;
  result_ = answers_[std::size_t(i)][0];
  return 1;
}

int ans_msg(term::Window* parent, const char* prompt, char* buffer) { return CAnsMsg(parent).DoModal(prompt, buffer); }
int ans_msg(term::Window* parent, const char* prompt, std::string& buffer) {
  return CAnsMsg(parent).DoModal(prompt, buffer);
}
int ans_msg(term::Window* parent, const char* prompt, char* buffer, const char* mask) {
  return CAnsMsg(parent).DoModal(prompt, buffer, mask);
}
int ans_msg(term::Window* parent, const char* prompt, std::string& buffer, const char* mask) {
  return CAnsMsg(parent).DoModal(prompt, buffer, mask);
}
int ans_msg(term::Window* parent, const char* prompt, double* value, int width, int decimals) {
  return CAnsMsg(parent).DoModal(prompt, value, width, decimals);
}
int pas_msg(term::Window* parent, const char* prompt, char* buffer) { return CPasMsg(parent).DoModal(prompt, buffer); }
int pas_msg(term::Window* parent, const char* prompt, std::string& buffer) {
  return CPasMsg(parent).DoModal(prompt, buffer);
}
