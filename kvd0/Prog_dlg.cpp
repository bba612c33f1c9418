/*
 * Drives a modeless progress box from inside a running job and shows a modal splash banner.
 * CProgressDlg keeps range, step, position and the Cancel mark itself and passes range and
 * position on to its Box while one exists, so the calls also count without a box. A position
 * change first pumps waiting keys, then stores the position, then lets update set the bar and the
 * percentage. The Box writes Cancel into the dialog's own flag through a reference, and
 * CheckCancelButton reads and clears it. For the splash, shown_ links the running window with the
 * key filter.
 */
#include "Prog_dlg.h"

#include <algorithm>
#include <cstdio>

#include "platform/codepage/codepage.h"
#include "platform/term/app.h"
#include "platform/term/button.h"
#include "platform/term/progress_bar.h"
#include "platform/term/static_text.h"

namespace {
enum : int { kCancel = 2 };
constexpr int kBoxCols = 40, kBarCols = 32;

const std::string& captionOf(unsigned id) {
  switch (id) {
    case 325: return cp::tr("索引檔維護....");
    case 326: return cp::tr("資料處理中....");
    case 327: return cp::tr("更新版本....");
    default: return cp::tr("資料處理中...");
  }
}
}  // namespace

// The box: the bar and its percentage, the status line and the Cancel button.
class CProgressDlg::Box : public term::Window {
 public:
  // cancel is the dialog's cancel_, held by reference: a press is still there to be read after the
  // box is gone, and the dialog must outlive the box.
  explicit Box(bool& cancel)
      : Window(kBoxCols, 6, Kind::Popup),
        bar(1, 1, kBarCols),
        percent(1, kBarCols + 2, cp::tr(" 0 %"), kBoxCols - kBarCols - 3),
        status(3, 1, {}, kBoxCols - 2),
        cancelButton(5, (kBoxCols - 6) / 2, cp::tr("取消"), 6),
        cancel_(cancel) {
    add(bar);
    add(percent);
    add(status);
    add(cancelButton);
    cancelButton.onPress = [this] { cancel_ = true; };
    commands().add(kCancel, term::key(term::KeyCode::Esc), cp::tr("取消"));
  }
  bool preKey(const term::Key& k) override {
    if (k.is(term::KeyCode::Esc)) {
      cancel_ = true;
      return true;
    }
    return false;
  }
  void onCommand(int id) override {
    if (id == kCancel) cancel_ = true;
  }
  term::ProgressBar bar;
  term::StaticText percent, status;
  term::Button cancelButton;

 private:
  bool& cancel_;
};

CProgressDlg::CProgressDlg(unsigned captionId) : caption_(captionOf(captionId)) {}

CProgressDlg::~CProgressDlg() { DestroyWindow(); }

int CProgressDlg::Create(term::Window* /*parent: the stack's top is disabled*/) {
  term::App* app = term::App::current();
  if (open_) return 1;
  if (!app) return 0;
  // The range and position set before Create are copied into the new bar, so a job may set them
  // first.
  box_ = std::make_unique<Box>(cancel_);
  box_->title = caption_;
  box_->bar.lower = lower_;
  box_->bar.upper = upper_;
  box_->bar.position = pos_;
  app->openModeless(*box_);
  open_ = true;
  return 1;
}

void CProgressDlg::DestroyWindow() {
  if (!open_) return;
  // Cleared first, so a second call, such as the destructor's after an explicit one, returns at
  // once.
  open_ = false;
  term::App* app = term::App::current();
  if (app) {
    const auto& st = app->stack();
    // The box is closed only if it is still on the App's stack; in either case it leaves the stack
    // before reset destroys it.
    if (std::find(st.begin(), st.end(), box_.get()) != st.end()) app->closeModeless(*box_);
  }
  box_.reset();
}

void CProgressDlg::SetRange(short lower, short upper) { SetRange32(lower, upper); }

// The percentage is not worked out again here; it follows with the next SetPos or StepIt.
void CProgressDlg::SetRange32(int lower, int upper) {
  lower_ = lower;
  upper_ = upper;
  if (box_) {
    box_->bar.lower = lower;
    box_->bar.upper = upper;
  }
}

int CProgressDlg::SetStep(int step) {
  int old = step_;
  step_ = step;
  return old;
}

void CProgressDlg::pump() {
  term::App* app = term::App::current();
  if (open_ && app) app->pump();
}

void CProgressDlg::update() {
  if (box_) box_->bar.position = pos_;
  // Equal bounds would divide by zero below.
  if (upper_ == 0 || upper_ == lower_) return;  // no percentage
  // The product is taken in long long, since a distance of 30,000,000 times 100 no longer fits a
  // 32-bit int. With the default range 0 to 101, position 50 gives 5000 / 101 = 49.
  int pct = int((long long)(pos_ - lower_) * 100 / (upper_ - lower_));
  // Past the top the percentage starts over, 150 becoming 50, while exactly 100 stays 100.
  if (pct != 100) pct %= 100;
  char text[16];
  std::snprintf(text, sizeof text, "%d%c", pct, '%');
  if (percent_ != text) {
    percent_ = text;
    if (box_) box_->percent.text = percent_;
  }
}

int CProgressDlg::SetPos(int pos) {
  pump();
  int old = pos_;
  pos_ = pos;
  update();
  return old;
}

// Unlike StepIt, this does not wrap at the upper bound.
int CProgressDlg::OffsetPos(int delta) { return SetPos(pos_ + delta); }

int CProgressDlg::StepIt() {
  pump();
  int old = pos_;
  pos_ += step_;
  // With the defaults, 100 + 10 = 110 passes 101 and becomes 0 + (110 - 101) = 9.
  if (pos_ > upper_) pos_ = lower_ + (pos_ - upper_);  // the bar starts over at the top
  update();
  return old;
}

void CProgressDlg::SetStatus(const char* text) {
  if (box_) box_->status.text = text ? text : "";
}

int CProgressDlg::CheckCancelButton() {
  // Pumped before the mark is read, so an Esc still waiting counts in this call.
  pump();
  bool was = cancel_;
  cancel_ = false;
  return was ? 1 : 0;
}

// The splash: a banner in a box, ended by its timer or by any key.
class CSplashWnd::Wnd : public term::Window {
 public:
  explicit Wnd(const std::vector<std::string>& lines) : Window(1, 1, Kind::Popup), lines_(lines) {
    int w = 0;
    for (const std::string& l : lines_) w = std::max(w, int(l.size()));
    // The longest line in bytes plus two cells on each side, and one row above and below: two
    // lines of 20 and 30 bytes give 34 by 4. paint starts at row 1, column 2 to match.
    resize(w + 4, int(lines_.size()) + 2);
  }
  bool preKey(const term::Key&) override {
    close(0);
    return true;
  }
  void onTimer(int) override { close(0); }
  void paint(term::Canvas& c) override {
    for (std::size_t i = 0; i < lines_.size(); ++i)
      c.text(1 + int(i), 2, lines_[i], term::Palette::popup());
  }

 private:
  std::vector<std::string> lines_;
};

bool CSplashWnd::enabled_ = false;
CSplashWnd::Wnd* CSplashWnd::shown_ = nullptr;

std::map<unsigned, std::vector<std::string>>& CSplashWnd::banners() {
  static std::map<unsigned, std::vector<std::string>> b;
  return b;
}

void CSplashWnd::EnableSplashScreen(bool enable) { enabled_ = enable; }

void CSplashWnd::SetBanner(unsigned id, std::vector<std::string> lines) { banners()[id] = std::move(lines); }

void CSplashWnd::ShowSplashScreen(term::Window* /*parent*/, unsigned id) {
  term::App* app = term::App::current();
  if (!enabled_ || shown_ || !app) return;
  auto it = banners().find(id);
  if (it == banners().end() || it->second.empty()) return;  // no picture: no splash
  Wnd w(it->second);
  // shown_ points at a local window, so it must be cleared before this function returns. While it
  // is set, a nested call shows no second splash.
  shown_ = &w;
  app->startTimer(w, 750, false);
  app->runModal(w);
  shown_ = nullptr;
  app->redraw();
}

bool CSplashWnd::PreTranslateAppMessage(const term::Key& k) {
  // A resize or an empty key event is no key press and leaves the splash up.
  if (!shown_ || k.code == term::KeyCode::Resize || k.none()) return false;
  shown_->close(0);
  return true;
}
