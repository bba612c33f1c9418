// The sheet's line scrolling and focus movement: which line a key or the scroll bar reaches,
// when the block of line rows scrolls, when lines get storage, how the field left is checked
// and how a field is made current (see Win_shet.h).
//
// Every move of topLin first reads the current field back and then sets `scrolled`, so that the
// next read of that field (its control now shows another line) is skipped once.
#include <algorithm>

#include "Win_shet.h"

// ---- scrolling ----------------------------------------------------------------------------------

int WinShet::tesRead(int row) {
  int c = topLin + curLinRow - 1;  // the current line
  int d = row - curLinRow;
  if (d < 0) return std::min(-d, c);
  if (d > 0) return c >= lastLin ? 0 : std::min(d, lastLin - c);
  return 0;
}

void WinShet::scrollTo(int newTop) {
  getFidText(curFid);
  topLin = std::max(newTop, 1);
  scrolled = 1;
  dspFid(0);
}

void WinShet::changBas(int i) {
  if (!isLine(i)) return;
  int l = getVstep(i);
  if (l < topLin - 1) scrollTo(l + 1);
  else if (l > topLin + pageLins - 2) scrollTo(l - pageLins + 2);
}

void WinShet::upkScr() {
  if (!lineFieldCur()) return;
  int m = tesRead(curLinRow - 1);
  if (m == 1) {
    if (curLinRow == 0) {
      if (topLin > 1) scrollTo(topLin - 1);
    } else {
      --curLinRow;
    }
  }
  setScrollLook();
  if (curMode != 0 && m > 0) setScr_t(curFid - m * linFids);
}

void WinShet::dnkScr() {
  if (!lineFieldCur()) return;
  int r = curLinRow + 1;
  int m = tesRead(r);
  if (m == 1) {
    if (r >= pageLins) scrollTo(topLin + 1);
    else curLinRow = r;
  }
  setScrollLook();
  if (curMode != 0 && m > 0) setScr_t(curFid + m * linFids);
}

void WinShet::pupScr() {
  if (!lineFieldCur()) return;
  int r = curLinRow;
  int m = tesRead(r - pageLins);  // at most a page, never above line 0
  if (m <= 0) return;
  if (m > r) scrollTo(topLin - (m - r));
  else dspFid(0);
  setScrollLook();
  if (curMode != 0) setScr_t(curFid - m * linFids);
}

void WinShet::pdnScr() {
  if (!lineFieldCur()) return;
  int r = curLinRow;
  int m = tesRead(pageLins + r);  // at most a page, never beyond lastLin
  if (m <= 0) return;
  // The rows of the new page below the lines in use get storage; where none can be had the
  // page moves less.
  int want = topLin + m + pageLins - 2;  // the line in the last row of the new page
  while (allocLin < want && addOne()) {
  }
  if (allocLin < want) m -= want - allocLin;
  if (m <= 0) return;
  scrollTo(topLin + m);
  setScrollLook();
  if (curMode != 0) setScr_t(curFid + m * linFids);
}

void WinShet::setScrollLook() {
  scrMin = 1;
  scrMax = lastLin + 1;
  scrPos = curLinRow + topLin;
  linBar.minimum = scrMin;
  linBar.maximum = scrMax;
  linBar.position = std::clamp(scrPos, scrMin, scrMax);
}

void WinShet::OnVScroll(int code) {
  if (code == -1) upkScr();
  else if (code == 1) dnkScr();
  else if (code < -1) pupScr();
  else if (code > 1) pdnScr();
}

// ---- focus --------------------------------------------------------------------------------------

term::Control* WinShet::GetNextDlgTabItem1(const term::Control* control, int previous) {
  tabDir = 0;
  int H = hedCount();
  int cur = wndToScrt(control);
  term::Control* result = nextFocus(control, previous != 0);
  if (cur >= H && linFids > 0) {
    int s = wndToScrt(result);
    if (previous) {
      // Before the first tab stop of the page: the lines scroll one down and the field before
      // the current one, now a row lower, is reached.
      if ((s < H || s > cur) && topLin > 1 && cur + linFids < fidCount) {
        scrollTo(topLin - 1);
        result = nextFocus(fidRec(cur + linFids)->control, true);
      }
    } else if (s < cur) {
      // After the last tab stop of the page: the next line, with storage made for it.
      int line = getVstep(getScr_t(control));
      if (line + 1 > allocLin && !addOne()) return const_cast<term::Control*>(control);
      scrfid_st* up = cur - linFids >= H ? fidRec(cur - linFids) : nullptr;
      getFidText(curFid);
      ++topLin;
      scrolled = 1;
      setScrollLook();
      dspFid(0);
      if (up) {
        result = nextFocus(up->control, false);
      } else {  // a page of one line: its first tab stop
        result = nullptr;
        for (int j = H; j < fidCount && !result; ++j)
          if (scrfid_st* f = fidRec(j); f && f->control && f->control->canFocus()) result = f->control;
      }
    }
  }
  int to = result ? getScr_t(result) : -1;
  tabDir = to < curFid ? -1 : to > curFid ? 1 : 0;
  return result;
}

bool WinShet::OnKeyDown(const term::Key& k) {
  using term::KeyCode;
  if (k.is(KeyCode::PgUp)) {
    pupScr();
    return true;
  }
  if (k.is(KeyCode::PgDn)) {
    pdnScr();
    return true;
  }
  bool back = k.is(KeyCode::Up) || (k.code == KeyCode::Tab && (k.mods & term::kShift));
  if (!focus()) return true;
  if (term::Control* next = GetNextDlgTabItem1(focus(), back ? 1 : 0)) setFidFocus(next);
  return true;
}

bool WinShet::preKey(const term::Key& k) {
  using term::KeyCode;
  if (enabled() && (k.is(KeyCode::PgUp) || k.is(KeyCode::PgDn))) {
    auto* open = dynamic_cast<term::Combo*>(focus());
    if (!open || !open->isOpen()) {
      lastKey = keyCode(k);
      lastKeyFull = k;
      return OnKeyDown(k);
    }
  }
  return WinFram::preKey(k);
}

// A click on the scroll bar leaves the focus in the field: the bar only moves the lines.
void WinShet::onFocusChange(term::Control* from, term::Control* to) {
  if (to == &linBar) {
    setFocus(from);
    return;
  }
  WinFram::onFocusChange(from, to);
}

void WinShet::fidChang() {
  if (inChang == 1 || curMode == 0) return;
  term::Control* ctl = focus();
  if (wndToScrt(ctl) < 0) return;
  int old = curFid, keptRow = curLinRow, keptLast = lastLin, keptFid = lastFid;
  auto back = [&] {
    curFid = old;
    curLinRow = keptRow;
    lastLin = keptLast;
    lastFid = keptFid;
  };
  curFid = getScr_t(ctl);
  curLinRow = getStep(curFid);
  int line = getVstep(curFid);
  if (line > lastLin) {  // tabbing into a line puts it in use
    lastLin = line;
    lastFid = hedCount() + (lastLin + 1) * linFids - 1;
  }
  setScrollLook();
  if (line > allocLin) {
    back();
    return;
  }
  if (old == curFid) {
    scrolled = 0;
    return;
  }
  scrfid_st* entered = fidRec(curFid);
  if (curFid == old + 1 && entered && entered->is("CBUTTON")) {
    scrolled = 0;
    getFidText(old);  // the "..." beside the field left: read, not checked
  } else if (old >= 0 && (getFidText(old), chkFid(old) == 1)) {
    back();
    setScrollLook();
    inChang = 1;
    SetItemFocus();
    inChang = 0;
    scrolled = 0;
    return;
  }
  // The focus stands on the control of curFid now: reads of it are true again, also when the
  // module's check did not read the field left.
  scrolled = 0;
  fieldEntered(curFid);
}

void WinShet::SetItemFocus() {
  int s = getWndScrt(curFid);
  if (scrfid_st* f = fidRec(s); f && f->control) setFocus(f->control);
}

void WinShet::putFocus(int i) {
  scrfid_st* f = fidRec(getWndScrt(i));
  if (!f || !f->control) return;
  f->control->enabled = true;
  setFidFocus(f->control);
}

// The search for a field that takes input runs on through the lines of the document (each field
// tried is brought onto the screen), then from field 0; when it comes round, the focus stays.
void WinShet::setScr_t(int i) {
  fieldEntered(i);
  int end = hedCount() + (allocLin + 1) * linFids;
  if (end < fidCount) end = fidCount;
  if (i < 0 || i >= end) return;
  for (int step = 0; step < end; ++step) {
    int j = (i + step) % end;
    if (getWndScrt(j) < 0) changBas(j);
    scrfid_st* slot = fidRec(getWndScrt(j));
    if (!slot || slot->attr == 'L' || !slot->control) continue;
    putFocus(j);
    return;
  }
}
