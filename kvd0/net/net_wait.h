// The wait of one transport operation, shared by pvoSession and CFTPclient: after
// settings().statusAfterMs the text "等待主機回應中...." and the action number show once (in the
// transfer's progress box when one is up, else in a CInterSta over the owner, its address line
// the host); Cancel in either box cancels; a time-out shows "回應逾時﹐作業中止....." and the
// action number for settings().lingerS seconds. Nothing shows while silent.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "InterSta.h"
#include "Prog_dlg.h"
#include "platform/inet/transfer.h"

namespace net {

class Waiter {
 public:
  Waiter(term::Window* owner, std::string host) : owner_(owner), host_(std::move(host)) {}
  ~Waiter() { end(); }
  void setHost(const std::string& host) { host_ = host; }

  // The tick of one operation with this action number; progress (may be null) is the
  // transfer's box, onProgress sees the bytes moved.
  inet::Tick tick(int action, CProgressDlg* progress = nullptr,
                  std::function<void(const inet::Progress&)> onProgress = {});
  // After the operation: a time-out shows its text and lingers; the status box goes.
  void finish(const inet::Result& r, int action);
  void end();

  bool silent = false;
  bool hide = false;
  bool cancelled = false;    // the user pressed Cancel during the last operation
  std::string lastStatus;    // the last status text shown (code-page text)
  void show(const std::string& text, CProgressDlg* progress);

 private:
  term::Window* owner_;
  std::string host_;
  std::unique_ptr<CInterSta> box_;
};

// Waits n seconds while the boxes take their keys.
void waitSeconds(int n);

}  // namespace net
