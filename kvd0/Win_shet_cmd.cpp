// The sheet's record commands: browsing from document to document, paging the lines, entering
// and leaving the modes, deleting a whole document and deleting one line (see Win_shet.h).
//
// A document is the run of records of table 1 whose key (getStr2) equals the key of the first
// one; curRec and lastRec are the record numbers of its first and last line (0: none).
#include <algorithm>

#include "P0glob.h"
#include "P0msg.h"
#include "P0tmpmk.h"
#include "Win_shet.h"
#include "platform/codepage/codepage.h"

namespace {

void say(const char* utf8) { msg(0, cp::tr(utf8).c_str(), nullptr); }

}  // namespace

// ---- life -----------------------------------------------------------------------------------------

int WinShet::Create1() {
  WinFram::Create1();
  curFid = -1;
  pickMode = 1;
  scrMin = scrMax = scrPos = 1;
  topLin = 1;
  fidPad = 2;
  tabDir = scrolled = inChang = chkAll = curMode = 0;
  lockRec = curRec = 0;
  status().setPanes({0, 6, 4});
  modePane = 2;
  addRecCmds(true);  // the one-record form's, with Ctrl+U for the current line
  return 0;
}

void WinShet::modesPrc(int mode, int hide) {
  switch (mode) {
    case 0:
      for (int id = ID_ADD; id <= ID_PDN; ++id)
        if (commands().find(id)) dudModStat(id, hide);
      enableFids(hide != 0);  // browse mode takes input in no field
      break;
    case 3:
      if (hide == 0)  // modify: the key fields stay as they are
        for (int i = 0; i <= keyEnd && i < hedCount(); ++i)
          if (scrfid_st* f = fidRec(i); f && f->control) f->control->enabled = false;
      break;
    default: break;
  }
  dudSaveCmd(mode, hide);
}

void WinShet::startBrowse() {
  modesPrc(0, 0);
  for (int m = 1; m <= 5; ++m) modesPrc(m, 1);
  oldMode = 0;
  updModStr(0);
}

// ---- browsing documents ---------------------------------------------------------------------------

namespace {
bool noRecord(Data4* d) { return !d || d4eof(d) || d4bof(d) || d4recNo(d) <= 0 || d4deleted(d); }
}  // namespace

void WinShet::edgeTop() { top2(srcName, __LINE__); }

void WinShet::edgeBottom() { bottom2(srcName, __LINE__); }

void WinShet::loadCur() {
  // Off every record (an empty range, a number not found) the blank key is not sought: it would
  // find the first document of the table.
  if (!noRecord(cur_data)) {
    getStr2();
    seek2(keyStr2.c_str(), srcName, __LINE__);
  }
  intVar();
  getVar();
  dspFid(0);
}

void WinShet::hedPrc() {
  edgeTop();
  if (noRecord(cur_data) || edgeTest()) say("檔案內無任何資料!");
  intVar();
  getVar();
  dspFid(0);
}

void WinShet::talPrc() {
  edgeBottom();
  if (noRecord(cur_data) || edgeTest()) say("檔案內無任何資料!");
  loadCur();
}

void WinShet::upkPrc() {
  if (curRec > 0) go2(curRec, srcName, __LINE__);
  if (noRecord(cur_data)) edgeTop();
  skip2(-1, srcName, __LINE__);
  if (!cur_data || d4bof(cur_data) || noRecord(cur_data) || edgeTest()) {
    say("檔案開頭!");
    edgeTop();
  }
  loadCur();
}

void WinShet::dnkPrc() {
  if (lastRec != 0) go2(lastRec, srcName, __LINE__);
  if (noRecord(cur_data)) edgeTop();
  skip2(1, srcName, __LINE__);
  if (cur_data && !d4eof(cur_data) && edgeTest() == 0) loadCur();
  else say("檔案結尾!");
}

// ---- paging the lines -----------------------------------------------------------------------------

void WinShet::pupPrc() {
  updModStr(0);
  if (topLin == 1) {
    upkPrc();
    return;
  }
  getFidText(curFid);
  scrolled = 1;
  for (int n = 0; n < pageLins && topLin > 1; ++n) {
    --topLin;
    if (lineFieldCur()) curFid -= linFids;
  }
  dspFid(0);
  curLinRow = std::min(pageLins - 1, lastLin - topLin + 1);
  setScrollLook();
}

void WinShet::pdnPrc() {
  updModStr(0);
  if (topLin + pageLins - 1 > lastLin) {
    dnkPrc();
    return;
  }
  getFidText(curFid);
  scrolled = 1;
  for (int n = 0; n < pageLins && topLin - 1 < lastLin; ++n) {
    ++topLin;
    if (lineFieldCur()) curFid += linFids;
  }
  curFid = std::min(curFid, lastFid);
  curLinRow = std::min(curLinRow, lastLin - topLin + 1);
  dspFid(0);
  curLinRow = std::min(pageLins - 1, lastLin - topLin + 1);
  setScrollLook();
}

// ---- modes ----------------------------------------------------------------------------------------

void WinShet::addPrc(int keep) {
  updModStr(1);
  if (keep == 0) {
    curFid = 0;
    intVar();
    dspFid(0);
  }
  for (int i = std::max(curFid, 0); i < fidCount; ++i) {
    scrfid_st* f = fidRec(getWndScrt(i));
    if (!f || f->attr == 'L' || !f->control) continue;
    curFid = i;  // the field entered is current before the focus arrives: nothing is checked
    putFocus(i);
    fieldEntered(i);
    return;
  }
}

void WinShet::inqPrc() {
  updModStr(2);
  intVar();
  dspFid(0);
  curFid = 0;
  setScr_t(0);
}

void WinShet::modPrc() {
  updModStr(3);
  curFid = keyEnd + 1;
  if (topLin != 1 && isLine(curFid)) curFid = (topLin - 1) * linFids + keyEnd + 1;
  setScr_t(curFid);
}

void WinShet::cpyPrc() {
  if (shownRecMode(4)) setScr_t(0);
}

void WinShet::chgPrc() {
  if (shownRecMode(5)) setScr_t(0);
}

void WinShet::escPrc() {
  if (!escLeavesMode()) return;
  if (curRec > 0) go2(curRec, srcName, __LINE__);
  intVar();
  if (curRec > 0) getVar();
  dspFid(0);
  updModStr(0);
  curLinRow = std::min(pageLins - 1, lastLin - topLin + 1);
  setScrollLook();
  w4clear();
}

void WinShet::restore() {
  ch_dir(tmpfile_dir.c_str());
  ch_dir(default_dir.c_str());
  useDat(1);
  select2(1, srcName, __LINE__);
}

// ---- deleting -------------------------------------------------------------------------------------

void WinShet::beforeDel() {
  if (cur_data) d4delete(cur_data);
}

void WinShet::delPrcA(int noAsk) {
  auto end = [&] {
    unlock_all();
    updModStr(0);
  };
  if (curRec == 0) {
    say("劃面已無資料!");
    return end();
  }
  if (curRec < 0) {
    say("已存資料才可刪除,");
    return end();
  }
  if (curMode == 0 && noAsk == 0 && yn_msg(cp::tr("是否確定刪除(Y/N)?").c_str()) != 1) return end();
  go2(curRec, srcName, __LINE__);
  if (!cur_data || fil_lock2(srcName, __LINE__) != 0) {
    say("網路錯誤,作業中止!");
    return end();
  }
  getStr1();
  std::string key = keyStr1;
  seek2(key.c_str(), srcName, __LINE__);
  getStr2();
  // Another workstation removed or renumbered the document meanwhile: nothing is deleted.
  if (noRecord(cur_data) || keyStr2 != key) {
    say("網路錯誤,作業中止!");
    return end();
  }
  Data4* table = cur_data;
  while (keyStr2 == key) {
    beforeDel();
    afterDel();
    if (cur_data != table) d0select(table);
    skip2(1, srcName, __LINE__);
    if (d4eof(cur_data)) break;
    getStr2();
  }
  say("記錄刪除完成,");
  if (!d4eof(cur_data) && edgeTest() == 0) {
    intVar();
    getVar();
    dspFid(0);
  } else {
    skip2(-1, srcName, __LINE__);
    if (!d4bof(cur_data) && !noRecord(cur_data) && edgeTest() == 0) {
      loadCur();
    } else {
      intVar();
      dspFid(0);
    }
  }
  end();
}

// ---- one line -------------------------------------------------------------------------------------

void WinShet::ctuPrc() {
  if (curMode != 1 && curMode != 3 && curMode != 4) return;
  if (!lineFieldCur()) return;
  int line = getVstep(curFid);
  if (line > lastLin || lastLin == 0) return;
  beforeDelLine(line);
  if (line == lastLin) {
    intStep(line);
    curFid -= linFids;
  } else {
    delLine(line);
  }
  --lastLin;
  lastFid = hedCount() + (lastLin + 1) * linFids - 1;
  dspFid(0);
  setScrollLook();
  setScr_t(curFid);
}

// ---- loading and clearing -------------------------------------------------------------------------

void WinShet::intVar() {
  int H = hedCount();
  // The lines beyond the first page go back to their pools, the last first.
  while (linTotal() > std::max(pageLins, 1) && fidTotal() > H) {
    for (int j = 0; j < linFids; ++j) {
      auto* n = static_cast<LINK4*>(l4last(&fidList));
      l4remove(&fidList, n);
      mem4free(fidPool, n);
    }
    auto* l = static_cast<LINK4*>(l4last(&linList));
    l4remove(&linList, l);
    mem4free(linPool, l);
  }
  fidList.cachePos = linList.cachePos = -1;
  allocLin = linTotal() - 1;
  for (int i = 0; i < fidTotal(); ++i) intPtr(i);
  topLin = 1;
  curFid = curLinRow = lastLin = lastFid = 0;
  lastRec = 0;
  setScrollLook();
}

int WinShet::loadDoc() {
  curRec = lastRec = 0;
  if (noRecord(cur_data) || edgeTest()) return 0;
  curRec = d4recNo(cur_data);
  getStr2();
  std::string key = keyStr2;
  getHed();
  int n = 0;
  while (!d4eof(cur_data) && keyStr2 == key) {
    if (n > allocLin) {
      if (intItm() < 0) {
        msg(0, cp::tr("記憶體不足,").c_str(), cp::tr("資料將無法完全讀入,").c_str(), nullptr);
        break;
      }
      allocLin = linTotal() - 1;
    }
    getLin(n);
    lastRec = d4recNo(cur_data);
    ++n;
    skip2(1, srcName, __LINE__);
    if (d4eof(cur_data)) break;
    getStr2();
  }
  lastLin = std::max(n - 1, 0);
  lastFid = hedCount() + (lastLin + 1) * linFids - 1;
  go2(curRec, srcName, __LINE__);
  getMem();
  if (curMode == 0) curLinRow = std::min(pageLins - 1, lastLin);
  setScrollLook();
  return n;
}

// ---- the pick list ------------------------------------------------------------------------------

void WinShet::plist1() {
  if (curFid >= 0) plist(curFid);
}
