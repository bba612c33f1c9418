// The functions of xBase expressions: one row per name and argument count in kFunctions;
// names that do the same work share one implementation. Texts are counted in bytes, as xBase
// does; UPPER and LOWER change single-byte ASCII letters only, so the trail byte of a
// double-byte character (which may fall in the ASCII letter range) is never touched.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "platform/xbase/date4.h"
#include "platform/xbase/expr4.h"

namespace xb_expr {
namespace {

// Children are stored as node numbers, so this looks them up in the expression's vector. The
// reference holds only while no node is added to that vector.
const Node& argNode(Expr& e, const Node& n, size_t i) { return e.nodes[static_cast<size_t>(n.args[i])]; }

// Drops the fraction (2.9 gives 2, -2.9 gives -2). The limits keep the cast defined for huge
// values and leave room to negate the result or add to it in an int.
int toInt(double v) {
  if (!(v > -1e9)) return -1000000000;  // also NaN
  if (v > 1e9) return 1000000000;
  return static_cast<int>(v);
}

// a constant whole-number argument, or false
bool constantArg(Expr& e, const Node& n, size_t i, int* value) {
  const Node& a = argNode(e, n, i);
  if (a.op == Op::constant) {
    *value = toInt(a.num);
    return true;
  }
  // A negative number is a neg node above the constant, so one such level is looked through.
  // Anything deeper or computed counts as not constant.
  if (a.op == Op::neg && argNode(e, a, 0).op == Op::constant) {
    *value = -toInt(argNode(e, a, 0).num);
    return true;
  }
  // *value is left untouched here, so a caller's default survives.
  return false;
}

// Wraps the pointer without copying, so p must outlive the call: a node's buf, a field or a
// constant, not a local array.
Val text(const char* p, int n) { return Val{p, n, 0}; }
Val number(double d) { return Val{nullptr, 0, d}; }

// the longest prefix of (p, n) of at most max bytes that does not split a double-byte character
int cutOnCharacter(const char* p, int n, int max) {
  if (n <= max) return n;
  int i = 0;
  while (i < max) {
    int step = isLeadByte(static_cast<unsigned char>(p[i])) && i + 1 < n ? 2 : 1;
    // A pair that would cross max is left out whole: with "A" plus one double-byte character (n 3)
    // and max 2, the result is 1.
    if (i + step > max) break;
    i += step;
  }
  return i;
}

// ---- shapes (parse time) ----
int shapeSameLen(Expr& e, Node& n, int*) {
  // Trimming only shortens and case change works byte for byte, so the argument's maximum is also
  // the result's.
  n.len = argNode(e, n, 0).len;
  return 0;
}

int shapeDateText(Expr&, Node& n, int*) {
  n.len = 8;
  return 0;
}

int shapeStr(Expr& e, Node& n, int* errPos) {
  n.len = 10;
  n.dec = 0;
  // The comma expression stores the position and then returns the code. Width and decimals must be
  // constants because the text length is fixed at parse time.
  if (n.args.size() >= 2 && !constantArg(e, n, 1, &n.len)) return *errPos = argNode(e, n, 1).pos, e4notConstant;
  if (n.args.size() >= 3 && !constantArg(e, n, 2, &n.dec)) return *errPos = argNode(e, n, 2).pos, e4notConstant;
  // The defaults 10 and 0 pass both range checks, so argument 1 or 2 is looked up here only when
  // the call has it.
  if (n.len < 1 || n.len > 255) return *errPos = argNode(e, n, 1).pos, e4lengthErr;
  if (n.dec < 0 || n.dec > 15) return *errPos = argNode(e, n, 2).pos, e4lengthErr;
  return 0;
}

// a number read from a text shows two decimals, as xBase does by default
int shapeVal(Expr&, Node& n, int*) {
  n.len = 10;
  n.dec = 2;
  return 0;
}

int clampLen(int v, int max) { return v < 0 ? 0 : v > max ? max : v; }

int shapeLeftRight(Expr& e, Node& n, int*) {
  int from = argNode(e, n, 0).len, count;
  // For a 20-byte argument, a constant count of 3 gives length 3 and 50 gives 20. A count known
  // only at evaluation reserves the full 20.
  n.len = constantArg(e, n, 1, &count) ? clampLen(count, from) : from;
  return 0;
}

int shapeSubstr(Expr& e, Node& n, int*) {
  int from = argNode(e, n, 0).len, start, count;
  n.len = from;
  // Only the bytes from start onward can be returned: of 20 bytes, start 5 leaves 16 and start 25
  // leaves 0. A constant count can then lower this further.
  if (constantArg(e, n, 1, &start)) n.len = clampLen(from - (start < 1 ? 1 : start) + 1, from);
  if (n.args.size() == 3 && constantArg(e, n, 2, &count)) n.len = clampLen(count, n.len);
  return 0;
}

// PADR, PADL and SPACE make texts of a length that must be known when the text is parsed
int shapeFixedLen(Expr& e, Node& n, int* errPos) {
  // SPACE has the length as its only argument; PADL and PADR have it second, after the text.
  size_t lenArg = n.args.size() == 1 ? 0 : 1;
  int len;
  if (!constantArg(e, n, lenArg, &len)) return *errPos = argNode(e, n, lenArg).pos, e4notConstant;
  if (len < 0 || len > 65535) return *errPos = argNode(e, n, lenArg).pos, e4lengthErr;
  n.len = len;
  return 0;
}

int shapeIif(Expr& e, Node& n, int* errPos) {
  const Node& a = argNode(e, n, 1);
  const Node& b = argNode(e, n, 2);
  // The result has one type fixed at parse time, so both branches must agree. The larger length
  // and decimals are then taken, so either branch fits.
  if (a.type != b.type) return *errPos = b.pos, e4typeSub;
  n.type = a.type;
  n.len = std::max(a.len, b.len);
  n.dec = std::max(a.dec, b.dec);
  return 0;
}

// Must agree with the number of bytes ascendValue writes for each type, as buf is sized from this
// length. DESCEND shares it because inverting keeps the length.
int shapeAscend(Expr& e, Node& n, int*) {
  const Node& a = argNode(e, n, 0);
  n.len = a.type == 'C' ? a.len : a.type == 'L' ? 1 : 8;
  return 0;
}

// ---- implementations ----
Val fnDeleted(Expr& e, Node&) { return number(d4deleted(e.data) ? 1 : 0); }
Val fnRecno(Expr& e, Node&) { return number(static_cast<double>(d4recNo(e.data))); }
Val fnReccount(Expr& e, Node&) { return number(static_cast<double>(d4recCount(e.data))); }
Val fnDate(Expr&, Node&) { return number(static_cast<double>(xb_date::todayJulian())); }

Val fnDatetime(Expr& e, Node& n) {
  if (n.args.empty()) return number(static_cast<double>(xb_date::nowMilliseconds()));
  int part[6] = {0, 1, 1, 0, 0, 0};
  for (size_t i = 0; i < n.args.size() && i < 6; ++i) part[i] = toInt(evalArg(e, n, i).d);
  // An impossible month or day gives 0, the value for no date-time, before the calendar conversion
  // is tried.
  if (part[1] < 1 || part[1] > 12 || part[2] < 1 || part[2] > 31) return number(0);
  double day = static_cast<double>(xb_date::julianOf(part[0], part[1], part[2]));
  // The 60.0 factors make the sum run in double, so large parts cannot overflow an int. 10:30:15
  // adds 37,815,000 ms to the day's start.
  return number(day * 86400000.0 + ((part[3] * 60.0 + part[4]) * 60.0 + part[5]) * 1000.0);
}

Val fnDtos(Expr& e, Node& n) {
  const Node& a = argNode(e, n, 0);
  // A stored date already has the CCYYMMDD form, so the record's own bytes are returned without
  // conversion. Any other date expression is built in buf.
  if (a.op == Op::field && f4type(a.field) == 'D') return text(f4ptr(a.field), 8);  // stored as it is
  xb_date::writeDate8(n.buf.data(), toDay(evalArg(e, n, 0).d));
  return text(n.buf.data(), 8);
}

Val fnDtoc(Expr& e, Node& n) {
  char d8[8], out[16];
  xb_date::writeDate8(d8, toDay(evalArg(e, n, 0).d));
  date4format(d8, out, "MM/DD/YY");
  // The picture gives 8 characters and buf holds just those, so formatting goes through the larger
  // local array first.
  std::memcpy(n.buf.data(), out, 8);
  return text(n.buf.data(), 8);
}

Val fnCtod(Expr& e, Node& n) {
  Val v = evalArg(e, n, 0);
  // A text value is a pointer and a length, often inside a record with no terminator, so it is
  // copied to get a C string for date4init.
  std::string value(v.p, static_cast<size_t>(v.n));
  char d8[9];
  date4init(d8, value.c_str(), "MM/DD/YY");
  return number(static_cast<double>(date4long(d8)));
}

Val fnStr(Expr& e, Node& n) {
  // Uses the width and decimals shapeStr stored in the node; the second and third arguments are
  // not evaluated again.
  formatNumber(n.buf.data(), n.len, n.dec, evalArg(e, n, 0).d);
  return text(n.buf.data(), n.len);
}

Val fnVal(Expr& e, Node& n) {
  Val v = evalArg(e, n, 0);
  return number(textToNumber(v.p, v.n));
}

Val fnSubstr(Expr& e, Node& n) {
  Val s = evalArg(e, n, 0);
  int start = toInt(evalArg(e, n, 1).d);
  if (start < 1) start = 1;
  if (start > s.n) return text(s.p, 0);
  // Counts from the actual length, which can be below the parsed maximum after a TRIM. For
  // "ABCDEF", start 3 and count 10, 4 bytes remain and the result is "CDEF".
  int count = s.n - start + 1;
  if (n.args.size() == 3) count = clampLen(toInt(evalArg(e, n, 2).d), count);
  return text(s.p + start - 1, clampLen(count, n.len));
}

Val fnLeft(Expr& e, Node& n) {
  Val s = evalArg(e, n, 0);
  return text(s.p, clampLen(toInt(evalArg(e, n, 1).d), std::min(s.n, n.len)));
}

Val fnRight(Expr& e, Node& n) {
  Val s = evalArg(e, n, 0);
  // The count runs back from the end of the actual value. A 10-byte field holding "AB" gives two
  // blanks for RIGHT(field, 2), while RIGHT(TRIM(field), 2) gives "AB".
  int count = clampLen(toInt(evalArg(e, n, 1).d), std::min(s.n, n.len));
  return text(s.p + s.n - count, count);
}

template <bool kUpper>
Val fnCase(Expr& e, Node& n) {
  Val s = evalArg(e, n, 0);
  char* out = n.buf.data();
  for (int i = 0; i < s.n; ++i) {
    unsigned char c = static_cast<unsigned char>(s.p[i]);
    // A lead byte at the very end has no partner and falls through; it lies outside the ASCII
    // letters, so it is copied unchanged.
    if (isLeadByte(c) && i + 1 < s.n) {  // a double-byte character: both bytes unchanged
      out[i] = s.p[i];
      out[i + 1] = s.p[i + 1];
      ++i;
      continue;
    }
    if (kUpper && c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    if (!kUpper && c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    out[i] = static_cast<char>(c);
  }
  return text(out, s.n);
}

// Nothing is copied: the result is a narrower view of the argument's text. The b and end bounds
// stop a text of blanks at length zero.
template <bool kLeading, bool kTrailing>
Val fnTrim(Expr& e, Node& n) {
  Val s = evalArg(e, n, 0);
  int b = 0, end = s.n;
  if (kLeading)
    while (b < end && s.p[b] == ' ') ++b;
  if (kTrailing)
    while (end > b && s.p[end - 1] == ' ') --end;
  return text(s.p + b, end - b);
}

template <bool kLeft>
Val fnPad(Expr& e, Node& n) {
  Val s = evalArg(e, n, 0);
  char fill = ' ';
  if (n.args.size() == 3) {
    Val f = evalArg(e, n, 2);
    // Only the first byte of the fill text is used, and an empty one leaves the blank.
    if (f.n > 0) fill = f.p[0];
  }
  int keep = cutOnCharacter(s.p, s.n, n.len);
  char* out = n.buf.data();
  // Padding also covers a byte freed by not splitting a double-byte character, so the result is
  // exactly n.len bytes. PADL("7", 3, "0") keeps 1, pads 2 and gives "007".
  int pad = n.len - keep;
  if (kLeft) {
    std::memset(out, fill, static_cast<size_t>(pad));
    std::memcpy(out + pad, s.p, static_cast<size_t>(keep));
  } else {
    std::memcpy(out, s.p, static_cast<size_t>(keep));
    std::memset(out + keep, fill, static_cast<size_t>(pad));
  }
  return text(out, n.len);
}

Val fnSpace(Expr&, Node& n) {
  std::memset(n.buf.data(), ' ', static_cast<size_t>(n.len));
  return text(n.buf.data(), n.len);
}

// Only the chosen branch is evaluated. Its value may be shorter than n.len, which allows for the
// longer branch.
Val fnIif(Expr& e, Node& n) { return evalArg(e, n, 0).d != 0 ? evalArg(e, n, 1) : evalArg(e, n, 2); }

// The key form of any value, as a text that sorts as the value does: texts as they are, dates
// as CCYYMMDD, numbers and date-times as 8 sortable bytes, logicals "T" or "F".
Val ascendValue(Expr& e, Node& n, char* out) {
  const Node& a = argNode(e, n, 0);
  Val v = evalArg(e, n, 0);
  switch (a.type) {
    // Texts come back in place and out stays unused, so callers must read through the returned
    // pointer and not assume the bytes are in out.
    case 'C': return v;
    case 'D': xb_date::writeDate8(out, toDay(v.d)); return text(out, 8);
    case 'L': out[0] = v.d != 0 ? 'T' : 'F'; return text(out, 1);
    default: sortableDouble(out, v.d); return text(out, 8);
  }
}

Val fnAscend(Expr& e, Node& n) { return ascendValue(e, n, n.buf.data()); }

Val fnDescend(Expr& e, Node& n) {
  Val v = ascendValue(e, n, n.buf.data());
  char* out = n.buf.data();
  // Inverting each byte reverses unsigned order: 'A' (0x41) becomes 0xBE and 'B' (0x42) becomes
  // 0xBD, so B sorts first. v.p may be out itself, which works because each byte is read before it
  // is overwritten.
  for (int i = 0; i < v.n; ++i) out[i] = static_cast<char>(~static_cast<unsigned char>(v.p[i]));
  return text(out, v.n);
}

template <int kPart>
Val fnDatePart(Expr& e, Node& n) {
  long j = toDay(evalArg(e, n, 0).d);
  // No date gives 0 for year, month and day alike, without asking the calendar.
  if (j <= 0) return number(0);
  int y, m, d;
  xb_date::civilOf(j, &y, &m, &d);
  return number(kPart == 0 ? y : kPart == 1 ? m : d);
}

// Each accepted argument count needs its own row; an implementation shared by several rows looks
// at args.size() to see which optional arguments it got. Nodes call through a pointer to their
// row, so the rows must outlive every expression.
const FuncRow kFunctions[] = {
    {"ALLTRIM", 1, "C", 'C', fnTrim<true, true>, shapeSameLen},
    {"ASCEND", 1, "*", 'C', fnAscend, shapeAscend},
    {"CTOD", 1, "C", 'D', fnCtod, nullptr},
    {"DATE", 0, "", 'D', fnDate, nullptr},
    {"DATETIME", 0, "", 'T', fnDatetime, nullptr},
    {"DATETIME", 3, "NNN", 'T', fnDatetime, nullptr},
    {"DATETIME", 4, "NNNN", 'T', fnDatetime, nullptr},
    {"DATETIME", 5, "NNNNN", 'T', fnDatetime, nullptr},
    {"DATETIME", 6, "NNNNNN", 'T', fnDatetime, nullptr},
    {"DAY", 1, "D", 'N', fnDatePart<2>, nullptr},
    {"DELETED", 0, "", 'L', fnDeleted, nullptr},
    {"DESCEND", 1, "*", 'C', fnDescend, shapeAscend},
    {"DTOC", 1, "D", 'C', fnDtoc, shapeDateText},
    {"DTOS", 1, "D", 'C', fnDtos, shapeDateText},
    {"IIF", 3, "L**", '?', fnIif, shapeIif},
    {"LEFT", 2, "CN", 'C', fnLeft, shapeLeftRight},
    {"LOWER", 1, "C", 'C', fnCase<false>, shapeSameLen},
    {"LTRIM", 1, "C", 'C', fnTrim<true, false>, shapeSameLen},
    {"MONTH", 1, "D", 'N', fnDatePart<1>, nullptr},
    {"PADL", 2, "CN", 'C', fnPad<true>, shapeFixedLen},
    {"PADL", 3, "CNC", 'C', fnPad<true>, shapeFixedLen},
    {"PADR", 2, "CN", 'C', fnPad<false>, shapeFixedLen},
    {"PADR", 3, "CNC", 'C', fnPad<false>, shapeFixedLen},
    {"RECCOUNT", 0, "", 'N', fnReccount, nullptr},
    {"RECNO", 0, "", 'N', fnRecno, nullptr},
    {"RIGHT", 2, "CN", 'C', fnRight, shapeLeftRight},
    {"RTRIM", 1, "C", 'C', fnTrim<false, true>, shapeSameLen},
    {"SPACE", 1, "N", 'C', fnSpace, shapeFixedLen},
    {"STR", 1, "N", 'C', fnStr, shapeStr},
    {"STR", 2, "NN", 'C', fnStr, shapeStr},
    {"STR", 3, "NNN", 'C', fnStr, shapeStr},
    {"SUBSTR", 2, "CN", 'C', fnSubstr, shapeSubstr},
    {"SUBSTR", 3, "CNN", 'C', fnSubstr, shapeSubstr},
    {"TRIM", 1, "C", 'C', fnTrim<false, true>, shapeSameLen},
    {"UPPER", 1, "C", 'C', fnCase<true>, shapeSameLen},
    {"VAL", 1, "C", 'N', fnVal, shapeVal},
    {"YEAR", 1, "D", 'N', fnDatePart<0>, nullptr},
};

}  // namespace

const FuncRow* findFunction(const char* name, size_t nameLen, int nArgs, bool* nameKnown) {
  *nameKnown = false;
  for (const FuncRow& row : kFunctions) {
    // The length is compared first because name need not be terminated, and because "DATE" would
    // otherwise match the first four letters of DATETIME.
    if (std::strlen(row.name) != nameLen || strncasecmp(row.name, name, nameLen) != 0) continue;
    *nameKnown = true;
    // A wrong count keeps searching, since another row may carry the same name. SUBSTR with one
    // argument ends in nullptr with *nameKnown true, which sets it apart from an unknown name.
    if (row.nArgs == nArgs) return &row;
  }
  return nullptr;
}

}  // namespace xb_expr
