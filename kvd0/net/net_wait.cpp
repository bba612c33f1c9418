/*
 * Supplies the callback that a transfer calls while it runs, and the status display around it. An
 * operation calls tick before it starts and finish after it ends; in between, the callback shows
 * the waiting text once and polls the boxes for Cancel. cancelled holds until the next tick call
 * clears it.
 */
#include "net_wait.h"

#include <unistd.h>

#include <chrono>

#include "net_settings.h"
#include "platform/codepage/codepage.h"
#include "platform/term/app.h"

namespace net {

void Waiter::show(const std::string& text, CProgressDlg* progress) {
  lastStatus = text;
  if (silent) return;
  if (progress && progress->exists()) {
    progress->SetStatus(text.c_str());
    return;
  }
  if (!box_) {
    box_ = std::make_unique<CInterSta>(326);
    box_->SetHTTP_ADDR(host_.c_str());
    box_->Create(owner_);
  }
  box_->SetStatus(text.c_str());
}

inet::Tick Waiter::tick(int action, CProgressDlg* progress, std::function<void(const inet::Progress&)> onProgress) {
  cancelled = false;
  // The flag is shared, so copies of the callback still show the text just once per operation. The
  // callback also keeps this and progress, which must outlive its use.
  auto shown = std::make_shared<bool>(false);
  return [this, action, progress, onProgress, shown](const inet::Progress& p) {
    if (onProgress) onProgress(p);
    if (!*shown && p.elapsedMs >= settings().statusAfterMs) {
      *shown = true;
      show(cp::tr("等待主機回應中....") + std::to_string(action), progress);
    }
    if (!silent) {
      bool cancel = false;
      if (progress && progress->exists() && progress->CheckCancelButton()) cancel = true;
      if (box_ && box_->CheckCancelButton()) cancel = true;
      if (cancel) {
        cancelled = true;
        // False asks the transfer to stop; cancelled records that the user was the reason.
        return false;
      }
    }
    return true;
  };
}

void Waiter::finish(const inet::Result& r, int action) {
  if (r.status == inet::Status::timedOut) {
    show(cp::tr("回應逾時﹐作業中止.....") + std::to_string(action), nullptr);
    if (!silent) waitSeconds(settings().lingerS);
  }
  end();
}

// Destroying the CInterSta also closes its window.
void Waiter::end() { box_.reset(); }

void waitSeconds(int n) {
  term::App* app = term::App::current();
  if (!app || n <= 0) return;  // nothing is shown to wait for
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(n);
  while (std::chrono::steady_clock::now() < until) {
    app->pump();
    usleep(50 * 1000);
  }
}

}  // namespace net
