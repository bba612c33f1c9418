// The print-abort box CAbPrnt: a small modeless box shown while a print job runs. It names the
// job, shows the current and the last page, and stops the job with its button "中斷列印" (Enter
// or Space on it) or when it is closed (Esc): either sets bUserAbort1 and takes the box away, and
// the run ends at its next record. While the box is up the window below it takes no input.
//
// The running job calls pump() between pages (the abort procedure): it handles the keys that
// are waiting, so the button works while the job draws.
#pragma once

#include <string>

#include "platform/term/button.h"
#include "platform/term/window.h"

class CAbPrnt : public term::Window {
 public:
  CAbPrnt();  // shown at once when a window system runs; bUserAbort1 = 0
  ~CAbPrnt() override;

  void setName(const std::string& cpText);      // the report or document name
  void setLastPage(const std::string& cpText);  // at most 5 characters
  void setCurPage(int page);
  // Handles the waiting keys; false once the user stopped the job.
  bool pump();
  // Takes the box away (the end of the job); nothing when it is gone already.
  void closeBox();
  bool isUp() const { return up_; }

  bool onKey(const term::Key& k) override;
  void paint(term::Canvas& c) override;

 private:
  void stop();
  term::Button stop_;
  std::string name_, last_, cur_;
  bool up_ = false;
};
