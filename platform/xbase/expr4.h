// Internal to the table engine: the compiled form of an xBase expression.
//
// expr4parse turns the text once into a tree of nodes kept in one vector (children before their
// parent, the root last); evaluation walks the tree on the current records. What always holds:
//   X1  Every node's type is fixed at parse time: 'C' text, 'N' number, 'D' date, 'L' logical,
//       'T' date-time. Operators and functions are checked against it then, never at evaluation.
//   X2  A text node's `len` is the most bytes it can give; its value may be shorter (TRIM, IIF),
//       never longer. The expression's length is the root's `len`, and expr4str pads or cuts the
//       value to it, so an index key always has the same length.
//   X3  A node that builds a text owns `buf` (len bytes); texts of fields and constants are read
//       in place. A value is valid until the next evaluation of the same expression.
//   X4  Numbers, dates and date-times are doubles: a date its Julian day (0: no date), a
//       date-time its milliseconds since Julian day 0 (0: none), so both compare as numbers.
#pragma once

#include <string>
#include <vector>

#include "platform/xbase/d4all.h"

namespace xb_expr {

struct Val {
  const char* p = nullptr;  // texts
  int n = 0;
  double d = 0;  // numbers, dates, date-times, logicals (0 or 1)
};

enum class Op : unsigned char {
  constant,
  field,
  concat,      // args joined
  concatTrim,  // text - text: the left's trailing blanks go to the end
  add,
  sub,
  mul,
  div,
  neg,
  compare,   // cmp: one of the Cmp codes; operand types in `argType`
  contains,  // $
  andOp,
  orOp,
  notOp,
  call,
};

enum class Cmp : unsigned char { eq, exactEq, ne, lt, le, gt, ge };

// memo fields read as text of at most this many bytes
constexpr int kMemoTextLen = 254;

struct Expr;
struct Node;
using EvalFn = Val (*)(Expr& e, Node& n);

struct FuncRow;

struct Node {
  Op op = Op::constant;
  Cmp cmp = Cmp::eq;
  char type = 'C';
  char argType = 'C';       // compare: the operands' type
  int len = 0;              // text: the most bytes; number: its display width
  int dec = 0;              // number: display decimals
  int pos = 0;              // where the node starts in the source text
  int depth = 1;            // levels of nodes below and including this one
  std::vector<int> args;    // children (node numbers)
  const FuncRow* fn = nullptr;
  Field4* field = nullptr;
  double num = 0;           // constant number, date or logical
  std::string text;         // constant text
  std::string buf;          // built texts (X3)
};

struct Expr {
  Data4* data = nullptr;
  Code4* code = nullptr;
  std::string source;
  std::vector<Node> nodes;
  int root = -1;
  std::string result;  // the value as text, for expr4str and expr4vary
};

// parses text into e (expr4parse.cpp): 0, or an e4... code with the position and the name
// it concerns
int parseInto(Expr& e, const char* text, int* errPos, std::string* detail);

Val eval(Expr& e, int node);
inline Val evalArg(Expr& e, const Node& n, size_t i) { return eval(e, n.args[i]); }

// ---- the function table (expr4func.cpp) ----
// Parse-time shaping of a call: sets the node's type, len and dec from its arguments (whose
// types the row has checked) and refuses arguments it cannot take. Gives 0 or an e4... code;
// *errPos then names the argument's position.
using ShapeFn = int (*)(Expr& e, Node& n, int* errPos);
struct FuncRow {
  const char* name;
  int nArgs;
  const char* argTypes;  // one letter per argument: C N D L T, or * for any
  char result;           // the result type; '?' when shape decides
  EvalFn eval;
  ShapeFn shape;         // nullptr: numbers 10 wide, dates 8, logicals 1 (every text row has one)
};
// the row for name (case-insensitive) and argument count; *nameKnown tells whether any row
// has that name
const FuncRow* findFunction(const char* name, size_t nameLen, int nArgs, bool* nameKnown);

// ---- shared text helpers (expr4text.cpp) ----
// xBase STR: value right-aligned in len bytes with dec decimals, rounded half away from zero;
// decimals are dropped as needed to fit; a number that does not fit at all fills len with "*".
void formatNumber(char* out, int len, int dec, double v);
// compares texts as "=" does with SET EXACT OFF: the right side's trailing blanks are ignored
// and a left side that begins with the right side is equal. <0, 0, >0 (unsigned bytes).
int compareTexts(const char* a, int an, const char* b, int bn);
// equal apart from trailing blanks on either side
bool exactEqualTexts(const char* a, int an, const char* b, int bn);
// needle found in hay at a character boundary (double-byte characters are never split)
bool containsText(const char* needle, int nn, const char* hay, int hn);
// a date value as a day number the calendar can take (far out of range: no date)
inline long toDay(double d) { return d > 0 && d < 1e8 ? static_cast<long>(d) : 0; }
// a date-time value as milliseconds (out of range: none)
inline long long toMilliseconds(double d) { return d > 0 && d < 8.64e15 ? static_cast<long long>(d) : 0; }
inline bool isLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
// the value of a text as VAL reads it: blanks, sign, digits, one decimal point
double textToNumber(const char* p, int n);
// 8 bytes that sort as the number does (the compound index's numeric key form)
void sortableDouble(char* out8, double v);

}  // namespace xb_expr

// The public handle is the compiled expression itself.
struct Expr4 : xb_expr::Expr {};
