// xBase expressions: the public expr4... calls, the evaluation of the node tree (expr4.h) on
// the current records, and the reporting of texts that do not parse.
//
// Type and length of a result, as the index keys use them:
//   'C'  expr4len bytes, fixed when the text is parsed (field lengths, constant arguments)
//   'N'  expr4len 8 (the key is the 8-byte double); as text right-aligned in the display
//        width of the expression (a field's own width and decimals)
//   'D'  expr4len 8; as text "CCYYMMDD" (blanks: no date); expr4double is the Julian day
//   'L'  expr4len 1; as text "T" or "F"
//   'T'  expr4len 8; as text "CCYYMMDDhh:mm:ss" (as f4str gives the field); expr4double is
//        milliseconds since Julian day 0
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/xbase/date4.h"
#include "platform/xbase/engine.h"
#include "platform/xbase/expr4.h"

namespace xb_expr {

namespace {

int32_t readLe32(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(p[i]);
  return static_cast<int32_t>(v);
}

Val readField(const Node& n) {
  Field4* f = n.field;
  switch (f->type) {
    case 'C': return Val{f4ptr(f), n.len, 0};
    case 'M': {
      const char* p = f4memoStr(f);
      int len = static_cast<int>(std::min<unsigned>(f4memoLen(f), kMemoTextLen));
      return Val{p != nullptr ? p : "", p != nullptr ? len : 0, 0};
    }
    case 'D': return Val{nullptr, 0, static_cast<double>(date4long(f4ptr(f)))};
    case 'L': return Val{nullptr, 0, f4true(f) ? 1.0 : 0.0};
    case 'T': {
      const char* p = f4ptr(f);
      int32_t day = readLe32(p), ms = readLe32(p + 4);
      if (day <= 0 || std::memcmp(p, "        ", 8) == 0) return Val{};
      return Val{nullptr, 0, day * 86400000.0 + ms};
    }
    default: return Val{nullptr, 0, f4double(f)};
  }
}

int sign(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }

bool compare(Expr& e, const Node& n) {
  Val a = evalArg(e, n, 0), b = evalArg(e, n, 1);
  if (n.argType == 'C' && n.cmp == Cmp::exactEq) return exactEqualTexts(a.p, a.n, b.p, b.n);
  int c = n.argType == 'C' ? compareTexts(a.p, a.n, b.p, b.n) : sign(a.d, b.d);
  switch (n.cmp) {
    case Cmp::eq:
    case Cmp::exactEq: return c == 0;
    case Cmp::ne: return c != 0;
    case Cmp::lt: return c < 0;
    case Cmp::le: return c <= 0;
    case Cmp::gt: return c > 0;
    case Cmp::ge: return c >= 0;
  }
  return false;
}

}  // namespace

Val eval(Expr& e, int i) {
  Node& n = e.nodes[static_cast<size_t>(i)];
  switch (n.op) {
    case Op::constant: return Val{n.text.data(), static_cast<int>(n.text.size()), n.num};
    case Op::field: return readField(n);
    case Op::concat: {
      char* out = n.buf.data();
      int k = 0;
      for (int a : n.args) {
        Val v = eval(e, a);
        std::memcpy(out + k, v.p, static_cast<size_t>(v.n));
        k += v.n;
      }
      return Val{out, k, 0};
    }
    case Op::concatTrim: {
      Val a = evalArg(e, n, 0), b = evalArg(e, n, 1);
      int keep = a.n;
      while (keep > 0 && a.p[keep - 1] == ' ') --keep;
      char* out = n.buf.data();
      std::memcpy(out, a.p, static_cast<size_t>(keep));
      std::memcpy(out + keep, b.p, static_cast<size_t>(b.n));
      std::memset(out + keep + b.n, ' ', static_cast<size_t>(a.n - keep));
      return Val{out, a.n + b.n, 0};
    }
    case Op::add: return Val{nullptr, 0, evalArg(e, n, 0).d + evalArg(e, n, 1).d};
    case Op::sub: return Val{nullptr, 0, evalArg(e, n, 0).d - evalArg(e, n, 1).d};
    case Op::mul: return Val{nullptr, 0, evalArg(e, n, 0).d * evalArg(e, n, 1).d};
    case Op::div: {
      double a = evalArg(e, n, 0).d, b = evalArg(e, n, 1).d;
      return Val{nullptr, 0, b == 0 ? 0 : a / b};  // no infinity in a number field or key
    }
    case Op::neg: return Val{nullptr, 0, -evalArg(e, n, 0).d};
    case Op::compare: return Val{nullptr, 0, compare(e, n) ? 1.0 : 0.0};
    case Op::contains: {
      Val a = evalArg(e, n, 0), b = evalArg(e, n, 1);
      return Val{nullptr, 0, containsText(a.p, a.n, b.p, b.n) ? 1.0 : 0.0};
    }
    case Op::andOp: return Val{nullptr, 0, evalArg(e, n, 0).d != 0 && evalArg(e, n, 1).d != 0 ? 1.0 : 0.0};
    case Op::orOp: return Val{nullptr, 0, evalArg(e, n, 0).d != 0 || evalArg(e, n, 1).d != 0 ? 1.0 : 0.0};
    case Op::notOp: return Val{nullptr, 0, evalArg(e, n, 0).d != 0 ? 0.0 : 1.0};
    case Op::call: return n.fn->eval(e, n);
  }
  return Val{};
}

namespace {

// The position of the last parse error, per engine instance of this thread.
thread_local const Code4* tErrCode = nullptr;
thread_local int tErrPos = -1;

void reportParseError(Code4* c4, int code, int pos, const std::string& text, const std::string& detail) {
  if (c4 == nullptr) return;
  tErrCode = c4;
  tErrPos = pos;
  if (!c4->errExpr) {
    error4set(c4, code);
    return;
  }
  std::string where = "expression: " + text;
  std::string at = "position " + std::to_string(pos);
  error4describe(c4, code, pos, where.c_str(), at.c_str(), detail.empty() ? nullptr : detail.c_str());
}

const Node& rootNode(const Expr4* e) { return e->nodes[static_cast<size_t>(e->root)]; }

// Evaluates and leaves the value as text in e->result (or the root's own buffer): the text and
// its length.
const char* valueText(Expr4* e, int* len) {
  Node& r = e->nodes[static_cast<size_t>(e->root)];
  Val v = eval(*e, e->root);
  std::string& out = e->result;
  switch (r.type) {
    case 'C': {
      // a root that built exactly its full length is terminated already (std::string buffer)
      if (v.p == r.buf.data() && v.n == r.len) {
        *len = r.len;
        return r.buf.c_str();
      }
      out.assign(static_cast<size_t>(r.len), ' ');
      std::memcpy(out.data(), v.p, static_cast<size_t>(std::min(v.n, r.len)));
      break;
    }
    case 'N': {
      int width = r.len > 0 ? r.len : 10;
      out.assign(static_cast<size_t>(width), ' ');
      formatNumber(out.data(), width, r.dec, v.d);
      break;
    }
    case 'D':
      out.assign(8, ' ');
      xb_date::writeDate8(out.data(), toDay(v.d));
      break;
    case 'L': out.assign(1, v.d != 0 ? 'T' : 'F'); break;
    case 'T': {
      out.assign(16, ' ');
      long long ms = toMilliseconds(v.d);
      if (ms > 0) {
        xb_date::writeDate8(out.data(), static_cast<long>(ms / 86400000));
        long long secs = ms % 86400000 / 1000;
        char hms[16];
        std::snprintf(hms, sizeof hms, "%02lld:%02lld:%02lld", secs / 3600, secs / 60 % 60, secs % 60);
        std::memcpy(out.data() + 8, hms, 8);
      }
      break;
    }
    default: out.clear();
  }
  *len = static_cast<int>(out.size());
  return out.c_str();
}

}  // namespace

}  // namespace xb_expr

using xb_expr::rootNode;

Expr4* expr4parse(Data4* d4, const char* text) {
  if (d4 == nullptr) return nullptr;
  Code4* c4 = d4->codeBase;
  if (text == nullptr) {
    if (c4 != nullptr) error4(c4, e4parmNull, 0);
    return nullptr;
  }
  auto* e = new Expr4;
  e->data = d4;
  e->code = c4;
  e->source = text;
  int pos = 0;
  std::string detail;
  int rc = xb_expr::parseInto(*e, text, &pos, &detail);
  if (rc != 0) {
    delete e;
    xb_expr::reportParseError(c4, rc, pos, text, detail);
    return nullptr;
  }
  e->nodes.shrink_to_fit();
  return e;
}

Expr4* expr4parseLow(Data4* d4, const char* text, Tag4* /*tag*/) { return expr4parse(d4, text); }

void expr4free(Expr4* e) { delete e; }

int expr4vary(Expr4* e, char** result) {
  if (e == nullptr) return e4parmNull;
  int len = 0;
  const char* p = xb_expr::valueText(e, &len);
  if (result != nullptr) *result = const_cast<char*>(p);
  return len;
}

const char* expr4str(Expr4* e) {
  if (e == nullptr) return nullptr;
  int len = 0;
  return xb_expr::valueText(e, &len);
}

double expr4double(Expr4* e) {
  int err = 0;
  return expr4double2(e, &err);
}

double expr4double2(Expr4* e, int* error) {
  int dummy = 0;
  if (error == nullptr) error = &dummy;
  *error = 0;
  if (e == nullptr) {
    *error = e4parmNull;
    return 0;
  }
  xb_expr::Val v = xb_expr::eval(*e, e->root);
  if (rootNode(e).type == 'C') return xb_expr::textToNumber(v.p, v.n);
  return v.d;
}

int expr4true(Expr4* e) {
  if (e == nullptr) return e4parmNull;
  if (rootNode(e).type != 'L') {
    if (e->code != nullptr)
      error4describe(e->code, e4result, 0, "expression is not logical:", e->source.c_str(), nullptr);
    return e4result;
  }
  return xb_expr::eval(*e, e->root).d != 0 ? 1 : 0;
}

int expr4type(Expr4* e) { return e == nullptr ? static_cast<int>(e4parmNull) : rootNode(e).type; }

int expr4len(Expr4* e) {
  if (e == nullptr) return e4parmNull;
  const xb_expr::Node& r = rootNode(e);
  switch (r.type) {
    case 'C': return r.len;
    case 'L': return 1;
    default: return 8;
  }
}

int expr4typeCB(Expr4* e) { return expr4type(e); }
int expr4lenCB(Expr4* e) { return expr4len(e); }
const char* expr4source(Expr4* e) { return e == nullptr ? nullptr : e->source.c_str(); }
Data4* expr4data(Expr4* e) { return e == nullptr ? nullptr : e->data; }

int expr4errorPos(Code4* c4) { return c4 != nullptr && c4 == xb_expr::tErrCode ? xb_expr::tErrPos : -1; }
