// Field values: reading and assigning every field type in the current record buffer.
//
// Numbers in N and F fields are right-aligned ASCII with the field's decimals. A value is rounded
// half away from zero on its shortest decimal form (15 significant digits), so 2.675 stores as
// "2.68" as in xBase, not as the binary neighbour 2.67499... would. A value too wide for its field
// never loses digits silently: the field is filled with "*" and the error file names table,
// field and record. I, B, Y and T are machine-form fields (little-endian); their null state
// lives in the record's null-flag field.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/xbase/table4.h"

namespace {

using xb4::T;

char* ptr(Field4* f) { return f->data->record.data() + f->offset; }

void changed(Field4* f) {
  f->data->recordChanged = true;
  if (f->nullBit >= 0) {
    xb4::Table4* t = T(f->data);
    unsigned char* flags = reinterpret_cast<unsigned char*>(f->data->record.data() + t->nullOffset);
    flags[f->nullBit / 8] &= static_cast<unsigned char>(~(1u << (f->nullBit % 8)));
  }
}

void fillStars(Field4* f) {
  std::memset(ptr(f), '*', f->len);
  changed(f);
  xb4::fieldOverflow(f);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A field-sized copy without a library call for the short lengths fields have.
inline void copySmall(char* to, const char* from, unsigned n) {
  if (n >= 8) {
    uint64_t w;
    for (unsigned i = 0; i + 8 <= n; i += 8) {
      std::memcpy(&w, from + i, 8);
      std::memcpy(to + i, &w, 8);
    }
    std::memcpy(&w, from + n - 8, 8);  // the tail, overlapping what was copied
    std::memcpy(to + n - 8, &w, 8);
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, from, 4);
    std::memcpy(&b, from + n - 4, 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + n - 4, &b, 4);
  } else {
    for (unsigned i = 0; i < n; ++i) to[i] = from[i];
  }
}

// Whether the first n bytes are blanks, eight at a time.
inline bool allBlank(const char* t, unsigned n) {
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  unsigned i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, t + i, 8);
    if (w != kBlanks) return false;
  }
  for (; i < n; ++i)
    if (t[i] != ' ') return false;
  return true;
}

// Whether a text of the field's width is a number in the field's own form: blanks, an optional
// minus, at least one digit, and a point followed by exactly `dec` digits when dec > 0.
bool fieldForm(const char* t, unsigned len, unsigned dec) {
  unsigned i = len;
  if (dec > 0) {
    if (dec + 2 > len) return false;
    for (unsigned k = 0; k < dec; ++k)
      if (!isDigit(t[--i])) return false;
    if (t[--i] != '.') return false;
  }
  unsigned j = i;
  while (j > 0 && isDigit(t[j - 1])) --j;
  if (j == i) return false;
  if (j > 0 && t[j - 1] == '-') --j;
  return allBlank(t, j);
}

int32_t get32s(const char* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;  // little-endian host
}
int64_t get64s(const char* p) {
  int64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

}  // namespace

namespace xb4 {

// The magnitude |v| rounded half away from zero to dec decimals, as digits with a point.
// False when v is not finite.
bool formatFixed(double v, unsigned dec, std::string* out) {
  if (!std::isfinite(v)) return false;
  bool neg = v < 0;
  double a = std::fabs(v);
  char sci[40];
  auto res = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific, 14);
  *res.ptr = '\0';
  // d.dddddddddddddde[+-]XX
  std::string digits;
  digits += sci[0];
  const char* p = sci + 2;
  while (*p && *p != 'e') digits += *p++;
  int exp10 = 0;
  if (*p == 'e') std::from_chars(p + (p[1] == '+' ? 2 : 1), res.ptr, exp10);
  int intDigits = exp10 + 1;  // digits before the point
  std::string ip, fp;
  if (intDigits <= 0) {
    ip = "0";
    fp = std::string(static_cast<size_t>(-intDigits), '0') + digits;
  } else if (intDigits >= static_cast<int>(digits.size())) {
    ip = digits + std::string(static_cast<size_t>(intDigits) - digits.size(), '0');
  } else {
    ip = digits.substr(0, static_cast<size_t>(intDigits));
    fp = digits.substr(static_cast<size_t>(intDigits));
  }
  if (fp.size() < dec + 1) fp.append(dec + 1 - fp.size(), '0');
  bool up = fp[dec] >= '5';
  fp.resize(dec);
  std::string all = ip + fp;
  if (up) {
    int i = static_cast<int>(all.size()) - 1;
    while (i >= 0 && all[static_cast<size_t>(i)] == '9') all[static_cast<size_t>(i--)] = '0';
    if (i < 0) all.insert(all.begin(), '1');
    else ++all[static_cast<size_t>(i)];
  }
  std::string ipart = all.substr(0, all.size() - dec);
  size_t nz = ipart.find_first_not_of('0');
  ipart = nz == std::string::npos ? "0" : ipart.substr(nz);
  bool zero = all.find_first_not_of('0') == std::string::npos;
  out->clear();
  if (neg && !zero) *out += '-';
  *out += ipart;
  if (dec > 0) {
    *out += '.';
    *out += all.substr(all.size() - dec);
  }
  return true;
}

// The number of a text: blanks around it allowed; false when it is not a plain number.
bool parseNumber(const char* s, size_t n, double* v) {
  size_t b = 0, e = n;
  while (b < e && s[b] == ' ') ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\0')) --e;
  if (b == e) {
    *v = 0;
    return true;
  }
  if (s[b] == '+') ++b;
  // Plain decimals of up to 15 digits: the digits and the power of ten are exact doubles and one
  // division rounds correctly, so this equals the full conversion below.
  {
    size_t i = b;
    bool neg = i < e && s[i] == '-';
    if (neg) ++i;
    uint64_t mant = 0;
    int digits = 0, decs = -1;
    for (; i < e; ++i) {
      char c = s[i];
      if (isDigit(c)) {
        mant = mant * 10 + static_cast<unsigned>(c - '0');
        ++digits;
        if (decs >= 0) ++decs;
      } else if (c == '.' && decs < 0) {
        decs = 0;
      } else {
        break;
      }
    }
    if (i == e && digits > 0 && digits <= 15) {
      static const double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
      double x = static_cast<double>(mant);
      if (decs > 0) x /= kPow10[decs];
      *v = neg && mant != 0 ? -x : x;
      return true;
    }
  }
  auto r = std::from_chars(s + b, s + e, *v);
  return r.ec == std::errc() && r.ptr == s + e;
}

}  // namespace xb4

using xb4::formatFixed;
using xb4::parseNumber;

const char* f4name(Field4* f) { return f ? f->name.c_str() : ""; }
int f4type(Field4* f) { return f ? f->type : 0; }
unsigned f4len(Field4* f) { return f ? f->len : 0; }
int f4decimals(Field4* f) { return f ? static_cast<int>(f->dec) : 0; }
Data4* f4data(Field4* f) { return f ? f->data : nullptr; }
char* f4ptr(Field4* f) { return ptr(f); }

int f4null(Field4* f) {
  if (!f || f->nullBit < 0) return 0;
  const unsigned char* flags =
      reinterpret_cast<const unsigned char*>(f->data->record.data() + T(f->data)->nullOffset);
  return (flags[f->nullBit / 8] >> (f->nullBit % 8)) & 1;
}

double f4double(Field4* f) {
  if (!f) return 0;
  const char* p = ptr(f);
  switch (f->type) {
    case 'N': case 'F': {
      double v;
      return parseNumber(p, f->len, &v) ? v : 0.0;
    }
    case 'I': return get32s(p);
    case 'B': {
      double v;
      std::memcpy(&v, p, 8);
      return v;
    }
    case 'Y': return static_cast<double>(get64s(p)) / 10000.0;
    case 'D': return static_cast<double>(date4long(p));
    case 'T': return get32s(p) + get32s(p + 4) / 86400000.0;
    default: {
      double v;
      return parseNumber(p, f->len, &v) ? v : 0.0;
    }
  }
}

long f4long(Field4* f) {
  if (!f) return 0;
  switch (f->type) {
    case 'I': return get32s(ptr(f));
    case 'Y': return static_cast<long>(get64s(ptr(f)) / 10000);
    default: {
      double v = f4double(f);
      if (!(v > -9.2e18 && v < 9.2e18)) return 0;
      return static_cast<long>(v);
    }
  }
}

int f4int(Field4* f) {
  long v = f4long(f);
  if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) return 0;
  return static_cast<int>(v);
}

int f4char(Field4* f) { return f && f->len ? static_cast<unsigned char>(ptr(f)[0]) : 0; }

int f4true(Field4* f) {
  if (!f) return 0;
  if (f->type == 'L') {
    char c = ptr(f)[0];
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
  }
  return f4double(f) != 0.0;
}

const char* f4str(Field4* f) {
  if (!f) return "";
  const char* p = ptr(f);
  char buf[64];
  switch (f->type) {
    case 'M': case 'G': return f4memoStr(f);
    case 'I': std::snprintf(buf, sizeof buf, "%*d", 11, get32s(p)); break;
    case 'B': {
      std::string s;
      double v;
      std::memcpy(&v, p, 8);
      if (!formatFixed(v, f->dec, &s)) s.assign(1, '*');
      std::snprintf(buf, sizeof buf, "%20s", s.c_str());
      break;
    }
    case 'Y': {
      std::string s;
      formatFixed(static_cast<double>(get64s(p)) / 10000.0, 4, &s);
      std::snprintf(buf, sizeof buf, "%20s", s.c_str());
      break;
    }
    case 'T': {
      long ms = get32s(p + 4);
      date4assign(buf, get32s(p));
      if (buf[0] == ' ') {
        std::memset(buf, ' ', 16);
      } else {
        if (ms < 0 || ms >= 86400000) ms = 0;
        std::snprintf(buf + 8, sizeof buf - 8, "%02ld:%02ld:%02ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
      }
      buf[16] = '\0';
      break;
    }
    default:
      f->text.assign(p, f->len);
      return f->text.c_str();
  }
  f->text = buf;
  return f->text.c_str();
}

void f4assignDouble(Field4* f, double value) {
  if (!f) return;
  char* p = ptr(f);
  switch (f->type) {
    case 'N': case 'F': {
      std::string s;
      if (!formatFixed(value, f->dec, &s) || s.size() > f->len) return fillStars(f);
      std::memset(p, ' ', f->len - s.size());
      std::memcpy(p + f->len - s.size(), s.data(), s.size());
      break;
    }
    case 'I': {
      double r = std::round(value);
      if (!(r >= -2147483648.0 && r <= 2147483647.0)) return (void)xb4::fieldOverflow(f);
      int32_t v = static_cast<int32_t>(r);
      std::memcpy(p, &v, 4);
      break;
    }
    case 'B': std::memcpy(p, &value, 8); break;
    case 'Y': {  // the amount in ten-thousandths, rounded on its decimal form like N
      std::string s;
      if (!formatFixed(value, 4, &s) || s.size() > 20) return (void)xb4::fieldOverflow(f);
      int64_t v = 0;
      for (char c : s)
        if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
      if (s[0] == '-') v = -v;
      std::memcpy(p, &v, 8);
      break;
    }
    case 'D': date4assign(p, static_cast<long>(value)); break;
    case 'T': {
      int32_t day = static_cast<int32_t>(std::floor(value));
      int32_t ms = static_cast<int32_t>((value - day) * 86400000.0 + 0.5);
      std::memcpy(p, &day, 4);
      std::memcpy(p + 4, &ms, 4);
      break;
    }
    case 'L': p[0] = value != 0 ? 'T' : 'F'; break;
    default: {
      std::string s;
      if (!formatFixed(value, f->dec, &s) || s.size() > f->len) return fillStars(f);
      std::memset(p, ' ', f->len);
      std::memcpy(p, s.data(), s.size());
    }
  }
  changed(f);
}

void f4assignLong(Field4* f, long value) {
  if (!f) return;
  if (f->type == 'I') {
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
      return (void)xb4::fieldOverflow(f);
    int32_t v = static_cast<int32_t>(value);
    std::memcpy(ptr(f), &v, 4);
    changed(f);
    return;
  }
  if ((f->type == 'N' || f->type == 'F') && f->dec == 0) {  // exact, without a detour via double
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "%ld", value);
    if (n < 0 || static_cast<unsigned>(n) > f->len) return fillStars(f);
    std::memset(ptr(f), ' ', f->len - n);
    std::memcpy(ptr(f) + f->len - n, buf, static_cast<size_t>(n));
    changed(f);
    return;
  }
  f4assignDouble(f, static_cast<double>(value));
}

void f4assignInt(Field4* f, int value) { f4assignLong(f, value); }

void f4assignN(Field4* f, const char* text, unsigned len) {
  if (!f) return;
  if (!text) len = 0;
  char* p = ptr(f);
  // the two cases of a full record copied field by field, ahead of the general ones
  if (len == f->len && (f->type == 'C' || ((f->type == 'N' || f->type == 'F') && fieldForm(text, len, f->dec)))) {
    copySmall(p, text, len);
    changed(f);
    return;
  }
  switch (f->type) {
    case 'C': case 'D': {
      if (len >= f->len) {
        copySmall(p, text, f->len);
      } else {
        std::memcpy(p, text, len);
        std::memset(p + len, ' ', f->len - len);
      }
      break;
    }
    case 'N': case 'F': {
      if (len == f->len && fieldForm(text, len, f->dec)) {  // the common case, checked in one pass
        copySmall(p, text, len);
        break;
      }
      unsigned b = 0, e = len;
      while (b < e && text[b] == ' ') ++b;
      while (e > b && text[e - 1] == ' ') --e;
      if (b == e) {
        std::memset(p, ' ', f->len);
        break;
      }
      // already in the field's form (digits, one point, the field's decimals): copied as it
      // stands, so no digit can change
      unsigned digits = 0, points = 0, decs = 0;
      for (unsigned i = b; i < e; ++i) {
        if (isDigit(text[i])) {
          ++digits;
          if (points) ++decs;
        } else if (text[i] == '.') {
          ++points;
        } else if (!(i == b && text[i] == '-')) {
          digits = 0;
          break;
        }
      }
      if (digits > 0 && points <= 1 && decs == f->dec && (points == 1) == (f->dec > 0) && e - b <= f->len) {
        std::memset(p, ' ', f->len - (e - b));
        std::memcpy(p + f->len - (e - b), text + b, e - b);
        break;
      }
      double v;
      if (!parseNumber(text + b, e - b, &v)) {  // not a number: kept as typed when it fits
        if (e - b > f->len) return fillStars(f);
        std::memset(p, ' ', f->len - (e - b));
        std::memcpy(p + f->len - (e - b), text + b, e - b);
        break;
      }
      return f4assignDouble(f, v);
    }
    case 'L': {
      char c = len ? text[0] : ' ';
      if (c == 't' || c == 'y') c = static_cast<char>(c - 32);
      if (c == 'f' || c == 'n') c = static_cast<char>(c - 32);
      p[0] = c == 'Y' ? 'T' : c == 'N' ? 'F' : c;
      break;
    }
    case 'M': case 'G': f4memoAssignN(f, text, len); return;
    case 'I': case 'B': case 'Y': {
      double v;
      if (!parseNumber(text, len, &v)) v = 0;
      return f4assignDouble(f, v);
    }
    case 'T': {
      if (len < 8) {
        std::memset(p, 0, 8);
        break;
      }
      int32_t day = static_cast<int32_t>(date4long(text));
      int32_t ms = 0;
      if (len >= 16 && isDigit(text[8]) && isDigit(text[9]) && isDigit(text[11]) && isDigit(text[12]) &&
          isDigit(text[14]) && isDigit(text[15]))
        ms = (((text[8] - '0') * 10 + text[9] - '0') * 3600 + ((text[11] - '0') * 10 + text[12] - '0') * 60 +
              (text[14] - '0') * 10 + text[15] - '0') * 1000;
      std::memcpy(p, &day, 4);
      std::memcpy(p + 4, &ms, 4);
      break;
    }
    default: {
      unsigned n = len < f->len ? len : f->len;
      std::memcpy(p, text, n);
      std::memset(p + n, ' ', f->len - n);
    }
  }
  changed(f);
}

void f4assign(Field4* f, const char* text) { f4assignN(f, text, text ? static_cast<unsigned>(std::strlen(text)) : 0); }

void f4assignChar(Field4* f, int ch) {
  char c = static_cast<char>(ch);
  f4assignN(f, &c, 1);
}

void f4assignField(Field4* dest, Field4* src) {
  if (!dest || !src) return;
  if (src->type == 'M' || src->type == 'G') {
    f4memoAssignN(dest, f4memoPtr(src), f4memoLen(src));
    return;
  }
  if (f4null(src)) {
    f4assignNull(dest);
    if (dest->nullBit >= 0) return;
  }
  if (dest->type == src->type && dest->len == src->len && dest->dec == src->dec) {
    std::memcpy(ptr(dest), ptr(src), dest->len);
    changed(dest);
    return;
  }
  switch (src->type) {
    case 'N': case 'F': case 'I': case 'B': case 'Y':
      if (dest->type != 'C') return f4assignDouble(dest, f4double(src));
      break;
    default: break;
  }
  f4assign(dest, f4str(src));
}

void f4assignNull(Field4* f) {
  if (!f) return;
  if (f->nullBit < 0) {
    // the field takes no null: the caller learns it from the pending code and decides
    f->data->codeBase->errorCode = e4parm;
    return;
  }
  Data4* d4 = f->data;
  std::memcpy(ptr(f), T(d4)->blank.data() + f->offset, f->len);
  unsigned char* flags = reinterpret_cast<unsigned char*>(d4->record.data() + T(d4)->nullOffset);
  flags[f->nullBit / 8] |= static_cast<unsigned char>(1u << (f->nullBit % 8));
  d4->recordChanged = true;
}

void f4blank(Field4* f) {
  if (!f) return;
  if (f->type == 'M' || f->type == 'G') {
    f4memoFree(f);
  } else {
    std::memcpy(ptr(f), T(f->data)->blank.data() + f->offset, f->len);
  }
  changed(f);
}
