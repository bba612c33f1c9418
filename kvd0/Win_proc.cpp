#include "Win_proc.h"

#include "platform/codepage/codepage.h"

WinProc::WinProc(unsigned id, term::Window* parent, int cols, int rows, int pt, int num, int den, unsigned tb)
    : WinFram(id, parent, cols, rows, pt, num, den, tb) {
  srcName = "Win_proc";
}

WinProc::~WinProc() = default;

int WinProc::Create1() {
  WinFram::Create1();
  startInputMode();
  if (!commands().find(ID_RUN)) addCmd(ID_RUN, term::ctrl('r'), cp::tr("執行"));
  if (!commands().find(ID_ESC)) addCmd(ID_ESC, term::key(term::KeyCode::Esc), cp::tr("離開"));
  if (!commands().find(ID_PLIST)) addPlistCmd();
  return 0;
}

void WinProc::intVar() { blankParams(); }

void WinProc::Wg4(int i) {
  scrfid_st* f = fidAt(i);
  if (!f) return;
  bool made = f->control == nullptr;
  WinFram::Wg4(i);
  term::Control* c = f->control;
  if (!c) return;
  if (made && f->is("CBEDIT") && f->type == 'N') {
    auto* e = static_cast<term::FormatEdit*>(c);
    e->width = std::max<int>(f->width, 1);
    e->setMaxLength(f->width);
    e->setThouSeparatorEnabled(thouFlag != 0);
    e->setText("");
  } else if (made && f->is("CEDIT")) {
    static_cast<term::Edit*>(c)->limit = f->width;
  }
  int id = f->id;
  if (auto* b = dynamic_cast<term::Button*>(c)) {
    b->onPress = [this, id] { OnButtonClick(id); };
  } else if (dynamic_cast<term::CheckBox*>(c) || dynamic_cast<term::RadioButton*>(c)) {
    c->onChange = [this, id, changed = c->onChange] {
      if (changed) changed();
      OnButtonClick(id);
    };
  }
}

void WinProc::OnClose() {
  parentOff = 0;
  close(modalRet);
}

void WinProc::OnFileExit() {
  modalRet = -1;
  OnClose();
}

void WinProc::escPrc() {
  modalRet = -1;
  OnClose();
}

// The focus moved (the window is always in its input mode; a field entered gets only scrGet).
void WinProc::fidChang() {
  if (curMode != 0 && paramFocusMoved(wndToScrt(focus()))) scrGet(curFid);
}

void WinProc::setScr_t(int i) {
  scrGet(i);
  focusUnlocked(i);
}

bool WinProc::OnKeyDown(const term::Key& k) {
  using term::KeyCode;
  if (!(k.is(KeyCode::Enter) || k.is(KeyCode::Down))) return WinFram::OnKeyDown(k);
  if (!focus()) return true;
  term::Control* next = GetNextDlgTabItem1(focus(), 0);
  // The move does not go forward (the last field wraps to the first, or there is one field):
  // the field is checked here, and a refusal keeps the focus on it.
  if (tabDir < 1 && chkFid(curFid) == 1) return true;
  if (next) setFidFocus(next);
  return true;
}

void WinProc::plist1() {
  if (curFid >= 0 && curFid < fidCount) plist(curFid);
}

std::optional<term::Attr> WinProc::OnCtlColor(int i) {
  scrfid_st* f = fidAt(i);
  if (!f || !f->control) return std::nullopt;
  if (!f->control->enabled && f->attr != 'L') return term::Attr{term::kBlack, term::kWhite, 0};
  return std::nullopt;  // white (yellow with the focus); locked: cyan
}

int WinProc::winDatBack1(int op, long* recnos, int n, std::string& buf) {
  return op >= 0 && op <= 2 ? WinFram::winDatBack1(op, recnos, n, buf) : 0;
}

void WinProc::choSet(int id) {
  getFidText(curFid);  // the job sees what stands in the field being typed
  switch (id) {
    case ID_RUN: OnRun(); break;
    case ID_ESC: escPrc(); break;
    case ID_PLIST: plist1(); break;
    default: break;
  }
}
