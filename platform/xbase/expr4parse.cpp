// Parsing xBase expressions into the node tree of expr4.h.
//
// Grammar, loosest binding first (operators and logical words in any letter case):
//   or      := and { ".OR." and }
//   and     := not { ".AND." not }
//   not     := (".NOT." | "!") not | rel
//   rel     := add { ("=" | "==" | "<>" | "#" | "!=" | "<" | "<=" | ">" | ">=" | "$") add }
//   add     := mul { ("+" | "-") mul }
//   mul     := unary { ("*" | "/") unary }
//   unary   := ("-" | "+") unary | primary
//   primary := number | 'text' | "text" | .T. | .F. | "(" or ")"
//            | name "(" [or { "," or }] ")" | [alias "->"] field
// A name followed by "(" is a function, so a field may share a function's name.
// Every error names the byte position (from 0) in the text where it was found.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/xbase/engine.h"
#include "platform/xbase/expr4.h"

namespace xb_expr {
namespace {

// Recursive-descent parser that checks types while it builds the tree, so a wrongly typed
// expression is refused before any evaluation. run() loads the first token and calls parseOr(),
// which works down through one method per precedence level. Each of these methods starts with tok_
// on its first token, leaves it on the first token it did not use, and returns an index into
// e_.nodes or -1. Operands are appended before their parent, so a parent can read their type,
// width and depth by index. The first failure is kept in err_, which callers test before they use
// an index, and parseInto() hands it out.
enum class Tok {
  end, number, text, logical, name, arrow, lparen, rparen, comma,
  plus, minus, star, slash, eq, eqeq, ne, lt, le, gt, ge, dollar, andOp, orOp, notOp, bad
};

struct Token {
  Tok kind = Tok::end;
  int pos = 0;
  int len = 0;     // bytes of the token in the text
  double num = 0;  // number, logical
  int dec = 0;     // number: digits after the point
  std::string text;  // text literal contents, name
};

// Bounds that keep parsing and evaluation within the stack and memory whatever is typed.
constexpr int kMaxNesting = 100;   // parentheses and prefix operators inside each other
constexpr int kMaxDepth = 1000;    // levels of the node tree (a + b + c ... nests one per term)
constexpr int kMaxTextLen = 65535;

bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

class Parser {
 public:
  // The text is neither copied nor owned, so it must be NUL-terminated and outlive the parser. Its
  // length is taken once, and positions run from 0 to n_.
  Parser(Expr& e, const char* s) : e_(e), s_(s), n_(static_cast<int>(std::strlen(s))) {}

  int run() {
    next();
    int root = parseOr();
    // parseOr() stops at the first token that cannot continue an expression, so leftovers surface
    // here: "a b" fails at position 2, and so does a stray closing parenthesis.
    if (err_ == 0 && tok_.kind != Tok::end) fail(e4unrecOperator, tok_.pos, "");
    if (err_ != 0) return -1;
    // The root is set on success only; after a failure the nodes already appended stay in
    // e_.nodes.
    e_.root = root;
    return root;
  }
  int error() const { return err_; }
  int errorPos() const { return errPos_; }
  const std::string& errorDetail() const { return errDetail_; }

 private:
  Expr& e_;
  const char* s_;
  int n_;
  int at_ = 0;
  Token tok_;
  int err_ = 0;
  int errPos_ = 0;
  std::string errDetail_;
  int nesting_ = 0;

  // Counts active calls of parseNot() and parseUnary(), and the destructor takes the count back on
  // every return path. A parenthesis passes through both and costs two levels, a prefix operator
  // one. The outermost operand stands at 2, so 49 nested parentheses reach 100 and are accepted,
  // while the 50th makes 101 and fails.
  struct Nest {
    explicit Nest(Parser& p) : p_(p) { ++p_.nesting_; }
    ~Nest() { --p_.nesting_; }
    bool tooDeep() const { return p_.nesting_ > kMaxNesting; }
    Parser& p_;
  };

  // The first error wins, so a later one raised while the calls unwind cannot replace its code or
  // position. The fixed result -1 lets callers write "return fail(...)" wherever a node index is
  // expected.
  int fail(int code, int pos, std::string detail) {
    if (err_ == 0) {
      err_ = code;
      errPos_ = pos;
      errDetail_ = std::move(detail);
    }
    return -1;
  }

  // ---- lexer ----
  bool wordAt(int i, const char* w) const {
    // The length test comes first so that a word cut off by the end of the text is not compared
    // past it.
    int len = static_cast<int>(std::strlen(w));
    return i + len <= n_ && strncasecmp(s_ + i, w, static_cast<size_t>(len)) == 0;
  }

  // Moves tok_ to the next token, with one character of lookahead in c2 for the two-character
  // operators. Errors are not raised here: unreadable input becomes Tok::bad, and the grammar
  // method that meets it picks the code.
  void next() {
    while (at_ < n_ && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\r' || s_[at_] == '\n')) ++at_;
    // A fresh token clears num, dec and text of the previous one. Its default kind is end, so the
    // return below already delivers the end token, placed at the text's length.
    tok_ = Token{};
    tok_.pos = at_;
    if (at_ >= n_) return;
    char c = s_[at_];
    char c2 = at_ + 1 < n_ ? s_[at_ + 1] : '\0';
    auto one = [&](Tok k, int len) {
      tok_.kind = k;
      tok_.len = len;
      at_ += len;
    };
    if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && std::isdigit(static_cast<unsigned char>(c2)))) {
      int i = at_;
      while (i < n_ && std::isdigit(static_cast<unsigned char>(s_[i]))) ++i;
      // The point belongs to the number only when a digit follows. That keeps "1.AND." readable as
      // 1 and .AND., while ".5" passes with no digits before the point.
      if (i < n_ && s_[i] == '.' && i + 1 < n_ && std::isdigit(static_cast<unsigned char>(s_[i + 1]))) {
        int p = ++i;
        while (i < n_ && std::isdigit(static_cast<unsigned char>(s_[i]))) ++i;
        tok_.dec = i - p;
      }
      // strtod gets a copy of just the scanned characters, because on the full text it would also
      // take an exponent or a hex prefix. "1e5" is therefore the number 1 followed by the name e5,
      // which then fails as an unknown operator.
      tok_.num = std::strtod(std::string(s_ + at_, static_cast<size_t>(i - at_)).c_str(), nullptr);
      return one(Tok::number, i - at_);
    }
    if (c == '.') {
      static const struct { const char* w; Tok k; double v; } kDots[] = {
          {".AND.", Tok::andOp, 0}, {".OR.", Tok::orOp, 0},   {".NOT.", Tok::notOp, 0}, {".T.", Tok::logical, 1},
          {".F.", Tok::logical, 0}, {".Y.", Tok::logical, 1}, {".N.", Tok::logical, 0},
      };
      // These words carry their own points, so blanks around them are optional. A point followed
      // by a digit was already taken as a number above.
      for (const auto& d : kDots)
        if (wordAt(at_, d.w)) {
          tok_.num = d.v;
          return one(d.k, static_cast<int>(std::strlen(d.w)));
        }
      return one(Tok::bad, 1);
    }
    if (c == '\'' || c == '"') {
      // A literal ends at the next quote of the kind that opened it and has no escape form, so a
      // text containing one kind must be enclosed in the other.
      const char* close = static_cast<const char*>(std::memchr(s_ + at_ + 1, c, static_cast<size_t>(n_ - at_ - 1)));
      // An unclosed literal swallows the rest of the text as one bad token, so the error points at
      // its opening quote.
      if (close == nullptr) return one(Tok::bad, n_ - at_);
      int end = static_cast<int>(close - s_);
      tok_.text.assign(s_ + at_ + 1, static_cast<size_t>(end - at_ - 1));
      return one(Tok::text, end + 1 - at_);
    }
    if (isNameStart(c)) {
      int i = at_;
      while (i < n_ && isNameChar(s_[i])) ++i;
      tok_.text.assign(s_ + at_, static_cast<size_t>(i - at_));
      return one(Tok::name, i - at_);
    }
    switch (c) {
      case '(': return one(Tok::lparen, 1);
      case ')': return one(Tok::rparen, 1);
      case ',': return one(Tok::comma, 1);
      case '+': return one(Tok::plus, 1);
      // "->" is taken before minus whatever stands to its left, so "5->3" is read as an arrow and
      // not as a minus and a comparison.
      case '-': return c2 == '>' ? one(Tok::arrow, 2) : one(Tok::minus, 1);
      case '*': return one(Tok::star, 1);
      case '/': return one(Tok::slash, 1);
      case '$': return one(Tok::dollar, 1);
      case '#': return one(Tok::ne, 1);
      case '=': return c2 == '=' ? one(Tok::eqeq, 2) : one(Tok::eq, 1);
      case '!': return c2 == '=' ? one(Tok::ne, 2) : one(Tok::notOp, 1);
      case '<':
        if (c2 == '>') return one(Tok::ne, 2);
        return c2 == '=' ? one(Tok::le, 2) : one(Tok::lt, 1);
      case '>': return c2 == '=' ? one(Tok::ge, 2) : one(Tok::gt, 1);
      default: return one(Tok::bad, 1);
    }
  }

  // ---- nodes ----
  int add(Node&& node) {
    // The operands are already stored with their final depth, so one step per operand is enough
    // and the tree is not walked again.
    for (int a : node.args) node.depth = std::max(node.depth, at(a).depth + 1);
    if (node.depth > kMaxDepth) return fail(e4overflow, node.pos, "");
    if (node.type == 'C' && node.len > kMaxTextLen) return fail(e4lengthErr, node.pos, "");
    // push_back may move the whole vector, so a reference obtained from at() must not be used
    // after add(). That is why the grammar methods hold indexes.
    e_.nodes.push_back(std::move(node));
    return static_cast<int>(e_.nodes.size()) - 1;
  }
  Node& at(int i) { return e_.nodes[static_cast<size_t>(i)]; }

  int binary(Op op, char type, int a, int b, int pos) {
    Node n;
    n.op = op;
    n.type = type;
    n.pos = pos;
    n.args = {a, b};
    // A numeric result takes the larger width and the larger number of decimals of its operands:
    // 10.25 + 3 has widths 5 and 1 and decimals 2 and 0, giving 5 and 2.
    if (type == 'N') {
      n.len = std::max(at(a).len, at(b).len);
      n.dec = std::max(at(a).dec, at(b).dec);
    }
    return add(std::move(n));
  }

  // ---- grammar ----
  int parseOr() {
    // The loop tests err_ first because a failed operand returns -1 and may leave tok_ on an
    // operator; going on would index the nodes with -1. The other operator loops rely on the same
    // test.
    int left = parseAnd();
    while (err_ == 0 && tok_.kind == Tok::orOp) left = logical(Op::orOp, left, &Parser::parseAnd);
    return left;
  }

  int parseAnd() {
    int left = parseNot();
    while (err_ == 0 && tok_.kind == Tok::andOp) left = logical(Op::andOp, left, &Parser::parseNot);
    return left;
  }

  // Shared step of parseOr() and parseAnd(). The operand method is that of the next tighter level,
  // which makes chains group to the left, and type errors are placed at the operator.
  int logical(Op op, int left, int (Parser::*operand)()) {
    int pos = tok_.pos;
    next();
    int right = (this->*operand)();
    if (err_ != 0) return -1;
    if (at(left).type != 'L' || at(right).type != 'L') return fail(e4typeSub, pos, "");
    return binary(op, 'L', left, right, pos);
  }

  int parseNot() {
    Nest nest(*this);
    if (nest.tooDeep()) return fail(e4overflow, tok_.pos, "");
    // Comparisons bind tighter than .NOT., so ".NOT. a = b" negates the comparison. The right side
    // of a comparison is read by parseAdd(), so "a = .NOT. b" is refused unless the .NOT. part is
    // in parentheses.
    if (tok_.kind != Tok::notOp) return parseRel();
    int pos = tok_.pos;
    next();
    int operand = parseNot();
    if (err_ != 0) return -1;
    if (at(operand).type != 'L') return fail(e4typeSub, pos, "");
    Node n;
    n.op = Op::notOp;
    n.type = 'L';
    n.pos = pos;
    n.args = {operand};
    return add(std::move(n));
  }

  int parseRel() {
    int left = parseAdd();
    while (err_ == 0) {
      Tok k = tok_.kind;
      Cmp cmp;
      switch (k) {
        case Tok::eq: cmp = Cmp::eq; break;
        case Tok::eqeq: cmp = Cmp::exactEq; break;
        case Tok::ne: cmp = Cmp::ne; break;
        case Tok::lt: cmp = Cmp::lt; break;
        case Tok::le: cmp = Cmp::le; break;
        case Tok::gt: cmp = Cmp::gt; break;
        case Tok::ge: cmp = Cmp::ge; break;
        // For "$" this value only fills the variable; the node is told apart by Op::contains.
        case Tok::dollar: cmp = Cmp::eq; break;
        default: return left;
      }
      int pos = tok_.pos;
      next();
      int right = parseAdd();
      if (err_ != 0) return -1;
      char ta = at(left).type, tb = at(right).type;
      // Both sides must have the same type, with no conversion. The result is logical, so "1 < 2 <
      // 3" fails at the second "<", where a logical meets a number.
      if (ta != tb) return fail(e4typeSub, pos, "");
      if (k == Tok::dollar && ta != 'C') return fail(e4typeSub, pos, "");
      // Logical values can be tested for equality or inequality but have no order.
      if (ta == 'L' && cmp != Cmp::eq && cmp != Cmp::exactEq && cmp != Cmp::ne) return fail(e4typeSub, pos, "");
      left = binary(k == Tok::dollar ? Op::contains : Op::compare, 'L', left, right, pos);
      if (left < 0) return -1;
      at(left).cmp = cmp;
      // The node's own type is 'L', so the type of the compared operands has to be recorded
      // separately.
      at(left).argType = ta;
    }
    return left;
  }

  int parseAdd() {
    int left = parseMul();
    while (err_ == 0 && (tok_.kind == Tok::plus || tok_.kind == Tok::minus)) {
      bool plus = tok_.kind == Tok::plus;
      int pos = tok_.pos;
      next();
      int right = parseMul();
      if (err_ != 0) return -1;
      char ta = at(left).type, tb = at(right).type;
      if (ta == 'C' && tb == 'C') {
        left = plus ? concat(left, right, pos) : concatTrim(left, right, pos);
      } else if (ta == 'N' && tb == 'N') {
        left = binary(plus ? Op::add : Op::sub, 'N', left, right, pos);
      } else if (ta == 'D' && tb == 'N') {
        left = binary(plus ? Op::add : Op::sub, 'D', left, right, pos);
      } else if (plus && ta == 'N' && tb == 'D') {
        left = binary(Op::add, 'D', left, right, pos);
      } else if (!plus && ta == 'D' && tb == 'D') {
        left = binary(Op::sub, 'N', left, right, pos);
        if (left < 0) return -1;
        // binary() took the width from the two dates, 8 for date fields; the difference is a
        // number of days and gets width 10 without decimals.
        at(left).len = 10;
        at(left).dec = 0;
      } else {
        return fail(e4typeSub, pos, "");
      }
    }
    return left;
  }

  // A+B+C+D becomes one node that copies each part once.
  int concat(int left, int right, int pos) {
    Node& l = at(left);
    // Only the left side is extended, which is enough since chains group to the left. Changing it
    // in place works because no parent refers to it yet. Parts of 10, 5 and 3 bytes first make a
    // node of 15, which then grows to 18 with three arguments. 'a' + ('b' + 'c') still nests.
    if (l.op == Op::concat) {
      // This path does not go through add(), so both limits are checked here.
      if (l.len + at(right).len > kMaxTextLen) return fail(e4lengthErr, pos, "");
      l.args.push_back(right);
      l.len += at(right).len;
      // Another part adds no level by itself; the depth grows only when that part is deeper than
      // those before it.
      l.depth = std::max(l.depth, at(right).depth + 1);
      if (l.depth > kMaxDepth) return fail(e4overflow, pos, "");
      l.buf.resize(static_cast<size_t>(l.len));
      return left;
    }
    Node n;
    n.op = Op::concat;
    n.type = 'C';
    n.pos = pos;
    n.args = {left, right};
    n.len = at(left).len + at(right).len;
    n.buf.resize(static_cast<size_t>(n.len));
    return add(std::move(n));
  }

  int concatTrim(int left, int right, int pos) {
    Node n;
    n.op = Op::concatTrim;
    n.type = 'C';
    n.pos = pos;
    n.args = {left, right};
    // The width is the full sum, with nothing taken off for trimming. Unlike concat(), each "-"
    // makes a new node, so a long chain of them counts against kMaxDepth.
    n.len = at(left).len + at(right).len;
    n.buf.resize(static_cast<size_t>(n.len));
    return add(std::move(n));
  }

  int parseMul() {
    int left = parseUnary();
    while (err_ == 0 && (tok_.kind == Tok::star || tok_.kind == Tok::slash)) {
      bool mul = tok_.kind == Tok::star;
      int pos = tok_.pos;
      next();
      int right = parseUnary();
      if (err_ != 0) return -1;
      if (at(left).type != 'N' || at(right).type != 'N') return fail(e4typeSub, pos, "");
      left = binary(mul ? Op::mul : Op::div, 'N', left, right, pos);
    }
    return left;
  }

  int parseUnary() {
    Nest nest(*this);
    if (nest.tooDeep()) return fail(e4overflow, tok_.pos, "");
    if (tok_.kind != Tok::minus && tok_.kind != Tok::plus) return parsePrimary();
    bool minus = tok_.kind == Tok::minus;
    int pos = tok_.pos;
    next();
    int operand = parseUnary();
    if (err_ != 0) return -1;
    if (at(operand).type != 'N') return fail(e4typeSub, pos, "");
    // A leading plus is checked for type but leaves no node; the operand stands for itself.
    if (!minus) return operand;
    Node n;
    n.op = Op::neg;
    n.type = 'N';
    n.pos = pos;
    n.len = at(operand).len;
    n.dec = at(operand).dec;
    n.args = {operand};
    return add(std::move(n));
  }

  int parsePrimary() {
    // A copy, because next() overwrites tok_ while the position and value are still needed.
    Token t = tok_;
    switch (t.kind) {
      case Tok::number: {
        next();
        Node n;
        n.type = 'N';
        n.pos = t.pos;
        n.num = t.num;
        // The caps limit the declared format, not the value. "3.14" gives width 4 and 2 decimals;
        // a literal of "0." and 20 digits gives 20 and 15, with num as converted.
        n.len = std::min(t.len, 20);
        n.dec = std::min(t.dec, 15);
        return add(std::move(n));
      }
      case Tok::text: {
        next();
        Node n;
        n.type = 'C';
        n.pos = t.pos;
        n.text = t.text;
        n.len = static_cast<int>(t.text.size());
        return add(std::move(n));
      }
      case Tok::logical: {
        next();
        Node n;
        n.type = 'L';
        n.pos = t.pos;
        n.num = t.num;
        n.len = 1;
        return add(std::move(n));
      }
      case Tok::lparen: {
        next();
        int inner = parseOr();
        if (err_ != 0) return -1;
        if (tok_.kind != Tok::rparen) return fail(e4rightMissing, tok_.pos, "");
        next();
        // Parentheses leave no node, so ('a' + 'b') + 'c' is joined into one concat node just like
        // the form without them.
        return inner;
      }
      case Tok::name: {
        next();
        if (tok_.kind == Tok::lparen) return parseCall(t);
        if (tok_.kind == Tok::arrow) {
          next();
          if (tok_.kind != Tok::name) return fail(e4fieldName, tok_.pos, "");
          Token fieldTok = tok_;
          next();
          // The alias is looked up after the field name has been read, so a missing name after the
          // arrow is reported ahead of an unknown alias. Without a code object every alias counts
          // as unknown.
          Data4* other = e_.code != nullptr ? code4data(e_.code, t.text.c_str()) : nullptr;
          if (other == nullptr) return fail(e4dataName, t.pos, t.text);
          return fieldNode(other, fieldTok);
        }
        return fieldNode(e_.data, t);
      }
      // An operand was due but the text ended: "1 +" fails at position 3, an empty text at 0.
      case Tok::end: return fail(e4complete, t.pos, "");
      default: return fail(e4unrecValue, t.pos, "");
    }
  }

  int fieldNode(Data4* d4, const Token& t) {
    Field4* f = nullptr;
    if (d4 != nullptr)
      for (Field4& cand : d4->fields)
        if (strcasecmp(cand.name.c_str(), t.text.c_str()) == 0) {
          f = &cand;
          break;
        }
    if (f == nullptr) return fail(e4fieldName, t.pos, t.text);
    Node n;
    n.op = Op::field;
    n.pos = t.pos;
    // The node keeps a pointer into the table's field list, so that list must stay in place for as
    // long as the expression is used.
    n.field = f;
    n.len = static_cast<int>(f->len);
    n.dec = static_cast<int>(f->dec);
    switch (f->type) {
      case 'C': n.type = 'C'; break;
      case 'M': n.type = 'C'; n.len = kMemoTextLen; break;
      case 'N': case 'F': n.type = 'N'; break;
      // Machine-form fields get the width of their printed form, not of their stored bytes: the
      // smallest 32-bit value, -2147483648, takes 11 characters.
      case 'I': n.type = 'N'; n.len = 11; n.dec = 0; break;
      case 'B': n.type = 'N'; n.len = 20; break;
      case 'Y': n.type = 'N'; n.len = 20; n.dec = 4; break;
      case 'D': n.type = 'D'; n.len = 8; break;
      case 'L': n.type = 'L'; n.len = 1; break;
      case 'T': n.type = 'T'; n.len = 8; break;
      default: return fail(e4fieldType, t.pos, t.text);
    }
    return add(std::move(n));
  }

  int parseCall(const Token& name) {
    next();  // "("
    std::vector<int> args;
    std::vector<int> argPos;
    if (tok_.kind != Tok::rparen) {
      for (;;) {
        // The start of each argument is kept so that a type error found after the whole list is
        // read can point at the argument itself.
        argPos.push_back(tok_.pos);
        int a = parseOr();
        if (err_ != 0) return -1;
        args.push_back(a);
        if (tok_.kind == Tok::comma) {
          next();
          continue;
        }
        if (tok_.kind == Tok::rparen) break;
        return fail(tok_.kind == Tok::end ? e4rightMissing : e4commaExpected, tok_.pos, "");
      }
    }
    next();  // ")"
    bool known = false;
    // The lookup needs the number of arguments, so it waits until they are parsed, and an error
    // inside them is reported first. known separates a wrong count from an unknown name.
    const FuncRow* row = findFunction(name.text.data(), name.text.size(), static_cast<int>(args.size()), &known);
    if (row == nullptr) return fail(known ? e4numParms : e4unrecFunction, name.pos, name.text);
    for (size_t i = 0; i < args.size(); ++i) {
      char want = row->argTypes[i];
      // '*' in the row accepts an argument of any type.
      if (want != '*' && at(args[i]).type != want) return fail(e4typeSub, argPos[i], name.text);
    }
    Node n;
    n.op = Op::call;
    n.fn = row;
    n.pos = name.pos;
    n.args = std::move(args);
    n.type = row->result;
    // Default widths by result type. A text result starts at 0, so its width has to come from the
    // row's shape function.
    n.len = row->result == 'N' ? 10 : row->result == 'D' || row->result == 'T' ? 8 : row->result == 'L' ? 1 : 0;
    if (row->shape != nullptr) {
      int errPos = name.pos;
      // shape runs once the arguments are checked and before the node is stored. It may move the
      // error position, which starts at the function's name.
      int rc = row->shape(e_, n, &errPos);
      if (rc != 0) return fail(rc, errPos, name.text);
    }
    // Sized after shape because the width is final only then.
    if (n.type == 'C') n.buf.resize(static_cast<size_t>(n.len));
    return add(std::move(n));
  }
};

}  // namespace

// Returns 0 or the error code. errPos and detail are written on failure only, so the caller must
// not read them after a success.
int parseInto(Expr& e, const char* text, int* errPos, std::string* detail) {
  Parser p(e, text);
  if (p.run() >= 0) return 0;
  *errPos = p.errorPos();
  *detail = p.errorDetail();
  return p.error();
}

}  // namespace xb_expr
