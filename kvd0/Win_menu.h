// WinMenu: the frame window of the main program's menus (the main menu and the other-reports
// menu), on the frame base WinFram. It shows a grid of big push buttons, one per menu item, each
// placed at a cell of the menu's grid and labelled with the item's text; the deriving menu paints
// its captions and lines (dspScr) and handles the items' commands.
//
// A button is chosen by Enter or Space on it, by a click, or by its mnemonic (the character after
// "&"; of two buttons with one mnemonic the first wins); the arrows move between the buttons (Up
// and Down in list order, wrapping as Tab does; Left and Right to the nearest button of the
// nearest column on that side). Choosing sends the item's command id, 400 + the item's number, to
// the menu's onCommand. Items are numbered in the order of add(); a label whose second character
// is a blank ("& ") makes no button but still takes its number.
//
// Esc asks to close: the main menu (mainFlag 1) asks "是否確定脫離?" first, No keeping it open
// with the focus where it was; the other-reports menu closes at once. F5 is taken and ignored. The
// menu runs modally (term::App::runModal keeps the window below it disabled) and never deletes
// itself.
//
// Cells: a column is one cell and a row one line, so the pixel metrics of the Windows screens
// (cell widths, font heights, the AutoFont scaling, the centring of a maximised grid) reduce to
// one cell; the terminal window centres the grid on the screen. The big font is bold.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Win_fram.h"
#include "platform/term/button.h"

class WinMenu : public WinFram {
 public:
  // nID: window number (406 main menu, 440 other-reports menu; its title is string nID); parent:
  // the owner (may be null); mainFlag 1: the main menu (closing question); cols x rows: the grid;
  // fontPt, pitchNum, pitchDen: kept without effect; bannerCols x bannerRows: the banner box of
  // the default painting.
  WinMenu(unsigned nID, term::Window* parent, int mainFlag, int cols, int rows, int fontPt, int pitchNum,
          int pitchDen, int bannerCols, int bannerRows);
  ~WinMenu() override;

  // One menu item at a cell; label: code-page text with "&" before its mnemonic (copied).
  void add(int row, int col, const char* code, const char* label, int a, int b);
  // Makes the buttons of every item once the list is built; the focus goes to the first.
  void createItems();
  // Gives the focus to the button of the last chosen item (the first item's when it has none).
  void SetItemFocus();
  // While the list is built the number of the next item; afterwards the index of the last chosen
  // item (0 = command 400), which the menu's handler sets.
  int itemIndex() const { return itemIdx; }
  void setItemIndex(int i) { itemIdx = i; }
  int buttonCount() const { return int(items.size()); }
  term::Button* buttonOf(int id) const;  // null for an id without a button

  // The frame with its one-pane status line, then the splash of picture splashBitmap. 0.
  virtual int Create1(unsigned splashBitmap);
  // The default painting: the banner box with the version and the system title.
  void dspScr(term::Canvas& dc) override;
  // The system title, at row 2, column 20.
  virtual void SayTitle(term::Canvas& dc);
  // A box of w x h cells with its top-left cell at (row, col).
  void Create3dBox(term::Canvas& dc, int col, int row, int w, int h) { Draw3dBox(dc, col, row, w, h - 1); }

  // The main menu asks first; then the loop ends with modalRet.
  void OnClose() override;

  int mainFlag, bannerCols, bannerRows;

 protected:
  bool preKey(const term::Key& k) override;

 private:
  struct Item {
    int row, col;
    std::string code, label;
    std::unique_ptr<term::Button> button;
    int id;
    int a, b;
  };
  term::Button* arrowTarget(const term::Key& k) const;

  std::vector<Item> items;
  int itemIdx = 0;
};
