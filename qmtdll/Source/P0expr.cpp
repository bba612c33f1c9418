// Expression values (see P0expr.h).
#include "P0expr.h"

#include <algorithm>
#include <cstring>

#include "P0glob.h"

namespace {
// The value of a parsed expression on its table's current record; false when it fails.
bool valueOf(Expr4* e, std::string& out) {
  char* p = nullptr;
  int len = e ? expr4vary(e, &p) : -1;
  if (len < 0 || !p) {
    out.clear();
    return false;
  }
  out.assign(p, static_cast<size_t>(len));
  return true;
}

void evalText(Data4* data, const char* text, std::string& out) {
  Expr4* e = data && text ? expr4parse(data, text) : nullptr;
  valueOf(e, out);
  if (e) expr4free(e);
}
}  // namespace

const char* FdEval::eval(Data4* data, const char* text) {
  evalText(data, text, value_);
  return value_.c_str();
}

void e0parse2(Data4* data, const char* text) {
  if (expr) expr4free(expr);
  expr = data && text ? expr4parse(data, text) : nullptr;
}

const char* e0string() {
  static std::string text;
  valueOf(expr, text);
  result = text.c_str();
  return result;
}

const char* e0eval2(Data4* data, const char* text) {
  // no fixed limit on the value's length
  static std::string value;
  evalText(data, text, value);
  return value.c_str();
}

int x0relate(Data4* master, const char* masterExpr, Data4* slave, Tag4* slaveTag, int,
             Relate4*& relation) {
  Relate4* top = relate4init(master);
  if (!top) return -1;
  if (!relate4createSlave(top, slave, masterExpr, slaveTag)) {
    relate4free(top, 0);
    return -1;
  }
  relation = top;
  return 0;
}

void p0relate(Relate4* relation) {
  for (Relate4* r = relation ? relate4next(relation) : nullptr; r; r = relate4next(r)) {
    Data4* slave = relate4data(r);
    Tag4* tag = d4tagSelected(slave);
    if (!tag || d4eof(slave) || !d4deleted(slave)) continue;
    std::string before, after;
    valueOf(t4expr(tag), before);
    while (!d4eof(slave) && d4deleted(slave))
      if (d4skip(slave, 1) < 0) break;
    // blank fields by standing at end of file, not by a started append left open
    if (d4eof(slave) || !valueOf(t4expr(tag), after) || after != before) d4goEof(slave);
  }
}

void p0cpy(char* dest, const char* source) {
  if (!dest || !source) return;
  size_t room = std::strlen(dest);
  size_t n = std::min(room, std::strlen(source));
  std::memcpy(dest, source, n);
  dest[n] = '\0';
}
