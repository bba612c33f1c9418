// The slip window: start and close, the screen, loading and browsing, field entry with its
// checks, pick lists and look-ups (see slip.h).
#include "slip.h"

#include <cstdio>
#include <cstring>
#include <functional>

#include "Msg_box.h"
#include "P0cdate.h"
#include "P0glob.h"
#include "P0msg.h"
#include "P0str.h"
#include "P0tmpmk.h"
#include "P0traday.h"
#include "Win_list.h"
#include "dbase.h"
#include "platform/codepage/codepage.h"
#include "slip_util.h"
#include "stkcur00.h"

// Proposed as the account period when kind.rememberPeriod is set. While it is empty, the slip's
// own day gives the period.
std::string slipLastPeriod;
std::function<std::shared_ptr<CPrtObj>()> slipPrinterMaker;

using namespace slip;

namespace {

void say(const char* utf8) { msg(0, cp::tr(utf8).c_str(), nullptr); }

// One pair serves every slip window, so a caller sets them just before its list opens and they are
// cleared when it closes. The stored functions capture the window and table pointers and must not
// outlive them.
std::function<std::string()> g_rowFn;  // the row of the open pick list
std::function<std::string()> g_keyFn;  // the key its end test compares

}  // namespace

Slip::Slip(const SlipKind& k, Code4* c, term::Window* parent, const char* entryNo)
    : WinShet(k.window, parent, 87, 23, 9, 5, 4, k.window), kind(k), side_(*k.side) {
  assignCb(c);
  srcName = k.source;
  cur_id = "04";
  Cdate built;
  built.init(__DATE__, "MMM DD CCYY");
  compiler_day = built.cFormat();
  compiler_time = __TIME__;
  module_name = k.source;
  if (std::size_t slash = module_name.find_last_of("\\/"); slash != std::string::npos)
    module_name = module_name.substr(slash + 1);
  // Eight blanks stand for no number given. Create1 and updMeuSta test for that with empty(), the
  // first to choose the opening slip, the second to allow the drill-down.
  std::memset(entryNo_, ' ', 8);
  entryNo_[8] = '\0';
  if (entryNo) copyPadded(entryNo_, entryNo, 8);
}

Slip::~Slip() { free(); }

int Slip::Create1() {
  WinShet::Create1();
  keyEnd = kDay;
  hedFids1 = 0;
  hedFids2 = kHead;
  linFids = kCols;
  pageLins = kPage;
  linRows = 2;
  // The tables first: the order setting decides which line columns take input.
  if (chkFil() < 0) {
    msg(3, cp::tr("網路錯誤,作業中止!").c_str(), nullptr);
    std::exit(1);
  }
  if (useDat(0) < 0) {
    msg(3, cp::tr("開檔錯誤,作業中止!").c_str(), nullptr);
    std::exit(1);
  }
  // Without the settings record both switches keep the values they had. An order switch of 'Y'
  // opens the order columns of the lines for typing; anything else locks them.
  if (Data4* sys = tab("SYS_MAST"); sys && seekIn(sys, "SYS_MAST", "01") == 0) {
    outOrd_ = fieldStr(sys, side_.orderSwitch)[0];
    isSuit_ = fieldStr(sys, "IS_SUIT")[0];
  }
  intPools(sizeof(Line));
  Hed& h = hed;
  const char G = 'G', L = 'L';
  // Type, width, decimals, attribute, control, mask and value of each header field; the side
  // says where it stands.
  struct Spec {
    char type;
    int width, dec;
    char attr;
    const char* ctl;
    const char* mask;
    void* value;
  };
  // The order here is the order of the header field indexes, and side_.places is read with the
  // same index, so a field moved or added must move in both. The values point straight into hed,
  // which therefore has to stay where it is.
  const Spec spec[kHead] = {
      {'C', 8, 0, G, "CEDIT", nullptr, h.no},          {'C', 0, 0, G, "CBUTTON", nullptr, nullptr},
      {'D', 8, 0, G, "CBEDIT", "99/99/99", h.day},     {'C', 10, 0, G, "CEDIT", nullptr, h.far},
      {'N', 7, 0, G, "CEDIT", nullptr, &h.tax},        {'C', 4, 0, G, "CEDIT", nullptr, h.cus},
      {'C', 0, 0, G, "CBUTTON", nullptr, nullptr},     {'C', 8, 0, L, "CEDIT", nullptr, h.alias},
      {'C', 44, 0, L, "CEDIT", nullptr, h.addr},       {'C', 3, 0, G, "CEDIT", nullptr, h.wei},
      {'C', 0, 0, G, "CBUTTON", nullptr, nullptr},     {'C', 8, 0, L, "CEDIT", nullptr, h.weiNa},
      {'C', 44, 0, L, "CEDIT", nullptr, h.godAddr},    {'C', 12, 0, L, "CEDIT", nullptr, h.pno},
      {'C', 5, 0, G, "CBEDIT", "99/99", h.accYm},      {'C', 1, 0, G, "CEDIT", nullptr, h.thr},
      {'N', 10, 0, L, "CEDIT", nullptr, &h.tot},       {'N', 10, 0, L, "CEDIT", nullptr, &h.inc},
      {'C', 8, 0, G, "CEDIT", nullptr, h.incNo},       {'C', 0, 0, G, "CBUTTON", nullptr, nullptr},
      {'C', 5, 0, G, "CEDIT", nullptr, h.emp},         {'C', 0, 0, G, "CBUTTON", nullptr, nullptr},
      {'C', 8, 0, L, "CEDIT", nullptr, h.empNa},       {'C', 30, 0, G, "CEDIT", nullptr, h.notC},
  };
  for (int i = 0; i < kHead; ++i) {
    const Spec& x = spec[i];
    // A held field keeps its index and its buffer and loses just its control kind, so the
    // numbering of the other fields is the same on both sides.
    const SlipSide::Place& at = side_.places[i];
    *fidRec(i) = x.mask ? fid(at.row, at.col, x.type, x.width, x.dec, x.attr, x.value, at.held ? "NULL" : x.ctl, x.mask)
                        : fid(at.row, at.col, x.type, x.width, x.dec, x.attr, x.value, at.held ? "NULL" : x.ctl);
  }
  // Static because linTpl keeps pointing at it after Create1 returns. The slip windows share it,
  // and each Create1 fills it again with its own order attribute. Values stay null here: stufPtr
  // gives each line its own.
  static scrfid_st tpl[kCols];
  const char ordAttr = outOrd_ == 'Y' ? G : L;
  tpl[cSeq] = fid(6, 0, 'C', 2, 0, L, nullptr, "CEDIT");
  tpl[cOrd] = fid(6, 3, 'C', 8, 0, ordAttr, nullptr, "CEDIT");
  tpl[cSeq1] = fid(6, 12, 'C', 2, 0, ordAttr, nullptr, "CEDIT");
  tpl[cSeq1Btn] = fid(6, 14, 'C', 0, 0, ordAttr, nullptr, "CBUTTON");
  tpl[cMat] = fid(6, 18, 'C', 18, 0, G, nullptr, "CEDIT");
  tpl[cMatBtn] = fid(6, 36, 'C', 0, 0, G, nullptr, "CBUTTON");
  tpl[cName] = fid(6, 40, 'C', 16, 0, L, nullptr, "CEDIT");
  tpl[cDes] = fid(7, 40, 'C', 16, 0, L, nullptr, "CEDIT");
  tpl[cUnit] = fid(6, 57, 'C', 6, 0, G, nullptr, "CCOMBO");
  tpl[cAmou] = fid(6, 66, 'N', 5, 0, G, nullptr, "CEDIT");
  tpl[cPrice] = fid(6, 72, 'N', 8, 2, G, nullptr, "CEDIT");
  tpl[cSum] = fid(7, 72, 'N', 8, 0, L, nullptr, "CEDIT");
  linTpl = tpl;
  if (intLines() < 0) u0error(-920);
  createLinBar();
  intVar();
  // No day has been kept yet, so the first new slip proposes today unless a loaded slip supplies
  // its day first.
  std::memset(hed.keptDay, ' ', 8);
  hed.keptDay[8] = '\0';

  // The window's own commands (their keys stand in for the toolbar buttons).
  using term::fkey;
  // F4 stays with the unit list, which it opens.
  addCmd(ID_FUN1, fkey(3), cp::tr("FUN1"));
  addCmd(ID_FUN2, fkey(5), cp::tr("FUN2"));
  addCmd(ID_SETTLE, fkey(6), cp::tr("立即結帳"));
  addCmd(ID_SETTLE_GO, fkey(7), cp::tr("收(付)款單作業"));
  addCmd(ID_PRT3, fkey(8), cp::tr("列印"));
  addCmd(ID_CHOPRT, fkey(9), cp::tr("選印表機"));

  toMio();
  // entryNo_ is exactly 8 characters, so the key lines up with IO_C, WAY_C and MIO_NO: sales slip
  // 00012345 is sought as "2A00012345". Without a number the window opens on the last slip of its
  // kind.
  if (empty(entryNo_)) edgeBottom();
  else rel_seek2((kind.kind() + entryNo_).c_str(), srcName, __LINE__);
  loadCur();
  dudModStat(ID_CPY, 1);
  startBrowse();
  return 0;
}

// Walks the side's table list, which ends at an entry with a null name, and stops at the first
// negative check. The data folder is made current again whether or not the checks passed.
int Slip::chkFil() {
  int r = 0;
  for (const SlipTable* t = side_.tables; t->name; ++t)
    if (t->chk(0, this) < 0) {
      r = -1;
      break;
    }
  ch_dir(default_dir.c_str());
  return r;
}

int Slip::useDat(int reopen) {
  (void)reopen;
  // The movement lines first: table 1 is the document's own.
  for (const SlipTable* t = side_.tables; t->name; ++t)
    if (net_use2(t->name, srcName, __LINE__) != 0) return -1;
  ch_dir(default_dir.c_str());
  toMio();
  saveData();
  return 0;
}

void Slip::free() {
  // No fields and no lines means there is nothing to release: the window was never created, or the
  // module entry has already called free before the destructor does.
  if (fidTotal() == 0 && linTotal() == 0) return;
  freeLines();
  closeModuleTables();
}

// Ties the field records of line l to the members of its Line, so typing goes straight into them.
// The two button columns have no value. It has to run for a line whose storage is new, or its
// fields would point at nothing or at old memory.
void Slip::stufPtr(int l) {
  Line* v = line(l);
  int b = fieldOf(l, 0);
  fidRec(b + cSeq)->value = v->seq;
  fidRec(b + cOrd)->value = v->ord;
  fidRec(b + cSeq1)->value = v->seq1;
  fidRec(b + cMat)->value = v->mat;
  fidRec(b + cName)->value = v->name;
  fidRec(b + cDes)->value = v->des;
  fidRec(b + cUnit)->value = v->unit;
  fidRec(b + cAmou)->value = &v->amou;
  fidRec(b + cPrice)->value = &v->price;
  fidRec(b + cSum)->value = &v->sum;
  // No field shows mat1, the product number behind the typed code, so it is blanked by hand.
  copyPadded(v->mat1, "", 18);
}

// Makes the movement table current in its own order. Browsing, edgeTest and getHed work on
// cur_data, so the methods that look into other tables or tags finish by calling this.
void Slip::toMio() {
  if (Data4* m = tab("MIO_MAST")) {
    d0select(m);
    order("MIO_MAST");
  }
}

// ---- screen ---------------------------------------------------------------------------------

void Slip::dspScr(term::Canvas& dc) {
  Say(dc, 0, 0, cp::tr(kind.row0));
  for (int r = 0; r < 4; ++r)
    if (*side_.rows[r]) Say(dc, r + 1, 0, cp::tr(side_.rows[r]));
  Say(dc, 5, 0, cp::tr(kind.heads));
}

void Slip::afterCreateFid(int i) {
  scrfid_st* f = fidRec(i);
  if (!f || !f->is("CCOMBO")) return;
  // Placeholders with the index equal to the unit digit: 1 for base units, 2 for packages.
  // unitItems puts the product's unit names in their place.
  if (auto* c = dynamic_cast<term::Combo*>(f->control)) c->items = {"      ", "1.    ", "2.    "};
}

void Slip::preFidStyle(int i, unsigned& style) {
  // These are codes that are looked up or compared as typed; chkFid, for one, accepts just the
  // capitals A and B in kThr.
  if (i == kFar || i == kCus || i == kWei || i == kThr || i == kEmp || lineCol(i) == cMat) style |= ES_UPPERCASE;
}

void Slip::unitItems(int l) {
  // A negative result means the line has no field on the screen at present, so there is no list to
  // fill.
  int s = getWndScrt(fieldOf(l, cUnit));
  scrfid_st* f = s >= 0 ? fidRec(s) : nullptr;
  auto* c = f ? dynamic_cast<term::Combo*>(f->control) : nullptr;
  if (!c) return;
  std::string u = "    ", u1 = "    ";
  Line* v = line(l);
  if (v && !empty(v->mat1))
    if (Data4* m = tab("MAT_MAST"); m && seekIn(m, "MAT_MAST", v->mat1) == 0) {
      u = fieldStr(m, "UNIT");
      u1 = fieldStr(m, "UNIT1");
    }
  // An unknown or blank product leaves four blanks as the name, so the choices 1 and 2 remain. A
  // base unit "PCS " gives "1.PCS ".
  c->items = {"      ", "1." + u, "2." + u1};
}

void Slip::befDspFid(int onlyLocked) {
  (void)onlyLocked;
  // topLin counts from 1 and l from 0. With topLin 1 and 5 lines to a page the loop runs from 0 to
  // 4; allocLin, the last line that has storage, can end it sooner.
  for (int l = topLin - 1; l <= std::min(allocLin, topLin + pageLins - 2); ++l) unitItems(l);
}

// ---- keys and browsing ----------------------------------------------------------------------

void Slip::getStr1() { keyStr1 = kind.kind() + padded(hed.no, 8); }

void Slip::getStr2() {
  keyStr2 = fieldStr(cur_data, "IO_C") + fieldStr(cur_data, "WAY_C") + fieldStr(cur_data, "MIO_NO");
}

// Slips of the other kinds lie in the same table, so a record of another kind is an edge just like
// the end of the file.
int Slip::edgeTest() {
  if (!cur_data || d4eof(cur_data) || d4bof(cur_data)) return 1;
  return fieldStr(cur_data, "IO_C") + fieldStr(cur_data, "WAY_C") == kind.kind() ? 0 : 1;
}

void Slip::edgeTop() {
  toMio();
  // The key is just the kind, which begins the tag's key, so the seek lands on the first line of
  // the first slip of this kind.
  seek2(kind.kind().c_str(), srcName, __LINE__);
}

void Slip::edgeBottom() {
  toMio();
  // "z" sorts after digits and capitals, so for sales slips "2Az" lands behind the last 2A number,
  // on the next kind or at the end of the file. One step back is then the last line of the last
  // slip.
  seek2((kind.kind() + "z").c_str(), srcName, __LINE__);
  if (d4eof(cur_data) || edgeTest()) skip2(-1, srcName, __LINE__);
}

void Slip::getVar() {
  toMio();
  if (edgeTest()) return;
  w4clear();
  loadDoc();
  // Removes the count of lines read that getLin leaves in the status line.
  w4clear();
}

// Number, day, partner, period and statement come from the current movement line, the rest from
// the header record of the same number. If that record is missing, its fields keep what they held,
// so loadAt blanks the header first.
void Slip::getHed() {
  Data4* mio = cur_data;
  Hed& h = hed;
  copyPadded(h.no, fieldStr(mio, "MIO_NO").c_str(), 8);
  std::string day = showDate(fieldStr(mio, "MIO_DAY"));
  copyPadded(h.day, day.c_str(), 8);
  // The day of the slip last loaded becomes the day proposed for the next new one.
  copyPadded(h.keptDay, day.c_str(), 8);
  copyPadded(h.cus, fieldStr(mio, "CUS_NO").c_str(), 4);
  copyPadded(h.accYm, fieldStr(mio, "ACC_YM").c_str(), 5);
  copyPadded(h.thr, fieldStr(mio, "THR_C").c_str(), 1);
  copyPadded(h.incNo, fieldStr(mio, "INC_NO").c_str(), 8);
  // Keeps the statement number as stored, because h.incNo itself can be retyped.
  copyPadded(h.incLoaded, h.incNo, 8);
  if (Data4* t = tab(kind.hedTable); t && seekIn(t, kind.hedTable, h.no) == 0) {
    copyPadded(h.far, fieldStr(t, "FAR_NO").c_str(), 10);
    h.tax = fieldNum(t, "TAX_SUM");
    copyPadded(h.wei, fieldStr(t, "WEI_NO").c_str(), 3);
    h.tot = fieldNum(t, "TOT_SUM");
    h.inc = fieldNum(t, sn("_SUM").c_str());
    copyPadded(h.emp, fieldStr(t, "EMP_NO").c_str(), 5);
    copyPadded(h.notC, fieldStr(t, "NOT_C").c_str(), 30);
  }
  // Must follow the loading of h.wei: a blank site takes the partner's second address, and a given
  // site replaces the address in the next step. The argument false leaves a salesman stored blank
  // as it is.
  fillCustomer(false);
  if (!empty(h.wei))
    if (Data4* w = tab("WEI_MAST"); w && seekIn(w, "WEI_MAST", padded(h.cus, 4) + padded(h.wei, 3)) == 0) {
      copyPadded(h.weiNa, fieldStr(w, "WEI_NA").c_str(), 8);
      copyPadded(h.godAddr, fieldStr(w, "GOD_ADDR").c_str(), 44);
    }
  if (!empty(h.emp))
    if (Data4* e = tab("EMP_MAST"); e && seekIn(e, "EMP_MAST", h.emp) == 0)
      copyPadded(h.empNa, fieldStr(e, "EMP_NA").c_str(), 8);
}

// The partner's names and addresses into the header; withEmp: a blank salesman becomes the
// customer's (on the customer side).
void Slip::fillCustomer(bool withEmp) {
  Hed& h = hed;
  Data4* c = tab(pn("_MAST"));
  // An unknown partner leaves the header untouched.
  if (!c || seekIn(c, pn("_MAST").c_str(), h.cus) != 0) return;
  copyPadded(h.alias, fieldStr(c, "ALIAS").c_str(), 8);
  copyPadded(h.addr, fieldStr(c, "ADDR1").c_str(), 44);
  copyPadded(h.pno, fieldStr(c, "PNO").c_str(), 12);
  if (empty(h.wei)) copyPadded(h.godAddr, fieldStr(c, "ADDR2").c_str(), 44);
  if (withEmp && side_.partnerEmp && empty(h.emp)) {
    copyPadded(h.emp, fieldStr(c, "EMP_NO").c_str(), 5);
    // Cleared before the look-up, so an unknown salesman shows no name rather than an earlier one.
    copyPadded(h.empNa, "", 8);
    if (Data4* e = tab("EMP_MAST"); e && !empty(h.emp) && seekIn(e, "EMP_MAST", h.emp) == 0)
      copyPadded(h.empNa, fieldStr(e, "EMP_NA").c_str(), 8);
  }
}

void Slip::getLin(int l) {
  Data4* mio = cur_data;
  Line* v = line(l);
  copyPadded(v->seq, fieldStr(mio, "SEQ_NO").c_str(), 2);
  copyPadded(v->ord, fieldStr(mio, "ORD_NO").c_str(), 8);
  copyPadded(v->seq1, fieldStr(mio, "SEQ_NO1").c_str(), 2);
  copyPadded(v->mat, fieldStr(mio, "MAT_NO").c_str(), 18);
  copyPadded(v->unit, fieldStr(mio, "UNIT_C").c_str(), 1);
  v->amou = fieldNum(mio, "AMOU");
  v->price = fieldNum(mio, "PRICE");
  copyPadded(v->mat1, "", 18);
  // The line stores the code as typed; COM_MAST translates it to the product number kept in mat1.
  // An unknown code leaves mat1 blank, and the name, unit and stock look-ups then skip the line.
  if (Data4* c = tab("COM_MAST"); c && seekIn(c, "COM_MAST", v->mat) == 0)
    copyPadded(v->mat1, fieldStr(c, "MAT_NO").c_str(), 18);
  // The unit lists are left alone while loading; befDspFid fills those of the visible lines.
  fillProduct(l, false);
  char n[16];
  std::snprintf(n, sizeof n, "%4d", l + 1);
  w4((cp::tr("資料已讀入筆數 : ") + n).c_str());
}

// The product's name and description into line l.
void Slip::fillProduct(int l, bool units) {
  Line* v = line(l);
  // Blanked first, so that a product not found does not keep the previous product's name.
  copyPadded(v->name, "", 16);
  copyPadded(v->des, "", 16);
  if (Data4* m = tab("MAT_MAST"); m && !empty(v->mat1) && seekIn(m, "MAT_MAST", v->mat1) == 0) {
    copyPadded(v->name, fieldStr(m, "MAT_NAME").c_str(), 16);
    copyPadded(v->des, fieldStr(m, "MAT_DES1").c_str(), 16);
  }
  if (units) unitItems(l);
}

void Slip::getMem() {
  double tot = 0;
  for (int l = 0; l <= std::min(lastLin, allocLin); ++l) {
    Line* v = line(l);
    // Each line is rounded to a whole amount before it is added, so the total matches the sums on
    // the screen. Two lines of 3 at 10.15 give 30 each and a total of 60, not 61; with tax 3
    // hed.inc becomes 63.
    v->sum = ::round(v->amou * v->price, 8, 0);
    tot += v->sum;
  }
  hed.tot = tot;
  hed.inc = tot + hed.tax;
}

// ---- modes and commands -----------------------------------------------------------------------

void Slip::modesPrc(int mode, int hide) {
  // The base class sets its states first. ID_CPY, and ID_CHG where the kind has no change of
  // number, are switched off afterwards so that they stay off.
  WinShet::modesPrc(mode, hide);
  auto tools = [&](std::initializer_list<int> ids) {
    for (int id : ids) dudModStat(id, hide);
  };
  switch (mode) {
    case 0:
      tools({ID_PRT3, ID_CHOPRT, ID_SETTLE, ID_SETTLE_GO});
      dudModStat(ID_CPY, 1);
      if (!kind.changeNumber) dudModStat(ID_CHG, 1);
      break;
    case 1:
    case 3:
      tools({ID_FUN1, ID_FUN2});
      if (mode == 1 && hide == 0)  // a new slip gets its statement by the settle command or a later modify
        for (int i : {int(kIncNo), int(kIncBtn)})
          if (scrfid_st* f = fidRec(i); f && f->control) f->control->enabled = false;
      break;
    default: break;
  }
}

void Slip::updMeuSta() {
  WinShet::updMeuSta();
  auto& cmds = commands();
  const bool inMode = curMode == 1 || curMode == 3;
  const int col = lineCol(curFid);
  cmds.enable(ID_FUN1, inMode && (curFid == kCus || curFid == kWei || curFid == kNot || col == cMat || col == cPrice));
  cmds.enable(ID_FUN2, inMode && curFid == kNot);
  // For a loaded slip the statement number decides: without one it can be settled, with one the
  // user can go to the statement. A window opened with a number does not offer the second.
  cmds.enable(ID_SETTLE, curMode == 0 && curRec > 0 && empty(hed.incNo));
  cmds.enable(ID_SETTLE_GO, curMode == 0 && curRec > 0 && !empty(hed.incNo) && empty(entryNo_));
  cmds.enable(ID_PRT3, curMode == 0);
  cmds.enable(ID_CHOPRT, curMode == 0);
  if (!kind.changeNumber) cmds.enable(ID_CHG, false);
  cmds.enable(ID_CPY, false);
}

void Slip::onCommand(int id) {
  switch (id) {
    // A command key does not leave the field, so the text typed so far is read into the buffer
    // before the look-up uses it.
    case ID_FUN1: getFidText(curFid); OnFun1(); break;
    case ID_FUN2: getFidText(curFid); OnFun2(); break;
    case ID_SETTLE: OnInc(); break;
    case ID_SETTLE_GO: OnIncswi(); break;
    case ID_PRT3: OnPrt3(); break;
    case ID_CHOPRT: OnChoprt(); break;
    default: WinShet::onCommand(id); break;
  }
}

void Slip::choSet(int id) {
  // Refused here too, whatever state the menu shows for these commands.
  if (id == ID_CPY || (id == ID_CHG && !kind.changeNumber)) return;
  WinShet::choSet(id);
}

void Slip::loadAt(const std::string& key) {
  toMio();
  seek2(key.c_str(), srcName, __LINE__);
  // Blanks the form before loading, because getHed leaves fields alone when a look-up fails and
  // the previous slip's values would show through.
  intVar();
  getVar();
  dspFid(0);
  updModStr(0);
}

// Ctrl+U: the stored lines past the new count go at the save (see slip_save.cpp).
void Slip::beforeDelLine(int l) { (void)l; }

// ---- field entry ------------------------------------------------------------------------------

void Slip::scrGet(int i) {
  scrfid_st* f = fidRec(i);
  if (!f || f->attr == 'L') return;
  Hed& h = hed;
  const int col = lineCol(i);
  // Line fields pass -1, so just header fields reach these cases; the line columns have their own
  // switch further down.
  switch (col < 0 ? i : -1) {
    case kNo:
      if (curMode == 1) {
        // The marker is no number. chkFid knows it by its first character and does not take it for
        // a typed one.
        f->setText(cp::tr("自動編號"));
        w4(cp::tr("此欄請勿輸入,<ENTER>過去即可").c_str());
      }
      break;
    case kDay:
      if (empty(h.day)) {
        if (!empty(h.keptDay)) copyPadded(h.day, h.keptDay, 8);
        else {
          Cdate t;
          t.today();
          copyPadded(h.day, t.cFormat(), 8);
        }
      }
      if (kind.dayHint && curMode == 1) w4(cp::tr("此欄請勿輸入,<ENTER>過去即可").c_str());
      break;
    case kCus: w4(cp::tr(side_.partnerHint).c_str()); break;
    case kWei: w4(cp::tr(side_.siteHint).c_str()); break;
    case kAccYm:
      if (empty(h.accYm)) {
        if (kind.rememberPeriod && !slipLastPeriod.empty()) copyPadded(h.accYm, slipLastPeriod.c_str(), 5);
        else copyPadded(h.accYm, padded(h.day, 8).substr(0, 5).c_str(), 5);
      }
      break;
    case kThr:
      if (empty(h.thr)) copyPadded(h.thr, "A", 1);
      w4(cp::tr(side_.thrHint).c_str());
      break;
    case kNot: w4(cp::tr("按<FUN1>開窗調入預設片語，按<FUN2>將目前之文字加入片語檔中").c_str()); break;
    default: break;
  }
  if (col >= 0) {
    Line* v = line(getVstep(i));
    switch (col) {
      case cSeq1: w4(cp::tr("按<FUN1>訂單出貨狀況").c_str()); break;
      case cMat: w4(cp::tr("按<FUN1>以商品名稱查代號").c_str()); break;
      case cUnit:
        if (empty(v->unit)) copyPadded(v->unit, "1", 1);
        break;
      case cAmou: showStock(i); break;
      case cPrice:
        // Proposed just while the price is zero, so a typed or stored price stays. A price left at
        // zero is proposed again on the next visit.
        if (v->price == 0) proposePrice(i);
        w4(cp::tr(side_.priceHint).c_str());
        break;
      default: break;
    }
  }
  // Brings the default to the screen; clearing the flag afterwards keeps it from counting as
  // typed.
  setFidText(i, 1);
  f->changed = 0;
}

// The stock on hand of the line's product before this slip, in the status line.
void Slip::showStock(int i) {
  const int l = getVstep(i);
  Line* v = line(l);
  if (empty(v->mat1)) return;
  StkCurStat00 st;
  st.assignCb(cb);
  st.assignMatNo(v->mat1);
  st.assignMioDay(hed.day);
  // Zero means that no stored line is taken out of the figure, which is right for a new slip: none
  // of its lines is stored yet.
  long rec = 0;
  if (curMode != 1) {
    // The stored line of this position is backed out only when it holds the same product.
    Data4* mio = tab("MIO_MAST");
    char seq[12];
    y4itoa(l + 1, seq, 2);
    seq[2] = '\0';
    d0select(mio);
    order("MIO_MAST");
    if (seek2((kind.kind() + padded(hed.no, 8) + seq).c_str(), srcName, __LINE__) == 0 &&
        fieldStr(mio, "MAT_NO1") == padded(v->mat1, 18))
      rec = d4recNo(mio);
  }
  st.assignFidRec(rec);
  st.process();
  toMio();
  char buf[64];
  std::string s = cp::tr("標準品號 : ") + trimmed(v->mat1) + cp::tr(" 本單之前現存量為:");
  std::snprintf(buf, sizeof buf, "%6.0f", st.getCurAmou());
  s += buf + std::string(" ") + trimmed(st.getUnit());
  // The second figure appears just when the package unit differs from the base unit.
  if (!st.sameUnit) {
    std::snprintf(buf, sizeof buf, "%10.3f", st.getCurAmou1());
    s += std::string(" ") + buf + " " + trimmed(st.getUnit1());
  }
  w4(s.c_str());
}

// The last price of the partner's slips (sales, or purchases) for the product in this unit, else
// the list price.
void Slip::proposePrice(int i) {
  Line* v = line(getVstep(i));
  Data4* mio = tab("MIO_MAST");
  // Each part has its full width because the unit stands last: partner "A1" must go in as "A1  ",
  // or the product and unit would slide left and the seek would miss.
  const std::string key = std::string(side_.isCus) + side_.goods + padded(hed.cus, 4) + padded(v->mat1, 18) + padded(v->unit, 1);
  if (seekIn(mio, "MIO_CUSD", key) == 0) v->price = fieldNum(mio, "PRICE");
  // Reached when no earlier slip matches and also when its price was zero. Unit 2 takes PRICE2,
  // any other unit PRICE1.
  if (v->price == 0)
    if (Data4* m = tab("MAT_MAST"); m && seekIn(m, "MAT_MAST", v->mat1) == 0)
      v->price = fieldNum(m, v->unit[0] == '2' ? "PRICE2" : "PRICE1");
  toMio();
}

bool Slip::lineInUse(int l) {
  if (l > allocLin) return false;
  Line* v = line(l);
  // The unit does not count, since scrGet sets it to 1 as soon as the cursor enters that column;
  // counting it would turn a line merely passed through into one that must be complete.
  return !empty(v->mat) || !empty(v->ord) || v->amou != 0 || v->price != 0;
}

int Slip::chkFid(int i) {
  if (i < 0) return 0;
  // Going upwards or back to an earlier field leaves it unchecked, so a half-filled field can be
  // left to correct another. Moving from field 5 to 3 checks nothing, from 5 to 0 it does.
  if (!chkAll && (lastKey == int(term::KeyCode::Up) || (curFid < i && curFid != 0))) return 0;
  w4clear();
  Hed& h = hed;
  int refused = 0;
  auto no = [&](const char* utf8) {
    say(utf8);
    refused = 1;
  };
  const int col = lineCol(i);
  if (col < 0) {
    switch (i) {
      case kNo: {
        if (chkAll && curMode != 2 && curMode != 5) break;  // the save itself tests the number
        std::string key = kind.kind() + padded(h.no, 8);
        toMio();
        bool found = !empty(h.no) && seek2(key.c_str(), srcName, __LINE__) == 0;
        switch (curMode) {
          case 1:
            // Compares as many bytes as the first character takes after conversion, so the
            // automatic-number marker is not reported as an existing slip.
            if (found && std::strncmp(h.no, cp::tr("自").c_str(), cp::tr("自").size()) != 0) {
              say("此為存在資料!");
              loadAt(key);
              // loadAt has already redrawn the form and left add mode, so the method returns at
              // once and refuses nothing.
              return 0;
            }
            break;
          case 2:
            if (!found) no("查無此代號!");
            else {
              loadAt(key);
              return 0;
            }
            break;
          case 3:
            if (!found) no("不存在資料,不得修改!");
            break;
          case 5:
            if (found) no("目的號已存在,不得改號!");
            else if (!chkAll) {
              // Changing a number needs no other field, so leaving it saves at once. During the
              // save's own check chkAll is set and the call is skipped; otherwise the save would
              // start itself again.
              wrtPrc();
              return 0;
            }
            break;
          default: break;
        }
        break;
      }
      case kDay: {
        std::string d = padded(h.day, 8);
        // The mask leaves its slashes in an empty field, so "  /  /  " has to count as blank too.
        if (d[0] == ' ' || d.find_first_not_of(" /") == std::string::npos) no("日期不可空白!");
        else if (chk_day(0, h.day) < 0) no("日期有誤!");
        else {
          if (empty(h.accYm)) copyPadded(h.accYm, d.substr(0, 5).c_str(), 5);
          if (empty(h.thr)) copyPadded(h.thr, "A", 1);
          // With 0 the number is not tested here. With 1 a number the user typed must be new; with
          // 2 a blank number is refused as well.
          if (curMode == 1 && kind.dayChecksNo != 0) {
            const std::string autoWord = cp::tr("自");
            const bool typed = !empty(h.no) && std::strncmp(h.no, autoWord.c_str(), autoWord.size()) != 0;
            if (kind.dayChecksNo == 2 && empty(h.no)) no("單號,不得空白!");
            else if ((kind.dayChecksNo == 2 || typed) && !empty(h.no) &&
                     seekIn(tab("MIO_MAST"), "MIO_MAST", kind.kind() + padded(h.no, 8)) == 0)
              no("此為存在資料!");
          }
        }
        break;
      }
      case kTax: getMem(); break;
      case kCus:
        if (empty(h.cus) || seekIn(tab(pn("_MAST")), pn("_MAST").c_str(), h.cus) != 0) no("查無此代號!");
        else fillCustomer(true);
        break;
      case kWei:
        if (!empty(h.wei)) {
          Data4* w = tab("WEI_MAST");
          if (seekIn(w, "WEI_MAST", padded(h.cus, 4) + trimmed(h.wei)) != 0) no(side_.noSite);
          else {
            copyPadded(h.weiNa, fieldStr(w, "WEI_NA").c_str(), 8);
            copyPadded(h.godAddr, fieldStr(w, "GOD_ADDR").c_str(), 44);
          }
        }
        break;
      case kThr:
        if (h.thr[0] != 'A' && h.thr[0] != 'B') no("請輸入 A 或 B !");
        break;
      case kIncNo:
        // Blank is allowed and means no statement. The partner comparison reads the record that
        // the seek just found, so the seek has to come first.
        if (!empty(h.incNo)) {
          Data4* s = tab(sn("_MAST"));
          // Another partner's statement is refused: the save would move its rows to this one.
          if (seekIn(s, sn("_ICNO").c_str(), padded(h.incNo, 8)) != 0 ||
              fieldStr(s, pn("_NO").c_str()) != padded(h.cus, 4))
            no(side_.noStmt);
        }
        break;
      case kEmp:
        if (!empty(h.emp)) {
          Data4* e = tab("EMP_MAST");
          if (seekIn(e, "EMP_MAST", h.emp) != 0) no("查無此代號!");
          else copyPadded(h.empNa, fieldStr(e, "EMP_NA").c_str(), 8);
        } else {
          copyPadded(h.empNa, "", 8);
        }
        break;
      default: break;
    }
  } else {
    const int l = getVstep(i);
    Line* v = line(l);
    switch (col) {
      case cSeq1:
        // Both parts blank means a line without an order, which passes. An order line found fills
        // just what is still empty: the product if blank, the quantity if zero.
        if (!empty(v->ord) || !empty(v->seq1)) {
          Data4* c = tab(on("_MAST"));
          if (seekIn(c, on("_MAST").c_str(), padded(v->ord, 8) + padded(v->seq1, 2)) != 0) no("查無此代號!");
          else {
            if (empty(v->mat)) copyPadded(v->mat, fieldStr(c, "MAT_NO").c_str(), 18);
            if (v->amou == 0) {
              // The outstanding quantity is in base units: a package line proposes packages.
              double yet = fieldNum(c, "YET_AMOU");
              // With 48 base units outstanding and 12 to a package, a line in unit 2 gets 4. The
              // order line's own factor goes before the product's, and if both are zero the
              // quantity stays undivided.
              if (v->unit[0] == '2') {
                double f = fieldNum(c, "TRA_AMOU");
                if (f == 0)
                  if (Data4* m = tab("MAT_MAST"); m && seekIn(m, "MAT_MAST", fieldStr(c, "MAT_NO1")) == 0)
                    f = fieldNum(m, "TRA_AMOU");
                if (f != 0) yet /= f;
              }
              v->amou = yet;
            }
            if (!chkAll) dspFid(0);
          }
        }
        break;
      case cMat: {
        // Two look-ups in a row: the typed code in COM_MAST gives the product number, and that
        // number must exist in MAT_MAST. mat1 changes just when both succeed, so a refused code
        // leaves the former product number in place.
        Data4* c = tab("COM_MAST");
        if (empty(v->mat)) no("不得空白!");
        else if (seekIn(c, "COM_MAST", trimmed(v->mat)) != 0) no("查無此通用代號!");
        else {
          std::string mat1 = fieldStr(c, "MAT_NO");
          if (seekIn(tab("MAT_MAST"), "MAT_MAST", mat1) != 0) no("查無此代號!");
          else {
            copyPadded(v->mat1, mat1.c_str(), 18);
            fillProduct(l, !chkAll);
            // A line that already has a sequence number keeps it; a new one gets its position,
            // counted from 1.
            if (empty(v->seq)) {
              char seq[12];
              y4itoa(l + 1, seq, 2);
    seq[2] = '\0';
              copyPadded(v->seq, seq, 2);
            }
          }
        }
        break;
      }
      case cUnit:
        if (empty(v->unit)) no("不得空白!");
        break;
      case cAmou:
        // Zero alone is refused; a negative quantity passes and gives a negative sum.
        if (v->amou == 0) no("不得為零!");
        else getMem();
        break;
      case cPrice: getMem(); break;
      default: break;
    }
  }
  if (!chkAll) dspFid(0);
  // The look-ups above go to other tables, while the form expects the movement table to be
  // current.
  toMio();
  return refused;
}

// The save's check: every typed header field, then every line in use (a line with a product,
// an order, a quantity or a price; a blank product there is refused). The refused field, or -1.
int Slip::checkAll() {
  // The flag makes chkFid test fields whatever the direction of movement and keeps it from
  // redrawing. It has to be cleared before returning, so both loops end through bad instead of
  // returning early.
  chkAll = 1;
  int bad = -1;
  for (int i = 0; i < hedCount() && bad < 0; ++i) {
    scrfid_st* f = fidRec(i);
    if (!f || f->attr == 'L' || f->isButton()) continue;
    // The statement field is disabled while a slip is being added.
    if (i == kIncNo && curMode == 1) continue;
    if (chkFid(i)) bad = i;
  }
  for (int l = 0; l <= std::min(lastLin, allocLin) && bad < 0; ++l) {
    if (!lineInUse(l)) continue;
    // The order matters: the order line may fill a blank product or a zero quantity, and these are
    // tested after it.
    for (int c : {int(cSeq1), int(cMat), int(cUnit), int(cAmou), int(cPrice)})
      if (chkFid(fieldOf(l, c))) {
        bad = fieldOf(l, c);
        break;
      }
  }
  chkAll = 0;
  return bad;
}

// ---- pick lists and look-ups -----------------------------------------------------------------

int Slip::winDat(std::string& buf) {
  buf = g_rowFn ? g_rowFn() : std::string();
  return 1;
}

int Slip::chkOvr(int mode) {
  if (!cb) return -1;
  if (!cur_data || d4eof(cur_data) || d4bof(cur_data)) return 1;
  // Without a prefix or a key function the list runs to the end of the table.
  if (mode == 1 || listPrefix_.empty() || !g_keyFn) return 0;
  // A key shorter than the prefix compares as different and ends the list.
  return g_keyFn().compare(0, listPrefix_.size(), listPrefix_) == 0 ? 0 : 1;
}

// Opens a pick list over table (by tag) from start; the rows and the end test are g_rowFn and
// g_keyFn. 1 a row was chosen (the table stands on it), 0 none, -1 nothing to show.
int Slip::runList(const char* table, const char* tag, const std::string& start, const char* heads,
                  int mode, const std::string& prefix) {
  Data4* t = tab(table);
  if (!t) return -1;
  d0select(t);
  order(tag);
  // A failed seek leaves the table on the next higher key. Without a prefix the list starts there:
  // typing B5 among B1 and B7 starts at B7, and just a miss at the end of the file goes to the
  // top. With a prefix it starts at the first row of that prefix.
  if (seek2(start.c_str(), srcName, __LINE__) != 0) {
    if (prefix.empty()) {
      if (d4eof(t)) top2(srcName, __LINE__);
    } else {
      seek2(prefix.c_str(), srcName, __LINE__);
    }
  }
  listPrefix_ = prefix;
  pickMode = mode;
  WinList list(this, cp::tr(heads).c_str(), WinFram::winDatBack);
  int r = list.DoModal();
  // Cleared for the next list, which may have no prefix and would otherwise be cut short by this
  // one.
  listPrefix_.clear();
  g_rowFn = nullptr;
  g_keyFn = nullptr;
  return r;
}

// The chosen record's field into field i, shown; Enter moves on through the field's check.
void Slip::takeText(int i, Data4* d, const char* field) {
  if (scrfid_st* f = fidRec(i)) f->setText(fieldStr(d, field));
}

void Slip::plist(int i) {
  // The list starts from what has been typed so far, so the control is read back first.
  getFidText(i);
  Hed& h = hed;
  const int col = lineCol(i);
  int r = 0;
  Data4* t = nullptr;
  if (col < 0 && i == kNo) {
    t = tab(kind.hedTable);
    // Has to be set before runList, which clears it on return. The alias is looked up in another
    // table, so the position of t, which the list walks, is not moved.
    g_rowFn = [this, t] {
      std::string alias;
      if (Data4* c = tab(pn("_MAST")); c && seekIn(c, pn("_MAST").c_str(), fieldStr(t, pn("_NO").c_str())) == 0)
        alias = fieldStr(c, "ALIAS");
      return fieldStr(t, kind.noField) + "^" + showDate(fieldStr(t, kind.dayField)) + "^" + alias;
    };
    r = runList(kind.hedTable, kind.hedTable, trimmed(h.no), kind.listHeads, 1, "");
    if (r == 1) takeText(i, t, kind.noField);
  } else if (col < 0 && i == kCus) {
    const std::string table = pn("_MAST"), no = pn("_NO");
    t = tab(table);
    g_rowFn = [t, no] { return fieldStr(t, no.c_str()) + "^" + fieldStr(t, "ALIAS"); };
    r = runList(table.c_str(), table.c_str(), trimmed(h.cus), side_.partnerHeads, 1, "");
    if (r == 1) takeText(i, t, no.c_str());
  } else if (col < 0 && i == kWei) {
    t = tab("WEI_MAST");
    g_rowFn = [t] {
      return fieldStr(t, "CUS_NO") + "^" + fieldStr(t, "WEI_NO") + "^" + fieldStr(t, "WEI_NA") + "^" +
             fieldStr(t, "TEL_NO") + "^" + fieldStr(t, "GOD_ADDR");
    };
    // Limits the list to the sites of the partner in the header.
    g_keyFn = [t] { return fieldStr(t, "CUS_NO"); };
    r = runList("WEI_MAST", "WEI_MAST", padded(h.cus, 4) + trimmed(h.wei),
                "母號^子號^名稱    ^電話      ^地址                                ", 3, padded(h.cus, 4));
    if (r == 1) takeText(i, t, "WEI_NO");
  } else if (col < 0 && i == kIncNo) {
    const std::string table = sn("_MAST"), no = sn("_NO"), day = sn("_DAY"), partner = pn("_NO");
    t = tab(table);
    g_rowFn = [this, t, no, day] {
      char a[32], b[32];
      std::snprintf(a, sizeof a, "%8.0f", fieldNum(t, "MST_SUM"));
      std::snprintf(b, sizeof b, "%8.0f", fieldNum(t, "OFF_SUM"));
      return fieldStr(t, no.c_str()) + "^" + showDate(fieldStr(t, day.c_str())) + "^" + trimmed(hed.alias) + "^" +
             pic_num(a, -1) + "^" + pic_num(b, -1) + "^";
    };
    g_keyFn = [t, partner] { return fieldStr(t, partner.c_str()) + fieldStr(t, "END_YM") + fieldStr(t, "THR_C"); };
    // Ten characters in the order of the key function: partner C001, period 89/05 and line A give
    // "C00189/05A". Just statements that fit the slip in all three are listed.
    std::string pre = padded(h.cus, 4) + padded(h.accYm, 5) + padded(h.thr, 1);
    r = runList(table.c_str(), sn("_UNIQ").c_str(), pre + trimmed(h.incNo), side_.stmtHeads, 4, pre);
    if (r == 1) takeText(i, t, no.c_str());
  } else if (col < 0 && i == kEmp) {
    t = tab("EMP_MAST");
    g_rowFn = [t] { return fieldStr(t, "EMP_NO") + "^" + fieldStr(t, "EMP_NA"); };
    r = runList("EMP_MAST", "EMP_MAST", trimmed(h.emp), side_.empHeads, 1, "");
    if (r == 1) takeText(i, t, "EMP_NO");
  } else if (col == cSeq1 || col == cOrd) {
    const std::string table = on("_MAST"), no = on("_NO"), day = on("_DAY"), partner = pn("_NO");
    t = tab(table);
    const int l = getVstep(i);
    g_rowFn = [this, t, no, day] {
      std::string name;
      if (Data4* m = tab("MAT_MAST"); m && seekIn(m, "MAT_MAST", fieldStr(t, "MAT_NO1")) == 0)
        name = fieldStr(m, "MAT_NAME");
      char a[32], b[32];
      std::snprintf(a, sizeof a, "%6.0f", fieldNum(t, "AMOU"));
      std::snprintf(b, sizeof b, "%6.0f", fieldNum(t, "YET_AMOU"));
      return fieldStr(t, no.c_str()) + "^" + showDate(fieldStr(t, day.c_str())) + "^" + fieldStr(t, "SEQ_NO") + "^" +
             fieldStr(t, "MAT_NO") + "^" + name + "^" + pic_num(a, -1) + "^" + pic_num(b, -1);
    };
    g_keyFn = [t, partner] { return fieldStr(t, "END_C") + fieldStr(t, partner.c_str()); };
    // The leading blank matches END_C, which is the first part of the key, so order lines with a
    // mark there are left out.
    std::string pre = " " + padded(h.cus, 4);
    r = runList(table.c_str(), on("_CUSW").c_str(), pre, "訂貨單號^訂貨日期^序^品號              ^品名            ^訂貨量^未交量", 2,
                pre);
    if (r == 1) {
      Line* v = line(l);
      copyPadded(v->ord, fieldStr(t, no.c_str()).c_str(), 8);
      copyPadded(v->seq1, fieldStr(t, "SEQ_NO").c_str(), 2);
      // The order number and its sequence number are checked together in cSeq1, so the cursor goes
      // there even when the list was opened from the order number.
      i = fieldOf(l, cSeq1);
    }
  } else if (col == cMat || col == cMatBtn) {
    t = tab("COM_MAST");
    g_rowFn = [this, t] {
      std::string name;
      if (Data4* m = tab("MAT_MAST"); m && seekIn(m, "MAT_MAST", fieldStr(t, "MAT_NO")) == 0)
        name = fieldStr(m, "MAT_NAME");
      return fieldStr(t, "COM_NO") + "^" + name;
    };
    r = runList("COM_MAST", "COM_MAST", trimmed(line(getVstep(i))->mat), "代 號             ^名稱            ",
                1, "");
    if (r == 1) takeText(fieldOf(getVstep(i), cMat), t, "COM_NO");
  } else {
    return;
  }
  toMio();
  if (r == 1) {
    // The chosen value is put on the screen before Enter is sent, and the cursor is first moved to
    // field i if the list was opened from another one.
    dspFid(0);
    if (curFid != i) {
      curFid = i;
      setScr_t(i);
    }
    OnKeyDown(term::key(term::KeyCode::Enter));
  }
}

// A name prompt, then the list from the first name that begins with the answer. true when the
// table stands at the place to list from.
bool Slip::nameLookUp(const char* title, const char* prompt, int width, const char* table, const char* tag) {
  for (;;) {
    std::string answer(std::size_t(width), ' ');
    CAnsMsg box(this);
    box.assignTitle(cp::tr(title).c_str());
    if (box.DoModal(cp::tr(prompt).c_str(), answer) != 1) return false;
    // Text after a leading blank is asked for again, since it would not match the start of a name.
    // An answer of blanks alone goes on and lists from the top.
    if (!answer.empty() && answer[0] == ' ' && answer.find_first_not_of(' ') != std::string::npos) continue;
    Data4* t = tab(table);
    d0select(t);
    order(tag);
    // Without trailing blanks the answer is a beginning: "AB" finds the first name starting with
    // AB, where "AB" and 28 blanks would need that exact name.
    std::string want = trimmed(answer.c_str());
    if (want.empty()) {
      top2(srcName, __LINE__);
      return true;
    }
    if (seek2(want.c_str(), srcName, __LINE__) == 0) return true;
    say("查無此資料!");
  }
}

void Slip::OnFun1() {
  Hed& h = hed;
  const int i = curFid;
  const int col = lineCol(i);
  int r = 0;
  if (col < 0 && i == kCus) {
    const std::string table = pn("_MAST"), no = pn("_NO");
    // On success the partner table is current and stands at the first match. The list is therefore
    // opened directly, because runList would seek again and lose the place.
    if (!nameLookUp(side_.askTitle, side_.askPrompt, 30, table.c_str(), pn("_NAME").c_str())) return toMio();
    Data4* t = tab(table);
    g_rowFn = [t, no] {
      return fieldStr(t, "ALIAS") + "^" + fieldStr(t, no.c_str()) + "^" + fieldStr(t, "TEL1") + "^" + fieldStr(t, "ADDR1");
    };
    pickMode = 1;
    WinList list(this, cp::tr(side_.askHeads).c_str(), WinFram::winDatBack);
    r = list.DoModal();
    if (r == 1) takeText(kCus, t, no.c_str());
  } else if (col < 0 && i == kWei) {
    if (!nameLookUp(side_.siteTitle, side_.sitePrompt, 30, "WEI_MAST", "WEI_NAME")) return toMio();
    Data4* t = tab("WEI_MAST");
    g_rowFn = [t] {
      return fieldStr(t, "WEI_NA") + "^" + fieldStr(t, "CUS_NO") + "-" + fieldStr(t, "WEI_NO") + "^" +
             fieldStr(t, "TEL_NO") + "^" + fieldStr(t, "GOD_ADDR");
    };
    pickMode = 1;
    WinList list(this, cp::tr(side_.siteHeads).c_str(), WinFram::winDatBack);
    r = list.DoModal();
    if (r == 1) {
      // This list runs over the sites of every partner, and a site number is sought together with
      // its partner's code, so both are taken over.
      copyPadded(h.cus, fieldStr(t, "CUS_NO").c_str(), 4);
      takeText(kWei, t, "WEI_NO");
    }
  } else if (col == cMat) {
    if (!nameLookUp("請輸入商品名稱", "商品名稱==>", 16, "MAT_MAST", "MAT_NAME")) return toMio();
    Data4* t = tab("MAT_MAST");
    g_rowFn = [t] { return fieldStr(t, "MAT_NAME") + "^" + fieldStr(t, "MAT_DES1") + "^" + fieldStr(t, "MAT_NO"); };
    pickMode = 1;
    WinList list(this, cp::tr("商品名稱        ^說明1           ^代  號            ").c_str(), WinFram::winDatBack);
    r = list.DoModal();
    // The product number goes in like a typed code, and the Enter at the end sends it through the
    // COM_MAST look-up in chkFid.
    if (r == 1) takeText(i, t, "MAT_NO");
  } else if (col < 0 && i == kNot) {
    Data4* t = tab("PHR_MAST");
    g_rowFn = [t] { return fieldStr(t, "PHR_SAY"); };
    g_keyFn = [t] { return fieldStr(t, "PHR_C"); };
    const std::string pre = kind.phrase;
    std::string start = pre + trimmed(h.notC);
    // Starts at the phrase that matches the text typed so far, or at the first phrase of this kind
    // when there is none.
    if (seekIn(t, "PHR_MAST", start) != 0) start = pre;
    r = runList("PHR_MAST", "PHR_MAST", start, "片語本文                      ", 5, pre);
    if (r == 1) copyPadded(h.notC, fieldStr(t, "PHR_SAY").substr(0, 30).c_str(), 30);
    toMio();
    // Returns without sending Enter, so the cursor stays in the remark and the phrase can be
    // edited.
    dspFid(0);
    return;
  } else if (col == cPrice) {
    Line* v = line(getVstep(i));
    Data4* t = tab("MIO_MAST");
    const std::string pre = std::string(side_.isCus) + side_.goods + padded(h.cus, 4) + padded(v->mat1, 18);
    d0select(t);
    order("MIO_CUSM");
    // The list ends at the latest sales: it starts up to 10 rows before the last of them.
    auto key = [t] {
      return fieldStr(t, "IS_CUS") + fieldStr(t, "IO_C") + fieldStr(t, "WAY_C") + fieldStr(t, "CUS_NO") +
             fieldStr(t, "MAT_NO1");
    };
    // "~" sorts after digits and letters, so the seek stops behind the last sale of this partner
    // and product. A result of 3 is the end of the file, where the last record is the one wanted;
    // otherwise it is one step back.
    if (seek2((pre + "~").c_str(), srcName, __LINE__) == 3) bottom2(srcName, __LINE__);
    else skip2(-1, srcName, __LINE__);
    if (d4eof(t) || d4bof(t) || key() != pre) {
      seek2(pre.c_str(), srcName, __LINE__);  // none: the list says so
    } else {
      // Nine steps back from the last row make ten. With four sales the fourth step leaves the
      // group, and one step forward returns to its first row; at the beginning of the file the top
      // record serves instead.
      for (int n = 0; n < 9; ++n) {
        skip2(-1, srcName, __LINE__);
        if (d4bof(t)) {
          top2(srcName, __LINE__);
          break;
        }
        if (key() != pre) {
          skip2(1, srcName, __LINE__);
          break;
        }
      }
    }
    g_rowFn = [t] {
      char p[32], a[32];
      std::snprintf(p, sizeof p, "%10.2f", fieldNum(t, "PRICE"));
      std::snprintf(a, sizeof a, "%5.0f", fieldNum(t, "AMOU"));
      return std::string(p) + "^" + a + "^" + fieldStr(t, "MIO_NO") + "^" + fieldStr(t, "MIO_DAY");
    };
    g_keyFn = key;
    // The list is opened here without runList, so the prefix for the end test is set, and
    // afterwards cleared, by hand.
    listPrefix_ = pre;
    pickMode = 6;
    WinList list(this, cp::tr(kind.priceHeads).c_str(), WinFram::winDatBack);
    r = list.DoModal();
    listPrefix_.clear();
    if (r == 1) v->price = fieldNum(t, "PRICE");
    order("MIO_MAST");
  } else {
    return;
  }
  g_rowFn = nullptr;
  g_keyFn = nullptr;
  toMio();
  if (r == 1) {
    // A chosen price went straight into the line, so the sums are worked out again before the
    // screen is redrawn and Enter moves on.
    getMem();
    dspFid(0);
    OnKeyDown(term::key(term::KeyCode::Enter));
  }
}

void Slip::OnFun2() {
  if (curFid != kNot) return;
  if (empty(hed.notC) && kind.blankPhraseRefused) {
    say("資料空白!");
    return;
  }
  Data4* t = tab("PHR_MAST");
  std::string key = std::string(kind.phrase) + trimmed(hed.notC);
  // Looked up before the append, so that the same phrase is not stored twice for one kind.
  if (seekIn(t, "PHR_MAST", key) == 0) {
    msg(1, cp::tr("資料已存在").c_str(), nullptr);
  } else if (d4appendStart(t, 0) == 0) {
    // Starting an append keeps the old contents of the record buffer. Blanking it first prevents
    // fields not assigned here from carrying over another phrase's values.
    d4blank(t);
    f4assign(d4field(t, "PHR_C"), kind.phrase);
    f4assign(d4field(t, "PHR_SAY"), hed.notC);
    d4append(t);
    // Writes the new phrase out at once instead of leaving it in the buffers of this workstation.
    d4flush(t);
    msg(1, cp::tr("作業完成！").c_str(), nullptr);
  }
  toMio();
}
