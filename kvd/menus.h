// The two menus of the program: the main menu Q00 (window 406) and the other-reports menu Q98
// (440), both WinMenu frames whose items come from the dispatch table (dispatch.h).
#pragma once

#include <span>

#include "Win_menu.h"
#include "dispatch.h"

namespace kvd {

// Commands of the menus' own bar, each with a key in the key bar.
enum : int {
  kCmdExit = 96,        // 結束: the closing question follows
  kCmdAbout = 97,       // 關於本軟體
  kCmdOnline = 346,     // 連線及更版 (the online services)
  kCmdAutoFont = 40002, // 自動調整字型大小
};

// What the two menus share: the items from their table, the menu bar, the dispatch of an item.
class KvdMenu : public WinMenu {
 public:
  KvdMenu(unsigned nID, CWnd* parent, int mainFlag, std::span<const MenuRow> rows);
  // Creates the window and its items, runs it modally, gives the modal result.
  virtual int runMenu();
  // The frame, its splash and its item buttons. 0.
  virtual int creMenu();
  virtual void befItem() {}
  virtual void intItem();
  // Runs the item of command id (400 + its number).
  virtual void choItem(int id) = 0;

  void onCommand(int id) override;
  int colBase = 0;

 protected:
  // The action of a row: its module, or the message that it is not built yet.
  void runRow(const MenuRow& r);
  // Frame-level lines and captions at the cells of the menu's grid.
  void drawGroups(term::Canvas& dc, int captionRow1, int captionRow2, int bottomRow,
                  const char* const captions[6]);
  std::span<const MenuRow> rows;

 private:
  void buildBar();
  void autoFontLabel();
  term::Menu* helpMenu = nullptr;
};

class Q00 : public KvdMenu {
 public:
  explicit Q00(Code4* code, CWnd* parent = nullptr);
  void choItem(int id) override;
  // The data-version check: true when the data folder's version is the program's.
  bool chkVer();
  void dspScr(term::Canvas& dc) override;
  void SayTitle(term::Canvas& dc) override;
};

class Q98 : public KvdMenu {
 public:
  Q98(Code4* code, CWnd* parent);
  void choItem(int id) override;
  void dspScr(term::Canvas& dc) override;
  void SayTitle(term::Canvas&) override {}
};

// Builds the main menu on its stack and runs it until it closes.
void runMain(Code4* code, CWnd* parent);

}  // namespace kvd
