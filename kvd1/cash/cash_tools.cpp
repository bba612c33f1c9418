// The statement window's lists and commands: the pick lists, the source slips and their
// modules, find by number, the recalculation and the anomaly scan (see cash_sheet.h).
#include <cstdio>
#include <map>

#include "Msg_box.h"
#include "P0expr.h"
#include "P0glob.h"
#include "P0tmpmk.h"
#include "Prog_dlg.h"
#include "Win_list.h"
#include "cash/cash_sheet.h"
#include "cash/cash_util.h"
#include "getths.h"

namespace kvd1 {
using namespace cash;
namespace {

// The map is a function-local static, built on the first call, so a module may register itself
// even while other globals are still being initialised.
std::map<std::string, SlipEntry>& slipEntries() {
  static std::map<std::string, SlipEntry> entries;
  return entries;
}

}  // namespace

// A second registration for the same kind replaces the first. A null entry may be stored; drill
// treats it like a kind that was never registered.
void setSlipEntry(const char* ioWay, SlipEntry entry) { slipEntries()[ioWay] = entry; }

// ---- lists -------------------------------------------------------------------------------------

int CashSheet::chkOvr(int mode) {
  // Tells a pick list whether the current record still belongs to it: 0 inside, 1 past the range
  // or at either end of the table, -1 without a database. Modes 2 and 3 compare against range_key,
  // which the caller fills before opening the list; any other mode has no range and runs through
  // the whole table.
  if (!cb) return -1;
  if (!cur_data || d4eof(cur_data) || d4bof(cur_data)) return 1;
  std::string have;
  if (mode == 2) have = fstr(cur_data, "IS_CUS") + fstr(cur_data, "INC_NO");
  else if (mode == 3) have = fstr(cur_data, side.partnerField) + fstr(cur_data, "END_YM") + fstr(cur_data, "THR_C");
  else return 0;
  // Only the first strlen(range_key) characters count, so blanks inside the key matter and an
  // empty key would accept every record.
  return have.compare(0, std::strlen(range_key), range_key) == 0 ? 0 : 1;
}

// Builds one list row as cells separated by "^". listTable_ chooses the layout, so it must be set
// before a list opens; a table without its own branch is shown through the expression compiled in
// plist.
int CashSheet::winDat(std::string& buf) {
  Data4* d = cur_data;
  if (listTable_ == side.table) {
    std::string alias;
    if (Data4* p = code4data(cb, side.partnerTable)) {
      d4tagSelect(p, d4tag(p, side.partnerTable));
      // The field is compared after the seek as well, so a near match never lends its alias to
      // another partner; the cell then stays blank.
      if (d4seek(p, fstr(d, side.partnerField).c_str()) == 0 && fstr(p, side.partnerField) == fstr(d, side.partnerField))
        alias = fstr(p, "ALIAS");
    }
    buf = fstr(d, side.noField) + "^" + shownDate(fstr(d, side.dayField)) + "^" + padded(alias, 8) + "^" +
          amountText(fnum(d, "MST_SUM")) + "^" + amountText(fnum(d, "OFF_SUM")) + "^";
    return 1;
  }
  if (listTable_ == "MIO_MAST") {
    const std::string kind = fstr(d, "IO_C") + fstr(d, "WAY_C");
    const std::string no = fstr(d, "MIO_NO");
    bool goods = kind == side.goodsKind;
    double amount = 0;
    // The movement line only names the slip; the amount with tax comes from the slip's header. If
    // no header is found the row shows zero.
    if (Data4* h = code4data(cb, goods ? side.goodsTable : side.backsTable)) {
      d4tagSelect(h, d4tag(h, goods ? side.goodsTable : side.backsTable));
      if (d4seek(h, no.c_str()) == 0) amount = fnum(h, side.withTax);
    }
    buf = cp::tr(goods ? side.goodsLabel : side.backsLabel) + "^" + no + "^" + shownDate(fstr(d, "MIO_DAY")) +
          "^" + amountText(amount);
    return 1;
  }
  buf = e0string();
  return 1;
}

// Offers a list for the partner and the statement number only. The typed text is first read into
// head, because it decides where the list starts.
void CashSheet::plist(int i) {
  int v = i >= 0 && i < hedCount() ? side.fields[std::size_t(i)].val : -1;
  if (v != vCus && v != vNo) return;
  getFidText(i);
  if (scrfid_st* f = fidRec(i); f && f->control && f->control != focus()) setFocus(f->control);
  curFid = i;
  int r = 0;
  if (v == vCus) {
    select2(side.partnerTable, srcName, __LINE__);
    order(side.partnerTable);
    Data4* p = cur_data;
    std::string typed = rtrim(head.cus);
    if (typed.empty()) top2(srcName, __LINE__);
    else seek2(typed.c_str(), srcName, __LINE__);
    // Compiled while the partner table is current, evaluated by winDat for the rows, and freed
    // once the list has closed.
    e0parse((std::string(side.partnerField) + "+'^'+NAME").c_str());
    pickMode = 1;
    listTable_ = side.partnerTable;
    WinList list(this, cp::tr(side.partnerHeads).c_str(), WinFram::winDatBack);
    r = list.DoModal();
    if (r == 1) copyText(head.cus, fstr(p, side.partnerField), 4);
    if (expr) {
      expr4free(expr);
      expr = nullptr;
    }
  } else {
    select2(1, srcName, __LINE__);
    order(side.uniqTag);
    Data4* d = cur_data;
    // Fixed widths of 4, 5 and 1 make this key line up with what chkOvr builds in mode 3: partner
    // "A01", period "11305" and line "2" give "A01 113052". Without the padding the parts would
    // shift and the comparison would fail.
    std::string key = padded(head.cus, 4) + padded(head.ym, 5) + padded(head.thr, 1);
    std::snprintf(range_key, sizeof range_key, "%s", key.c_str());
    seek2(key.c_str(), srcName, __LINE__);
    pickMode = 3;
    listTable_ = side.table;
    WinList list(this, cp::tr(side.stmtHeads).c_str(), WinFram::winDatBack);
    r = list.DoModal();
    if (r == 1) copyText(head.no, fstr(d, side.noField), 8);
    order(side.mainTag);
  }
  listTable_.clear();
  // The partner list leaves another table current, while the rest of the window expects the
  // statement table.
  select2(1, srcName, __LINE__);
  if (r == 1) {
    setFidText(i, 1);
    OnKeyDown(term::key(term::KeyCode::Enter));  // the field is checked and the cursor moves on
  }
}

// ---- the module's commands ---------------------------------------------------------------------

void CashSheet::choSet(int id) {
  switch (id) {
    case ID_LIST08: OnList08(); return;
    case ID_INQ08: OnInq08(); return;
    case ID_RELCAL08: OnRelcal08(); return;
    case ID_CHKERR08: OnChkerr08(); return;
    default: WinShet::choSet(id);
  }
}

void CashSheet::OnList08() {
  if (curRec <= 0) return;
  select2("MIO_MAST", srcName, __LINE__);
  order("MIO_INCQ");
  Data4* mio = cur_data;
  // The range keeps the padded number while the seek uses the trimmed one. For number "11305" the
  // range ends in three blanks, so lines of "113051" fall outside the list.
  const std::string key = std::string(side.isCus) + padded(head.no, 8);
  std::snprintf(range_key, sizeof range_key, "%s", key.c_str());
  seek2(rtrim(key).c_str(), srcName, __LINE__);
  pickMode = 2;
  listTable_ = "MIO_MAST";
  WinList list(this, cp::tr("單別^單號    ^日期    ^  含稅金額").c_str(), WinFram::winDatBack);
  int r = list.DoModal();
  std::string kind, no;
  // Copied out now because drill closes the tables, after which the record can no longer be read.
  if (r == 1) {
    kind = fstr(mio, "IO_C") + fstr(mio, "WAY_C");
    no = fstr(mio, "MIO_NO");
  }
  listTable_.clear();
  order("MIO_MAST");
  select2(1, srcName, __LINE__);
  if (r == 1) drill(kind, no);
}

// Opens a source slip in its module: every table is closed around it and reopened after.
int CashSheet::drill(const std::string& kind, const std::string& no) {
  if (!blank(entryNo)) {  // a window opened from a slip opens no further module
    msg(0, cp::tr("程式限制").c_str(), cp::tr("不得切換").c_str(), nullptr);
    return 0;
  }
  auto it = slipEntries().find(kind);
  if (it == slipEntries().end() || !it->second) {  // as the main menu says it of a module not built
    const char* entry = kind == side.goodsKind ? side.goodsTable : side.backsTable;
    msg(1, cp::tr("此項作業尚未完成，暫不能使用!").c_str(), (std::string("(") + entry + ")").c_str(), nullptr);
    return 0;
  }
  // The record number is the only position that survives the closing; it is used to return to the
  // same statement once restore has reopened the tables.
  const long rec = curRec;
  closeModuleTables();
  char number[9];
  copyText(number, no, 8);
  it->second(cb, this, number);
  restore();
  order(side.mainTag);
  if (rec > 0) go2(rec, srcName, __LINE__);
  loadCur();
  return 1;
}

// Asks until a number is found (1) or the box is cancelled (0). On success the record found and
// the number order stay in force, and subInq's list starts from them.
int CashSheet::inqMsg() {
  select2(1, srcName, __LINE__);
  order(side.noTag);
  CAnsMsg box(this);
  box.assignTitle(cp::tr(side.inqTitle).c_str());
  for (;;) {
    // Refilled on each round, so the box opens blank again after a number that was not found.
    char buf[9] = "        ";
    if (box.DoModal(cp::tr(side.inqPrompt).c_str(), buf) != 1) return 0;
    const std::string t = rtrim(buf);
    if (t.empty()) continue;
    std::snprintf(range_key, sizeof range_key, "%s", t.c_str());
    if (seek2(t.c_str(), srcName, __LINE__) == 0) return 1;
    say("查無此資料!");
  }
}

void CashSheet::subInq() {
  // Mode 1 has no range: the list starts at the number found and may be scrolled beyond it.
  pickMode = 1;
  listTable_ = side.table;
  WinList list(this, cp::tr(side.stmtHeads).c_str(), WinFram::winDatBack);
  int r = list.DoModal();
  listTable_.clear();
  order(side.mainTag);
  if (r == 1) loadCur();
}

void CashSheet::OnInq08() {
  if (inqMsg() == 1) subInq();
  select2(1, srcName, __LINE__);
  order(side.mainTag);
}

// MIO_MAST, then the statement table, held whole while the totals are summed and written, so a
// slip saved at the same time on another workstation is either counted or waits.
int CashSheet::calThs() {
  select2("MIO_MAST", srcName, __LINE__);
  if (fil_lock2(srcName, __LINE__) != 0) {
    // Releases whatever is held on either failure, so the MIO_MAST lock is not left behind when
    // the statement table cannot be locked.
    unlock_all();
    return -1;
  }
  select2(1, srcName, __LINE__);
  if (fil_lock2(srcName, __LINE__) != 0) {
    unlock_all();
    return -1;
  }
  GetThs ths;
  ths.assignCb(cb);
  ths.assignIoC(side.isCus);
  ths.assignIncNo(padded(head.no, 8).c_str());
  ths.process();
  ths.getMem();
  // The result is kept until the locks are released; they must cover the write as well as the
  // summing.
  int r = ths.repVar();
  unlock_all();
  return r;
}

void CashSheet::OnRelcal08() {
  if (curRec <= 0) return;
  if (yn_msg(cp::tr("是否確定進行本作業?").c_str()) != 1) return;
  int r = calThs();
  select2(1, srcName, __LINE__);
  order(side.mainTag);
  // The recalculation may have moved the table, so the shown record is fetched again before its
  // new totals are loaded.
  go2(curRec, srcName, __LINE__);
  loadCur();
  say(r == 0 ? "作業完成!" : "網路錯誤,作業中止!");
}

// Walks the statement table in number order, showing each record, and stops at the first anomaly,
// on cancel or at the end. The number reached is kept as the start point offered next time.
void CashSheet::OnChkerr08() {
  CAnsMsg box(this);
  box.assignTitle(cp::tr("輸入搜尋起點").c_str());
  char buf[9];
  copyText(buf, *side.scanStart, 8);
  // Numbers keep the case they were typed in (lower-case year codes from 2027 on).
  if (box.DoModal(cp::tr(side.scanPrompt).c_str(), buf) != 1) return;
  select2(1, srcName, __LINE__);
  order(side.noTag);
  Data4* d = cur_data;
  const std::string from = rtrim(buf);
  // The scan goes on after the statement it stopped at; a blank start begins with the first.
  if (from.empty()) top2(srcName, __LINE__);
  else if (seek2(from.c_str(), srcName, __LINE__) != 3 && !d4eof(d)) skip2(1, srcName, __LINE__);
  if (d4eof(d) || d4recCount(d) == 0) {
    say(1, "已至檔尾!");
    // Steps back from end of file to a real record. This early return leaves the stored start
    // point unchanged.
    skip2(-1, srcName, __LINE__);
    order(side.mainTag);
    return;
  }
  CProgressDlg dlg(326);
  dlg.Create(this);
  // An estimate of the rows left, for the progress bar only: at position 0.75 of 200 records it
  // gives 50. It is kept at 1 or more so the range is never empty.
  int n = int((1.0 - d4position(d)) * double(d4recCount(d)));
  if (n <= 0) n = 1;
  dlg.SetRange32(1, n + 1);
  dlg.SetStep(1);
  dlg.SetPos(1);
  for (;;) {
    // The record is loaded under the main order, so its number is remembered; the step below
    // returns to it under the number order before moving on. Skipping under the main order would
    // follow a different sequence.
    const long row = d4recNo(d);
    order(side.mainTag);
    loadCur();
    dlg.SetStatus(head.no);
    dlg.StepIt();
    if (dlg.CheckCancelButton()) {
      say(1, "使用者中止!");
      break;
    }
    // A negative difference counts only when the period's own amount is not negative: 1000 with
    // -50 stops the scan, -200 with -50 passes this test.
    if (head.off < 0 && head.thsSal >= 0) {
      say("差額為負數");
      break;
    }
    // The sum is tested, not each part, so 500 with -500 carried over stops here just as three
    // zeros do.
    if (head.thsSal + head.lasYet + head.lasOvr == 0) {
      say("本期帳款為零");
      break;
    }
    order(side.noTag);
    go2(row, srcName, __LINE__);
    skip2(1, srcName, __LINE__);
    if (d4eof(d)) break;
  }
  if (d4eof(d)) {
    say(1, "已搜尋至檔尾!");
    skip2(-1, srcName, __LINE__);
  }
  // When keepBlankStart is off, a blank number is stored too, and the next scan then starts from
  // the first record.
  if (!(side.keepBlankStart && blank(head.no))) *side.scanStart = padded(head.no, 8);
  order(side.mainTag);
  select2(1, srcName, __LINE__);
  dlg.DestroyWindow();
}

}  // namespace kvd1
