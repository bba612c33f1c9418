// Printing a slip through the slip printer: the plain-paper page under the firm's letterhead
// (sales slips, IS_SUIT not "Y") and the preprinted-form page (sales slips with IS_SUIT "Y",
// sales returns, purchase slips and returns). Ten detail lines a page; the body always takes ten rows.
#include <cstdio>
#include <memory>

#include "CPrtObj.h"
#include "P0msg.h"
#include "P0str.h"
#include "platform/codepage/codepage.h"
#include "slip.h"
#include "slip_util.h"

using namespace slip;

namespace {

// Rows in the body of a page, shared by both layouts. Each loop stops after this many lines and
// pads a shorter page up to the same count, so the totals start at the same row on every page.
constexpr int kBody = 10;

void say(const char* utf8) { msg(0, cp::tr(utf8).c_str(), nullptr); }

// value with decimals, thousands separated when thou, right-aligned in width.
std::string num(double v, int width, int dec, bool thou) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", dec, v);
  std::string s = b;
  if (thou) {
    // Commas go in from the right, counted from the decimal point or, without one, from the end.
    // For 1234567.50 the point is at 7, so they are inserted at 4 and then 1, giving 1,234,567.50.
    // A minus sign moves start to 1, which keeps -123 from becoming -,123.
    const std::size_t end = std::min(s.find('.'), s.size());
    const std::size_t start = s[0] == '-' ? 1 : 0;
    for (long i = long(end) - 3; i > long(start); i -= 3) s.insert(std::size_t(i), ",");
  }
  // The width is a minimum: a longer number is not cut and runs on to the right of its column.
  if (int(s.size()) < width) s.insert(0, std::size_t(width) - s.size(), ' ');
  return s;
}

// A field of a record found (blank when the record is missing).
std::string of(Data4* d, bool found, const char* name) { return found ? trimmed(fieldStr(d, name)) : std::string(); }

// One printed row: the cells are written at the current line, then the line advances. A row that
// holds only a "~" control string therefore advances too and counts in the vertical layout.
struct Row {
  CPrtObj& p;
  void operator()(std::initializer_list<std::pair<int, std::string>> cells) {
    for (const auto& [col, text] : cells) p.w4(p.lineNo, col, text.c_str(), 0);
    p.advLin();
  }
  void empty(int n = 1) {
    for (int i = 0; i < n; ++i) p.advLin();
  }
};

// The window keeps its printer as shared_ptr<void>, so slip.h needs only a forward declaration of
// CPrtObj. The cast back relies on kept being filled nowhere but here, with a CPrtObj.
CPrtObj& printerOf(std::shared_ptr<void>& kept, term::Window* owner) {
  if (!kept) {
    std::shared_ptr<CPrtObj> p = slipPrinterMaker ? slipPrinterMaker() : std::make_shared<CPrtObj>();
    p->create(owner);
    kept = p;
  }
  return *static_cast<CPrtObj*>(kept.get());
}

}  // namespace

bool Slip::lastPrinted(int from) const {
  for (int l = from; l <= std::min(lastLin, allocLin); ++l)
    if (!empty(const_cast<Slip*>(this)->line(l)->mat)) return false;
  return true;
}

void Slip::OnChoprt() {
  // The next print asks for the printer again; a cancelled choice keeps none.
  CPrtObj& p = printerOf(printer_, this);
  p.setPrtDriver("", "", "");
}

// Called by wrtPrc once the locks are released and before addPrc, while the header and lines are
// still those of the saved slip. The user is still asked by OnPrt3.
void Slip::printAfterSave() {
  Data4* sys = tab("SYS_MAST");
  if (seekIn(sys, "SYS_MAST", "01") == 0 && fieldStr(sys, kind.prtFlag)[0] == 'Y') OnPrt3();
  toMio();
}

void Slip::OnPrt3() {
  // Add mode passes without a current record, because the print after a save runs while the window
  // is still in mode 1.
  if (curMode != 1 && curRec <= 0) {
    say("己存在資料才可列印");
    return;
  }
  if (yn_msg(cp::tr("是否列印?").c_str()) != 1) return;
  CPrtObj& p = printerOf(printer_, this);
  if (p.begPrt(8.5, 5.5) < 0) return;
  const bool form = !kind.letterhead || isSuit_ == 'Y';
  p.StartPage();
  // The count lives in the window, so each print has to restart it.
  pageNo_ = 0;
  int from = 0;
  // The first page is already started above, so only later ones start here. A page consumes at
  // least one line, since the line at from has a product, and that is what ends the loop.
  for (bool first = true; from <= std::min(lastLin, allocLin) && !empty(line(from)->mat); first = false) {
    if (!first) p.StartPage();
    p.w4(p.lineNo, 0, "~w1z1x12l6g2", 0);
    p.advLin();
    p.advLin();
    ++pageNo_;
    from = form ? prtPge(p, from) : prtPge1(p, from);
    p.w4(p.lineNo, 0, "~w1z1x12l6;", 0);
    p.EndPage();
  }
  p.endPrt();
  say("列印完畢!");
  // The pages looked up other tables, so the movement table is made current again and, outside add
  // mode, put back on the slip's record.
  toMio();
  if (curMode != 1 && curRec > 0) go2(curRec, srcName, __LINE__);
}

// The plain-paper page under the letterhead of SYS_MAST (OUT_SAY1 … OUT_SAY6).
int Slip::prtPge1(CPrtObj& p, int from) {
  Hed& h = hed;
  Row row{p};
  Data4* sys = tab("SYS_MAST");
  const bool s = seekIn(sys, "SYS_MAST", "01") == 0;
  Data4* cus = tab("CUS_MAST");
  const bool c = seekIn(cus, "CUS_MAST", h.cus) == 0;
  auto box = [&](int n) { return of(sys, s, ("OUT_SAY" + std::to_string(n)).c_str()); };
  const std::string bar = cp::tr("│");
  row({{0, "~x12w2z1l6"}});
  row.empty(2);
  row({{19, cp::tr("出  貨  單")}});
  row({{19, "=========="}});
  row({{0, "~x10w1z1l2"}});
  row({{68, cp::tr("頁    次 :")}, {79, std::to_string(pageNo_ % 10)}});
  row({{45, cp::tr("┌─────────────────┐")}});
  row({{45, bar}, {47, box(1)}, {81, bar}});
  row({{3, cp::tr("出貨單號 :")}, {14, trimmed(h.no)}, {45, bar}, {47, box(2)}, {81, bar}});
  row({{3, cp::tr("出貨日期 :")}, {14, h.day}, {45, bar}, {47, box(3)}, {81, bar}});
  // The header holds no order number, so the one shown is that of the page's first line.
  row({{3, cp::tr("訂單號碼 :")}, {14, trimmed(line(from)->ord)}, {45, bar}, {47, box(4)}, {81, bar}});
  row({{3, cp::tr("發票號碼 :")}, {14, trimmed(h.far)}, {45, bar}, {47, box(5)}, {81, bar}});
  row({{3, cp::tr("客戶寶號 :")}, {14, trimmed(h.cus)}, {19, trimmed(h.alias)}, {45, bar}, {47, box(6)}, {81, bar}});
  row({{3, cp::tr("傳    真 :")}, {14, of(cus, c, "FAX1")}, {45, cp::tr("└─────────────────┘")}});
  row({{3, cp::tr("電    話 :")}, {14, of(cus, c, "TEL2")}, {27, cp::tr("倉庫地址 :")}, {38, of(cus, c, "ADDR2")}});
  const std::string rule(80, '=');
  row({{3, rule}});
  row({{3, cp::tr("品號           品名                  單價   訂量   己出   未出 出貨量       金額")}});
  row({{3, "============== ================ ========= ====== ====== ====== ====== =========="}});
  Data4* cas = tab("CAS_MAST");
  int n = 0;
  for (; n < kBody && from <= std::min(lastLin, allocLin) && !empty(line(from)->mat); ++n, ++from) {
    Line* v = line(from);
    // The key is the order number in 8 characters plus its line in 2. A line without an order, or
    // whose order line is not found, leaves the three order columns blank.
    const bool o = !empty(v->ord) && seekIn(cas, "CAS_MAST", padded(v->ord, 8) + padded(v->seq1, 2)) == 0;
    row({{3, trimmed(v->mat)},
         {18, trimmed(v->name)},
         {35, num(v->price, 9, 2, false)},
         // Ordered, delivered and outstanding side by side, all in base units (the order line
         // stores its quantity in its own unit).
         {45, o ? num(baseUnits(Amount::fromDouble(fieldNum(cas, "AMOU")), fieldStr(cas, "UNIT_C"),
                                Amount::fromDouble(fieldNum(cas, "TRA_AMOU")), Amount())
                          .toDouble(),
                      6, 0, false)
                : ""},
         {52, o ? num(fieldNum(cas, "HAD_AMOU"), 6, 0, false) : ""},
         {59, o ? num(fieldNum(cas, "YET_AMOU"), 6, 0, false) : ""},
         {66, num(v->amou, 6, 0, false)},
         {73, num(v->sum, 8, 0, true)}});
  }
  // The marker takes one row and blanks the rest: after 3 lines, 1 + 6 rows complete the ten. A
  // full page has no marker.
  if (n < kBody) {
    row({{3, cp::tr("----- (以下空白) -----")}});
    row.empty(kBody - n - 1);
  }
  // from now points past the lines printed. Both branches use three rows, so the closing rule
  // stays in place; the amounts and the remark wait for the last page.
  const bool last = lastPrinted(from);
  if (last) {
    row({{46, cp::tr("本次出貨 ==>    未稅金額 :")}, {73, num(h.tot, 8, 0, true)}});
    row({{62, cp::tr("稅    額 :")}, {76, num(h.tax, 6, 0, true)}});
    row({{3, trimmed(h.notC)}, {62, cp::tr("含稅金額 :")}, {73, num(h.inc, 8, 0, true)}});
  } else {
    row({{46, cp::tr("本次出貨 ==>    未稅金額 :")}});
    row({{62, cp::tr("稅    額 :")}});
    row({{62, cp::tr("含稅金額 :")}});
  }
  row({{3, rule}});
  if (!last) row({{3, cp::tr("----- (續下頁) -----")}});
  toMio();
  return from;
}

// The preprinted form: data only, at the places of the form.
int Slip::prtPge(CPrtObj& p, int from) {
  Hed& h = hed;
  Row row{p};
  // The partner comes from the module's side, CUS_MAST or SUP_MAST, since purchase slips use this
  // form too.
  Data4* cus = tab(pn("_MAST"));
  const bool c = seekIn(cus, pn("_MAST").c_str(), h.cus) == 0;
  Data4* emp = tab("EMP_MAST");
  const bool e = side_.formEmp && !empty(h.emp) && seekIn(emp, "EMP_MAST", h.emp) == 0;
  Data4* wei = tab("WEI_MAST");
  // A site is found by partner (4) and site number (3) together. Without a record, the address in
  // the slip's header is printed instead.
  const bool w = !empty(h.wei) && seekIn(wei, "WEI_MAST", padded(h.cus, 4) + padded(h.wei, 3)) == 0;
  Data4* mat = tab("MAT_MAST");
  row({{0, "~x2l6"}});
  row.empty(2);
  // Only a NEC device takes the pitch of the slip kind; the others get ~l24.
  row({{0, p.deviceIs("EPSON") ? "~l24" : p.deviceIs("NEC") ? kind.necPitch : "~l24"}});
  row.empty();
  row({{0, "~l6"}});
  row.empty();
  const std::string day = padded(h.day, 8);
  // The form has separate places for the three parts of the date, taken at 0, 3 and 6 to skip the
  // separators. Padding to 8 matters for a short date, because substr throws when it starts past
  // the end.
  row({{50, day.substr(0, 2)}, {56, day.substr(3, 2)}, {63, day.substr(6, 2)}, {88, trimmed(h.no)}});
  row.empty();
  row({{14, trimmed(h.cus)}, {19, of(cus, c, "NAME")}, {88, trimmed(line(from)->ord)}});
  row({{14, of(cus, c, "PNO")}, {51, of(cus, c, "TEL1")}, {88, of(emp, e, "EMP_NA")}});
  row({{14, of(cus, c, "ADDR1")}, {88, of(cus, c, "CNTER")}});
  row({{14, w ? of(wei, w, "GOD_ADDR") : trimmed(h.godAddr)}});
  row.empty();
  row({{0, "~l22"}});
  row.empty();
  row({{0, "~l0"}});
  int n = 0;
  for (; n < kBody && from <= std::min(lastLin, allocLin) && !empty(line(from)->mat); ++n, ++from) {
    Line* v = line(from);
    // Looked up by mat1, the product the typed code stands for, while the code printed is the
    // typed one.
    const bool m = seekIn(mat, "MAT_MAST", v->mat1) == 0;
    // The unit name follows the line's unit code, "1" for UNIT and anything else for UNIT1. The
    // amount is worked out here from price times quantity, not taken from the line's sum.
    row({{2, trimmed(v->mat)},
         {21, trimmed(v->name) + trimmed(v->des)},
         {56, num(v->amou, 7, 0, true)},
         {67, of(mat, m, v->unit[0] == '1' ? "UNIT" : "UNIT1")},
         {76, num(v->price, 10, 2, true)},
         {96, num(::round(v->price * v->amou, 8, 0), 8, 0, true)}});
  }
  if (n < kBody) {
    row({{2, cp::tr("----- (以下空白) -----")}});
    row.empty(kBody - n - 1);
  }
  const bool last = lastPrinted(from);
  row({{0, "~l2"}});
  row.empty();
  row({{0, "~l2"}});
  // The invoice field is printed on every page, the three amounts only on the last; the other
  // branch advances the same three rows.
  if (last) {
    row({{20, trimmed(h.far)}, {96, num(h.tot, 8, 0, true)}});
    row({{96, num(h.tax, 8, 0, true)}});
    row({{96, num(h.inc, 8, 0, true)}});
  } else {
    row({{20, trimmed(h.far)}});
    row.empty(2);
  }
  row.empty(3);
  if (!last) row({{20, cp::tr("(續下頁)")}});
  row({{20, trimmed(h.notC)}});
  toMio();
  return from;
}
