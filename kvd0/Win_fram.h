// WinFram: what every frame window of the system shares (the one-record form WinInpt, the pop-up
// WinPopu, the sheet WinShet, the processing window WinProc, the report window WinPrnt, the menu
// window WinMenu).
//
// A frame is a terminal window (term::Window, run modally on the App's stack: while it is open
// the window below it, its parent, takes no input) and a CodGeni bound to the process's engine
// instance. Its grid is cols x rows cells; a cell is a column and a row (no pixels: getpW(c) = c,
// getpH(r) = r). The toolbar of the system is the key bar: every command sits in the window's
// command table with its key, and a command whose "button" is hidden (dudModStat) is disabled
// and gone from the key bar. The status line has a message pane (w4 / w4clear / proMsg) and a
// pane for the mode word.
//
// Fields: the module hands its array of scrfid_st (Win_fid.h) to the frame (setFields), then
// calls Wg4(i) for each; the frame keeps the control of each field and runs the field cycle:
//   focus moves (Enter, Tab, Down next; Up, Shift+Tab previous) -> fidChang(): the field left is
//   read back (getFidText) and checked (chkFid; 1 refuses and the focus goes back), then the
//   field entered gets befScrGet, scrGet, afterScrGet. Moving onto the "..." button right after
//   a field reads it without checking it.
// Keys: Esc leaves a mode (escPrc) or closes the window outside one; in a mode a typed character
// goes only to the field (letters are record commands only in browse mode); Ctrl keys, function
// keys and F10 (menu bar) reach the command table in every mode.
//
// Closing: OnClose asks "是否確定脫離?" in a mode, then ends the modal loop with modalRet; the
// entry that made the window destroys it after DoModal returns. No frame deletes itself.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CodGeni.h"
#include "Win_fid.h"
#include "platform/term/app.h"
#include "platform/term/window.h"

// Command ids the frames share (the record commands of the forms and sheets, the report and
// processing commands, the file menu).
enum : int {
  ID_ESC = 300, ID_ADD = 301, ID_INQ = 302, ID_MOD = 303, ID_DEL = 304, ID_CPY = 305,
  ID_CHG = 306, ID_HED = 307, ID_TAL = 308, ID_UPK = 309, ID_DNK = 310, ID_PUP = 311,
  ID_PDN = 312, ID_WRT = 313, ID_WRT_ADD = 314, ID_WRT_INQ = 315, ID_WRT_MOD = 316,
  ID_PLIST = 317, ID_DELLIN = 320, ID_SCR = 321, ID_PRT = 322, ID_RUN = 341,
  ID_EXIT = 96, ID_HELP_INDEX = 97, ID_CONTEXT_HELP = 57669,
};

// The field messages of the frames, kept as numbers for the modules that compare them.
enum : unsigned { WM_USER_FIDFOCUS = 0x0400 + 1, WM_USER_FIDCHANGED = 0x0400 + 4 };

// The idle text of the status line and the window titles are strings of the main program
// (title: string nID). The program registers them at start; an unregistered number gives "".
inline constexpr unsigned kIdleTextId = 57345;

// The text with gap blanks after every character but the last (a two-byte character counts as
// one; the walk stops at a byte that begins no character), blank-padded to width bytes and cut
// there on a character boundary. The main program spaces out the firm name with (name, 1, 36).
std::string add_space(std::string_view text, int gap, int width);
void add_space(std::string& text, int gap, int width);

class WinFram : public term::Window, public CodGeni {
 public:
  // nID: window number (title string nID; field-help context 0x20000 + nID); parent: the window
  // that opened this one (may be null); cols x rows: the grid; fontPt, pitchNum / pitchDen: the
  // screen font and row pitch of the Windows screens, kept as settings without effect;
  // toolbarId: the toolbar (key bar) number, normally nID.
  WinFram(unsigned nID, term::Window* parent, int cols, int rows, int fontPt, int pitchNum, int pitchDen,
          unsigned toolbarId);
  ~WinFram() override;

  // ---- resources of the main program ------------------------------------------------------
  static void setString(unsigned id, std::string cpText);
  static const std::string& getString(unsigned id);  // "" when not registered
  // Field help: the program installs what shows help for a context number (0x20000 + nID) and
  // the field index under it (-1: the window as a whole). Without one the status line names it.
  static void setHelpHandler(std::function<void(unsigned context, int field, WinFram& w)> h);

  // ---- life ---------------------------------------------------------------------------------
  // Sets the window up: title, status panes, the file commands (Ctrl+E exit, F1 / Shift+F1 field
  // help); parentOff = 1 when a parent was given. 0 (the terminal cannot fail here).
  virtual int Create1();
  // Runs the window's modal loop on the App (the parent takes no input meanwhile); returns the
  // result the loop ended with (modalRet), -1 when the input ended first.
  int DoModal();
  virtual void OnClose();     // the question in a mode, then the loop ends with modalRet
  virtual void OnFileExit();  // command 96: modalRet = 0, then OnClose
  virtual void OnDestroy() {}  // the modules' destroy handlers call it after their free

  // ---- cell geometry and drawing -------------------------------------------------------------
  virtual void CalFontHeight() {}  // metrics are one cell; kept for the modules that override it
  void Wsize(int kind);            // 2: the large (bold) font for the next Say texts; else normal
  int getpW(int col) const { return col * colW; }
  int getpH(int row) const { return row * rowH + toolH; }
  // A code-page text at a cell, one column per byte (a two-byte character takes two columns).
  void Say(term::Canvas& dc, int row, int col, std::string_view text);
  void SayLabel(term::Canvas& dc, int row, int col, std::string_view text) { Say(dc, row, col, text); }
  // Prompt colour of the next Say texts: 1 normal, 2 emphasis (red), 3 blue; others unchanged.
  void Wcolor(int kind);
  // The same with the drawing context first, as the modules write them.
  void Wsize(term::Canvas& dc, int kind) { (void)dc, Wsize(kind); }
  void Wcolor(term::Canvas& dc, int kind) { (void)dc, Wcolor(kind); }
  // A titled frame over the cells (row1, col1) to (row2, col2), drawn with the fixed texts.
  void GroupBox(int row1, int col1, int row2, int col2, std::string_view text);
  void FillRect(term::Canvas& dc, int col1, int row1, int col2, int row2, std::optional<term::Attr> brush);
  void DrawEdge(term::Canvas& dc, int col1, int row1, int col2, int row2);
  void Draw3dBox(term::Canvas& dc, int col, int row, int width, int height);
  // The module's fixed texts, drawn whenever the window is drawn.
  virtual void dspScr(term::Canvas& dc) { (void)dc; }
  virtual void dspScr() {}

  // ---- status line and key bar (toolbar) ----------------------------------------------------
  void w4(const char* text) override { proMsg(text); }
  void w4clear() override;
  virtual void proMsg(const char* text);  // the message pane (shown at once)
  void updModStr(int mode);               // curMode, the mode word, modesPrc of old and new mode
  virtual std::string modeWord(int mode) const;  // "....", "新增", "查詢", "修改", "拷備", "改號"
  virtual void afterChgMod() {}
  // Hides (1) or shows (0) the "toolbar button" of a command: it is enabled exactly when shown.
  void dudModStat(int cmdId, int hide);
  void updToolBar(int mode);
  virtual void modesPrc(int mode, int hide) { (void)mode, (void)hide; }
  // A command of the window: key, alternative key (for keys a terminal may not deliver) and key
  // bar label. toolbar: it has a "button" (dudModStat shows and hides it); else updMeuSta
  // enables it.
  term::Command& addCmd(int id, term::Key key, std::string label, term::Key alt = {}, bool toolbar = true);
  bool hasTool(int id) const;
  // The record commands of the one-record form and of the sheet with their keys, and their
  // menus: Esc 300; the letters A I M D Y G H T U N B C for 301-312 (either case); Ctrl+W for
  // 313 (not in the key bar: 314-316 show it by mode); Ctrl+F1 or F2 317; Ctrl+E 96; F1 or
  // Shift+F1 field help. lineCmds adds Ctrl+U 320 "刪列" (delete the current line).
  void addRecCmds(bool lineCmds);
  // The enabling pass after every event: commands without a button (313, 317, 320) are enabled
  // exactly in a mode; the buttons keep what dudModStat set.
  virtual void updMeuSta();

  // ---- fields (Win_fid.h) -------------------------------------------------------------------
  void setFields(scrfid_st* arr, int count);
  virtual scrfid_st* fidAt(int i);  // null outside 0 .. fidCount - 1
  virtual void Wg4(int i);  // makes (or sets up again) the control of field i
  virtual void preFidStyle(int i, unsigned& style) { (void)i, (void)style; }
  virtual void afterCreateFid(int i) { (void)i; }
  void dropFid(int i);  // removes and frees the control the frame made for field i
  virtual void setFidText(int i, int flag);
  virtual void getFidText(int i);
  virtual void chkChang(int i);  // changed = 1 when the control differs from the value
  virtual void chgAttrib(int i, char attr);
  virtual int wndToScrt(const term::Control* control);
  // The field a control shows (here its own; the sheet's line controls show other lines).
  virtual int getScr_t(const term::Control* control) { return wndToScrt(control); }
  virtual void setFidFocus(term::Control* control);
  virtual term::Control* GetNextDlgTabItem1(const term::Control* control, int previous);
  virtual void fidChang();
  virtual void setScr_t(int i);
  virtual void SetItemFocus();  // the control of curFid takes the focus
  virtual void befScrGet(int i) { (void)i; }
  virtual void scrGet(int i) { (void)i; }
  virtual void afterScrGet(int i);
  virtual int chkFid(int i) { (void)i; return 0; }
  // Nonzero keeps Enter, Up or Down for the control itself.
  virtual int wantEnter(const term::Key& k) { (void)k; return 0; }
  virtual void dspFid(int onlyLocked);
  // Enables (in a mode) or disables (browse) the controls of the fields that are not locked.
  void enableFids(bool on);
  // The colour of field i's control: null leaves the terminal's (white; yellow with the focus;
  // cyan when disabled). Negative numbers red on white; a disabled field that is not locked
  // white; a negative number in a disabled field yellow.
  virtual std::optional<term::Attr> OnCtlColor(int i);
  void clearCho();  // every mark of the current table blanked (markFld over markTag)
  // The end of a module's work on its tables: the shared relation and expression freed, the
  // snapshot of the table states discarded, every table of the engine instance closed, and the
  // data folder current again (by way of the temporary-file folder of the work files).
  void closeModuleTables();

  // ---- keys -----------------------------------------------------------------------------------
  // Moves the focus for Tab (Shift: back), Enter, Down (next) and Up (back); true when handled.
  virtual bool OnKeyDown(const term::Key& k);
  virtual void escPrc();  // Esc: by default modalRet = 0 and OnClose
  // The record commands (300-320), routed by choSet; empty here, the forms and sheets fill them.
  virtual void addPrc() {}
  virtual void inqPrc() {}
  virtual void modPrc() {}
  virtual void delPrc() {}
  virtual void cpyPrc() {}
  virtual void chgPrc() {}
  virtual void hedPrc() {}
  virtual void talPrc() {}
  virtual void upkPrc() {}
  virtual void dnkPrc() {}
  virtual void pupPrc() {}
  virtual void pdnPrc() {}
  virtual int wrtPrc() { return 0; }
  virtual void ctuPrc() {}  // 320: delete the current line of a sheet
  virtual void plist1();  // command 317: plist of the current field when a "..." follows it
  virtual void plist(int field) { (void)field; }
  // A field's button was pressed (Enter, Space or a click): by default a "CBUTTON" opens the pick
  // list of the field before it; "OK" and "CANCEL" do nothing (modules override).
  virtual void OnButtonClick(int id);
  virtual void OnContextHelp();           // F1 / Shift+F1: help of the field with the focus
  unsigned getHId(int row, int col);      // 0x20000 + nID over a field control, else 0

  // ---- pick-list data (the callback every frame gives to WinList) ----------------------------
  // op 0 fill, 1 scroll, 2 format a row, 3 toggle a mark, 4 clear marks, 5 mark page, 6 undo
  // (Win_list.h). The list is made with the frame as its parent, so owner is the frame's
  // term::Window. Rows are those of the current table and tag, ending at chkOvr(pickMode); a
  // row's text comes from winDat; marks are the field markFld ("1" / " ").
  static int winDatBack(int op, long* recnos, int n, std::string& buf, void* owner);
  virtual int winDatBack1(int op, long* recnos, int n, std::string& buf);
  virtual int winDat(std::string& buf) { buf.clear(); return 1; }

  // ---- state (names as the modules know them) -------------------------------------------------
  unsigned nID;
  unsigned toolbarId;
  term::Window* parentWnd;
  int fontPt, pitchNum, pitchDen;
  int editFontSize = 120000, maxFontH = 15, fontScaled = 0;
  int colW = 1, textH = 1, rowH = 1, textOff = 0, toolH = 0;
  int ctlRight = 0, ctlBottom = 0;
  int parentOff = 0;
  int modalRet = 0;
  int fidPad = 2;
  int pickMode = 1;
  int keyEnd = 0;
  scrfid_st* fidArr = nullptr;
  int fidCount = 0;
  int curFid = -1;
  std::string keyStr1, keyStr2;
  int thouFlag = 0;
  int chkAll = 0;
  long lockRec = 0;
  int curMode = 0;
  long curRec = 0;
  int lastKey = 0;  // the last key, as term::KeyCode (Char: its first byte + 256)
  term::Key lastKeyFull;
  int tabDir = 0;
  int oldMode = -1;
  int helpMode = 0;
  const term::Control* helpWnd = nullptr;
  std::string markFld = "CHO_C", markTag = "CHO_C";
  std::array<char, 16> markSave{};
  int modePane = 1;            // the status pane of the mode word
  const char* srcName = "Win_fram";  // the source name passed with every record access

  // ---- term::Window hooks --------------------------------------------------------------------
  bool preKey(const term::Key& k) override;
  bool onKey(const term::Key& k) override;
  void onCommand(int id) override;
  void onIdle() override;
  void paint(term::Canvas& c) override;
  void onFocusChange(term::Control* from, term::Control* to) override;

 protected:
  // The commands of the window not handled by onCommand (96 exit, 57669 help): by default the
  // field being edited is read back, then 300 escPrc, 301-312 the record commands, 313-316
  // wrtPrc, 317 plist1, 320 ctuPrc; other ids nothing. A module adds its own ids and calls this.
  virtual void choSet(int id);
  // The end of a focus move from field old to the field now current (curFid): unless check is
  // false, chkFid(old) may refuse (the focus goes back to old, false); else the entry hooks of
  // the new field run (true).
  bool enterField(int old, bool check);
  // The start of a focus move in a mode: the field left (curFid) is read back; the field whose
  // control has the focus now, null in browse mode or when it is no field.
  scrfid_st* focusMoved();
  // The entry hooks of field i: befScrGet, scrGet, afterScrGet.
  void fieldEntered(int i);
  // chkFid(old) refuses the field left (old >= 0): curFid and the focus go back to it (true).
  bool backToField(int old);
  // The focus moved to field now on a parameter screen (the processing and the report windows):
  // the field left (curFid) is read back; stepping forward onto the button right after it
  // checks nothing, any other move lets chkFid refuse the field left (the focus goes back). True
  // when field now has become the current field, whose entry hooks the caller runs.
  bool paramFocusMoved(int now);
  // The values of a parameter screen blanked: numbers 0, texts and dates blanks over their
  // width, drop lists one blank; buttons keep theirs.
  void blankParams();
  // Field i takes the focus (its control enabled) unless it is locked or has no control.
  void focusUnlocked(int i);
  // The start of a frame that is always in its input mode (the pop-up, the processing window):
  // no current field, mode 1, pick mode 1, fidPad 6, status pane 1 eight columns wide.
  void startInputMode();
  // Copy (4) and change code (5) start from the record on the screen: without one (curRec 0)
  // the refusal goes to the status line (false); else the mode begins with field 0 current.
  bool shownRecMode(int mode);
  // The mode's own commands of the record frames: its save command (314 add and copy, 315
  // inquire, 316 modify and change code) hidden or shown; Esc always shown.
  void dudSaveCmd(int mode, int hide);
  // Esc in a record frame: browse mode closes the window (false); in a mode true when it is to
  // be left: inquire at once, the others when "是否確定脫離?" is answered Yes.
  bool escLeavesMode();
  // Command 317 with its keys: Ctrl+F1 does not reach every terminal, F2 does the same.
  void addPlistCmd();
  // The key code kept in lastKey.
  static int keyCode(const term::Key& k);
  term::Attr sayAttr_;

 private:
  struct Group {
    int row1, col1, row2, col2;
    std::string text;
  };
  std::vector<Group> groups_;
  std::vector<std::unique_ptr<term::Control>> owned_;
  std::vector<int> tools_;
  bool inFidChang_ = false;
};
// interface settled
