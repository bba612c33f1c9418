// Statement totals.
#include "getths.h"

#include <cstring>
#include <string>

#include "P0str.h"

namespace {
const char kSrc[] = "Kvd\\getths";
}

// What differs between receivable and payable statements.
struct GetThs::Side {
  const char* table;      // statement table
  const char* tag;        // statement number + SEQ_NO
  const char* number;     // statement number field
  const char* goods;      // kind of the slips that add
  const char* goodsHead;  // their headers (tag of the same name: the slip number)
  const char* backs;      // kind of the slips that subtract
  const char* backsHead;
  const char* partner;    // IS_CUS of the movement lines
};

namespace {
const GetThs::Side kReceivable = {"INC_MAST", "INC_ICNO", "INC_NO", "2A", "OUT_MAST",
                                  "1B",       "OBK_MAST", "1"};
const GetThs::Side kPayable = {"PAY_MAST", "PAY_ICNO", "PAY_NO", "1A", "INP_MAST",
                               "2B",       "IBK_MAST", "2"};
}  // namespace

GetThs::GetThs() {
  copyCut(io_c, "", 1);
  copyCut(god_kind, "", 2);
  copyCut(bak_kind, "", 2);
  copyPadded(inc_no, "", 8);
}

GetThs::~GetThs() = default;

const GetThs::Side& GetThs::side() const { return io_c[0] == '1' ? kReceivable : kPayable; }

void GetThs::assignIoC(const char* ioC) { copyCut(io_c, ioC, 1); }
void GetThs::assignIncNo(const char* incNo) { copyPadded(inc_no, incNo, 8); }

void GetThs::sumSlips(const char* kind, const char* headers, int sign) {
  const Side& s = side();
  select2("MIO_MAST", kSrc, __LINE__);
  order("MIO_INCQ");
  Data4* mio = cur_data;
  Field4* mioNo = d4field(mio, "MIO_NO");
  const std::string key = std::string(s.partner) + inc_no + kind;
  for (int r = seek2(key.c_str(), kSrc, __LINE__); r == 0;) {
    const std::string number(f4ptr(mioNo), 8);
    select2(headers, kSrc, __LINE__);
    order(headers);
    if (seek2(number.c_str(), kSrc, __LINE__) == 0) {  // a missing header adds nothing
      const Amount tax = readAmount(d4field(cur_data, "TAX_SUM"));
      const Amount sum = readAmount(d4field(cur_data, "TOT_SUM"));
      if (sign > 0) {
        ths_tax += tax;
        ths_sum += sum;
        ths_god += sum;
      } else {
        ths_tax -= tax;
        ths_sum -= sum;
        ths_bak += sum;
      }
    }
    select2("MIO_MAST", kSrc, __LINE__);
    order("MIO_INCQ");
    r = rel_skip(key.c_str()) == 1 ? 0 : 2;
  }
}

void GetThs::process() {
  // 1. Clear the amounts.
  tot_sal = ths_sal = las_yet = las_ovr = tot_tax = els_tax = las_tax = Amount();
  mst_sum = off_sum = had_sum = yet_sum = ovr_sum = Amount();
  saveData();
  ths_tax = ths_sum = ths_god = ths_bak = Amount();
  const Side& s = side();
  copyCut(god_kind, s.goods, 2);
  copyCut(bak_kind, s.backs, 2);

  // 2. Tax at settlement.
  select2("SYS_MAST", kSrc, __LINE__);
  order("SYS_MAST");
  mon_tax1 = seek2("01", kSrc, __LINE__) == 0 ? f4ptr(d4field(cur_data, "MON_TAX1"))[0] : ' ';

  // 3. The statement's stored monthly tax (getMem decides it again).
  select2(s.table, kSrc, __LINE__);
  order(s.tag);
  if (seek2(inc_no, kSrc, __LINE__) == 0) els_tax = readAmount(d4field(cur_data, "ELS_TAX"));

  // 4./5. The slips attached to the statement. A blank number is no statement: the unattached
  // slips are not its slips.
  if (std::string_view(inc_no).find_first_not_of(' ') != std::string_view::npos) {
    sumSlips(god_kind, s.goodsHead, +1);
    sumSlips(bak_kind, s.backsHead, -1);
  }
  // 6.
  restoreData(1);
}

void GetThs::getMem() {
  saveData();
  tot_sal = ths_sal = las_yet = las_ovr = tot_tax = las_tax = Amount();
  mst_sum = off_sum = had_sum = yet_sum = ovr_sum = Amount();
  // 5 % of the net, to a whole amount by the utility rounding the tax rule relies on: half up,
  // a net below zero cut toward zero (Statements.ReceivableWithMonthlyTax).
  els_tax = mon_tax1 == '1' ? Amount::fromDouble(round(0.05 * ths_sum.toDouble(), 0, 0)) : Amount();

  const Side& s = side();
  select2(s.table, kSrc, __LINE__);
  order(s.tag);
  if (seek2(inc_no, kSrc, __LINE__) == 0) {
    Data4* d = cur_data;
    ths_sal = ths_sum;
    las_yet = readAmount(d4field(d, "LAS_YET"));
    las_ovr = readAmount(d4field(d, "LAS_OVR"));
    if (mon_tax1 != '1') els_tax = readAmount(d4field(d, "ELS_TAX"));
    las_tax = readAmount(d4field(d, "LAS_TAX"));
    had_sum = readAmount(d4field(d, "HAD_SUM"));
    yet_sum = readAmount(d4field(d, "YET_SUM"));
    ovr_sum = readAmount(d4field(d, "OVR_SUM"));
  }
  restoreData(1);
}

void GetThs::totals() {
  tot_sal = ths_sal + las_yet - las_ovr;
  tot_tax = las_tax + els_tax + ths_tax;
  mst_sum = tot_sal + tot_tax;
  off_sum = mst_sum - had_sum - yet_sum + ovr_sum;
}

long GetThs::rows(bool write) {
  const Side& s = side();
  select2(s.table, kSrc, __LINE__);
  order(s.tag);
  Data4* d = cur_data;
  Field4* number = d4field(d, s.number);
  const std::pair<const char*, Amount> written[] = {
      {"LAS_YET", las_yet}, {"LAS_OVR", las_ovr}, {"THS_SAL", ths_sal}, {"TOT_SAL", tot_sal},
      {"THS_TAX", ths_tax}, {"TOT_TAX", tot_tax}, {"MST_SUM", mst_sum}, {"OFF_SUM", off_sum},
      {"ELS_TAX", els_tax}};
  const char* settled = off_sum.isZero() ? "1" : "";
  for (int r = seek2(inc_no, kSrc, __LINE__); r == 0 && !d4eof(d) && fieldIs(number, inc_no);
       skip2(1, kSrc, __LINE__)) {
    if (write) {
      for (const auto& [field, value] : written) writeAmount(d4field(d, field), value);
      f4assign(d4field(d, "END_C"), settled);
      continue;
    }
    for (const auto& [field, value] : written)
      if (readAmount(d4field(d, field)) != value) return d4recNo(d);
    if (!fieldIs(d4field(d, "END_C"), settled)) return d4recNo(d);
  }
  return 0;
}

int GetThs::repVar() {
  saveData();
  totals();
  const Side& s = side();
  select2(s.table, kSrc, __LINE__);
  Data4* d = cur_data;
  int result = 0;
  // The rows are read-modified-written under the table's whole-table lock, unless this instance
  // holds it already (then it stays the holder's to release).
  const bool mine = !d4lockTest(d, 0);
  if (mine && fil_lock2(kSrc, __LINE__) != 0) {
    result = -1;
  } else {
    rows(true);
    d4flush(d);
    if (mine) d4unlock(d);
  }
  restoreData(1);
  return result;
}

long GetThs::valid() {
  saveData();
  totals();
  const long bad = rows(false);
  restoreData(1);
  return bad;
}
