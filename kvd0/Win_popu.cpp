// The pop-up input frame (see Win_popu.h).
#include "Win_popu.h"

#include "platform/codepage/codepage.h"

WinPopu::WinPopu(unsigned id, term::Window* parent, int cols, int rows, int pt, int num, int den, unsigned tb)
    : WinFram(id, parent, cols, rows, pt, num, den, tb ? tb : id) {
  srcName = "Win_popu";
}

WinPopu::~WinPopu() = default;

int WinPopu::Create1() {
  int rc = WinFram::Create1();
  startInputMode();
  status().setText(modePane, modeWord(curMode));
  addCmd(ID_ESC, term::key(term::KeyCode::Esc), cp::tr("脫離"), {}, false);
  addPlistCmd();
  addCmd(ID_EXIT, term::ctrl('e'), cp::tr("結束"), {}, false);
  return rc;
}

void WinPopu::escPrc() {
  modalRet = -1;
  OnClose();
}

void WinPopu::OnClose() {
  parentOff = 0;
  close(modalRet);
}

void WinPopu::choSet(int id) {
  // The field being typed is read back first, so the pick list or the closing works on what is on
  // the screen.
  getFidText(curFid);
  if (id == ID_ESC) escPrc();
  else if (id == ID_PLIST) plist1();
}

void WinPopu::plist1() {
  if (curFid >= 0) plist(curFid);
}

void WinPopu::dspFid(int) {
  for (int i = 0; i < fidCount; ++i) setFidText(i, 1);
}

// Blanks through the value pointers without redrawing: numbers become 0, a drop list one blank,
// other fields as many blanks as they are wide (width 8 gives eight). Buttons and fields without a
// value are skipped.
void WinPopu::intVar() {
  for (int i = 0; i < fidCount; ++i) {
    scrfid_st* f = fidAt(i);
    if (!f || !f->value || f->isButton()) continue;
    if (f->type == 'N') {
      *f->number() = 0.0;
    } else if (f->is("CCOMBO")) {
      if (f->limit() > 0) f->text()[0] = ' ', f->text()[1] = '\0';
    } else if (f->width > 0) {
      std::string blanks(std::size_t(f->width), ' ');
      f->setText(blanks, false);
    }
  }
}

void WinPopu::setScr_t(int i) {
  scrfid_st* f = fidAt(i);
  if (!f || f->attr == 'L' || !f->control) return;
  f->control->enabled = true;
  setFidFocus(f->control);
}

void WinPopu::fidChang() {
  if (curMode == 0) return;
  int now = wndToScrt(focus());
  scrfid_st* f = fidAt(now);
  if (!f || f->id == 0) return;
  // curFid still names the field left, since it changes only further down.
  if (f->is("CANCEL")) return;  // leaving by Cancel: nothing is read or checked
  // The field left is read while curFid still points at it; ids are 400 plus the index, so id 403
  // makes field 3 current.
  getFidText(curFid);
  int old = curFid;
  curFid = f->id - 400;
  if (old == curFid) return;
  // The second argument is false only for a step onto a button directly after the field: from 3 to
  // button 4 it is false, from 3 to 5 it is true.
  enterField(old, !(curFid == old + 1 && f->isButton()));
}

bool WinPopu::OnKeyDown(const term::Key& k) {
  using term::KeyCode;
  if (!focus()) return true;
  bool forward = k.is(KeyCode::Enter) || k.is(KeyCode::Down);
  if (!forward) return WinFram::OnKeyDown(k);
  term::Control* next = GetNextDlgTabItem1(focus(), 0);
  // A tabDir below 1 means the move does not go forward. The field is read before chkFid so that
  // the check sees the typed text.
  if (tabDir < 1 && curMode != 0 && curFid >= 0) {
    getFidText(curFid);
    chkFid(curFid);  // checked before the wrap; the answer does not stop the move
  }
  if (next) setFidFocus(next);
  return true;
}

std::optional<term::Attr> WinPopu::OnCtlColor(int i) {
  scrfid_st* f = fidAt(i);
  // Only a control that is disabled without being locked gets its own colour here; the rest are
  // left to the frame's choice.
  if (!f || !f->control || f->control->enabled) return std::nullopt;
  if (f->attr == 'L') return std::nullopt;  // cyan
  return term::Attr{term::kBlack, term::kWhite, 0};
}

int WinPopu::winDatBack1(int op, long* recnos, int n, std::string& buf) {
  if (op < 0 || op > 2) return 0;  // no marks in a pop-up
  return WinFram::winDatBack1(op, recnos, n, buf);
}
