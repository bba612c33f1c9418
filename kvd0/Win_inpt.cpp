// The one-record form and its record command cycle (see Win_inpt.h).
#include "Win_inpt.h"

#include <unistd.h>

#include "P0glob.h"
#include "P0msg.h"
#include "P0proc.h"
#include "platform/codepage/codepage.h"

namespace {
const char* const kSrc = "Win_inpt";
}

// A zero tb falls back to the form's own id, so the base class is not given 0 as the toolbar
// unless id itself is 0.
WinInpt::WinInpt(unsigned id, term::Window* parent, int cols, int rows, int pt, int num, int den, unsigned tb)
    : WinFram(id, parent, cols, rows, pt, num, den, tb ? tb : id) {
  srcName = kSrc;
}

WinInpt::~WinInpt() = default;

int WinInpt::Create1() {
  int rc = WinFram::Create1();
  addRecCmds(false);
  return rc;
}

// The id is also kept in ownTools_, because modesPrc shows and hides these buttons together with
// the record commands.
void WinInpt::addTool(int id, term::Key key, std::string label, term::Key alt) {
  addCmd(id, std::move(key), std::move(label), std::move(alt), true);
  ownTools_.push_back(id);
}

int WinInpt::startUp() {
  intVar();
  if (chkFil() < 0) {
    msg(3, cp::tr("網路錯誤,作業中止!").c_str(), nullptr);
    qmt::endProcess(cb, 1);
  }
  if (useDat() < 0) {
    msg(3, cp::tr("開檔錯誤,作業中止!").c_str(), nullptr);
    qmt::endProcess(cb, 1);
  }
  select2(1, kSrc, __LINE__);
  resOrder();
  w4clear();
  edgeBottom();
  loadCur();
  dudModStat(ID_PUP, 1);
  dudModStat(ID_PDN, 1);
  modesPrc(0, 0);
  for (int m = 1; m <= 5; ++m) modesPrc(m, 1);
  updModStr(curMode);
  return 0;
}

// ---- the modes --------------------------------------------------------------------------------

void WinInpt::modesPrc(int mode, int hide) {
  // A hide of 0 shows the commands of the mode and any other value hides them, so hiding mode 0
  // means that an entry mode begins. A mode without a case of its own goes straight to dudSaveCmd.
  switch (mode) {
    case 0:
      for (int id = ID_ADD; id <= ID_DNK; ++id) dudModStat(id, hide);
      for (int id : ownTools_) dudModStat(id, hide);
      if (hide) {  // leaving browse: the fields take input
        enableFids(true);
      } else {
        enableFids(false);
      }
      break;
    case 3:  // modify: the key fields stay as they are, and take input again after it
      // keyEnd is the index of the last key field and is included: with keyEnd 1, fields 0 and 1
      // are closed when modify is entered. wrtPrc depends on this, since it finds the record again
      // by the key on the screen. When modify is left, fields with attr 'L' are not opened.
      for (int i = 0; i <= keyEnd; ++i) {
        scrfid_st* f = fidAt(i);
        if (f && f->control && (!hide || f->attr != 'L')) f->control->enabled = hide != 0;
      }
      break;
    default: break;
  }
  dudSaveCmd(mode, hide);
}

// Clears the values only; the screen follows at the next dspFid. Fields without a value and
// buttons are skipped, and afterIntVar runs last so that a module can put its defaults over the
// cleared values.
void WinInpt::intVar() {
  for (int i = 0; i < fidCount; ++i) {
    scrfid_st* f = fidAt(i);
    if (!f || !f->value || f->isButton()) continue;
    if (f->is("CCOMBO") || f->is("CMEDIT")) {
      // The text of these two kinds is cleared to one blank, not to an empty string as for the
      // other text fields.
      if (f->type == 'N') *f->number() = 0.0;
      else if (f->limit() > 0) f->text()[0] = ' ', f->text()[1] = '\0';
    } else if (f->type == 'N') {
      *f->number() = 0.0;
    } else if (f->width > 0) {
      f->setText("");
    }
  }
  afterIntVar();
}

// The values are cleared first, so whatever getVar does not fill shows empty instead of keeping
// the previous record's value.
void WinInpt::loadCur() {
  intVar();
  getVar();
  dspFid(0);
}

// The null test must come first, as the d4 calls after it use the pointer.
bool WinInpt::noRecord() const {
  return !cur_data || d4eof(cur_data) || d4bof(cur_data) || d4recNo(cur_data) <= 0 || d4deleted(cur_data);
}

void WinInpt::say(const char* utf8) { msg(0, cp::tr(utf8).c_str(), nullptr); }

void WinInpt::addPrc() {
  updModStr(1);
  curFid = 0;
  intVar();
  dspFid(0);
  // The first field that has a control and is not 'L' takes the focus. When there is none, curFid
  // stays 0 and the focus is not moved.
  for (int i = 0; i < fidCount; ++i) {
    scrfid_st* f = fidAt(i);
    if (!f || f->attr == 'L' || !f->control) continue;
    curFid = i;  // so that the focus notice finds the field already current
    f->control->enabled = true;
    setFidFocus(f->control);
    fieldEntered(i);
    break;
  }
}

void WinInpt::inqPrc() {
  updModStr(2);
  intVar();
  dspFid(0);
  curFid = 0;
  setScr_t(0);
}

void WinInpt::modPrc() {
  // Entry starts at the first field after the key: with keyEnd 0 that is field 1.
  curFid = keyEnd + 1;
  updModStr(3);
  setScr_t(curFid);
}

// Unlike addPrc this clears no values itself; wrtPrc later appends a new record for mode 4.
void WinInpt::cpyPrc() {
  if (shownRecMode(4)) setScr_t(0);
}

void WinInpt::chgPrc() {
  if (!shownRecMode(5)) return;
  if (scrfid_st* f = fidAt(0); f && f->control) {
    f->control->enabled = true;
    setFidFocus(f->control);
  }
}

void WinInpt::beforeDel() {
  if (!cur_data) return;
  // d4delete only sets the deletion mark in the record buffer and d4write stores it. The record
  // stays in the table, which is why noRecord also tests d4deleted.
  d4delete(cur_data);
  d4write(cur_data, -1);
}

// Each way out calls unlock_all, so a refused or cancelled delete keeps no lock. The table is put
// back on curRec before the record is locked, because the mark goes to whichever record is
// current.
void WinInpt::delPrc() {
  updModStr(0);
  if (curRec <= 0) {
    say("已存資料才可刪除,");
    unlock_all();
    return;
  }
  if (yn_msg(cp::tr("是否確定刪除(Y/N)?").c_str()) != 1) {
    unlock_all();
    return;
  }
  go2(curRec, kSrc, __LINE__);
  if (rec_lock2(curRec, kSrc, __LINE__) != 0) {
    say("網路錯誤,作業中止!");
    unlock_all();
    return;
  }
  beforeDel();
  afterDel();
  say("記錄刪除完成,");
  // The following record is shown next. If the end is reached or edgeTest refuses it, one step
  // back is tried, and if that fails too the form is emptied. The curRec of 0 then makes another
  // delete stop at its first test.
  skip2(1, kSrc, __LINE__);
  if (cur_data && !d4eof(cur_data) && edgeTest() == 0) {
    loadCur();
  } else {
    skip2(-1, kSrc, __LINE__);
    if (cur_data && !d4bof(cur_data) && !d4deleted(cur_data) && edgeTest() == 0) {
      loadCur();
    } else {
      curRec = 0;  // nothing left to show
      intVar();
      dspFid(0);
    }
  }
  unlock_all();
}

// ---- browsing ---------------------------------------------------------------------------------

void WinInpt::edgeTop() { top2(kSrc, __LINE__); }
void WinInpt::edgeBottom() { bottom2(kSrc, __LINE__); }

void WinInpt::hedPrc() {
  updModStr(0);
  edgeTop();
  if (noRecord() || edgeTest() != 0) say("檔案內無任何資料!");
  loadCur();
}

void WinInpt::talPrc() {
  updModStr(0);
  edgeBottom();
  if (noRecord() || edgeTest() != 0) say("檔案內無任何資料!");
  loadCur();
}

// Moves from the record shown, not from wherever the table happens to stand. A step before the
// first record gives the message, and edgeTop puts the table back on a record for loadCur.
void WinInpt::upkPrc() {
  updModStr(0);
  if (curRec > 0) go2(curRec, kSrc, __LINE__);
  if (noRecord()) edgeTop();
  skip2(-1, kSrc, __LINE__);
  if (!cur_data || d4bof(cur_data) || d4deleted(cur_data) || edgeTest() != 0) {
    say("檔案開頭!");
    edgeTop();
  }
  loadCur();
}

void WinInpt::dnkPrc() {
  if (curRec > 0) go2(curRec, kSrc, __LINE__);
  if (noRecord()) edgeTop();
  skip2(1, kSrc, __LINE__);
  if (!cur_data || d4eof(cur_data) || edgeTest() != 0) {
    say("檔案結尾!");
    edgeBottom();
  }
  loadCur();
}

void WinInpt::pupPrc() { updModStr(0); }
void WinInpt::pdnPrc() { updModStr(0); }

// ---- save and leave ---------------------------------------------------------------------------

int WinInpt::wrtPrc() {
  // 1. The field being edited is read back.
  int mode = curMode;
  lastKey = 0;
  getFidText(curFid);
  // 2. In inquire mode the save key is Enter: the field's check runs the query.
  if (mode == 2) {
    OnKeyDown(term::key(term::KeyCode::Enter));
    return 0;
  }
  if (mode == 0) return 0;
  // 3. Every field is checked; the first refusal takes the focus and nothing is written.
  chkAll = 1;
  // chkAll is 1 during this pass, and both ways out set it back to 0.
  for (int i = 0; i < fidCount; ++i) {
    if (chkFid(i) == 1) {
      curFid = i;
      setScr_t(i);
      chkAll = 0;
      return 0;
    }
  }
  chkAll = 0;
  // 4. The key of the record on the screen.
  getStr1();
  std::string key = keyStr1;
  select2(1, kSrc, __LINE__);
  // 5. The record to write: a new one, the one of the key, or the shown one.
  bool failed = false;
  // The number of the record appended by this save, or 0. Step 6 needs it to find the blank record
  // again when the table lock is refused.
  long appended = 0;
  int result = 0;
  if (mode == 1 || mode == 4) {
    if (add_rec2(kSrc, __LINE__) != 0) failed = true;
    else appended = d4recNo(cur_data);
  } else if (mode == 3) {
    // The record is found again by its key; when another workstation removed or renamed it the
    // save must not write into whichever record comes next.
    if (seek2(key.c_str(), kSrc, __LINE__) != 0 || noRecord()) failed = true;
  } else if (mode == 5) {
    // Here the key itself is being changed, so the text on the screen cannot find the old record;
    // the record number does.
    go2(curRec, kSrc, __LINE__);
    if (curRec <= 0 || noRecord()) failed = true;
  }
  // 6. The whole of table 1 is locked for the write.
  if (!failed && fil_lock2(kSrc, __LINE__) != 0) {
    failed = true;
    if (appended > 0 && cur_data) {  // no blank record is left behind
      d4go(cur_data, appended);
      d4delete(cur_data);
      d4write(cur_data, appended);
    }
  }
  if (!failed) {
    // 7. - 8.
    afterLock();
    lockRec = d4recNo(cur_data);
    repVar();
    // Add clears the fields and stays in its mode for the next record. Modify and copy read the
    // stored record back before returning to browse, while change code shows the values as they
    // stand.
    switch (mode) {
      case 1:
        intVar();
        dspFid(0);
        break;
      case 3:
      case 4:
        getVar();
        dspFid(0);
        updModStr(0);
        break;
      case 5:
        dspFid(0);
        updModStr(0);
        break;
      default: break;
    }
    // 9.
    if (cur_data) d4unlock(cur_data);
    result = 1;
    if (mode != 3) {
      curFid = 0;
      if (curMode != 0) setScr_t(0);
    }
  }
  // 10. - 12.
  if (cur_data) d4flush(cur_data);
  unlock_all();
  // Runs after a failed save as well, and its argument tells only the mode. That mode was copied
  // at the start, because curMode may already be back at browse.
  afterUnLock(mode);
  if (failed) say("網路錯誤,作業中止!");
  // The hook may have selected another table, so table 1 is selected again for the commands that
  // follow.
  select2(1, kSrc, __LINE__);
  return result;
}

void WinInpt::escPrc() {
  if (!escLeavesMode()) return;
  // preEsc comes before the values are cleared, so a module can still see what was typed. The
  // record is then read again from the table, which drops the unsaved changes; with curRec 0 the
  // form stays empty.
  preEsc();
  if (curRec > 0) go2(curRec, kSrc, __LINE__);
  intVar();
  if (curRec > 0) getVar();
  dspFid(0);
  updModStr(0);
  w4clear();
}

void WinInpt::OnClose() {
  int mode = curMode;
  WinFram::OnClose();
  // A call made in an entry mode that leaves the window open does not count as closing, so inClose
  // is skipped then.
  if (!isOpen() || mode == 0) inClose();
}

void WinInpt::inClose() { cur_id = "  "; }

void WinInpt::restore() {
  // Two blanks count as not set, like an empty string. The directory is changed before useDat
  // opens the tables, and when both are set default_dir is the one that remains.
  if (!tmpfile_dir.empty() && tmpfile_dir != "  ") (void)chdir(tmpfile_dir.c_str());
  if (!default_dir.empty() && default_dir != "  ") (void)chdir(default_dir.c_str());
  useDat();
  select2(1, kSrc, __LINE__);
}
