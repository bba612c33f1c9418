// The stock count and the stock-ledger rebuild.
#include "mat_mast/mat_stock.h"

#include <cmath>
#include <string>
#include <vector>

#include "CodGeni.h"
#include "P0cdate.h"
#include "delmio00.h"
#include "stkcur00.h"
#include "updmio00.h"

namespace kvd1 {
namespace {

// Reads stock from the movement ledger MIO_MAST, records stock counts in it and recomputes it
// product by product. A line whose CAL_C is blank is marked for recomputing, and UpdMio00 then
// works from the given day. Both writing functions save the table states first, hold LedgerLock
// while they change lines, and restore the states at the end.
const char kSrc[] = "kvd1/mat_mast/mat_stock";

// Null becomes all blanks, and text longer than the width is cut.
std::string padded(const char* s, size_t width) {
  std::string t(s != nullptr ? s : "");
  t.resize(width, ' ');
  return t;
}

// The whole-table lock of MIO_MAST for one piece of ledger work, unless this instance holds it
// already (then it stays the holder's to release). The ledger is flushed before the release.
class LedgerLock {
 public:
  // Leaves MIO_MAST selected in w, which the callers rely on. The lock test must come before
  // locking, as it alone tells a lock taken here from one already held.
  explicit LedgerLock(CodGeni& w) {
    w.select2("MIO_MAST", kSrc, __LINE__);
    d_ = w.curData();
    mine_ = d_ != nullptr && !d4lockTest(d_, 0);
    held_ = d_ != nullptr && (!mine_ || w.fil_lock2(kSrc, __LINE__) == 0);
  }
  // After a refused lock mine_ is true but held_ is false, so nothing is unlocked.
  ~LedgerLock() {
    if (d_ == nullptr) return;
    d4flush(d_);
    if (mine_ && held_) d4unlock(d_);
  }
  // A copy would release the same lock twice.
  LedgerLock(const LedgerLock&) = delete;
  LedgerLock& operator=(const LedgerLock&) = delete;
  bool held() const { return held_; }

 private:
  Data4* d_ = nullptr;
  bool mine_ = false, held_ = false;
};

template <class P>
void prepare(P& proc, Code4* cb, const std::string& matNo, const char* rocDay) {
  proc.assignCb(cb);
  proc.assignMatNo(matNo.c_str());
  proc.assignMioDay(rocDay);
}

}  // namespace

std::string dayAfter(const char* rocDay) {
  Cdate d;
  d.cAssign(rocDay, 0, 0);
  ++d;
  return d.cFormat();
}

std::string todayRoc() {
  Cdate d;
  d.today();
  return d.cFormat();
}

// The figure is asked for as of the following day, so that the movements of rocDay itself are
// counted.
StockFigure stockAtEndOf(Code4* cb, const char* matNo, const char* rocDay) {
  StkCurStat00 s;
  prepare(s, cb, padded(matNo, 18), dayAfter(rocDay).c_str());
  s.assignFidRec(0);
  s.process();
  return {s.getCurAmou(), s.getCurAmou1()};
}

// Returns 0, or -1 when the ledger cannot be locked or the new line cannot be added.
int stockCount(Code4* cb, const char* matNo, const char* rocDay, double qty) {
  const std::string mat = padded(matNo, 18);
  CodGeni w;
  w.assignCb(cb);
  w.saveData();
  int result = 0;
  {
    LedgerLock lock(w);
    if (!lock.held()) {
      result = -1;
    } else {
      Data4* mio = w.curData();
      Cdate date;
      date.cAssign(rocDay, 0, 0);
      const std::string day(date.str(), 8);

      // The day's earlier counts, replaced once the new line is in (a refused append keeps them).
      w.order("MIO_MATI");
      // 18 characters of product, 8 of day, then IO_C and WAY_C, both "0" for a count: 28 in all.
      const std::string key = mat + day + "00";
      std::vector<long> earlier;
      for (int r = w.seek2(key.c_str(), kSrc, __LINE__); r == 0 && !d4eof(mio); w.skip2(1, kSrc, __LINE__)) {
        // f4ptr points into the record buffer without a terminating null, hence the explicit
        // lengths.
        if (std::string(f4ptr(d4field(mio, "MAT_NO1")), 18) + std::string(f4ptr(d4field(mio, "MIO_DAY")), 8) +
                f4ptr(d4field(mio, "IO_C"))[0] + f4ptr(d4field(mio, "WAY_C"))[0] != key)
          break;
        earlier.push_back(d4recNo(mio));
      }

      // The count line: a whole number of base units, no document, no partner, no price.
      if (w.add_rec2(kSrc, __LINE__) != 0) {
        result = -1;
      } else {
        f4assign(d4field(mio, "IO_C"), "0");
        f4assign(d4field(mio, "WAY_C"), "0");
        f4assign(d4field(mio, "MIO_DAY"), day.c_str());
        f4assign(d4field(mio, "MAT_NO"), mat.c_str());
        f4assign(d4field(mio, "MAT_NO1"), mat.c_str());
        // Cuts toward zero: 12.7 is stored as 12.
        f4assignDouble(d4field(mio, "AMOU"), std::trunc(qty));
        f4assignDouble(d4field(mio, "TRA_AMOU"), 1);
        f4assign(d4field(mio, "CAL_C"), " ");
        d4write(mio, -1);

        for (long rec : earlier) {
          w.go2(rec, kSrc, __LINE__);
          d4delete(mio);
          d4write(mio, rec);
        }
        // Needed only when lines were removed, and run before UpdMio00 recomputes.
        if (!earlier.empty()) {
          DelMio00 mark;
          prepare(mark, cb, mat, rocDay);
          mark.process();
        }
        UpdMio00 upd;
        prepare(upd, cb, mat, rocDay);
        upd.process();
      }
    }
  }
  // The block above has ended, so the ledger is flushed and any lock taken here released before
  // the states return.
  w.restoreData(1);
  return result;
}

int rebuildLedger(Code4* cb, const std::function<void(const char* code)>& before,
                  const std::function<bool()>& cancelled) {
  CodGeni w;
  w.assignCb(cb);
  w.saveData();
  int result = 0;
  w.select2("MIO_MAST", kSrc, __LINE__);
  Data4* mio = w.curData();
  w.order("MIO_MATD");
  w.select2("MAT_MAST", kSrc, __LINE__);
  Data4* mat = w.curData();
  w.order("MAT_MAST");
  for (w.top2(kSrc, __LINE__); mio != nullptr && mat != nullptr && !d4eof(mat);) {
    const std::string code = padded(f4str(d4field(mat, "MAT_NO")), 18);
    if (before) before(code.c_str());
    {
      // Locked anew for each product, so others can get in between. A refusal ends the run with
      // -1, and products already done stay recomputed.
      LedgerLock lock(w);
      if (!lock.held()) {
        result = -1;
        break;
      }
      // The product's earliest line is marked, so the whole chain is recomputed from it.
      if (w.seek2(code.c_str(), kSrc, __LINE__) == 0) {
        Cdate first(f4str(d4field(mio, "MIO_DAY")));
        f4assign(d4field(mio, "CAL_C"), " ");
        d4write(mio, -1);
        UpdMio00 upd;
        prepare(upd, cb, code, first.cFormat());
        upd.process();
      }
    }
    // Asked between products, after the lock is released; a cancelled run also returns 0.
    if (cancelled && cancelled()) break;
    // The lock left MIO_MAST selected, so the skip would otherwise move in the ledger.
    w.d0select(mat);
    w.skip2(1, kSrc, __LINE__);
  }
  w.restoreData(1);
  return result;
}

}  // namespace kvd1
