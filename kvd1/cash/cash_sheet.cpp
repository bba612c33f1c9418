// The statement window of receipts and payments (see cash_sheet.h).
#include "cash/cash_sheet.h"

#include <cstdio>

#include "P0expr.h"
#include "P0glob.h"
#include "P0proc.h"
#include "P0tmpmk.h"
#include "cash/cash_util.h"

namespace kvd1 {
using namespace cash;
namespace {

// The positions of a line's columns on the screen (row: the first line's). The two lists keep
// one character (their input limit 1).
const scrfid_st kLineTpl[CashSheet::kCols] = {
    fid(13, 1, 'C', 2, 0, 'L', nullptr, "CEDIT"),
    fid(13, 4, 'C', 10, 1, 'G', nullptr, "CCOMBO"),
    fid(13, 17, 'C', 6, 1, 'G', nullptr, "CCOMBO"),
    fid(13, 26, 'C', 10, 0, 'G', nullptr, "CEDIT"),
    fid(13, 37, 'C', 8, 0, 'G', nullptr, "CBEDIT", "99/99/99"),
    fid(13, 46, 'C', 10, 0, 'G', nullptr, "CEDIT"),
    fid(13, 57, 'C', 16, 0, 'G', nullptr, "CEDIT"),
    fid(13, 74, 'N', 8, 0, 'G', nullptr, "CEDIT"),
};

// The field keeps the first character of an entry, so the digits here must agree with the '1' to
// '3' that chkFid() accepts and the means that updMeuSta() sets and tests.
const char* const kMeans[] = {"      ", "1.支票", "2.現金", "3.其他"};

}  // namespace

CashSheet::CashSheet(const CashSide& s, Code4* code, term::Window* parent)
    : WinShet(s.nID, parent, 87, 21, 9, 5, 4, s.nID), side(s) {
  assignCb(code);
  srcName = s.source;
  cur_id = s.moduleId;
  Cdate built;
  built.init(__DATE__, "MMM DD CCYY");
  compiler_day = built.cFormat();
  compiler_time = __TIME__;
  std::string src = s.source;
  // Without a separator in the source name find_last_of gives npos, and npos + 1 wraps to 0, so
  // the whole name is kept.
  module_name = src.substr(src.find_last_of("/\\") + 1);
  // A blank entryNo is the sign for Create1() to open at the last statement; runCash() overwrites
  // it when it has a number.
  std::memset(entryNo, ' ', 8);
  entryNo[8] = '\0';
  // Turns a value's id into its field position on this side. Values the side does not show keep
  // -1, which redisplay() skips.
  for (int& i : index_) i = -1;
  for (std::size_t i = 0; i < s.fields.size(); ++i) index_[s.fields[i].val] = int(i);
}

// runCash() also calls free() itself; the freed_ flag makes the second call do nothing.
CashSheet::~CashSheet() { free(); }

// ---- start and end ------------------------------------------------------------------------------

int CashSheet::Create1() {
  if (WinFram::getString(side.nID).empty()) WinFram::setString(side.nID, cp::tr(side.title));
  WinShet::Create1();
  r0mast = nullptr;
  // The last key field: modesPrc() disables fields 0 to 7 while a statement is modified.
  keyEnd = 7;
  hedFids1 = 0;
  hedFids2 = int(side.fields.size());
  linFids = kCols;
  pageLins = kPage;
  linRows = 1;
  intPools(sizeof(Line));
  // Indexed by CashField::val, so the order here must follow the value ids, not the screen. Each
  // entry is the address of a member of head, which ties the field on the screen to that member.
  void* values[vCount] = {head.cus,     head.name,    head.ym,     head.thr,     head.day,
                          head.no,      nullptr,      head.farNo,  &head.farSum, &head.els,
                          &head.thsSal, &head.lasYet, &head.lasOvr, &head.totSal, &head.thsTax,
                          &head.elsUsed, &head.lasTax, &head.totTax, &head.mst,   &head.had,
                          &head.yet,    &head.ovr,    &head.off};
  for (std::size_t i = 0; i < side.fields.size(); ++i) {
    const CashField& f = side.fields[i];
    *fidRec(int(i)) = fid(f.row, f.col, f.type, f.width, 0, f.attr, values[f.val], f.kind, f.mask);
  }
  linTpl = kLineTpl;
  intLines();
  createLinBar(side.barId);
  using term::fkey;
  // Short labels: the key bar is one row, and these follow the record commands. Exit (Esc in
  // browse mode) and help keep their keys and menu items but leave the bar to them.
  for (int id : {int(ID_EXIT), int(ID_CONTEXT_HELP)})
    if (term::Command* c = commands().find(id)) c->inKeyBar = false;
  addCmd(ID_LIST08, fkey(5), cp::tr("列示"));
  addCmd(ID_INQ08, fkey(6), cp::tr("單號"));
  addCmd(ID_RELCAL08, fkey(7), cp::tr("重算"));
  addCmd(ID_CHKERR08, fkey(8), cp::tr("檢查"));
  term::Menu& tools = menu().add(cp::tr("工具(&T)"));
  tools.items = {{cp::tr("列示或跳至銷(退)貨單(&L)"), ID_LIST08}, {cp::tr("以單號查詢(&I)"), ID_INQ08},
                 {cp::tr("重算貨款(&R)"), ID_RELCAL08}, {cp::tr("檢查異常(&C)"), ID_CHKERR08}};
  // The window never adds, copies or renumbers a statement.
  for (int id : {int(ID_ADD), int(ID_CPY), int(ID_CHG), int(ID_WRT_ADD)}) dudModStat(id, 1);
  intVar();
  if (chkFil() < 0) {
    msg(3, cp::tr("網路錯誤,作業中止!").c_str(), nullptr);
    qmt::endProcess(cb, 1);
  }
  if (useDat(0) < 0) {
    msg(3, cp::tr("開檔錯誤,作業中止!").c_str(), nullptr);
    qmt::endProcess(cb, 1);
  }
  w4clear();
  bool missing = false;
  if (blank(entryNo)) {
    edgeBottom();
  } else {
    // The number is looked up under its own tag, then the main tag comes back so that browsing
    // follows the statement key. The found number is compared in full because a seek on a short
    // key such as "A12" can also stop at "A123".
    order(side.noTag);
    missing = rel_seek2(rtrim(entryNo).c_str(), srcName, __LINE__) != 0 ||
              rtrim(fstr(cur_data, side.noField)) != rtrim(entryNo);
    order(side.mainTag);
  }
  loadCur();
  startBrowse();
  // Said after the window has its data and is in browse mode; an unknown number does not keep it
  // from opening.
  if (missing) say("查無此資料!");
  return 0;
}

void CashSheet::free() {
  if (freed_) return;
  freed_ = true;
  freeLines();
  closeModuleTables();
}

// Stops at the first check that fails, but changes back to the default directory in either case.
int CashSheet::chkFil() {
  int r = 0;
  for (int k = 0; k < 7 && r == 0; ++k)
    if (side.checks[k](0, this) < 0) r = -1;
  ch_dir(default_dir.c_str());
  return r;
}

// Opens the side's seven tables and leaves area 1 selected under the main tag, the state Create1()
// needs to position and load a statement.
int CashSheet::useDat(int) {
  for (int k = 0; k < 7; ++k)
    if (net_use2(side.tables[k], srcName, __LINE__) != 0) return -1;
  select2(1, srcName, __LINE__);
  order(side.mainTag);
  return 0;
}

// The number has to be in entryNo before Create1(), which uses it to choose the first statement
// shown. A null number leaves it blank.
void runCash(const CashSide& side, Code4* code, CWnd* parent, const char* number) {
  CashSheet w(side, code, parent);
  if (number) copyText(w.entryNo, number, 8);
  w.Create1();
  w.DoModal();
  w.free();
}

// ---- values -----------------------------------------------------------------------------------

void CashSheet::stufPtr(int l) {
  Line* ln = line(l);
  int base = hedCount() + l * linFids;
  void* v[kCols] = {ln->seq, ln->my, ln->tck, ln->tckNo, ln->tckDay, ln->act, ln->hun, &ln->sum};
  for (int k = 0; k < kCols; ++k) fidRec(base + k)->value = v[k];
}

std::string CashSheet::headKey() {
  // Each part is padded to its fixed width, 4 + 5 + 1 + 8 = 18 characters, so the text can be
  // compared with keyStr2 and a line number can be appended to it.
  return padded(head.cus, 4) + padded(head.ym, 5) + padded(head.thr, 1) + padded(head.no, 8);
}

void CashSheet::getStr1() { keyStr1 = headKey(); }

// Builds the key from the record the current table stands on, so it has to be called again after
// each seek before keyStr2 is compared.
void CashSheet::getStr2() {
  keyStr2 = fstr(cur_data, side.partnerField) + fstr(cur_data, "END_YM") + fstr(cur_data, "THR_C") +
            fstr(cur_data, side.noField);
}

void CashSheet::intVar() {
  WinShet::intVar();
  head.prevYet = head.prevOvr = 0;
  removed_.clear();  // a removed line belongs to the statement that was on the screen
}

void CashSheet::getVar() {
  loadDoc();
  head.prevYet = head.prevOvr = 0;
  if (curRec <= 0) return;
  // The statement before it in key order, when it is the same partner's, gives the hints.
  Data4* d = cur_data;
  // repVar() repeats the head in each line's record, so the record just before this statement
  // already carries the totals of the one before it.
  skip2(-1, srcName, __LINE__);
  if (!d4bof(d) && !d4eof(d) && d4recNo(d) != curRec && fstr(d, side.partnerField) == padded(head.cus, 4)) {
    head.prevYet = fnum(d, "YET_SUM");
    head.prevOvr = fnum(d, "OVR_SUM");
  }
  // Back to the statement's own record, since the step to the hints moved the table. getMem() then
  // works out the totals from the lines loaded, which replaces the stored ones on the screen.
  go2(curRec, srcName, __LINE__);
  getMem();
  w4clear();
}

void CashSheet::getHed() {
  Data4* d = cur_data;
  copyText(head.cus, fstr(d, side.partnerField), 4);
  copyText(head.ym, fstr(d, "END_YM"), 5);
  copyText(head.thr, fstr(d, "THR_C"), 1);
  copyText(head.day, shownDate(fstr(d, side.dayField)), 8);
  copyText(head.no, fstr(d, side.noField), 8);
  copyText(head.farNo, side.invoice ? fstr(d, "FAR_NO") : "", 10);
  head.farSum = side.invoice ? fnum(d, "FAR_SUM") : 0;
  head.els = head.elsUsed = fnum(d, "ELS_TAX");
  head.thsSal = fnum(d, "THS_SAL");
  head.lasYet = fnum(d, "LAS_YET");
  head.lasOvr = fnum(d, "LAS_OVR");
  head.totSal = fnum(d, "TOT_SAL");
  head.thsTax = fnum(d, "THS_TAX");
  head.lasTax = fnum(d, "LAS_TAX");
  head.totTax = fnum(d, "TOT_TAX");
  head.mst = fnum(d, "MST_SUM");
  head.had = fnum(d, "HAD_SUM");
  head.yet = fnum(d, "YET_SUM");
  head.ovr = fnum(d, "OVR_SUM");
  head.off = fnum(d, "OFF_SUM");
  // The partner's name; left as it was when the partner is missing.
  if (Data4* p = code4data(cb, side.partnerTable)) {
    d4tagSelect(p, d4tag(p, side.partnerTable));
    if (d4seek(p, head.cus) == 0 && fstr(p, side.partnerField) == padded(head.cus, 4))
      copyText(head.name, fstr(p, "NAME"), 30);
  }
}

void CashSheet::getLin(int l) {
  Data4* d = cur_data;
  Line* ln = line(l);
  copyText(ln->seq, fstr(d, "SEQ_NO"), 2);
  copyText(ln->my, fstr(d, "MY_C"), 1);
  copyText(ln->tck, fstr(d, "TCK_C"), 1);
  copyText(ln->tckNo, fstr(d, "TCK_NO"), 10);
  copyText(ln->tckDay, shownDate(fstr(d, "TCK_DAY")), 8);
  copyText(ln->act, fstr(d, "ACT_NO"), 10);
  copyText(ln->hun, fstr(d, "HUN_S"), 16);
  ln->sum = fnum(d, "SUM");
  char n[16];
  std::snprintf(n, sizeof n, "%4d", l + 1);
  proMsg((cp::tr("資料已讀入筆數 : ") + n).c_str());
}

void CashSheet::redisplay(std::initializer_list<int> vals) {
  for (int v : vals)
    if (at(v) >= 0) setFidText(at(v), 1);
}

// The totals of the screen; THS_SAL and THS_TAX come from the stored statement.
void CashSheet::getMem() {
  double had = 0;
  for (int l = 0; l <= lastLin && l <= allocLin; ++l) had += line(l)->sum;
  head.had = had;
  head.elsUsed = head.els;
  head.totSal = head.lasYet + head.thsSal - head.lasOvr;
  head.totTax = head.lasTax + head.els + head.thsTax;
  head.mst = head.totTax + head.totSal;
  head.off = head.mst - head.had - head.yet + head.ovr;
  redisplay({vElsUsed, vThsTax, vTotSal, vTotTax, vMst, vHad, vOff});
}

// Writes line l into the current record together with the whole head. The caller must have found
// or appended that record first. Names that the table lacks are skipped.
void CashSheet::repVar(int l) {
  Data4* d = cur_data;
  auto put = [d](const char* name, const std::string& v) {
    if (Field4* f = d4field(d, name)) f4assign(f, v.c_str());
  };
  auto num = [d](const char* name, double v) {
    if (Field4* f = d4field(d, name)) f4assignDouble(f, v);
  };
  put(side.partnerField, head.cus);
  put("END_YM", head.ym);
  put("THR_C", head.thr);
  put(side.dayField, storedDate(head.day));
  put(side.noField, head.no);
  if (side.invoice) {
    put("FAR_NO", head.farNo);
    num("FAR_SUM", head.farSum);
  }
  const std::pair<const char*, double> amounts[] = {
      {"THS_SAL", head.thsSal}, {"LAS_YET", head.lasYet}, {"LAS_OVR", head.lasOvr},
      {"TOT_SAL", head.totSal}, {"THS_TAX", head.thsTax}, {"ELS_TAX", head.els},
      {"LAS_TAX", head.lasTax}, {"TOT_TAX", head.totTax}, {"MST_SUM", head.mst},
      {"HAD_SUM", head.had},    {"YET_SUM", head.yet},    {"OVR_SUM", head.ovr},
      {"OFF_SUM", head.off}};
  for (const auto& [name, v] : amounts) num(name, v);
  Line* ln = line(l);
  // The number comes from the line's position and not from ln->seq, so lines that moved up after a
  // removal are stored without gaps.
  put("SEQ_NO", seqText(l + 1));
  put("MY_C", ln->my);
  put("TCK_C", ln->tck);
  put("TCK_NO", ln->tckNo);
  put("TCK_DAY", storedDate(ln->tckDay));
  put("ACT_NO", ln->act);
  put("HUN_S", ln->hun);
  num("SUM", ln->sum);
  // The statement counts as ended when nothing is left over after what was paid and what is
  // carried on. getMem() must have run before, or this tests an old OFF_SUM.
  put("END_C", head.off == 0 ? "1" : " ");
  d4write(d, d4recNo(d));
}

// ---- the screen --------------------------------------------------------------------------------

void CashSheet::dspScr(term::Canvas& dc) {
  for (const CashText& t : side.texts) Say(dc, t.row, t.col, cp::tr(t.text));
}

void CashSheet::preFidStyle(int i, unsigned& style) {
  int H = hedCount();
  if (i < H) {
    if (side.fields[std::size_t(i)].upper) style |= ES_UPPERCASE;
    return;
  }
  int k = (i - H) % kCols;
  if (k == kMy || k == kTck || k == kTckNo || k == kAct) style |= ES_UPPERCASE;
}

// Fills the two lists of a payment line once their control exists; head fields and other kinds of
// control are left alone. The column is the field's offset after the head, modulo kCols.
void CashSheet::afterCreateFid(int i) {
  int H = hedCount();
  scrfid_st* f = fidRec(i);
  if (i < H || !f || !f->control || !f->is("CCOMBO")) return;
  auto* combo = static_cast<term::Combo*>(f->control);
  combo->items.clear();
  if ((i - H) % kCols == kMy)
    for (int k = 0; k < 6; ++k) combo->items.push_back(cp::tr(side.kinds[k]));
  else
    for (const char* m : kMeans) combo->items.push_back(cp::tr(m));
}

// hide 0 shows a mode's commands and 1 hides them. Hiding the browse mode enables the fields, and
// showing mode 3 then locks the key again, so the browse mode has to be hidden first.
void CashSheet::modesPrc(int mode, int hide) {
  switch (mode) {
    case 0:
      for (int id : {int(ID_INQ), int(ID_MOD), int(ID_DEL), int(ID_HED), int(ID_TAL), int(ID_UPK),
                     int(ID_DNK), int(ID_PUP), int(ID_PDN), int(ID_LIST08), int(ID_INQ08),
                     int(ID_RELCAL08), int(ID_CHKERR08)})
        dudModStat(id, hide);
      enableFids(hide != 0);
      break;
    case 2: dudModStat(ID_WRT_INQ, hide); break;
    case 3:
      dudModStat(ID_WRT_MOD, hide);
      // wrtPrc() finds the stored lines by the key on the screen, so a key edited here would no
      // longer lead to the statement that was loaded.
      if (hide == 0)  // the statement's key stays as it is
        for (int i = 0; i <= keyEnd && i < hedCount(); ++i)
          if (scrfid_st* f = fidRec(i); f && f->control) f->control->enabled = false;
      break;
    default: break;
  }
  dudModStat(ID_ESC, 0);
}

// The payment lines on the page: a kind other than "1" takes the means "3" and locks it; the
// cheque columns are typed only for the means "1".
void CashSheet::updMeuSta() {
  WinShet::updMeuSta();
  if (curMode == 0) {
    // Browse mode shows them; they act on a statement row.
    commands().enable(ID_LIST08, curRec > 0);
    commands().enable(ID_RELCAL08, curRec > 0);
    return;
  }
  if (curMode != 3) return;
  int H = hedCount();
  // The kind or means being chosen counts at once, so the Tab that leaves it finds the columns
  // it opens.
  if (curFid >= H && ((curFid - H) % kCols == kMy || (curFid - H) % kCols == kTck)) getFidText(curFid);
  for (int r = 0; r < pageLins; ++r) {
    int l = topLin - 1 + r;
    if (l > allocLin) continue;
    Line* ln = line(l);
    int base = H + l * kCols;
    bool offset = ln->my[0] >= '2' && ln->my[0] <= '5';
    // Rewritten only when it differs, so the field is not redrawn on each update. A blank kind is
    // not an offset and keeps its means open.
    if (offset && ln->tck[0] != '3') {
      copyText(ln->tck, "3", 1);
      setFidText(base + kTck, 1);
    }
    chgAttrib(base + kTck, offset ? 'L' : 'G');
    char cheque = ln->tck[0] == '1' ? 'G' : 'L';
    for (int k : {int(kTckNo), int(kTckDay), int(kAct), int(kHun)}) chgAttrib(base + k, cheque);
  }
}

// Offers a default for a field that is still empty or zero, so a typed value is not replaced.
// Locked fields and browse mode are left as they are.
void CashSheet::scrGet(int i) {
  scrfid_st* slot = fidRec(getWndScrt(i));
  if (!slot || slot->attr == 'L' || curMode == 0) return;
  int H = hedCount();
  if (i >= H) {
    Line* ln = line(getVstep(i));
    if ((i - H) % kCols == kTck && ln->my[0] >= '2' && ln->my[0] <= '5') {
      copyText(ln->tck, "3", 1);
      setFidText(i, 1);
    }
    return;
  }
  switch (side.fields[std::size_t(i)].val) {
    case vYm:
      // The first five characters of the shown date are the year and month: "90/03/15" gives
      // "90/03".
      if (blank(head.ym)) copyText(head.ym, todayShown().substr(0, 5), 5);
      break;
    case vThr:
      if (blank(head.thr)) copyText(head.thr, "A", 1);
      break;
    case vDay:
      if (blankDate(head.day)) copyText(head.day, todayShown(), 8);
      break;
    case vEls:
      if (side.invoice && head.els == 0) {
        // A FAR_SUM of 2000 offers 2000 × 0.05 = 100. A tax other than 0 is kept, while a typed 0
        // gets the offer again.
        head.els = head.elsUsed = ::round(head.farSum * 0.05, 0, 0);
        redisplay({vElsUsed});
      }
      break;
    // The previous statement's balance appears as a message and is not put in the field; the user
    // types what is to be carried over.
    case vLasYet: proMsg((cp::tr(side.hintYet) + amountText(head.prevYet)).c_str()); break;
    case vLasOvr: proMsg((cp::tr(side.hintOvr) + amountText(head.prevOvr)).c_str()); break;
    default: return;
  }
  setFidText(i, 1);
}

// Checks one field and returns 1 when its value is refused, 0 otherwise. Both the move out of a
// field and saveChecks() depend on this.
int CashSheet::chkFid(int i) {
  if (i < 0) return 0;
  // Up leaves a field even when its value is bad, so the user can go back. During a save chkAll is
  // set and the last key no longer excuses anything.
  if (!chkAll && lastKey == int(term::KeyCode::Up)) return 0;
  int H = hedCount();
  int refused = 0;
  if (i >= H) {
    int l = getVstep(i);
    Line* ln = line(l);
    if (!ln) return 0;
    switch ((i - H) % kCols) {
      case kMy:
        if (ln->my[0] < '1' || ln->my[0] > '5') {
          say(side.badKind);
          refused = 1;
        } else if (blank(ln->seq)) {
          copyText(ln->seq, seqText(l + 1), 2);
        }
        break;
      case kTck:
        if (ln->tck[0] < '1' || ln->tck[0] > '3') {
          say("1.支票,2.現金,3.其他 !");
          refused = 1;
        }
        break;
      case kTckDay:
        if (!blankDate(ln->tckDay) && chk_day(0, ln->tckDay) < 0) {
          say("日期有誤!");
          refused = 1;
        }
        break;
      case kSum:
        // The first line may be 0, because a statement without payments still needs one record to
        // hold its head.
        if (ln->sum == 0 && l > 0) {
          say("不得為零!");
          refused = 1;
        } else {
          getMem();
        }
        break;
      default: break;
    }
  } else {
    switch (side.fields[std::size_t(i)].val) {
      case vCus: {
        Data4* p = code4data(cb, side.partnerTable);
        if (p) d4tagSelect(p, d4tag(p, side.partnerTable));
        if (!p || blank(head.cus) || d4seek(p, head.cus) != 0 || fstr(p, side.partnerField) != padded(head.cus, 4)) {
          say(side.noPartner);
          refused = 1;
        } else {
          copyText(head.name, fstr(p, "NAME"), 30);
        }
        break;
      }
      case vThr:
        if (head.thr[0] != 'A' && head.thr[0] != 'B') {
          say("請輸入 A 或 B !");
          refused = 1;
        }
        break;
      case vDay:
        if (blankDate(head.day)) {
          say("日期不得空白!");
          refused = 1;
        } else if (chk_day(0, head.day) < 0) {
          say("日期有誤!");
          refused = 1;
        }
        break;
      case vNo: {
        if (blank(head.no)) {
          say("不得空白!");
          refused = 1;
          break;
        }
        select2(1, srcName, __LINE__);
        order(side.mainTag);
        const std::string key = headKey();
        getStr2();
        // keyStr2 is rebuilt from the record the seek reached, and a match has to be the full key.
        // The comma makes sure this happens after the seek and before the comparison.
        bool found = seek2(key.c_str(), srcName, __LINE__) == 0 && (getStr2(), keyStr2 == key);
        // In the query a match loads the statement at once and a miss is refused. In a
        // modification a match passes without reloading, which would throw away the edits.
        if (curMode == 2) {
          if (found) {
            intVar();
            getVar();
            dspFid(0);
            updModStr(0);
          } else {
            say("查無此代號!");
            refused = 1;
          }
        } else if (curMode == 3 && !found) {
          say("不存在資料,不得修改!");
          refused = 1;
        }
        break;
      }
      // The amounts typed in the head have no limits of their own; they just bring the totals up
      // to date.
      case vEls:
      case vLasYet:
      case vLasOvr:
      case vLasTax:
      case vYet:
      case vOvr: getMem(); break;
      default: break;
    }
  }
  if (!chkAll) dspFid(0);
  // Area 1 is selected again whatever the checks did, since callers go on with the statement
  // table.
  select2(1, srcName, __LINE__);
  return refused;
}

// ---- save --------------------------------------------------------------------------------------

// The fields the save checks: from the cursor to the end of the first line, or, with the cursor
// on a later line, the last line in use when it has its number.
int CashSheet::saveChecks() {
  int H = hedCount();
  int from = std::max(curFid, 0), to = H + kCols - 1;
  if (curFid >= H + kCols) {
    if (blank(line(lastLin)->seq)) return 0;
    from = H + lastLin * kCols + 1;
    to = H + lastLin * kCols + kCols - 1;
  }
  // Set for the whole run so that chkFid() does not redraw or honour the Up key; it has to be
  // cleared on both ways out.
  chkAll = 1;
  for (int i = from; i <= to; ++i)
    if (chkFid(i) == 1) {
      chkAll = 0;
      // The cursor goes to the refused field when that field is on the page now shown.
      if (getWndScrt(i) >= 0) {
        curFid = i;
        setScr_t(i);
      }
      return 1;
    }
  chkAll = 0;
  return 0;
}

int CashSheet::wrtPrc() {
  if (curMode == 2) {  // the query: the statement of the key typed
    getFidText(curFid);
    select2(1, srcName, __LINE__);
    order(side.mainTag);
    const std::string key = headKey();
    if (seek2(key.c_str(), srcName, __LINE__) == 0 && (getStr2(), keyStr2 == key)) {
      loadCur();
      updModStr(0);
    } else {
      say("查無此代號!");
    }
    return 0;
  }
  if (curMode != 3) return 0;
  // The field under the cursor may hold text not yet copied to its value, so it is fetched before
  // the checks and the totals.
  getFidText(curFid);
  if (saveChecks() != 0) return 0;
  getMem();
  select2(1, srcName, __LINE__);
  order(side.mainTag);
  Data4* d = cur_data;
  const std::string key = headKey();
  // The common way out once the save has begun: gives up the locks and selects area 1 again.
  // Records written before the failure are not taken back.
  auto fail = [this] {
    say("網路錯誤,作業中止!");
    unlock_all();
    select2(1, srcName, __LINE__);
    return 0;
  };
  // Locked before the statement is looked up, so no other workstation can remove it between the
  // test and the writing.
  if (fil_lock2(srcName, __LINE__) != 0) return fail();
  // Deleted or renumbered on another workstation meanwhile: nothing is written.
  if (seek2(key.c_str(), srcName, __LINE__) != 0 || (getStr2(), keyStr2 != key)) return fail();
  // This period's goods and tax as stored now (a recalculation may have run meanwhile).
  head.thsSal = fnum(d, "THS_SAL");
  head.thsTax = fnum(d, "THS_TAX");
  getMem();
  // Surplus records go first. A number that was queued but not stored yet, such as a line added
  // and removed in the same edit, is simply not found and is passed over.
  for (const std::string& seq : removed_)
    if (seek2((key + seq).c_str(), srcName, __LINE__) == 0 && (getStr2(), keyStr2 == key) &&
        fstr(d, "SEQ_NO") == seq) {
      d4delete(d);
      d4write(d, d4recNo(d));
    }
  for (int l = 0; l <= lastLin; ++l) {
    Line* ln = line(l);
    if (l > 0 && blank(ln->my)) break;
    char n[16];
    std::snprintf(n, sizeof n, "%4d", l + 1);
    proMsg((cp::tr("資料已寫入筆數 : ") + n).c_str());
    const std::string seq = seqText(l + 1);
    // A stored line with this number is overwritten in place; otherwise a new record is appended.
    // Either way the table then stands on the record that repVar() fills.
    if (seek2((key + seq).c_str(), srcName, __LINE__) != 0 || (getStr2(), keyStr2 != key) ||
        fstr(d, "SEQ_NO") != seq)
      if (add_rec2(srcName, __LINE__) != 0) return fail();
    repVar(l);
  }
  d4flush(d);
  unlock_all();
  // The loop ended on the last line's record, so the table goes back to the start of the statement
  // before it is loaded again from what was stored.
  seek2(key.c_str(), srcName, __LINE__);
  intVar();  // the removed lines are written: the list is emptied
  getVar();
  dspFid(0);
  updModStr(0);
  w4clear();
  return 1;
}

void CashSheet::beforeDelLine(int) {
  // Queues the last number, not that of the line being removed: with 4 lines, removing the second
  // queues 4, since the third and fourth move up and are stored as 2 and 3. It must run while
  // lastLin still counts the line.
  if (curMode == 3) removed_.push_back(seqText(lastLin + 1));
}

// ---- delete ------------------------------------------------------------------------------------

// MIO_MAST is locked before the statement table (the order of every job that holds both).
void CashSheet::delPrc() {
  if (curRec <= 0) {
    delPrcA(1);  // its messages for an empty screen
    return;
  }
  if (yn_msg(cp::tr("是否確定刪除(Y/N)?").c_str()) != 1) return;
  // Locked before anything is deleted, so a failure here leaves the statement and its slips as
  // they were.
  select2("MIO_MAST", srcName, __LINE__);
  if (fil_lock2(srcName, __LINE__) != 0) {
    say("網路錯誤,作業中止!");
    unlock_all();
    select2(1, srcName, __LINE__);
    return;
  }
  select2(1, srcName, __LINE__);
  delPrcA(1);
  select2(1, srcName, __LINE__);
  order(side.mainTag);
}

// The slips of the deleted statement are free again.
void CashSheet::afterDel() {
  // A blank number would match the slips that belong to no statement, and writing blanks to them
  // would leave them matching, so the loop below would not end.
  if (blank(head.no)) return;
  Data4* t1 = cur_data;
  select2("MIO_MAST", srcName, __LINE__);
  order("MIO_INCN");
  Data4* mio = cur_data;
  const std::string key = std::string(side.isCus) + padded(head.no, 8);
  // Seeks afresh on each pass instead of skipping: clearing INC_NO moves the record elsewhere
  // under MIO_INCN, and a skip would go on from there. Each pass takes one slip out of the key,
  // which ends the loop.
  while (seek2(key.c_str(), srcName, __LINE__) == 0 && fstr(mio, "IS_CUS") + fstr(mio, "INC_NO") == key) {
    f4assign(d4field(mio, "INC_NO"), "        ");
    d4write(mio, d4recNo(mio));
  }
  // The tag is changed while MIO_MAST is still selected; then the table that was current on entry
  // is selected again for the caller.
  order("MIO_MAST");
  d0select(t1);
}

}  // namespace kvd1
