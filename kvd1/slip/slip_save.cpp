// The slip's save, delete and change of number with their postings, and the settling into a
// receipt (see slip.h for the order of the postings and the locks).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "GetNo00.h"
#include "P0glob.h"
#include "P0expr.h"
#include "P0tmpmk.h"
#include "entries.h"
#include "P0msg.h"
#include "P0str.h"
#include "P0traday.h"
#include "delmio00.h"
#include "getths.h"
#include "platform/codepage/codepage.h"
#include "slip.h"
#include "slip_util.h"
#include "updmio00.h"

using namespace slip;

namespace {

void say(const char* utf8) { msg(0, cp::tr(utf8).c_str(), nullptr); }

// One stored movement line of the slip as it was before the save or delete.
struct Stored {
  long rec;
  std::string seq, mat1, day, ord, seq1, inc;
};

// The rows of statement st that hold slip no of kind (its settlement row, in record numbers);
// stmt names the statement table ("INC" / "PAY").
std::vector<long> slipRows(Data4* inc, const std::string& stmt, const std::string& st, const std::string& no,
                           const std::string& kind) {
  std::vector<long> out;
  if (seekIn(inc, (stmt + "_ICNO").c_str(), st) == 0)
    for (; !d4eof(inc) && fieldStr(inc, (stmt + "_NO").c_str()) == st; d4skip(inc, 1))
      if (fieldStr(inc, "MIO_NO") == padded(no, 8) && fieldStr(inc, "IO_WAY") == kind) out.push_back(d4recNo(inc));
  return out;
}

}  // namespace

// What a save or delete must bring up to date after its lines are written: the products whose
// ledger changed (with the old lines' places to mark), the order lines and the statements.
class SlipPost {
 public:
  explicit SlipPost(Slip& s) : s_(s) {}
  // A stored line that goes away or whose product or date changes: its old place is marked.
  void oldLine(const Stored& o) {
    marks_.insert({o.mat1, showDate(o.day)});
    mats_.insert({o.mat1, showDate(o.day)});
    if (!trimmed(o.ord).empty()) ords_.insert({o.ord, o.mat1, o.seq1});
    if (!trimmed(o.inc).empty()) stmts_.insert(o.inc);
  }
  void newLine(const std::string& mat1, const std::string& day, const std::string& ord, const std::string& seq1) {
    mats_.insert({mat1, day});
    if (!trimmed(ord).empty()) ords_.insert({ord, mat1, seq1});
  }
  void statement(const std::string& inc) {
    if (!trimmed(inc).empty()) stmts_.insert(inc);
  }
  // The postings, under the caller's lock of MIO_MAST. keepInc: the statement the slip now
  // belongs to; the slip's rows in every other statement touched go (they held its settlement).
  void run(const std::string& no, const std::string& keepInc);

 private:
  Slip& s_;
  std::set<std::pair<std::string, std::string>> marks_, mats_;
  std::set<std::tuple<std::string, std::string, std::string>> ords_;
  std::set<std::string> stmts_;
};

void SlipPost::run(const std::string& no, const std::string& keepInc) {
  Code4* cb = s_.codeBase();
  // 1. Stock: the old places marked, then each product recomputed once.
  for (const auto& [mat, day] : marks_) {
    DelMio00 d;
    d.assignCb(cb);
    d.assignMatNo(mat.c_str());
    d.assignMioDay(day.c_str());
    d.process();
  }
  std::map<std::string, std::string> firstDay;
  for (const auto& [mat, day] : mats_) firstDay.emplace(mat, day);
  for (const auto& [mat, day] : firstDay) {
    UpdMio00 u;
    u.assignCb(cb);
    u.assignMatNo(mat.c_str());
    u.assignMioDay(day.c_str());
    u.process();
  }
  // 2. Order lines: each reopened and recomputed from the movement lines that name it.
  Data4* cas = s_.tab(s_.on("_MAST"));
  for (const auto& [ord, mat, seq1] : ords_) {
    std::string key = padded(ord, 8) + padded(mat, 18) + (trimmed(seq1).empty() ? "" : padded(seq1, 2));
    if (seekIn(cas, s_.on("_MATS").c_str(), key) == 0) {
      put(cas, "END_C", " ");
      d4write(cas, -1);
    }
    s_.side_.orderFill(cb, ord.c_str(), mat.c_str(), seq1.c_str());
  }
  // 3. Statements: the slip's rows leave the statements it no longer belongs to; each total is
  // recomputed. The statement table is locked after MIO_MAST.
  const std::string kind = s_.kind.kind();
  Data4* inc = s_.tab(s_.sn("_MAST"));
  bool locked = false;
  for (const std::string& st : stmts_) {
    if (st == keepInc) continue;
    if (!locked) {
      s_.d0select(inc);
      locked = s_.fil_lock2(s_.srcName, __LINE__) == 0;
      if (!locked) break;
    }
    for (long r : slipRows(inc, s_.side_.stmt, st, no, kind)) {
      d4go(inc, r);
      d4delete(inc);
      d4write(inc, r);
    }
  }
  for (const std::string& st : stmts_) {
    GetThs g;
    g.assignCb(cb);
    g.assignIoC(s_.side_.stmtIo);
    g.assignIncNo(st.c_str());
    g.process();
    g.getMem();
    g.repVar();
  }
  if (locked) {
    d4flush(inc);
    d4unlock(inc);
  }
  s_.toMio();
}

namespace {

// The slip's stored lines under key, in SEQ_NO order (MIO_MAST current with its first tag).
std::vector<Stored> storedLines(Data4* mio, const std::string& key) {
  std::vector<Stored> out;
  if (seekIn(mio, "MIO_MAST", key) != 0) return out;
  for (; !d4eof(mio); d4skip(mio, 1)) {
    if (fieldStr(mio, "IO_C") + fieldStr(mio, "WAY_C") + fieldStr(mio, "MIO_NO") != key) break;
    out.push_back({d4recNo(mio), fieldStr(mio, "SEQ_NO"), fieldStr(mio, "MAT_NO1"), fieldStr(mio, "MIO_DAY"),
                   fieldStr(mio, "ORD_NO"), fieldStr(mio, "SEQ_NO1"), fieldStr(mio, "INC_NO")});
  }
  return out;
}

}  // namespace

int Slip::wrtPrc() {
  w4clear();
  getFidText(curFid);
  Hed& h = hed;
  const int mode = curMode;
  if (mode == 2) {
    std::string key = kind.kind() + padded(h.no, 8);
    toMio();
    if (empty(h.no) || seek2(key.c_str(), srcName, __LINE__) != 0) say("查無此代號!");
    else loadAt(key);
    return 0;
  }
  if (mode != 1 && mode != 3 && mode != 5) return 0;
  Data4* mio = tab("MIO_MAST");
  bool failed = false;
  auto fail = [&](bool network) {
    unlock_all();
    if (network) say("網路錯誤,作業中止!");
    toMio();
    return 0;
  };

  // ---- change of number ----
  if (mode == 5) {
    if (curRec <= 0) return 0;
    toMio();
    go2(curRec, srcName, __LINE__);
    getStr2();
    const std::string oldKey = keyStr2;
    const std::string oldNo = fieldStr(mio, "MIO_NO");
    const std::string day = fieldStr(mio, "MIO_DAY");
    const std::string newNo = padded(h.no, 8);
    const std::string newKey = kind.kind() + newNo;
    if (oldKey != newKey) {
      if (fil_lock2(srcName, __LINE__) != 0) return fail(true);
      if (seekIn(mio, "MIO_MAST", newKey) == 0) {
        say("目的代號已存在,作業中止!");
        unlock_all();
        loadAt(oldKey);
        return 0;
      }
      std::string inc;
      for (const Stored& o : storedLines(mio, oldKey)) {
        d4go(mio, o.rec);
        put(mio, "MIO_NO", newNo);
        d4write(mio, o.rec);
        inc = o.inc;
      }
      if (Data4* t = tab(kind.hedTable); seekIn(t, kind.hedTable, oldNo) == 0) {
        put(t, kind.noField, newNo);
        d4write(t, -1);
        d4flush(t);
      }
      // The statement's rows of the slip follow its number.
      if (!trimmed(inc).empty()) {
        Data4* s = tab(sn("_MAST"));
        d0select(s);
        if (fil_lock2(srcName, __LINE__) == 0) {
          for (long r : slipRows(s, side_.stmt, inc, oldNo, kind.kind())) {
            d4go(s, r);
            put(s, "MIO_NO", newNo);
            d4write(s, r);
          }
          d4flush(s);
          d4unlock(s);
        }
      }
      GetNo00 g;
      g.assignCb(cb);
      g.assignAUT_NO(kind.counter);
      g.assignAUT_DAY(day.c_str());
      g.assignMIO_NO(newNo.c_str());
      g.chkSEQ();
      d4flush(mio);
      unlock_all();
    }
    loadAt(newKey);
    curFid = 0;
    return 1;
  }

  // ---- add and modify: every field checked first ----
  if (int bad = checkAll(); bad >= 0) {
    // A held field (no control: the purchase slips' site and employee) cannot take the cursor;
    // its message said why and the cursor stays.
    if (scrfid_st* f = fidRec(bad); f && !f->control) return 0;
    curFid = bad;
    if (isLine(bad) && getWndScrt(bad) < 0) {
      topLin = std::max(1, getVstep(bad) + 1);
      dspFid(0);
    }
    setScr_t(bad);
    return 0;
  }
  // A line number has two digits: a 100th line would be stored as "00", a 101st over line 01.
  int inUse = 0;
  for (int l = 0; l <= std::min(lastLin, allocLin); ++l) inUse += lineInUse(l) ? 1 : 0;
  if (inUse > 99) {
    say("明細最多99筆,請分單輸入!");
    return 0;
  }
  getMem();
  toMio();
  if (fil_lock2(srcName, __LINE__) != 0) return fail(true);

  // The number.
  const std::string day = storeDate(h.day);
  if (mode == 1) {
    const std::string autoWord = cp::tr("自");
    if (empty(h.no) || std::strncmp(h.no, autoWord.c_str(), autoWord.size()) == 0) {
      GetNo00 g;
      g.assignCb(cb);
      g.assignNoExp("MIO_NO");
      g.assignKeyExp("IO_C+WAY_C");
      g.assignKeyStr(kind.kind().c_str());
      g.assignNoDay(storeDate(h.day, "AMMDD").c_str());
      g.assignAUT_NO(kind.counter);
      g.assignAUT_DAY(day.c_str());
      toMio();
      if (g.process() < 0) return fail(g.lockRefused());
      copyPadded(h.no, g.getNo(), 8);
      if (seekIn(mio, "MIO_MAST", kind.kind() + h.no) == 0) {
        msg(3, cp::tr("單號已存在，請重試!").c_str(), nullptr);
        return fail(!kind.quietNumberFail);
      }
    } else {
      if (seekIn(mio, "MIO_MAST", kind.kind() + padded(h.no, 8)) == 0) {
        msg(3, cp::tr("單號已存在，請重試!").c_str(), nullptr);
        return fail(!kind.quietNumberFail);
      }
      GetNo00 g;
      g.assignCb(cb);
      g.assignAUT_NO(kind.counter);
      g.assignAUT_DAY(day.c_str());
      g.assignMIO_NO(padded(h.no, 8).c_str());
      g.chkSEQ();
    }
  }
  const std::string no = padded(h.no, 8);
  const std::string key = kind.kind() + no;
  std::vector<Stored> stored = storedLines(mio, key);
  if (mode == 3 && stored.empty()) return fail(true);  // removed meanwhile by another user

  // The statement: one made by the closing is not attached to; another's rows follow the slip.
  SlipPost post(*this);
  if (!empty(h.incNo)) {
    Data4* s = tab(sn("_MAST"));
    if (seekIn(s, sn("_ICNO").c_str(), padded(h.incNo, 8)) == 0) {
      if (fieldStr(s, "IS_MON") == "1") {
        copyPadded(h.incNo, "", 8);
      } else {
        d0select(s);
        if (fil_lock2(srcName, __LINE__) == 0) {
          const std::string st = padded(h.incNo, 8);
          for (seekIn(s, sn("_ICNO").c_str(), st); !d4eof(s) && fieldStr(s, sn("_NO").c_str()) == st;
               d4skip(s, 1)) {
            put(s, "END_YM", h.accYm);
            put(s, "THR_C", h.thr);
            put(s, pn("_NO").c_str(), h.cus);
            d4write(s, -1);
          }
          d4flush(s);
          d4unlock(s);
        }
      }
    }
  }
  const std::string incNo = padded(h.incNo, 8);
  post.statement(incNo);
  if (kind.rememberPeriod) slipLastPeriod = padded(h.accYm, 5);

  // The lines, numbered by position; a stored line replaced by another product, date or order
  // line, or left over at the end, is posted back at its old place.
  toMio();
  int n = 0;
  long first = 0;
  std::set<std::string> written;
  Data4* mat = tab("MAT_MAST");
  for (int l = 0; l <= std::min(lastLin, allocLin) && !failed; ++l) {
    if (!lineInUse(l)) continue;
    Line* v = line(l);
    char seq[12];
    y4itoa(++n, seq, 2);
    seq[2] = '\0';
    written.insert(seq);
    const Stored* old = nullptr;
    for (const Stored& o : stored)
      if (o.seq == seq) old = &o;
    double factor = 1;
    if (seekIn(mat, "MAT_MAST", v->mat1) == 0 && fieldNum(mat, "TRA_AMOU") != 0) factor = fieldNum(mat, "TRA_AMOU");
    if (old) {
      d4go(mio, old->rec);
      if (old->mat1 != padded(v->mat1, 18) || old->day != day || old->ord != padded(v->ord, 8) ||
          old->seq1 != padded(v->seq1, 2))
        post.oldLine(*old);
      else if (!trimmed(old->inc).empty())
        post.statement(old->inc);
    } else {
      toMio();
      if (add_rec2(srcName, __LINE__) != 0) {
        failed = true;
        break;
      }
    }
    if (first == 0) first = d4recNo(mio);
    put(mio, "IO_C", kind.io);
    put(mio, "WAY_C", kind.way);
    put(mio, "MIO_NO", no);
    put(mio, "SEQ_NO", seq);
    put(mio, "MIO_DAY", day);
    put(mio, "CUS_NO", h.cus);
    put(mio, "WEI_NO", h.wei);
    put(mio, "ACC_YM", h.accYm);
    put(mio, "THR_C", h.thr);
    put(mio, "INC_NO", incNo);
    put(mio, "IS_CUS", side_.isCus);
    put(mio, "ORD_NO", v->ord);
    put(mio, "SEQ_NO1", v->seq1);
    put(mio, "MAT_NO", v->mat);
    put(mio, "MAT_NO1", v->mat1);
    put(mio, "UNIT_C", v->unit);
    putNum(mio, "AMOU", v->amou);
    putNum(mio, "PRICE", v->price);
    putNum(mio, "SUM", v->sum);
    putNum(mio, "TRA_AMOU", factor);
    put(mio, "CAL_C", " ");
    put(mio, "IS_ADJ", " ");
    d4write(mio, -1);
    post.newLine(padded(v->mat1, 18), showDate(day), padded(v->ord, 8), padded(v->seq1, 2));
    // The product's list price and last sale (or purchase).
    if (seekIn(mat, "MAT_MAST", v->mat1) == 0) {
      if (fieldNum(mat, "PRICE1") == 0) putNum(mat, "PRICE1", v->price);
      if (kind.setsLastSale) put(mat, side_.lastDay, day);
      d4write(mat, -1);
    }
  }
  if (!failed) {
    // The stored lines past the last one written go.
    for (const Stored& o : stored)
      if (!written.count(o.seq)) {
        d4go(mio, o.rec);
        d4delete(mio);
        d4write(mio, o.rec);
        post.oldLine(o);
      }
    // The header, once.
    Data4* t = tab(kind.hedTable);
    bool have = seekIn(t, kind.hedTable, no) == 0;
    if (!have && d4appendStart(t, 0) == 0) {
      d4blank(t);
      put(t, kind.noField, no);
      have = d4append(t) == 0;
    }
    if (have) {
      put(t, "FAR_NO", h.far);
      putNum(t, "TAX_SUM", h.tax);
      put(t, "WEI_NO", h.wei);
      putNum(t, "TOT_SUM", h.tot);
      putNum(t, sn("_SUM").c_str(), h.inc);
      put(t, kind.dayField, day);
      put(t, pn("_NO").c_str(), h.cus);
      put(t, "ACC_YM", h.accYm);
      put(t, "THR_C", h.thr);
      put(t, "EMP_NO", h.emp);
      put(t, "NOT_C", h.notC);
      d4write(t, -1);
      d4flush(t);
    }
  }
  d4flush(mio);
  post.run(no, incNo);
  d4flush(mio);
  if (Data4* m = tab("MAT_MAST")) d4flush(m);
  unlock_all();
  toMio();
  if (failed) {
    say("網路錯誤,作業中止!");
    return 0;
  }
  curRec = first;
  if (mode == 1) {
    copyPadded(h.keptDay, h.day, 8);
    printAfterSave();
    addPrc(0);
  } else {
    loadAt(key);
  }
  return 1;
}

void Slip::delPrc() {
  auto end = [&] {
    unlock_all();
    toMio();
    updModStr(0);
  };
  if (curRec <= 0) {
    say("劃面已無資料!");
    return end();
  }
  if (curMode == 0 && yn_msg(cp::tr("是否確定刪除(Y/N)?").c_str()) != 1) return end();
  toMio();
  Data4* mio = cur_data;
  go2(curRec, srcName, __LINE__);
  if (fil_lock2(srcName, __LINE__) != 0) {
    say("網路錯誤,作業中止!");
    return end();
  }
  getStr1();
  const std::string key = keyStr1;
  const std::string no = padded(hed.no, 8);
  std::vector<Stored> stored = storedLines(mio, key);
  if (stored.empty()) {  // removed or renumbered meanwhile
    say("網路錯誤,作業中止!");
    return end();
  }
  SlipPost post(*this);
  for (const Stored& o : stored) {
    d4go(mio, o.rec);
    d4delete(mio);
    d4write(mio, o.rec);
    post.oldLine(o);
  }
  d4flush(mio);
  if (Data4* t = tab(kind.hedTable); seekIn(t, kind.hedTable, no) == 0) {
    d4delete(t);
    d4write(t, -1);
    d4flush(t);
  }
  // The slip leaves its statement: its rows there go and the totals are recomputed.
  post.run(no, "");
  say("記錄刪除完成,");
  toMio();
  // The next slip, else the one before, else nothing.
  seek2(key.c_str(), srcName, __LINE__);
  if (!d4eof(mio) && edgeTest() == 0) {
    loadCur();
  } else {
    skip2(-1, srcName, __LINE__);
    if (!d4bof(mio) && !d4eof(mio) && edgeTest() == 0) loadCur();
    else {
      intVar();
      curRec = 0;
      dspFid(0);
    }
  }
  end();
}

// Settles the shown slip at once in cash: a receipt of its own.
void Slip::OnInc() {
  Hed& h = hed;
  if (curRec <= 0 || !empty(h.incNo)) return;
  const double sign = kind.settleSign;  // a return counts against the customer
  toMio();
  Data4* mio = cur_data;
  Data4* inc = tab(sn("_MAST"));
  if (fil_lock2(srcName, __LINE__) != 0) {
    say("網路錯誤,作業中止!");
    unlock_all();
    return;
  }
  d0select(inc);
  order(sn("_ICNO").c_str());
  if (fil_lock2(srcName, __LINE__) != 0) {
    say("網路錯誤,作業中止!");
    unlock_all();
    toMio();
    return;
  }
  const std::string day = storeDate(h.day);
  std::string newNo;
  for (int tries = 0; tries < 1000; ++tries) {
    GetNo00 g;
    g.assignCb(cb);
    g.assignNoExp(sn("_NO").c_str());
    g.assignKeyExp("");
    g.assignKeyStr("");
    g.assignNoDay(storeDate(h.day, "AMMDD").c_str());
    g.assignAUT_NO(side_.stmt);
    g.assignAUT_DAY(day.c_str());
    d0select(inc);
    if (g.process() < 0) {
      if (g.lockRefused()) say("網路錯誤,作業中止!");
      unlock_all();
      toMio();
      return;
    }
    if (seekIn(inc, sn("_ICNO").c_str(), g.getNo()) != 0) {
      newNo = g.getNo();
      break;
    }
  }
  if (newNo.empty() || d4appendStart(inc, 0) != 0) {
    unlock_all();
    toMio();
    return;
  }
  d4blank(inc);
  put(inc, pn("_NO").c_str(), h.cus);
  put(inc, "END_YM", h.accYm);
  put(inc, "THR_C", h.thr);
  put(inc, sn("_DAY").c_str(), day);
  put(inc, sn("_NO").c_str(), newNo);
  put(inc, "SEQ_NO", "01");
  putNum(inc, "THS_SAL", sign * h.tot);
  putNum(inc, "TOT_SAL", sign * h.tot);
  putNum(inc, "THS_TAX", sign * h.tax);
  putNum(inc, "TOT_TAX", sign * h.tax);
  const double all = sign * (h.tot + h.tax);
  putNum(inc, "MST_SUM", all);
  putNum(inc, "HAD_SUM", all);
  putNum(inc, "SUM", all);
  put(inc, "MY_C", "1");
  put(inc, "TCK_C", "2");
  put(inc, "IO_WAY", kind.kind());
  put(inc, "MIO_NO", h.no);
  put(inc, "END_C", "1");
  d4append(inc);
  d4flush(inc);
  copyPadded(h.incNo, newNo.c_str(), 8);
  copyPadded(h.incLoaded, newNo.c_str(), 8);
  getStr1();
  for (const Stored& o : storedLines(mio, keyStr1)) {
    d4go(mio, o.rec);
    put(mio, "INC_NO", newNo);
    d4write(mio, o.rec);
  }
  d4flush(mio);
  unlock_all();
  toMio();
  go2(curRec, srcName, __LINE__);
  dspFid(0);
  char amount[32];
  std::snprintf(amount, sizeof amount, "%.0f", all);
  std::string shown = pic_num(amount, -1);
  if (shown.size() < 8) shown.insert(0, 8 - shown.size(), ' ');
  msg(0, cp::tr("結帳完成!").c_str(), "", shown.c_str(), nullptr);
}

// Opens the receipts (or payments) module at the slip's statement; every table is closed
// meanwhile and the window comes back to its slip.
void Slip::OnIncswi() {
  if (curRec <= 0 || empty(hed.incNo) || !empty(entryNo_)) return;
  if (!side_.stmtEntry) {
    say("收(付)款單作業尚未提供,");
    return;
  }
  char no[9];
  copyPadded(no, hed.incNo, 8);
  closeModuleTables();
  side_.stmtEntry(cb, this, no);
  restore();
  toMio();
  // The statement window may have deleted the statement (freeing the slip): the slip is read
  // again, so that the screen and the settle command see its lines as they are now.
  if (curRec > 0) {
    go2(curRec, srcName, __LINE__);
    loadCur();
  }
}
