/*
 * Builds demo data by running the posting procedures over newly made tables. makeDemoFolder enters
 * a temporary folder beside the target, lets one Maker do the work there, and renames the folder
 * into place only when the whole run succeeded. Maker::run goes from master data to orders, slips,
 * statements and the quantity on hand, since the later stages read rows that earlier ones wrote.
 * The stages share one Code4 and the table selection in ctx, so a helper selects its table and tag
 * again before it seeks. The first failure ends the && chain, and its text stays in error.
 */
#include "demo.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CodGeni.h"
#include "GetNo00.h"
#include "P0cdate.h"
#include "P0glob.h"
#include "dbase.h"
#include "getths.h"
#include "stkcur00.h"
#include "platform/codepage/codepage.h"
#include "updcas00.h"
#include "updmio00.h"
#include "updord00.h"

namespace kvd {
namespace {

namespace fs = std::filesystem;
// Goes with __LINE__ into the CodGeni calls, so that the two together name the place of a call.
const char* const kSrc = "Kvd\\demo";

// A field value: a text (UTF-8, stored in the active code page) or a number.
struct V {
  // Being implicit, the constructors let one braced list mix texts and numbers, as {"MAT_NO",
  // l.product} beside {"AMOU", l.amount}.
  V(const char* t) : text(t), number(false) {}
  V(const std::string& t) : text(t), number(false) {}
  V(double n) : value(n), number(true) {}
  V(int n) : value(n), number(true) {}
  std::string text;
  // Stays 0 for a text. The flag number, not the content of text, tells which member counts, so an
  // empty text is still assigned as a text.
  double value = 0;
  bool number;
};
using Fields = std::initializer_list<std::pair<const char*, V>>;

// Halves go away from zero on both sides: 91.5 gives 92 and -2.5 gives -3, so a sum and its
// reversal round to the same size.
double roundHalfUp(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }
std::string pad(const std::string& s, std::size_t n) { return cp::fit(s, n); }
// The second modulo lifts a negative remainder into 0 to 99, so both characters are digits
// whatever n is: 7 gives "07", 100 gives "00", -1 gives "99".
std::string two(int n) {
  n = ((n % 100) + 100) % 100;
  return {char('0' + n / 10), char('0' + n % 10)};
}
// "YY/MM/DD" of a stored date; the account month is its first five characters.
std::string shown(const char* day) {
  Cdate d(day);
  return d.cFormat();
}
// The cut keeps year, slash and month and drops the day, so the slips of one month share one
// ACC_YM, the same text that run passes to statement as the month.
std::string accYm(const char* day) { return shown(day).substr(0, 5); }
std::string dateCode(const char* day) {
  Cdate d(day);
  return d.cFormat("AMMDD");
}

// The document kinds that move goods and have a header of their own.
struct SlipKind {
  // slip splits the two characters into IO_C and WAY_C of each movement row; statement joins them
  // with the slip number again to seek those rows.
  const char* kind;        // IO_C + WAY_C
  const char* header;      // header table
  const char* noField;     // its number and date fields
  const char* dayField;
  const char* partnerField;
  const char* withTaxField;
  const char* counter;     // AUT_MAST word
  const char* isCus;       // "1" customer, "2" supplier
};
// The first character of kind is 2 where goods go out (sale, purchase return) and 1 where they
// come in (purchase, sales return). isCus follows the partner, not that direction, so a sales
// return is "1B" with "1".
const SlipKind kSale = {"2A", "OUT_MAST", "OUT_NO", "OUT_DAY", "CUS_NO", "INC_SUM", "OUT", "1"};
const SlipKind kSaleReturn = {"1B", "OBK_MAST", "OBK_NO", "OBK_DAY", "CUS_NO", "INC_SUM", "OBK", "1"};
const SlipKind kPurchase = {"1A", "INP_MAST", "INP_NO", "INP_DAY", "SUP_NO", "PAY_SUM", "INP", "2"};
const SlipKind kPurchaseReturn = {"2B", "IBK_MAST", "IBK_NO", "IBK_DAY", "SUP_NO", "PAY_SUM", "IBK", "2"};

// amount counts in the same unit as price, so a line's sum is price * amount with no conversion: 8
// packages at 192 make 1536. The package size is stored beside it as TRA_AMOU.
struct Line {
  const char* product;
  const char* unit;  // "1" base unit, "2" package
  int amount;
  double price;      // per unit of `unit`
  // Empty for a line that delivers no order; slip then skips the fulfilment for it. An orderLine
  // of 0 likewise leaves SEQ_NO1 empty.
  std::string order = {};  // the order line it delivers: order number and line number
  int orderLine = 0;
};

// Owns the Code4 of one run and what passes between stages: slipTotals from slip to the
// statements, productCodes from masters to stockShown. It is told no folder, so the caller must
// have entered the new one before making a Maker.
class Maker {
 public:
  Maker() {
    d0init(cb);
    ctx.assignCb(&cb);
  }
  // Closes the tables along with the Code4, so their files are released when the Maker goes out of
  // scope.
  ~Maker() { code4initUndo(&cb); }

  bool run(const std::string& version);
  std::string error;

 private:
  // Keeps the first reason, which is nearest to the cause, and returns false so that it can stand
  // in a return or after ||.
  bool fail(const std::string& what) {
    if (error.empty()) error = what;
    return false;
  }
  // Finds an open table by its alias, whichever table ctx has selected; null if no such table is
  // open, which append checks.
  Data4* table(const char* alias) { return code4data(&cb, alias); }
  bool set(Data4* d, Fields values);
  bool append(const char* alias, Fields values);
  bool lockMovements();
  std::string number(const char* table, const char* tag, const char* noField, const char* kindExpr,
                     const char* kind, const char* counter, const char* day);
  double traAmou(const char* product);
  bool order(bool customer, const char* day, const char* partner, const std::vector<Line>& lines,
             std::string* no);
  bool slip(const SlipKind& k, const char* day, const char* partner, const std::vector<Line>& lines,
            std::string* no, const char* remark = "");
  bool statement(bool customer, const char* day, const char* partner, const std::string& month,
                 const std::vector<std::pair<const SlipKind*, std::string>>& slips, double paid);
  bool masters(const std::string& version);

  Code4 cb;
  CodGeni ctx;
  bool stockShown();
  void fulfil(bool customer, const std::string& orderNo, const char* product, int line);
  // run reads the paid sums from here. The && chain evaluates slipTotals[out1] only after that
  // slip succeeded; a number not yet entered would read as 0.
  std::map<std::string, double> slipTotals;  // number -> amount with tax
  std::vector<std::string> productCodes;
};

// Texts are converted before they are assigned, so the widths that apply are those of the code
// page and not of UTF-8. An unknown field name stops here with earlier fields already in the
// record buffer; append then returns before d4append.
bool Maker::set(Data4* d, Fields values) {
  for (const auto& [name, v] : values) {
    Field4* f = d4field(d, name);
    if (!f) return fail(std::string("no field ") + name);
    if (v.number)
      f4assignDouble(f, v.value);
    else
      f4assign(f, cp::fromUtf8(v.text).c_str());
  }
  return true;
}

// d4blank comes between starting the record and assigning it, so a field that values does not name
// is left blank instead of keeping what the record buffer held.
bool Maker::append(const char* alias, Fields values) {
  Data4* d = table(alias);
  if (!d) return fail(std::string(alias) + " is not open");
  if (d4appendStart(d, 0) != 0) return fail(std::string("cannot append to ") + alias);
  d4blank(d);
  if (!set(d, values)) return false;
  return d4append(d) == 0 || fail(std::string("cannot append to ") + alias);
}

// One lock on MIO_MAST covers numbering and posting together. Orders take it too, though they
// append no movement row. unlock_all drops it at the end of a successful step; after a failure the
// run stops and the lock lasts until the Maker ends.
bool Maker::lockMovements() {
  ctx.select2("MIO_MAST", kSrc, __LINE__);
  return ctx.fil_lock2(kSrc, __LINE__) == 0 || fail("cannot lock MIO_MAST");
}

// The next number of a document kind on that day, from the day counters.
std::string Maker::number(const char* tableName, const char* tag, const char* noField, const char* kindExpr,
                          const char* kind, const char* counter, const char* day) {
  // GetNo00 is handed expressions and a counter word but no table name, so the table and its tag
  // are selected just before.
  ctx.select2(tableName, kSrc, __LINE__);
  ctx.order(tag);
  GetNo00 g;
  g.assignCb(&cb);
  g.assignNoExp(noField);
  g.assignKeyExp(kindExpr);
  // The four slip kinds share MIO_MAST, so a slip passes its kind, such as "2A", against
  // IO_C+WAY_C. Orders and statements have tables of their own and pass both texts empty.
  g.assignKeyStr(kind);
  g.assignNoDay(dateCode(day).c_str());
  g.assignAUT_NO(counter);
  g.assignAUT_DAY(day);
  // An empty number is the sign of failure; the callers test for it before they append anything.
  if (g.process() != 0) {
    fail(std::string("no number for ") + counter);
    return {};
  }
  return g.getNo();
}

// Base units in one package, 24 for A001. A product that is not found, or whose field is 0, counts
// as 1, so the factor stored in a row is not 0. MAT_MAST stays selected afterwards, which does not
// disturb append, as that goes by alias.
double Maker::traAmou(const char* product) {
  ctx.select2("MAT_MAST", kSrc, __LINE__);
  ctx.order("MAT_MAST");
  if (ctx.seek2(pad(product, 18).c_str(), kSrc, __LINE__) != 0) return 1;
  const double t = f4double(d4field(table("MAT_MAST"), "TRA_AMOU"));
  return t == 0 ? 1 : t;
}

// The fulfilment of one order line from the movement lines that name it.
void Maker::fulfil(bool customer, const std::string& orderNo, const char* product, int line) {
  const std::string mat = pad(product, 18), seq = two(line);
  UpdCas00 cas;
  UpdOrd00 ord;
  // Both procedures share the base OrderFill and differ here only in how the order number is set.
  // The cast gives both arms of the conditional one type, so u refers to cas or ord itself and not
  // to a copy.
  OrderFill& u = customer ? static_cast<OrderFill&>(cas) : ord;
  if (customer)
    cas.assignCasNo(orderNo.c_str());
  else
    ord.assignOrdNo(orderNo.c_str());
  u.assignCb(&cb);
  u.assignMatNo1(mat.c_str());
  u.assignSeqNo(seq.c_str());
  u.process();
}

// An order of a customer (CAS_MAST) or of the firm at a supplier (ORD_MAST): one row per line,
// then the fulfilment of every line (nothing delivered yet: all of it outstanding).
bool Maker::order(bool customer, const char* day, const char* partner, const std::vector<Line>& lines,
                  std::string* no) {
  const char* t = customer ? "CAS_MAST" : "ORD_MAST";
  if (!lockMovements()) return false;
  *no = number(t, t, customer ? "CAS_NO" : "ORD_NO", "", "", customer ? "CAS" : "ORD", day);
  if (no->empty()) return false;
  double total = 0;
  // Summed ahead of the appends because every row repeats the total in TOT_SUM: 10 at 192 and 5 at
  // 240 put 3120 on both rows.
  for (const Line& l : lines) total += roundHalfUp(l.price * l.amount);
  int seq = 0;
  for (const Line& l : lines) {
    const double tra = traAmou(l.product);
    if (!append(t, {{customer ? "CAS_NO" : "ORD_NO", *no},
                    {customer ? "CAS_DAY" : "ORD_DAY", day},
                    {customer ? "CUS_NO" : "SUP_NO", partner},
                    {"ACC_YM", accYm(day)},
                    {"THR_C", "A"},
                    {"TOT_SUM", total},
                    {"SEQ_NO", two(++seq)},
                    {"MAT_NO", l.product},
                    {"MAT_NO1", l.product},
                    {"AMOU", l.amount},
                    {"PRICE", l.price},
                    {"UNIT_C", l.unit},
                    {"TRA_AMOU", tra}}))
      return false;
  }
  // The second pass starts when all rows are in. seq goes back to 0 so that ++seq gives each line
  // the number it was stored under.
  seq = 0;
  for (const Line& l : lines) {
    fulfil(customer, *no, l.product, ++seq);
  }
  ctx.unlock_all();
  return true;
}

// A slip as its module saves it: under the lock of MIO_MAST, the number, one movement line per
// line, the header, the fulfilment of the order lines it delivers, the stock ledger of its
// products and the product's last sale or purchase day.
bool Maker::slip(const SlipKind& k, const char* day, const char* partner, const std::vector<Line>& lines,
                 std::string* no, const char* remark) {
  if (!lockMovements()) return false;
  *no = number("MIO_MAST", "MIO_MAST", "MIO_NO", "IO_C+WAY_C", k.kind, k.counter, day);
  if (no->empty()) return false;
  // Picks the fulfilment procedure and the employee; the field names come from k itself.
  const bool customer = k.isCus[0] == '1';
  double total = 0;
  int seq = 0;
  for (const Line& l : lines) {
    // Each line is rounded before it is added, so TOT_SUM in the header equals the sum of the SUM
    // fields of the movement rows.
    const double sum = roundHalfUp(l.price * l.amount);
    total += sum;
    const double tra = traAmou(l.product);
    // CUS_NO takes the partner of either side, a supplier's number as well; IS_CUS tells which it
    // is. ORD_NO and SEQ_NO1 tie the row to the order line it delivers, while SEQ_NO is the line's
    // place in this slip.
    if (!append("MIO_MAST", {{"IO_C", std::string(1, k.kind[0])},
                             {"WAY_C", std::string(1, k.kind[1])},
                             {"MIO_NO", *no},
                             {"MIO_DAY", day},
                             {"CUS_NO", partner},
                             {"ORD_NO", l.order},
                             {"MAT_NO", l.product},
                             {"MAT_NO1", l.product},
                             {"AMOU", l.amount},
                             {"TRA_AMOU", tra},
                             {"SEQ_NO", two(++seq)},
                             {"SEQ_NO1", l.orderLine ? two(l.orderLine) : std::string()},
                             {"ACC_YM", accYm(day)},
                             {"THR_C", "A"},
                             {"UNIT_C", l.unit},
                             {"IS_CUS", k.isCus},
                             {"PRICE", l.price},
                             {"CAL_C", " "},
                             {"SUM", sum}}))
      return false;
  }
  // Tax is 5 percent of the whole slip, rounded once and not line by line. C001's sale: 990 + 840
  // = 1830, tax 91.5 becomes 92, and 1922 is the amount with tax.
  const double tax = roundHalfUp(total * 0.05);
  // The header follows the lines because the total is known only after the loop. Its employees,
  // E0001 for customers and E0003 for suppliers, are rows that masters made.
  if (!append(k.header, {{k.noField, *no},
                         {k.dayField, day},
                         {"TAX_SUM", tax},
                         {k.partnerField, partner},
                         {"ACC_YM", accYm(day)},
                         {"THR_C", "A"},
                         {"TOT_SUM", total},
                         {k.withTaxField, total + tax},
                         {"EMP_NO", customer ? "E0001" : "E0003"},
                         {"NOT_C", remark}}))
    return false;
  slipTotals[*no] = total + tax;
  // The order lines it delivers.
  for (const Line& l : lines) {
    // The movement rows are already appended at this point, which the fulfilment needs because it
    // is worked out from them.
    if (l.order.empty()) continue;
    fulfil(customer, l.order, l.product, l.orderLine);
  }
  // The stock ledger of each product, once; the product's last sale or purchase day.
  std::set<std::string> done;
  for (const Line& l : lines) {
    // insert reports false in second for a product seen before, so a product on two lines of one
    // slip is posted once.
    if (!done.insert(l.product).second) continue;
    const std::string mat = pad(l.product, 18);
    UpdMio00 u;
    u.assignCb(&cb);
    u.assignMatNo(mat.c_str());
    // The day goes in as shown() gives it, with slashes, unlike the plain stored form that is
    // assigned to the fields.
    u.assignMioDay(shown(day).c_str());
    u.process();
    Data4* m = table("MAT_MAST");
    // The procedure above works on the same Code4, so table and tag are chosen again instead of
    // relying on the earlier selection.
    ctx.select2("MAT_MAST", kSrc, __LINE__);
    ctx.order("MAT_MAST");
    if (ctx.seek2(mat.c_str(), kSrc, __LINE__) == 0) {
      // Only a sale or a purchase sets a day; returns leave both as they were. The stored day is
      // not compared, so the order of slips in run matters: A001 is sold on 20261112 and then
      // 20261202, and keeps the later one.
      if (std::string(k.kind) == "2A") f4assign(d4field(m, "OUT_DAY"), day);
      if (std::string(k.kind) == "1A") f4assign(d4field(m, "INP_DAY"), day);
      if (d4write(m, d4recNo(m)) != 0) return fail("cannot write MAT_MAST");
    }
  }
  ctx.select2("MIO_MAST", kSrc, __LINE__);
  // The movement rows are flushed while the lock is still held, and the locks go after that.
  d4flush(table("MIO_MAST"));
  ctx.unlock_all();
  return true;
}

// A receivable (customer) or payable (supplier) statement of one month collecting the given
// slips, with one cash payment line of `paid`; its totals come from GetThs.
bool Maker::statement(bool customer, const char* day, const char* partner, const std::string& month,
                      const std::vector<std::pair<const SlipKind*, std::string>>& slips, double paid) {
  const char* t = customer ? "INC_MAST" : "PAY_MAST";
  if (!lockMovements()) return false;
  // The number is sought by a tag that differs from the table name here, INC_ICNO or PAY_ICNO,
  // unlike orders and slips.
  const std::string no = number(t, customer ? "INC_ICNO" : "PAY_ICNO", customer ? "INC_NO" : "PAY_NO", "", "",
                                 customer ? "INC" : "PAY", day);
  if (no.empty()) return false;
  // The payment row is written before GetThs runs, because GetThs is told only the side and the
  // statement number.
  if (!append(t, {{customer ? "CUS_NO" : "SUP_NO", partner},
                  {"END_YM", month},
                  {"THR_C", "A"},
                  {customer ? "INC_DAY" : "PAY_DAY", day},
                  {customer ? "INC_NO" : "PAY_NO", no},
                  {"HAD_SUM", paid},
                  {"YET_SUM", 0},
                  {"OVR_SUM", 0},
                  {"LAS_TAX", 0},
                  {"FAR_SUM", 0},
                  {"SEQ_NO", "01"},
                  {"MY_C", "1"},
                  {"TCK_C", "2"},
                  {"SUM", paid}}))
    return false;
  // The slips' movement lines carry the statement's number.
  Data4* mio = table("MIO_MAST");
  ctx.select2("MIO_MAST", kSrc, __LINE__);
  ctx.order("MIO_MAST");
  for (const auto& [kind, slipNo] : slips) {
    // Kind and number in one text, in the order IO_C, WAY_C, MIO_NO, the same three fields the
    // loop below compares.
    const std::string key = std::string(kind->kind) + slipNo;
    // The seek stops at the first row of the slip. The others follow it in tag order, so the loop
    // skips on until the key changes or the table ends.
    if (ctx.seek2(key.c_str(), kSrc, __LINE__) != 0) return fail("slip " + slipNo + " not found");
    while (!d4eof(mio) && std::string(f4str(d4field(mio, "IO_C"))) + f4str(d4field(mio, "WAY_C")) +
                                  f4str(d4field(mio, "MIO_NO")) == key) {
      f4assign(d4field(mio, "INC_NO"), no.c_str());
      if (d4write(mio, d4recNo(mio)) != 0) return fail("cannot write MIO_MAST");
      d4skip(mio, 1);
    }
  }
  GetThs g;
  g.assignCb(&cb);
  g.assignIoC(customer ? "1" : "2");
  g.assignIncNo(no.c_str());
  // Runs only after every slip row carries the statement number in INC_NO, since rows marked later
  // would not be there to collect. repVar comes last, and its failure is reported as a lock that
  // could not be had.
  g.process();
  g.getMem();
  if (g.repVar() != 0) return fail(std::string("cannot lock ") + t);
  ctx.unlock_all();
  return true;
}

bool Maker::masters(const std::string& version) {
  // The chain stops at the first row that fails. The codes tie the rows together: customers name
  // the sections N01 and S01 and the employee E0001, and the orders and slips made later use these
  // partner numbers.
  const bool ok =
      append("SYS_MAST", {{"SEQ_NO", "01"}, {"OUT_PRT", "N"}, {"OBK_PRT", "N"}, {"INP_PRT", "N"},
                          {"IBK_PRT", "N"}, {"OUT_ORD", "Y"}, {"INP_ORD", "Y"}, {"IS_SUIT", "N"},
                          {"OUT_SAY1", "示範商行"}, {"OUT_SAY2", "台北市中山區民生東路100號"},
                          {"OUT_SAY3", "電話:(02)2500-0000"}, {"ELS_VER", pad(version, 5)},
                          {"CUS_STR", "示範商行"}}) &&
      append("SEC_MAST", {{"SEC_C", "N01"}, {"NOT_C", "北區"}}) &&
      append("SEC_MAST", {{"SEC_C", "S01"}, {"NOT_C", "南區"}}) &&
      append("EMP_MAST", {{"EMP_NO", "E0001"}, {"EMP_NA", "王大明"}, {"SEX_C", "1"}, {"TIT_SAY", "業務"},
                          {"JOB_DAY", "20200301"}, {"TEL1", "0912-000001"}}) &&
      append("EMP_MAST", {{"EMP_NO", "E0002"}, {"EMP_NA", "李美玲"}, {"SEX_C", "2"}, {"TIT_SAY", "會計"},
                          {"JOB_DAY", "20210801"}, {"TEL1", "0912-000002"}}) &&
      append("EMP_MAST", {{"EMP_NO", "E0003"}, {"EMP_NA", "陳志強"}, {"SEX_C", "1"}, {"TIT_SAY", "倉管"},
                          {"JOB_DAY", "20230115"}, {"TEL1", "0912-000003"}}) &&
      append("CUS_MAST", {{"CUS_NO", "C001"}, {"NAME", "大華商行"}, {"ALIAS", "大華"}, {"BOSER", "林大華"},
                          {"TEL1", "02-2711-1111"}, {"ADDR1", "台北市大安區復興南路一段1號"},
                          {"SEC_C", "N01"}, {"EMP_NO", "E0001"}}) &&
      append("CUS_MAST", {{"CUS_NO", "C002"}, {"NAME", "永興百貨有限公司"}, {"ALIAS", "永興"},
                          {"BOSER", "張永興"}, {"TEL1", "04-2222-2222"}, {"ADDR1", "台中市西區民權路2號"},
                          {"SEC_C", "N01"}, {"EMP_NO", "E0001"}}) &&
      append("CUS_MAST", {{"CUS_NO", "C003"}, {"NAME", "福利超市"}, {"ALIAS", "福利"}, {"BOSER", "黃福利"},
                          {"TEL1", "07-333-3333"}, {"ADDR1", "高雄市前金區中正四路3號"},
                          {"SEC_C", "S01"}, {"EMP_NO", "E0001"}}) &&
      append("CUS_MAST", {{"CUS_NO", "C004"}, {"NAME", "新光餐廳"}, {"ALIAS", "新光"}, {"BOSER", "吳新光"},
                          {"TEL1", "06-244-4444"}, {"ADDR1", "台南市中西區民族路4號"},
                          {"SEC_C", "S01"}, {"EMP_NO", "E0001"}}) &&
      append("WEI_MAST", {{"CUS_NO", "C001"}, {"WEI_NO", "001"}, {"WEI_NA", "大華二店"},
                          {"TEL_NO", "0227112222"}, {"GOD_ADDR", "台北市信義區松仁路5號"}}) &&
      append("SUP_MAST", {{"SUP_NO", "S001"}, {"NAME", "金源食品股份有限公司"}, {"ALIAS", "金源"},
                          {"BOSER", "趙金源"}, {"TEL1", "03-355-5555"}, {"ADDR1", "桃園市桃園區中正路6號"}}) &&
      append("SUP_MAST", {{"SUP_NO", "S002"}, {"NAME", "長春飲料公司"}, {"ALIAS", "長春"},
                          {"BOSER", "周長春"}, {"TEL1", "02-2666-6666"}, {"ADDR1", "新北市板橋區文化路7號"}}) &&
      append("SUP_MAST", {{"SUP_NO", "S003"}, {"NAME", "信義紙業"}, {"ALIAS", "信義"}, {"BOSER", "鄭信義"},
                          {"TEL1", "05-277-7777"}, {"ADDR1", "嘉義市東區中山路8號"}}) &&
      append("PHR_MAST", {{"PHR_C", "5"}, {"PHR_SAY", "貨到付款"}}) &&
      append("PHR_MAST", {{"PHR_C", "5"}, {"PHR_SAY", "月結30天"}}) &&
      append("PHR_MAST", {{"PHR_C", "6"}, {"PHR_SAY", "請附發票"}});
  if (!ok) return false;
  struct Product {
    const char* no;
    const char* name;
    const char* unit;
    const char* unit1;
    int tra;
    // price1 is for one base unit and price2 for a package; cost is per base unit. For A001, 24
    // bottles cost 24 * 8 = 192, the package price in the purchases of run, and a package sells at
    // 330 against 24 * 15 = 360 singly.
    double price1, price2, cost;
    const char* sort;
    const char* isAsm;
  };
  const Product products[] = {
      {"A001", "礦泉水600ml", "瓶", "箱", 24, 15, 330, 8, "飲料", "N"},
      {"A002", "綠茶飲料", "瓶", "箱", 24, 20, 450, 11, "飲料", "N"},
      {"B001", "蘇打餅乾", "包", "箱", 12, 35, 400, 20, "食品", "N"},
      {"B002", "牛奶糖", "包", "箱", 20, 25, 480, 14, "食品", "N"},
      {"C001", "衛生紙", "串", "箱", 6, 120, 700, 80, "紙品", "N"},
      {"G001", "飲料禮盒", "盒", "箱", 4, 300, 1150, 180, "禮盒", "Y"},
  };
  for (const Product& p : products) {
    // Remembered for stockShown, which goes through the products by this list.
    productCodes.push_back(p.no);
    if (!append("MAT_MAST", {{"MAT_NO", p.no}, {"MAT_NAME", p.name}, {"UNIT", p.unit}, {"UNIT1", p.unit1},
                             {"TRA_AMOU", p.tra}, {"PRICE1", p.price1}, {"PRICE2", p.price2},
                             {"UNIT_COST", p.cost}, {"IS_STK", "Y"}, {"IS_ASM", p.isAsm}, {"SORT_C", p.sort},
                             {"HIG_AMOU", 2000}, {"SAF_AMOU", 24}}) ||
        !append("COM_MAST", {{"COM_NO", p.no}, {"MAT_NO", p.no}, {"IS_ASM", p.isAsm}}))
      return false;
  }
  // The parts of G001, the one product marked "Y" in IS_ASM: 6 of A002 and 2 of B001, both in base
  // units.
  return append("ASM_MAST", {{"MAD_NO", "G001"}, {"SEQ_NO", "01"}, {"MAT_NO", "A002"}, {"UNIT_C", "1"},
                             {"AMOU", 6}, {"MAT_NO1", "A002"}}) &&
         append("ASM_MAST", {{"MAD_NO", "G001"}, {"SEQ_NO", "02"}, {"MAT_NO", "B001"}, {"UNIT_C", "1"},
                             {"AMOU", 2}, {"MAT_NO1", "B001"}});
}

bool Maker::run(const std::string& version) {
  // All tables are made and opened before the first append, because append finds its table among
  // the open ones.
  for (const DbaseEntry& e : dbase_tables) {
    if (e.chk(0, &ctx) != 0) return fail(std::string("cannot make ") + e.def->name);
    if (ctx.net_use2(e.def->name, kSrc, __LINE__) != 0) return fail(std::string("cannot open ") + e.def->name);
  }
  // Products must exist before any order or slip: traAmou would take a package as 1 unit for a
  // product it cannot find, without an error.
  if (!masters(version)) return false;

  // November: an order at a supplier, received in part; purchases; a customer's order, delivered
  // in part; sales, a sales return and a purchase return. December: one more sale.
  std::string ord, cas, inp1, inp2, out1, out2, out3, obk, ibk;
  // && evaluates a step's arguments only when the steps before it succeeded, so ord, cas and the
  // slip numbers are filled by the time later steps use them. The first purchase brings 8 of the
  // 10 packages ordered, leaving 2 outstanding. C002 owes 2268 less a return of 126, that is 2142,
  // and pays 1000.
  return order(false, "20261102", "S001", {{"A001", "2", 10, 192}, {"B001", "2", 5, 240}}, &ord) &&
         slip(kPurchase, "20261103", "S001",
              {{"A001", "2", 8, 192, ord, 1}, {"B001", "2", 5, 240, ord, 2}}, &inp1, "請附發票") &&
         slip(kPurchase, "20261105", "S002",
              {{"A002", "2", 6, 264}, {"B002", "2", 4, 280}, {"C001", "1", 30, 80}}, &inp2) &&
         order(true, "20261110", "C001", {{"A001", "2", 5, 330}, {"B001", "1", 24, 35}}, &cas) &&
         slip(kSale, "20261112", "C001", {{"A001", "2", 3, 330, cas, 1}, {"B001", "1", 24, 35, cas, 2}}, &out1,
              "月結30天") &&
         slip(kSale, "20261115", "C002", {{"A002", "1", 48, 20}, {"C001", "1", 10, 120}}, &out2, "貨到付款") &&
         slip(kSaleReturn, "20261120", "C002", {{"A002", "1", 6, 20}}, &obk) &&
         slip(kPurchaseReturn, "20261122", "S002", {{"C001", "1", 2, 80}}, &ibk) &&
         slip(kSale, "20261202", "C003", {{"B002", "2", 1, 480}, {"A001", "1", 12, 15}}, &out3) &&
         // The month's statements: C001 paid in full, C002 in part; S001 paid in full.
         statement(true, "20261130", "C001", accYm("20261130"), {{&kSale, out1}}, slipTotals[out1]) &&
         statement(true, "20261130", "C002", accYm("20261130"), {{&kSale, out2}, {&kSaleReturn, obk}}, 1000) &&
         statement(false, "20261130", "S001", accYm("20261130"), {{&kPurchase, inp1}}, slipTotals[inp1]) &&
         stockShown();
}

// The quantity on hand that the product form shows and saves: the stock after the last movement.
bool Maker::stockShown() {
  Data4* m = table("MAT_MAST");
  // Goes by the list and seeks each product, so it does not depend on where the stock procedure
  // leaves the record position.
  for (const std::string& code : productCodes) {
    const std::string mat = pad(code, 18);
    StkCurStat00 s;
    s.assignCb(&cb);
    s.assignMatNo(mat.c_str());
    // A day after the last slip, 20261202, so that all the movements made above lie before it.
    s.assignMioDay(shown("20270101").c_str());
    s.assignFidRec(0);
    s.process();
    ctx.select2("MAT_MAST", kSrc, __LINE__);
    ctx.order("MAT_MAST");
    if (ctx.seek2(mat.c_str(), kSrc, __LINE__) != 0) return fail("product " + code + " not found");
    f4assignDouble(d4field(m, "CUR_AMOU"), s.getCurAmou());
    if (d4write(m, d4recNo(m)) != 0) return fail("cannot write MAT_MAST");
  }
  return true;
}

}  // namespace

int makeDemoFolder(const std::string& dir, const std::string& version, std::string* error) {
  std::error_code ec;
  // An existing folder counts as success and is not looked into; anything else of that name is an
  // error, as the rename needs the name free.
  if (fs::exists(dir, ec)) {
    if (fs::is_directory(dir, ec)) return 0;
    if (error) *error = dir + " exists and is not a folder";
    return -1;
  }
  // Made absolute before the chdir below; a relative dir would afterwards be resolved inside the
  // temporary folder.
  const fs::path target = fs::absolute(dir, ec);
  fs::path parent = target.parent_path();
  // Only the last folder of the path is made; a missing parent is reported, not created.
  if (!fs::is_directory(parent, ec)) {
    if (error) *error = "the folder " + parent.string() + " does not exist";
    return -1;
  }
  // mkdtemp needs the six X at the end and replaces them in place, so tmpl then holds the real
  // name. Having the same parent as the target keeps the final rename within one directory.
  std::string tmpl = (parent / (target.filename().string() + ".making-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) {
    if (error) *error = "cannot make a folder in " + parent.string() + ": " + std::strerror(errno);
    return -1;
  }
  const fs::path old = fs::current_path(ec);
  // Empty means that all went well so far; the steps below go by that.
  std::string why;
  if (chdir(tmpl.c_str()) != 0) {
    why = std::string("cannot enter ") + tmpl;
  } else {
    // The block ends the Maker, and with it closes the tables, before the folder is left, renamed
    // or removed.
    Maker m;
    // A failure without a text gets a general one, because an empty why would pass for success.
    if (!m.run(version)) why = m.error.empty() ? "the demo data could not be made" : m.error;
  }
  // Tried whether or not the run succeeded. An earlier reason is kept in preference to this one.
  if (chdir(old.c_str()) != 0) why = why.empty() ? "cannot return to " + old.string() : why;
  if (why.empty()) {
    // mkdtemp made it private: the data folder is shared as any folder the user makes.
    const mode_t mask = umask(0);
    // umask can be read only by setting it, so the old value is put back at once. With a mask of
    // 022 the folder gets 0755.
    umask(mask);
    chmod(tmpl.c_str(), 0777 & ~mask);
    // The last step, so the target name appears only with complete data behind it.
    if (std::rename(tmpl.c_str(), target.c_str()) != 0) why = "cannot rename the new folder to " + target.string();
  }
  if (!why.empty()) {
    // tmpl is absolute, so the removal does not depend on the working folder. With ec it does not
    // throw for a file system error, and the caller still gets the first reason.
    fs::remove_all(tmpl, ec);
    if (error) *error = why;
    return -1;
  }
  return 0;
}

}  // namespace kvd
