// The progress box of long jobs and the splash window.
//
// CProgressDlg is modeless: the job creates it, then drives the bar and asks between records
// whether Cancel was pressed. SetPos, OffsetPos, StepIt and CheckCancelButton first handle the
// keys already waiting (term::App::pump), so the box's Cancel (the button, Esc) works while the
// job holds the program; only the box takes those keys (the windows below it are disabled while
// it lives). Cancel only marks the box; the job decides when to stop.
//
// CSplashWnd shows a text banner centred on the screen until 750 ms have passed or a key is
// pressed; that key ends it and is not passed on.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/term/key.h"
#include "platform/term/window.h"

class CProgressDlg {
 public:
  // captionId: 299 "資料處理中..." (also for 0), 325 "索引檔維護....", 326 "資料處理中....",
  // 327 "更新版本....".
  explicit CProgressDlg(unsigned captionId = 0);
  ~CProgressDlg();
  CProgressDlg(const CProgressDlg&) = delete;
  CProgressDlg& operator=(const CProgressDlg&) = delete;

  // Shows the box over the top window (parent may be null); nonzero when it exists. Without a
  // running window system it gives 0 and the job runs without it (the calls below still count).
  int Create(term::Window* parent = nullptr);
  void SetRange(short lower, short upper);
  void SetRange32(int lower, int upper);
  int SetStep(int step);  // gives the previous step
  // Each gives the previous position.
  int SetPos(int pos);
  int OffsetPos(int delta);
  int StepIt();
  void SetStatus(const char* text);
  // 1 when Cancel was pressed since the last call, else 0; the mark is cleared.
  int CheckCancelButton();
  // Closes the box (the window below takes input again); the destructor does it too.
  void DestroyWindow();

  int GetPos() const { return pos_; }
  const std::string& percentText() const { return percent_; }
  bool exists() const { return open_; }

 private:
  class Box;
  void pump();
  void update();
  std::unique_ptr<Box> box_;
  std::string caption_;
  int lower_ = 0, upper_ = 101, step_ = 10, pos_ = 0;
  bool cancel_ = false, open_ = false;
  std::string percent_;
};

class CSplashWnd {
 public:
  // The process-wide switch (the command line may turn the splash off).
  static void EnableSplashScreen(bool enable);
  // The banner lines (code-page texts) shown for a picture id; a picture without a banner shows
  // nothing.
  static void SetBanner(unsigned id, std::vector<std::string> lines);
  // Shows the splash of picture id when enabled and none is up, and returns when it has ended
  // (750 ms or a key, which is not passed on).
  static void ShowSplashScreen(term::Window* parent, unsigned id = 100);
  // True when k ended a splash that is up (k is then done); false otherwise.
  static bool PreTranslateAppMessage(const term::Key& k);

 private:
  class Wnd;
  static bool enabled_;
  static Wnd* shown_;
  static std::map<unsigned, std::vector<std::string>>& banners();
};

// interface settled
