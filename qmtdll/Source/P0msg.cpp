// Message boxes, the internal-error box and the tones (see P0msg.h).
#include "P0msg.h"

#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "P0glob.h"
#include "P0proc.h"
#include "platform/codepage/codepage.h"
#include "platform/term/app.h"
#include "platform/term/clipboard.h"
#include "platform/term/dialogs.h"

namespace qmt {
namespace {

// Builds each message as a Box and hands it to show, which tries the installed presenter, then the
// window system, then the console. Waits, status text and tones go through the same g_ui, with
// fallbacks of their own. The other shared state is g_internalErrors: it turns a second u0error
// into endProcess, which closes the tables before the process stops.
Ui g_ui;
int g_internalErrors = 0;

const char* buttonsText(Buttons b) {
  switch (b) {
    case Buttons::yesNoCancel: return "[Y]es [N]o [C]ancel";
    case Buttons::yesNo: return "[Y]es [N]o";
    default: return "[O]K";
  }
}

// Turns the default button's 0-based position into an answer: msg level 2 sets position 2, which
// gives IDCANCEL. The modulo keeps a position of 3 or more inside the three-entry table.
int defaultAnswer(const Box& box) {
  static const int kYesNoCancel[] = {IDYES, IDNO, IDCANCEL};
  switch (box.buttons) {
    case Buttons::yesNoCancel: return kYesNoCancel[box.defaultButton % 3];
    case Buttons::yesNo: return box.defaultButton == 0 ? IDYES : IDNO;
    default: return IDOK;
  }
}

// Without a screen: the box on standard error, the answer from the terminal when there is one,
// else the default button.
int consoleBox(const Box& box) {
  std::fprintf(stderr, "%s%s\n", cp::toUtf8(box.text).c_str(), buttonsText(box.buttons));
  int answer = defaultAnswer(box);
  // Input that is no terminal is left unread, so a piped run gets the default button and its input
  // stays whole.
  if (!isatty(STDIN_FILENO)) return answer;
  char line[64];
  if (!std::fgets(line, sizeof line, stdin)) return answer;
  // Setting bit 0x20 folds ASCII capitals: 'Y' (0x59) becomes 'y' (0x79). An empty line, or a
  // letter whose button the box lacks, gives the default.
  switch (line[0] | 0x20) {
    case 'y': return box.buttons == Buttons::ok ? answer : IDYES;
    case 'n': return box.buttons == Buttons::ok ? answer : IDNO;
    case 'c': return box.buttons == Buttons::yesNoCancel ? IDCANCEL : answer;
    default: return answer;
  }
}

// The terminal's message box, when the program runs the window system.
int terminalBox(term::App& app, const Box& box) {
  // Indexed by the Icon value, so the order must follow that enum: exclamation, information,
  // question, stop.
  static const term::Level kLevels[] = {term::Level::Warning, term::Level::Info,
                                        term::Level::Question, term::Level::Error};
  term::Buttons buttons = box.buttons == Buttons::yesNoCancel ? term::Buttons::YesNoCancel
                          : box.buttons == Buttons::yesNo     ? term::Buttons::YesNo
                                                              : term::Buttons::Ok;
  std::string text = box.text;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  int answer = term::messageBox(app, text, {}, kLevels[static_cast<int>(box.icon)], buttons,
                                box.defaultButton);
  return answer < 0 ? defaultAnswer(box) : answer;  // the input ended
}

int show(const Box& box) {
  // Copied before the box goes up, since the calls below return only once it is answered.
  if (box.copyable) copyToClipboard(box.text);
  if (g_ui.box) return g_ui.box(box);
  if (term::App* app = term::App::current()) return terminalBox(*app, box);
  return consoleBox(box);
}

void tone(int hz, int ms) {
  if (hz <= 0 || ms <= 0) return;
  if (g_ui.beep) {
    g_ui.beep(hz, ms);
    return;
  }
  if (isatty(STDERR_FILENO)) std::fputc('\a', stderr);
  // The pause stands in for the tone's length, so a tune keeps its tempo where only the bell
  // sounds.
  usleep(static_cast<useconds_t>(ms) * 1000);
}

}  // namespace

Ui setUi(Ui ui) {
  // The whole struct is replaced, not merged: a member empty in the new one loses its old handler.
  // Passing the returned value to setUi again restores the former state.
  Ui old = std::move(g_ui);
  g_ui = std::move(ui);
  return old;
}
const Ui& ui() { return g_ui; }
int internalErrors() { return g_internalErrors; }

int waitKey(int ms) {
  if (g_ui.key) return g_ui.key(ms);
  if (term::App* app = term::App::current()) {
    std::optional<term::Key> k = app->terminal().read(ms);
    if (!k) {
      // Sleeping the full time keeps a caller that polls in a loop from spinning once the terminal
      // is closed.
      if (app->terminal().closed()) usleep(static_cast<useconds_t>(ms) * 1000);  // no more keys
      return -1;
    }
    return k->is(term::KeyCode::Esc) ? 27 : 1;
  }
  // With neither presenter nor window system no key is read: the time passes and Esc cannot end
  // the wait.
  usleep(static_cast<useconds_t>(ms) * 1000);
  return -1;
}

void showStatus(const std::string& text) {
  if (g_ui.status) {
    g_ui.status(text);
    return;
  }
  term::App* app = term::App::current();
  term::Window* top = app ? app->top() : nullptr;
  if (!top) return;
  // A pop-up (a progress box, a pick list) draws no status line: the text goes to the frame
  // below it, whose status line stays in view.
  const auto& stack = app->stack();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    if ((*it)->kind() == term::Window::Kind::Frame) {
      top = *it;
      break;
    }
  // the wait's text stands in the message pane; the text it covered comes back after
  static std::string covered;
  // Static because showing and clearing are separate calls: the first stores the pane's text, the
  // second, with an empty text, puts it back.
  if (!text.empty()) covered = top->status().text(0);
  top->status().setText(0, text.empty() ? covered : text);
  app->redraw();
}

void copyToClipboard(const std::string& text) {
  if (g_ui.clipboard)
    g_ui.clipboard(text);
  else if (term::App::current())
    term::clipboard::put(text);
}

void endProcess(Code4* cb, int status, const char* lastWords) {
  if (!cb) cb = engine();
  if (cb) {
    // The tables are flushed and closed before the last words appear, so their data does not wait
    // for someone to answer a box.
    code4flush(cb);
    code4close(cb);
  }
  removeOwnWorkFiles();
  if (lastWords) {
    if (g_ui.fatal)
      g_ui.fatal(lastWords);
    else if (term::App* app = term::App::current())
      term::messageBox(*app, lastWords, {}, term::Level::Error);
    else
      std::fprintf(stderr, "%s\n", cp::toUtf8(lastWords).c_str());
  }
  // _Exit runs no destructors or atexit handlers, so an ObjStru still alive does not reach for the
  // engine closed above. Whatever must be tidied has to be done before this line.
  std::_Exit(status);
}

int noteHz(int note) {
  if (note < 1 || note > 92) return 0;
  // Twelve notes make an octave around note 54: note 66 gives 880, and note 55 gives 466.16,
  // returned as 466.
  double hz = 440.0 * std::pow(2.0, (note - 54) / 12.0);
  return static_cast<int>(std::floor(hz * 100.0) / 100.0);
}

}  // namespace qmt

using qmt::Box;
using qmt::Buttons;
using qmt::Icon;

int msg(int level, const char* text, ...) {
  std::string joined;
  va_list ap;
  va_start(ap, text);
  // The closing null pointer is required; without it va_arg reads past the arguments. Only one "#"
  // is dropped, so "##a" shows as "#a".
  for (const char* t = text; t; t = va_arg(ap, const char*)) {
    joined += t[0] == '#' ? t + 1 : t;
    joined += '\n';
  }
  va_end(ap);
  Box box;
  box.text = std::move(joined);
  switch (level) {
    case 1: box.icon = Icon::information; break;
    case 2:
      box.buttons = Buttons::yesNoCancel;
      box.icon = Icon::question;
      box.defaultButton = 2;
      break;
    case 3: box.icon = Icon::stop; break;
    default: box.icon = Icon::exclamation; break;
  }
  return qmt::show(box);
}

int yn_msg(const char* text) {
  Box box;
  box.text = std::string(text ? text : "") + "\n";
  box.buttons = Buttons::yesNo;
  box.icon = Icon::question;
  box.defaultButton = 1;
  return qmt::show(box) == qmt::IDYES ? 1 : 0;
}

int u0error(int code, const char* text1, const char* text2) {
  if (qmt::g_internalErrors != 0)
    qmt::endProcess(nullptr, 1, cp::tr("請將之前錯誤訊息，告知設計人員。").c_str());
  // Counted before the box is shown, so an error raised while it is up ends the process instead of
  // opening a second box.
  ++qmt::g_internalErrors;
  char folder[4096];
  if (!getcwd(folder, sizeof folder)) folder[0] = '\0';
  // Place and version come from globals, so cur_file and cur_line must be set before the call.
  // text2 is shown only when text1 is given too.
  const std::pair<const char*, std::string> rows[] = {
      {"程序名稱 :", cur_file},
      {"來源ＩＤ :", cur_id},
      {"行    號 :", std::to_string(cur_line)},
      {"錯誤代碼 :", std::to_string(code)},
      {"資 料 夾 :", folder},
      {"除錯資訊1:", debug_info},
      {"除錯資訊2:", text1 ? text1 : ""},
      {"          ", text1 && text2 ? text2 : ""},
      {"版 次 別 :", version_no},
  };
  std::vector<std::string> lines;
  for (const auto& [label, value] : rows) {
    std::string line = cp::tr(label) + value;
    lines.push_back(line.substr(0, cp::cutPos(line, 79)));
  }
  lines.push_back(cp::tr("＜按CTRL+C可複製以上訊息＞"));
  Box box;
  for (const std::string& l : lines) box.text += l + "\n";
  box.icon = Icon::stop;
  box.copyable = true;
  qmt::show(box);
  return 0;
}

void errInfo(const char* text, int code) {
  struct Row {
    int code;
    std::vector<const char*> lines;
  };
  static const Row kRows[] = {
      {-50, {"鎖檔錯誤!", "可能檔案被其他使用者鎖死", "-50"}},
      {-60, {"開檔錯誤!", "可能FILES=?不足", "請設CONFIG.SYS之FILES=40", "-60"}},
      {-70, {"資料檔格式有問題!", "資料檔可能已損壞"}},
      {-200, {"資料檔格式有問題!", "資料檔可能已損壞"}},
      {-100, {"資料搜尋錯誤!", "可能索引檔有問題", "請先進行檔案維護之重建作業,再試", "-100"}},
      {-120, {"檔案寫入錯誤開檔錯誤!", "可能硬碟剩餘空間不足", "請清除不用之資料,再試", "-120"}},
      {-210, {"資料檔欄位名稱不符!", "請先進行檔案維護之更版作業,再試!", "-210"}},
      {-310, {"索引檔格式有問題!", "可能索引檔已損壞!", "-310"}},
      {-330, {"相關索引檔不存在!", "請先進行檔案維護之檢查,再試!", "-330"}},
      {-920, {"傳統記憶體可用資源不足!", "請調整CONFIG.SYS及AUTOEXEC.BAT", "-920"}},
  };
  if (isatty(STDERR_FILENO)) std::fputc('\a', stderr);
  std::vector<std::string> lines{text ? text : ""};
  char number[16];
  std::snprintf(number, sizeof number, "%5d", code);
  const Row* row = nullptr;
  for (const Row& r : kRows)
    if (r.code == code) row = &r;
  if (row)
    for (const char* l : row->lines) lines.push_back(l[0] == '-' ? std::string(l) : cp::tr(l));
  // The rows for -70 and -200 hold no number, so it is added here, as for a code without a row:
  // -999 shows the caller's text, then " -999".
  if (!row || code == -70 || code == -200) lines.emplace_back(number);
  std::string joined;
  for (const std::string& l : lines) joined += l + "\n";
  Box box;
  box.text = joined;
  qmt::show(box);
}

void SOUND1(int note, int length) { qmt::tone(qmt::noteHz(note), length * 1000 / 18); }

void y4Beep(int kind) {
  if (kind == 1) qmt::tone(1864, 55);
  if (kind == 2) {
    for (int hz : {523, 392, 329}) qmt::tone(hz, 55);
    qmt::tone(261, 500);
  }
}

void note_song() {
  for (int hz : {523, 392, 440, 330, 349}) qmt::tone(hz, 500);
  qmt::tone(330, 250);
  qmt::tone(296, 250);
  qmt::tone(262, 1000);
}

// Plays one step of a 24-step tune, blocking for its length when no presenter takes the tone;
// other numbers return at once without a pause.
void song(int number) {
  int hz = 0, ms = 555;
  switch (number) {
    case 2: case 9: case 15: case 21: hz = 622; break;
    case 3: case 16: hz = 622; ms = 1111; break;
    case 4: case 10: case 17: hz = 659; break;
    case 5: case 8: case 18: hz = 554; break;
    case 6: case 19: hz = 554; ms = 1111; break;
    case 7: case 20: hz = 493; break;
    case 13: hz = 739; ms = 1111; break;
    case 24: hz = 493; ms = 1666; break;
    case 1: case 11: case 12: case 14: case 22: case 23: hz = 739; break;
    default: return;
  }
  qmt::tone(hz, ms);
}

// Never returns. Steps 25 to 30 are silent and take no time in song, so the tune restarts straight
// after step 24.
void sbee() {
  for (;;)
    for (int n = 1; n <= 30; ++n) song(n);
}
