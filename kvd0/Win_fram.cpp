// The frame mechanics every frame window shares (see Win_fram.h).
#include "Win_fram.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "P0glob.h"
#include "P0msg.h"
#include "P0tmpmk.h"
#include "platform/codepage/codepage.h"

namespace {

// A function-local static is built on first use, so setString also works from the start-up code of
// other modules.
std::map<unsigned, std::string>& strings() {
  static std::map<unsigned, std::string> s;
  return s;
}

std::function<void(unsigned, int, WinFram&)>& helpHandler() {
  static std::function<void(unsigned, int, WinFram&)> h;
  return h;
}

term::Attr windowAttr() { return term::Palette::window(); }

}  // namespace

// Puts gap blanks between characters, counting a two-byte character as one, then fits the result
// to width bytes. "AB" with gap 1 and width 5 becomes "A B" before the fit. A negative gap or
// width counts as 0.
std::string add_space(std::string_view text, int gap, int width) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool lead = cp::isLead(c) && i + 1 < text.size();
    if (c == 0 || (c >= 0x80 && !lead)) break;  // begins no character
    std::size_t n = lead ? 2 : 1;
    // Added before a character and not after it, so the text neither starts nor ends with a gap.
    if (!out.empty()) out.append(std::size_t(std::max(gap, 0)), ' ');
    out.append(text.substr(i, n));
    i += n;
  }
  return cp::fit(out, std::size_t(std::max(width, 0)));
}

// The string_view cast picks the overload above; passing text itself would call this function
// again without end. The result is complete before text is overwritten.
void add_space(std::string& text, int gap, int width) { text = add_space(std::string_view(text), gap, width); }

// ---- resources -------------------------------------------------------------------------------

void WinFram::setString(unsigned id, std::string cpText) { strings()[id] = std::move(cpText); }

// The returned reference is to the stored string itself, so a later setString of the same id
// changes what it shows. An unknown id gives an empty string.
const std::string& WinFram::getString(unsigned id) {
  static const std::string empty;
  auto it = strings().find(id);
  return it == strings().end() ? empty : it->second;
}

void WinFram::setHelpHandler(std::function<void(unsigned, int, WinFram&)> h) { helpHandler() = std::move(h); }

// ---- life ------------------------------------------------------------------------------------

WinFram::WinFram(unsigned id, term::Window* parent, int cols, int rows, int pt, int num, int den, unsigned tb)
    : term::Window(cols, rows, Kind::Frame),
      nID(id),
      toolbarId(tb),
      parentWnd(parent),
      fontPt(pt),
      pitchNum(num),
      pitchDen(den),
      sayAttr_(windowAttr()) {}

WinFram::~WinFram() {
  // The controls leave the window while they still exist; owned_ is destroyed afterwards, and the
  // window base must not be left pointing at deleted controls.
  for (auto& c : owned_) remove(*c);
}

int WinFram::Create1() {
  if (parentWnd) parentOff = 1;  // the App disables the window below while this one runs
  title = getString(nID);
  // The panes are set up before w4clear writes the idle text into pane 0.
  status().setPanes({0, 4});
  w4clear();
  return 0;
}

int WinFram::DoModal() {
  term::App* app = term::App::current();
  if (!app) return -1;
  // Added only when missing, so a window that went through addRecCmds keeps the entries and labels
  // it made there.
  if (!commands().find(ID_EXIT)) addCmd(ID_EXIT, term::ctrl('e'), cp::tr("離開"), {}, false);
  if (!commands().find(ID_CONTEXT_HELP))
    addCmd(ID_CONTEXT_HELP, term::fkey(1, term::kShift), cp::tr("說明"), term::fkey(1), false);
  return app->runModal(*this);
}

// Idle windows close at once; in a mode the user must confirm with answer 1. modalRet is what
// close receives, so callers set it before they come here.
void WinFram::OnClose() {
  if (curMode != 0 && yn_msg(cp::tr("是否確定脫離?").c_str()) != 1) return;
  parentOff = 0;
  close(modalRet);
}

void WinFram::OnFileExit() {
  modalRet = 0;
  OnClose();
}

// ---- drawing ---------------------------------------------------------------------------------

void WinFram::Wsize(int kind) {
  // Bold is set for kind 2 and cleared for any other kind, so a later Wsize undoes an earlier one.
  if (kind == 2) sayAttr_.style |= term::kBold;
  else sayAttr_.style &= std::uint8_t(~term::kBold);
}

// The frame's background is blue: black, red and blue prompts show as white, yellow and cyan.
void WinFram::Wcolor(int kind) {
  static const std::uint8_t kFg[] = {term::kWhite, term::kYellow, term::kCyan};
  if (kind >= 1 && kind <= 3) sayAttr_.fg = kFg[kind - 1];
}

void WinFram::Say(term::Canvas& dc, int row, int col, std::string_view text) {
  term::Attr a = sayAttr_;
  a.bg = windowAttr().bg;
  dc.text(row, col, text, a);
}

// This only records the box; paint draws the recorded ones on each repaint. Calling it from dspScr
// would add another copy at every repaint.
void WinFram::GroupBox(int row1, int col1, int row2, int col2, std::string_view text) {
  groups_.push_back({row1, col1, row2, col2, std::string(text)});
}

// row2 and col2 are exclusive: rows 2 to 5 and columns 1 to 10 fill 3 rows of 9 cells. Columns
// come before rows here, while the canvas takes the row first.
void WinFram::FillRect(term::Canvas& dc, int col1, int row1, int col2, int row2, std::optional<term::Attr> brush) {
  if (brush && row2 > row1 && col2 > col1) dc.fill(row1, col1, row2 - row1, col2 - col1, *brush);
}

// Other than in FillRect, row2 is part of the box: rows 2 to 5 give a height of 4, while the width
// stays col2 - col1.
void WinFram::DrawEdge(term::Canvas& dc, int col1, int row1, int col2, int row2) {
  if (row2 > row1 && col2 > col1) dc.box(row1, col1, row2 - row1 + 1, col2 - col1, windowAttr());
}

void WinFram::Draw3dBox(term::Canvas& dc, int col, int row, int width, int height) {
  if (width > 0 && height > 0) dc.box(row, col, height + 1, width, windowAttr());
}

void WinFram::paint(term::Canvas& c) {
  for (const Group& g : groups_)
    c.box(g.row1, g.col1, g.row2 - g.row1 + 1, g.col2 - g.col1 + 1, windowAttr(), g.text);
  // Set back before each dspScr, so a colour or bold left by the last repaint's prompts does not
  // carry over. The group boxes are drawn earlier, so dspScr writes over them.
  sayAttr_ = windowAttr();
  dspScr(c);
}

// ---- status line and key bar -------------------------------------------------------------------

void WinFram::w4clear() { proMsg(getString(kIdleTextId).c_str()); }

void WinFram::proMsg(const char* text) {
  status().setText(0, text ? text : "");
  // Create1 already writes a text before the window is open; the redraw waits until there is a
  // window on the screen. Once open, the text shows at once, even in the middle of a long step.
  if (isOpen())
    if (term::App* app = term::App::current()) app->redraw();
}

std::string WinFram::modeWord(int mode) const {
  switch (mode) {
    case 1: return cp::tr("新增");
    case 2: return cp::tr("查詢");
    case 3: return cp::tr("修改");
    case 4: return cp::tr("拷備");
    case 5: return cp::tr("改號");
    default: return "....";
  }
}

// Changes the mode: the status word, then the switch of commands, then afterChgMod. A call with
// the current mode skips the switch but still runs afterChgMod. curMode already holds the new mode
// while modesPrc handles the old one.
void WinFram::updModStr(int mode) {
  curMode = mode;
  status().setText(modePane, modeWord(curMode));
  if (oldMode != curMode) {
    // The old mode goes off before the new one comes on. Modes 1 and 4 share ID_WRT_ADD in
    // dudSaveCmd, so where modesPrc uses it, the reverse order would leave the save command
    // disabled.
    modesPrc(oldMode, 1);
    modesPrc(curMode, 0);
    // A new record has no record number yet; shownRecMode relies on 0 meaning that no record is
    // shown.
    if (curMode == 1) curRec = 0;
  }
  oldMode = curMode;
  afterChgMod();
}

// The sense is turned round: hide 0 enables the command, any other value disables it.
void WinFram::dudModStat(int cmdId, int hide) { commands().enable(cmdId, hide == 0); }

// Repeats the switch of updModStr from a given mode to curMode, without touching oldMode or the
// status word and without afterChgMod.
void WinFram::updToolBar(int mode) {
  modesPrc(mode, 1);
  modesPrc(curMode, 0);
  if (curMode == 1) curRec = 0;
}

term::Command& WinFram::addCmd(int id, term::Key key, std::string label, term::Key alt, bool toolbar) {
  // tools_ is what hasTool searches; updMeuSta leaves the commands listed there alone.
  if (toolbar) tools_.push_back(id);
  return commands().add(id, std::move(key), std::move(label), std::move(alt));
}

bool WinFram::hasTool(int id) const { return std::find(tools_.begin(), tools_.end(), id) != tools_.end(); }

void WinFram::addPlistCmd() {
  addCmd(ID_PLIST, term::fkey(1, term::kCtrl), cp::tr("開窗"), term::fkey(2), false);
}

// The three write commands share Ctrl+W, so the one belonging to the mode has to be enabled and
// the others disabled. Copying (4) saves like adding (1), and changing the code (5) like modifying
// (3).
void WinFram::dudSaveCmd(int mode, int hide) {
  switch (mode) {
    case 1:
    case 4: dudModStat(ID_WRT_ADD, hide); break;
    case 2: dudModStat(ID_WRT_INQ, hide); break;
    case 3:
    case 5: dudModStat(ID_WRT_MOD, hide); break;
    default: break;
  }
  // Esc stays enabled whichever way hide points, so a mode can be left.
  dudModStat(ID_ESC, 0);
}

// True tells the caller to leave the mode. A query (2) has nothing to lose and is left without a
// question; the other modes ask first.
bool WinFram::escLeavesMode() {
  if (curMode == 0) {
    // Named with its class so that the base version runs: an override of escPrc that calls this
    // function would otherwise be entered again without end.
    WinFram::escPrc();
    return false;
  }
  return curMode == 2 || yn_msg(cp::tr("是否確定脫離?").c_str()) == 1;
}

void WinFram::startInputMode() {
  pickMode = 1;
  curFid = -1;
  // Set directly, not through updModStr, so modesPrc and afterChgMod do not run here and oldMode
  // keeps its value.
  curMode = 1;
  fidPad = 6;
  tabDir = 0;
  lastKey = 0;
  status().setPanes({0, 8});
  modePane = 1;
}

// Copying (4) and changing the code (5) start from the record on the screen, so they are refused
// while curRec is not above 0. updModStr keeps curRec for these modes, as only mode 1 clears it.
bool WinFram::shownRecMode(int mode) {
  if (curRec <= 0) {
    msg(0, cp::tr(mode == 4 ? "已存在資料才可拷備!" : "已存在資料才可改代號!").c_str(), nullptr);
    return false;
  }
  updModStr(mode);
  curFid = 0;
  return true;
}

void WinFram::addRecCmds(bool lineCmds) {
  using term::chr;
  using term::ctrl;
  using term::fkey;
  struct Tool {
    int id;
    char letter;
    const char* label;
  };
  static const Tool kTools[] = {
      {ID_ADD, 'a', "新增"}, {ID_INQ, 'i', "查詢"}, {ID_MOD, 'm', "修改"}, {ID_DEL, 'd', "刪除"},
      {ID_CPY, 'y', "拷備"}, {ID_CHG, 'g', "改號"}, {ID_HED, 'h', "首筆"}, {ID_TAL, 't', "尾筆"},
      {ID_UPK, 'u', "上筆"}, {ID_DNK, 'n', "下筆"}, {ID_PUP, 'b', "上頁"}, {ID_PDN, 'c', "下頁"},
  };
  addCmd(ID_ESC, term::key(term::KeyCode::Esc), cp::tr("脫離"));
  for (const Tool& t : kTools)  // letters arrive in either case
    addCmd(t.id, chr(std::string(1, t.letter)), cp::tr(t.label), chr(std::string(1, char(t.letter - 'a' + 'A'))));
  addCmd(ID_WRT_ADD, ctrl('w'), cp::tr("存檔"));
  addCmd(ID_WRT_INQ, ctrl('w'), cp::tr("執行"));
  addCmd(ID_WRT_MOD, ctrl('w'), cp::tr("更新"));
  addCmd(ID_WRT, ctrl('w'), cp::tr("存檔"), {}, false).inKeyBar = false;  // 314-316 show it
  if (lineCmds) addCmd(ID_DELLIN, ctrl('u'), cp::tr("刪列"), {}, false);
  addPlistCmd();
  addCmd(ID_EXIT, ctrl('e'), cp::tr("結束"), {}, false);
  addCmd(ID_CONTEXT_HELP, fkey(1, term::kShift), cp::tr("說明"), fkey(1), false);

  menu().add(cp::tr("檔案(&F)")).items = {{cp::tr("結束(&X)"), ID_EXIT}};
  term::Menu& edit = menu().add(cp::tr("編緝(&E)"));
  edit.items = {{cp::tr("新增(&A)"), ID_ADD}, {cp::tr("查詢(&I)"), ID_INQ}, {cp::tr("修改(&M)"), ID_MOD},
                {cp::tr("刪除(&D)"), ID_DEL}, {cp::tr("拷備(&Y)"), ID_CPY}, {cp::tr("改號(&G)"), ID_CHG}};
  if (lineCmds) edit.items.push_back({cp::tr("刪列(&U)"), ID_DELLIN});
  menu().add(cp::tr("檢視(&V)")).items = {
      {cp::tr("首筆(&H)"), ID_HED}, {cp::tr("尾筆(&T)"), ID_TAL}, {cp::tr("上筆(&U)"), ID_UPK},
      {cp::tr("下筆(&N)"), ID_DNK}, {cp::tr("上頁(&B)"), ID_PUP}, {cp::tr("下頁(&C)"), ID_PDN}};
  menu().add(cp::tr("其他(&L)")).items = {{cp::tr("開窗1(&1)"), ID_PLIST}, {cp::tr("存檔(&W)"), ID_WRT}};
  menu().add(cp::tr("說明(&H)"), true).items = {{cp::tr("欄項說明(&F)"), ID_CONTEXT_HELP}};
}

// Commands kept off the toolbar follow the mode here: disabled when idle, enabled in a mode. The
// find matters because ID_DELLIN exists only in windows with line commands.
void WinFram::updMeuSta() {
  for (int id : {int(ID_WRT), int(ID_PLIST), int(ID_DELLIN)})
    if (!hasTool(id) && commands().find(id)) commands().enable(id, curMode != 0);
}

void WinFram::onIdle() {
  updMeuSta();
  // The colours are worked out again on each idle pass, so a number that has turned negative
  // changes colour without a notice from whoever changed it.
  for (int i = 0; i < fidCount; ++i)
    if (scrfid_st* f = fidAt(i); f && f->control) f->control->colour = OnCtlColor(i);
}

// ---- fields ----------------------------------------------------------------------------------

void WinFram::setFields(scrfid_st* arr, int count) {
  fidArr = arr;
  // A null array forces the count to 0, so the loops over fidCount have nothing to visit.
  fidCount = arr ? count : 0;
}

// Callers lean on the null for an index out of range: curFid is -1 before the first field, and
// curFid + 1 may pass the end.
scrfid_st* WinFram::fidAt(int i) { return i >= 0 && i < fidCount && fidArr ? &fidArr[i] : nullptr; }

// Prepares field i: id and style first, then a control if the module gave none, then the handlers
// and the place in the window. afterCreateFid comes last and finds a finished control. Calling it
// again for a field that has its control sets the properties anew without making a second one.
void WinFram::Wg4(int i) {
  scrfid_st* f = fidAt(i);
  if (!f) return;
  // The handlers and fidChang turn an id back into an index with id - 400, so an id set by the
  // module must be 400 + index too.
  if (f->id == 0) f->id = 400 + i;
  unsigned style = 0;
  if (f->type == 'N') style |= ES_RIGHT;
  // Runs before the control is made, so style bits added here still reach it.
  preFidStyle(i, style);
  term::Control* c = f->control;
  if (!c) {
    std::unique_ptr<term::Control> made;
    int w = std::max<int>(f->width, 1);
    if (f->is("CBEDIT")) {
      // Room for the thousands separators: width 9 without decimals adds (9 - 1) / 3 = 2 cells,
      // enough for "123,456,789". Width 12 with 2 decimals adds (12 - 2 - 2) / 3 = 2, enough for
      // "123,456,789.00". Without decimals the edit gets at least 4 cells, in step with the
      // smallest input length below.
      if (f->type == 'N' && thouFlag) {
        if (f->decimals == 0) {
          w += (f->width - 1) / 3;
          if (f->width < 4) w += 4 - f->width;
        } else {
          w += std::max(0, (f->width - f->decimals - 2) / 3);
        }
      }
      auto e = std::make_unique<CCbEdit>(f->row, f->col, w);
      if (f->type == 'N') {
        e->setFormatType(term::FormatEdit::kNumber);
        e->setMaxLength(std::max<int>(f->width, 4));
        e->setDecimals(f->decimals);
        if (thouFlag) {
          e->setThouSeparatorEnabled(true);
          e->setThouSeparatorChar(',');
        }
        e->setText("0");
      } else {
        e->setFormatType(term::FormatEdit::kMask);
        // Without a mask, one 'X' place is made for each cell.
        e->setMask(f->mask ? std::string(f->mask) : std::string(std::size_t(w), 'X'));
        e->setAllowPrompt(false);
        e->setFormatStripping(false);
        e->setPromptChar('_');
        e->setText("");
        e->setMaxLength(f->width);
      }
      made = std::move(e);
    } else if (f->is("CCOMBO")) {
      made = std::make_unique<CCombo1>(f->row, f->col, w + 2);
    } else if (f->is("CBUTTON")) {
      auto b = std::make_unique<CButton1>(f->row, f->col, "...", 3);
      // Tab passes over the button; from the keyboard its list opens with ID_PLIST while the field
      // before it is current.
      b->tabStop = false;
      made = std::move(b);
    } else if (f->is("OK") || f->is("CANCEL")) {
      auto b = std::make_unique<CButton1>(f->row, f->col, cp::tr(f->is("OK") ? "確定" : "取消"), 6);
      b->tabStop = false;
      made = std::move(b);
    } else if (f->is("CHECK")) {
      made = std::make_unique<CCheck1>(f->row, f->col);
    } else if (f->is("RADIO")) {
      made = std::make_unique<CRadio1>(f->row, f->col, "");
    } else if (f->is("NULL")) {
      // No control and no afterCreateFid for this kind. A control the module supplied itself does
      // not come through here and is still set up below.
      return;
    } else {  // "CEDIT", "CMEDIT" and any other kind
      int limit = f->type == 'C' && f->decimals > 0 ? f->decimals : f->width;
      auto e = std::make_unique<CEdit1>(f->row, f->col, w, limit);
      e->rightAlign = (style & ES_RIGHT) != 0;
      made = std::move(e);
    }
    c = made.get();
    // Only controls made here are owned. One supplied by the module is never deleted by the frame,
    // neither in dropFid nor in the destructor.
    owned_.push_back(std::move(made));
    f->control = c;
  }
  if (auto* e = dynamic_cast<term::Edit*>(c)) {
    e->upperCase = (style & ES_UPPERCASE) != 0;
    e->password = (style & ES_PASSWORD) != 0;
  }
  // These two lines only switch off; a control that was already disabled is not enabled by Wg4.
  if (style & WS_DISABLED) c->enabled = false;
  if (f->attr == 'L') c->enabled = false;
  c->id = f->id;
  // The handlers keep the id and not the field pointer, so after setFields has changed the array
  // they look the field up again, with a range check.
  int id = f->id;
  c->onChange = [this, id] {
    if (scrfid_st* g = fidAt(id - 400)) g->changed = 1;
  };
  // A press handler the module has already set is kept.
  if (auto* b = dynamic_cast<term::Button*>(c); b && !b->onPress) b->onPress = [this, id] { OnButtonClick(id); };
  // Keeps a control from being added twice when Wg4 runs again.
  if (c->owner != this) add(*c);
  afterCreateFid(i);
}

void WinFram::dropFid(int i) {
  scrfid_st* f = fidAt(i);
  if (!f || !f->control) return;
  term::Control* c = f->control;
  // The field lets go first, so whatever remove sets off no longer finds the control through the
  // field. Then it leaves the window, and last its owner entry goes, which deletes it. A control
  // supplied by the module is only detached.
  f->control = nullptr;
  if (c->owner == this) remove(*c);
  owned_.erase(std::remove_if(owned_.begin(), owned_.end(), [c](const auto& p) { return p.get() == c; }),
               owned_.end());
}

namespace {

std::string plainNumber(double v, int decimals) {
  std::string s = fidNumber(v, 0, decimals);
  return s;
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string ltrim(std::string s) {
  std::size_t i = s.find_first_not_of(' ');
  return i == std::string::npos ? std::string() : s.substr(i);
}

}  // namespace

// Shows the value in the control. With flag 0 the old content is compared first, because writing
// over it would lose the trace of a change; with any other flag the value is just displayed.
void WinFram::setFidText(int i, int flag) {
  scrfid_st* f = fidAt(i);
  if (!f || !f->control || !f->value) return;
  // Field i's own control, not through the sheet's mapping of a field to its slot.
  if (flag == 0) WinFram::chkChang(i);
  term::Control* c = f->control;
  if (f->is("CBEDIT")) {
    auto* e = static_cast<term::FormatEdit*>(c);
    // The unpadded number is passed, and the formatted edit puts in its own separators.
    if (f->type == 'N') e->setText(plainNumber(*f->number(), f->decimals));
    else e->setText(f->trimmed());
  } else if (f->is("CCOMBO")) {
    auto* cb = static_cast<term::Combo*>(c);
    std::string v = f->type == 'N' ? std::string() : f->trimmed();
    // An empty value, or one that no item begins with, leaves the list without a choice.
    if (v.empty() || !cb->selectPrefix(v)) cb->select(-1);
  } else if (f->is("CHECK")) {
    if (auto* b = dynamic_cast<term::CheckBox*>(c)) b->checked = f->type != 'N' && f->text()[0] == '1';
  } else if (f->is("RADIO")) {
    if (auto* b = dynamic_cast<term::RadioButton*>(c)) b->checked = f->type != 'N' && f->text()[0] == '1';
  } else if (f->isButton() || f->is("NULL")) {
    // nothing to show
  } else if (auto* e = dynamic_cast<term::Edit*>(c)) {
    // The padding is taken off because the edit aligns a number to the right itself.
    if (f->type == 'N') e->setText(ltrim(fidNumber(*f->number(), f->width, f->decimals)));
    else e->setText(f->trimmed());
  }
}

void WinFram::getFidText(int i) {
  scrfid_st* f = fidAt(i);
  if (!f || !f->control || !f->value) return;
  // Must stand before the store: afterwards control and value agree and the change would go
  // unseen.
  WinFram::chkChang(i);
  term::Control* c = f->control;
  if (f->is("CBEDIT")) {
    auto* e = static_cast<term::FormatEdit*>(c);
    if (f->type == 'N') *f->number() = e->value();  // the whole number, never cut to the width
    else f->setText(e->text());
  } else if (f->is("CCOMBO")) {
    if (f->type == 'N') return;
    std::string t = static_cast<term::Combo*>(c)->text();
    // Keeps one whole character of the chosen item, which may be two bytes long. No choice is
    // stored as a blank.
    f->setText(t.empty() || t[0] == '\0' ? std::string(" ") : t.substr(0, cp::charLen(t, 0)));
  } else if (f->is("CHECK") || f->is("RADIO")) {
    if (f->type == 'N') return;
    bool on = false;
    if (auto* b = dynamic_cast<term::CheckBox*>(c)) on = b->checked;
    if (auto* b = dynamic_cast<term::RadioButton*>(c)) on = b->checked;
    // Writes the first byte and leaves the rest of the text and its terminator alone.
    if (f->limit() > 0) f->text()[0] = on ? '1' : ' ';
  } else if (f->isButton() || f->is("NULL")) {
    // nothing to read
  } else if (auto* e = dynamic_cast<term::Edit*>(c)) {
    if (f->type == 'N') *f->number() = fidParse(e->text());
    else f->setText(e->text());
  }
}

// Compares control and value and sets changed on a difference; equality does not clear an earlier
// mark. Nothing is compared while idle, when the controls only display.
void WinFram::chkChang(int i) {
  scrfid_st* f = fidAt(i);
  if (!f || !f->control || !f->value || curMode == 0) return;
  term::Control* c = f->control;
  bool differs = false;
  if (f->is("CBEDIT")) {
    // The typed text is cut and trimmed as setText and trimmed would leave it, so trailing blanks
    // or bytes beyond the limit do not count as a change.
    auto* e = static_cast<term::FormatEdit*>(c);
    if (f->type == 'N') differs = e->value() != *f->number();
    else differs = rtrim(e->text().substr(0, cp::cutPos(e->text(), std::size_t(f->limit())))) != f->trimmed();
  } else if (f->is("CCOMBO")) {
    if (f->type != 'N') {
      std::string t = static_cast<term::Combo*>(c)->text();
      char now = t.empty() ? ' ' : t[0];
      differs = now != f->text()[0];
    }
  } else if (f->is("CHECK") || f->is("RADIO")) {
    if (f->type != 'N') {
      bool on = false;
      if (auto* b = dynamic_cast<term::CheckBox*>(c)) on = b->checked;
      if (auto* b = dynamic_cast<term::RadioButton*>(c)) on = b->checked;
      differs = (on && f->text()[0] == ' ') || (!on && f->text()[0] == '1');
    }
  } else if (f->is("CEDIT")) {
    // Kinds such as "CMEDIT" are not compared here; their mark comes from the onChange handler set
    // in Wg4.
    auto* e = static_cast<term::Edit*>(c);
    if (f->type == 'N') differs = fidParse(e->text()) != *f->number();
    else differs = rtrim(e->text()) != f->trimmed();
  }
  if (differs) f->changed = 1;
}

// The letter is stored even without a control, and Wg4 applies an 'L' when it makes one. A letter
// other than 'L' or 'G' leaves the control's state as it is.
void WinFram::chgAttrib(int i, char attr) {
  scrfid_st* f = fidAt(i);
  if (!f) return;
  f->attr = attr;
  if (!f->control) return;
  if (attr == 'L') f->control->enabled = false;
  else if (attr == 'G') f->control->enabled = true;
}

int WinFram::wndToScrt(const term::Control* control) {
  if (!control) return -1;
  for (int i = 0; i < fidCount; ++i)
    if (scrfid_st* f = fidAt(i); f && f->control == control) return i;
  return -1;
}

void WinFram::setFidFocus(term::Control* control) {
  if (control) setFocus(control);  // the focus notice runs fidChang
}

term::Control* WinFram::GetNextDlgTabItem1(const term::Control* control, int previous) {
  term::Control* next = nextFocus(control, previous != 0);
  int from = wndToScrt(control), to = wndToScrt(next);
  // The direction comes from the field indexes, not from the key: going forward from field 4 round
  // to field 0 gives -1. A control that is not a field counts as index -1.
  tabDir = to < from ? -1 : to > from ? 1 : 0;
  return next;
}

// The two controls passed in are not used; focusMoved asks focus() for the new one and takes the
// field left from curFid.
void WinFram::onFocusChange(term::Control*, term::Control*) { fidChang(); }

scrfid_st* WinFram::focusMoved() {
  if (curMode == 0) return nullptr;
  // The field being left is stored first, even when the focus goes to something that is no field.
  getFidText(curFid);
  scrfid_st* f = fidAt(wndToScrt(focus()));
  return f && f->id != 0 ? f : nullptr;
}

// Handles a move between fields: the left field's text is stored, curFid moves on, the left field
// is checked, and then the new one is entered or the focus goes back. Going from field 3 to its
// "..." button at 4 skips the check, because the list is there to supply the value that may still
// be missing.
void WinFram::fidChang() {
  scrfid_st* f = focusMoved();
  if (!f) return;
  int old = curFid;
  curFid = f->id - 400;
  // Also ends the nested call made when backToField returns the focus: curFid is then already the
  // old field.
  if (old == curFid) return;
  scrfid_st* entered = fidAt(curFid);
  bool pickButton = curFid == old + 1 && entered && entered->is("CBUTTON");
  if (pickButton) getFidText(old);  // the "..." of the field left: read, not checked
  enterField(old, !pickButton);
}

bool WinFram::backToField(int old) {
  // chkFid giving 1 means the field is refused. With old at -1 there was no field before, so
  // nothing is checked.
  if (old < 0 || chkFid(old) != 1) return false;
  // Set before setFocus, whose notice runs fidChang again; otherwise that call would take the
  // return for a new move and check the refused entry.
  curFid = old;
  if (scrfid_st* back = fidAt(old); back && back->control) setFocus(back->control);
  return true;
}

// The same move for windows that work without a mode. True means the caller may go on and enter
// field now; false means nothing moved, now is no field, or the focus went back to a refused
// field.
bool WinFram::paramFocusMoved(int now) {
  getFidText(curFid);
  scrfid_st* entered = fidAt(now);
  if (!entered) return false;
  int old = curFid;
  curFid = now;
  if (old == curFid) return false;
  if (curFid == old + 1 && entered->isButton()) return true;  // read above, not checked
  return !backToField(old);
}

// Empties the values, not the controls; dspFid has to follow for the screen to show it.
void WinFram::blankParams() {
  for (int i = 0; i < fidCount; ++i) {
    scrfid_st* f = fidAt(i);
    if (!f || !f->value) continue;
    if (f->type == 'N') {
      *f->number() = 0;
    } else if (f->type == 'C' && f->width > 0) {
      if (f->is("CBUTTON") || f->is("OK")) continue;
      // A list value is one character, so a single blank and the terminator are written, without
      // padding to the limit.
      if (f->is("CCOMBO")) f->setText(" ", false);
      else f->setText("", true);  // blanks over the field's input limit, never beyond its buffer
    } else if (f->type == 'D') {
      f->setText("", true);
    }
  }
}

void WinFram::focusUnlocked(int i) {
  scrfid_st* f = fidAt(i);
  if (!f || f->attr == 'L' || !f->control) return;
  // enableFids may have switched the control off, so it is enabled before it gets the focus. A
  // locked field was turned away above.
  f->control->enabled = true;
  setFidFocus(f->control);
}

// The selection made in afterScrGet has to come last, because the two calls before it may still
// put a new text into the control.
void WinFram::fieldEntered(int i) {
  befScrGet(i);
  scrGet(i);
  afterScrGet(i);
}

// curFid must already name the new field. False means the old field was refused and has the focus
// again, so the new one was not entered.
bool WinFram::enterField(int old, bool check) {
  if (check && backToField(old)) return false;
  fieldEntered(curFid);
  return true;
}

void WinFram::setScr_t(int i) {
  fieldEntered(i);
  scrfid_st* f = fidAt(i);
  if (!f) return;
  for (int step = 0; step < fidCount; ++step) {
    // The search starts at i and wraps once: with 5 fields and i = 3 it tries 3, 4, 0, 1, 2.
    // Locked fields and those without a control are passed over; if none is left, the focus stays
    // where it is.
    scrfid_st* g = fidAt((i + step) % fidCount);
    if (!g || g->attr == 'L' || !g->control) continue;
    g->control->enabled = true;
    setFidFocus(g->control);
    return;
  }
}

void WinFram::SetItemFocus() {
  if (scrfid_st* f = fidAt(curFid); f && f->control) setFocus(f->control);
}

void WinFram::afterScrGet(int i) {
  scrfid_st* f = fidAt(i);
  if (!f || !f->control) return;
  if (f->is("CBEDIT") && (f->type == 'N' || f->type == 'C')) {
    auto* e = static_cast<term::FormatEdit*>(f->control);
    e->setSelStart(0);
    // The length must also cover the separators: a number of width 9 gives 9 + 2 + 1 = 12.
    e->setSelLength(f->type == 'N' ? f->width + (f->width - 1) / 3 + 1 : f->width);
  } else if (f->is("CEDIT") && (f->type == 'N' || f->type == 'C')) {
    static_cast<term::Edit*>(f->control)->selectAll();
  }
}

// Uses flag 1, so showing the values does not mark fields as changed.
void WinFram::dspFid(int onlyLocked) {
  for (int i = 0; i < fidCount; ++i)
    if (scrfid_st* f = fidAt(i); f && (!onlyLocked || f->attr == 'L')) setFidText(i, 1);
}

void WinFram::enableFids(bool on) {
  for (int i = 0; i < fidCount; ++i) {
    scrfid_st* f = fidAt(i);
    if (!f || !f->control || f->attr == 'L') continue;
    f->control->enabled = on;
  }
  // A field that no longer takes input must not keep the focus; a focus outside the fields is left
  // alone.
  if (!on && wndToScrt(focus()) >= 0) setFocus(nullptr);
}

// No value means the control keeps its own colours. A negative number is picked out whether or not
// the control is enabled; a control that is disabled without being 'L' is merely out of use for
// now.
std::optional<term::Attr> WinFram::OnCtlColor(int i) {
  scrfid_st* f = fidAt(i);
  if (!f || !f->control) return std::nullopt;
  bool negative = f->type == 'N' && f->value && *f->number() < 0;
  if (f->control->enabled) {
    if (negative) return term::Attr{term::kRed, term::kWhite, 0};
    return std::nullopt;  // white, yellow while it has the focus
  }
  if (negative) return term::Attr{term::kBlack, term::kYellow, 0};
  if (f->attr != 'L') return term::Attr{term::kBlack, term::kWhite, 0};
  return std::nullopt;  // locked: cyan
}

// Frees what hangs on the tables first, the relation, the expression and the order, and closes the
// tables after that. cur_data and cur_tag would then point into closed tables, so they are
// cleared; clearCho and winDatBack1 test cur_data and do nothing from then on.
void WinFram::closeModuleTables() {
  if (r0mast) {
    relate4free(r0mast, 0);
    r0mast = nullptr;
  }
  if (expr) {
    expr4free(expr);
    expr = nullptr;
  }
  freeOrder();
  if (cb) code4close(cb);
  cur_data = nullptr;
  cur_tag = nullptr;
  ch_dir(tmpfile_dir.c_str());
  ch_dir(default_dir.c_str());
}

void WinFram::clearCho() {
  if (!cb || !cur_data) return;
  Field4* mark = d4field(cur_data, markFld.c_str());
  Tag4* tag = d4tag(cur_data, markTag.c_str());
  if (!mark || !tag) return;
  Tag4* was = d4tagSelected(cur_data);
  d4tagSelect(cur_data, tag);
  // Writing the blank takes the record out of the "1" keys, so the same seek finds the next marked
  // record: with three marks it succeeds three times and then ends. Without the write the loop
  // would stay on one record. The current record is moved by this.
  while (d4seek(cur_data, "1") == 0 && f4str(mark)[0] == '1') {
    f4assign(mark, " ");
    d4write(cur_data, -1);
  }
  d4tagSelect(cur_data, was);
}

// ---- keys ------------------------------------------------------------------------------------

int WinFram::keyCode(const term::Key& k) {
  // Characters start at 256 to keep them apart from the key codes: 'A' gives 256 + 65 = 321. A
  // two-byte character counts by its first byte, and the unsigned cast keeps that from going
  // negative.
  if (k.code == term::KeyCode::Char) return 256 + (k.text.empty() ? 0 : (unsigned char)k.text[0]);
  return int(k.code);
}

// Sees keys before the focused control does; true means the key is used up. The order matters: an
// open list comes before Esc, and a mode comes before the command letters.
bool WinFram::preKey(const term::Key& k) {
  if (!enabled()) return false;
  lastKey = keyCode(k);
  lastKeyFull = k;
  // An open drop-down list needs Esc, Enter and the arrows itself, so they are not taken for the
  // frame.
  if (auto* open = dynamic_cast<term::Combo*>(focus()); open && open->isOpen()) return false;
  using term::KeyCode;
  if (k.is(KeyCode::Esc)) {
    escPrc();
    return true;
  }
  if (k.is(KeyCode::Up) || k.is(KeyCode::Down) || k.is(KeyCode::Enter)) {
    // Where wantEnter agrees, the key goes on to the control instead of moving the focus.
    if (wantEnter(k)) return false;
    OnKeyDown(k);
    return true;
  }
  // Takes Tab with or without Shift; with Ctrl or Alt the key is not used for moving.
  if (k.code == KeyCode::Tab && (k.mods & ~term::kShift) == 0) {
    OnKeyDown(k);
    return true;
  }
  if (k.isChar()) {
    if (curMode != 0) {  // typed into the field only: letters are no commands in a mode
      // Passed to the control by hand and reported as used even when no field takes it, so a
      // letter typed in a mode cannot start a command.
      if (focus() && focus()->enabled) focus()->onKey(k);
      return true;
    }
    std::string t = k.text;
    // An ASCII capital is looked up as its small letter, so Caps Lock makes no difference.
    if (t.size() == 1 && t[0] >= 'A' && t[0] <= 'Z') t[0] = char(t[0] - 'A' + 'a');
    if (const term::Command* c = commands().match(term::chr(t))) {
      onCommand(c->id);
      return true;
    }
  }
  return false;
}

bool WinFram::onKey(const term::Key&) { return false; }

bool WinFram::OnKeyDown(const term::Key& k) {
  using term::KeyCode;
  // Up and Shift+Tab go back; Down, Enter and Tab go forward.
  bool back = k.is(KeyCode::Up) || (k.code == KeyCode::Tab && (k.mods & term::kShift));
  if (!focus()) return true;
  if (term::Control* next = GetNextDlgTabItem1(focus(), back ? 1 : 0)) setFidFocus(next);
  return true;
}

void WinFram::onCommand(int id) {
  switch (id) {
    case ID_EXIT: OnFileExit(); break;
    case ID_CONTEXT_HELP: OnContextHelp(); break;
    default: choSet(id); break;
  }
}

void WinFram::choSet(int id) {
  // A command key does not move the focus, so the field being typed in is stored here first;
  // otherwise wrtPrc and the others would work with its old value.
  getFidText(curFid);
  switch (id) {
    case ID_ESC: escPrc(); break;
    case ID_ADD: addPrc(); break;
    case ID_INQ: inqPrc(); break;
    case ID_MOD: modPrc(); break;
    case ID_DEL: delPrc(); break;
    case ID_CPY: cpyPrc(); break;
    case ID_CHG: chgPrc(); break;
    case ID_HED: hedPrc(); break;
    case ID_TAL: talPrc(); break;
    case ID_UPK: upkPrc(); break;
    case ID_DNK: dnkPrc(); break;
    case ID_PUP: pupPrc(); break;
    case ID_PDN: pdnPrc(); break;
    case ID_WRT:
    case ID_WRT_ADD:
    case ID_WRT_INQ:
    // The write commands share one handler, which can tell them apart by curMode.
    case ID_WRT_MOD: wrtPrc(); break;
    case ID_PLIST: plist1(); break;
    case ID_DELLIN: ctuPrc(); break;
    default: break;
  }
}

void WinFram::escPrc() {
  modalRet = 0;
  OnClose();
}

void WinFram::plist1() {
  scrfid_st* next = fidAt(curFid + 1);
  // A pick button stands directly after its field in the array; without one there, the field has
  // no list.
  if (curFid >= 0 && next && next->is("CBUTTON")) plist(curFid);
}

void WinFram::OnButtonClick(int id) {
  int i = id - 400;
  scrfid_st* f = fidAt(i);
  if (!f || !f->is("CBUTTON") || i < 1) return;
  // The list belongs to the field before the button: id 405 is index 5 and opens the list of field
  // 4.
  plist(i - 1);
}

void WinFram::OnContextHelp() {
  helpMode = 1;
  int field = wndToScrt(focus());
  helpWnd = field >= 0 ? focus() : nullptr;
  // A window with nID 100 (0x64) gives 0x20064. The number is the same for the whole window; the
  // field index goes to the handler separately and is -1 when the focus is on no field.
  unsigned context = 0x20000 + nID;
  if (helpHandler()) {
    helpHandler()(context, field, *this);
  } else {
    char text[32];
    std::snprintf(text, sizeof text, " 0x%X", context);
    proMsg((cp::tr("說明") + text).c_str());
  }
  helpMode = 0;
}

// Gives the window's help number when a visible control covers the cell and keeps that control in
// helpWnd; 0 means there is none.
unsigned WinFram::getHId(int row, int col) {
  for (int i = 0; i < fidCount; ++i) {
    scrfid_st* f = fidAt(i);
    if (f && f->control && f->control->visible && f->control->contains(row, col)) {
      helpWnd = f->control;
      return 0x20000 + nID;
    }
  }
  return 0;
}

// ---- pick-list data ----------------------------------------------------------------------------

int WinFram::winDatBack(int op, long* recnos, int n, std::string& buf, void* owner) {
  // the list passes back the address of the owner's term::Window part
  return owner ? static_cast<WinFram*>(static_cast<term::Window*>(owner))->winDatBack1(op, recnos, n, buf) : 0;
}

// Serves a list page of 16 rows. recnos holds the record number of each row, with 0 or less for an
// empty row, and op picks the service. chkOvr giving nonzero means the record lies outside the
// list. Most services move the table's current record.
int WinFram::winDatBack1(int op, long* recnos, int n, std::string& buf) {
  if (!cb || !cur_data || !recnos) return 0;
  // Goes to the record as well as finding its mark field, so an f4assign and d4write that follow
  // act on that record.
  auto markOf = [&](long rec) -> Field4* {
    if (rec <= 0) return nullptr;
    go2(rec, srcName, __LINE__);
    return d4field(cur_data, markFld.c_str());
  };
  switch (op) {
    case 0: {  // fill from the current record on
      // Rows after the stop keep what the caller passed in.
      for (int i = 0; i < 16 && chkOvr(pickMode) == 0; ++i) {
        recnos[i] = d4recNo(cur_data);
        skip2(1, srcName, __LINE__);
      }
      return 0;
    }
    // n = -3 scrolls up by 3 and n = 18 down by 18 - 15 = 3; a value from 0 to 15 is a row on the
    // page and scrolls nothing. The result is the number of rows really moved, fewer at either end
    // of the list.
    case 1: {  // scroll: n < 0 up by -n rows, n >= 16 down by n - 15 rows
      int moved = 0;
      if (n < 0) {
        if (recnos[0] <= 0) return 0;
        go2(recnos[0], srcName, __LINE__);
        while (moved < -n) {
          skip2(-1, srcName, __LINE__);
          if (d4bof(cur_data) || chkOvr(pickMode) != 0) break;
          // The rows slide down by one and row 15 drops off. The ranges overlap towards the end,
          // so the copy has to run backwards; the other direction below uses a plain copy.
          std::copy_backward(recnos, recnos + 15, recnos + 16);
          recnos[0] = d4recNo(cur_data);
          ++moved;
        }
      } else if (n >= 16) {
        // An empty last row means the page already reaches the end, so there is nothing below it.
        if (recnos[15] <= 0) return 0;
        go2(recnos[15], srcName, __LINE__);
        while (moved < n - 15) {
          skip2(1, srcName, __LINE__);
          if (d4eof(cur_data) || chkOvr(pickMode) != 0) break;
          std::copy(recnos + 1, recnos + 16, recnos);
          recnos[15] = d4recNo(cur_data);
          ++moved;
        }
      }
      return moved;
    }
    case 2: {  // the row text of row n
      // Cleared before the tests, so an empty row gives an empty text and not the previous row's.
      buf.clear();
      if (n < 0 || n > 15 || recnos[n] <= 0) return 0;
      go2(recnos[n], srcName, __LINE__);
      winDat(buf);
      return 0;
    }
    case 3: {  // toggle the mark of row n
      if (n < 0 || n > 15) return 0;
      if (Field4* m = markOf(recnos[n])) {
        f4assign(m, f4str(m)[0] == '1' ? " " : "1");
        d4write(cur_data, -1);
      }
      return 0;
    }
    case 4: {  // clear every mark, then row n current
      clearCho();
      // Comes after clearCho, whose seeks move the current record.
      if (n >= 0 && n <= 15 && recnos[n] > 0) go2(recnos[n], srcName, __LINE__);
      return 0;
    }
    case 5: {  // mark the page, remembering the marks
      int any = 0;
      for (int r = 0; r < 16; ++r) {
        // An empty row is remembered as a blank, so no entry of an earlier page stays in markSave.
        markSave[std::size_t(r)] = ' ';
        if (Field4* m = markOf(recnos[r])) {
          markSave[std::size_t(r)] = f4str(m)[0];
          f4assign(m, "1");
          d4write(cur_data, -1);
          any = 1;
        }
      }
      // Marking has moved through the page, so the table is put back on row n. The result is 1
      // when at least one row was marked.
      if (n >= 0 && n <= 15 && recnos[n] > 0) go2(recnos[n], srcName, __LINE__);
      return any;
    }
    // markSave goes by row, not by record, so recnos must be the same page as in the op 5 call
    // before.
    case 6: {  // the remembered marks back
      for (int r = 0; r < 16; ++r)
        if (Field4* m = markOf(recnos[r])) {
          char was[2] = {markSave[std::size_t(r)] == '1' ? '1' : ' ', '\0'};
          f4assign(m, was);
          d4write(cur_data, -1);
        }
      if (n >= 0 && n <= 15 && recnos[n] > 0) go2(recnos[n], srcName, __LINE__);
      return 0;
    }
    default: return 0;
  }
}
