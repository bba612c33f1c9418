// Text helpers shared by the expression operators and functions: xBase number formatting,
// comparisons of texts and the sortable form of numbers.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/xbase/expr4.h"

namespace xb_expr {

namespace {

// |v| * 10^dec rounded half away from zero. A product that lands just below .5 only because
// the decimal number has no exact binary form (2.675 * 100 = 267.49999...) is first taken to
// 15 significant digits, so it rounds as the written number does.
double roundScaled(double a) {
  double frac = a - std::floor(a);
  if (std::fabs(frac - 0.5) < 1e-6) {
    char t[64];
    std::snprintf(t, sizeof t, "%.15g", a);
    a = std::strtod(t, nullptr);
  }
  return std::floor(a + 0.5);
}

}  // namespace

void formatNumber(char* out, int len, int dec, double v) {
  if (len <= 0) return;
  if (dec < 0) dec = 0;
  if (dec > 30) dec = 30;  // more than a double holds; keeps the text below within its buffer
  if (!std::isfinite(v)) {
    std::memset(out, '*', static_cast<size_t>(len));
    return;
  }
  for (int d = dec; d >= 0; --d) {
    if (d > 0 && d + 2 > len) continue;  // no room for a digit, the point and the decimals
    double r = roundScaled(std::fabs(v) * std::pow(10.0, d));
    if (r >= 1e300) break;
    char digits[400];
    int nd = std::snprintf(digits, sizeof digits, "%.0f", r);
    if (nd <= 0 || nd >= static_cast<int>(sizeof digits) - 2) break;
    // at least one digit before the point
    char text[420];
    int t = 0;
    if (v < 0 && r != 0) text[t++] = '-';
    int intDigits = nd - d;
    if (intDigits <= 0) {
      text[t++] = '0';
    } else {
      std::memcpy(text + t, digits, static_cast<size_t>(intDigits));
      t += intDigits;
    }
    if (d > 0) {  // the fraction's digits right-aligned behind the point
      text[t++] = '.';
      if (intDigits >= 0) {
        std::memcpy(text + t, digits + intDigits, static_cast<size_t>(d));
      } else {
        std::memset(text + t, '0', static_cast<size_t>(-intDigits));
        std::memcpy(text + t - intDigits, digits, static_cast<size_t>(nd));
      }
      t += d;
    }
    if (t > len) continue;
    std::memset(out, ' ', static_cast<size_t>(len - t));
    std::memcpy(out + (len - t), text, static_cast<size_t>(t));
    return;
  }
  std::memset(out, '*', static_cast<size_t>(len));
}

int compareTexts(const char* a, int an, const char* b, int bn) {
  while (bn > 0 && b[bn - 1] == ' ') --bn;
  int common = an < bn ? an : bn;
  if (common > 0) {
    int c = std::memcmp(a, b, static_cast<size_t>(common));
    if (c != 0) return c;
  }
  if (an >= bn) return 0;
  // the left side is shorter: it counts as padded with blanks
  for (int i = common; i < bn; ++i) {
    unsigned char ch = static_cast<unsigned char>(b[i]);
    if (ch != ' ') return ch > ' ' ? -1 : 1;
  }
  return 0;
}

bool exactEqualTexts(const char* a, int an, const char* b, int bn) {
  while (an > 0 && a[an - 1] == ' ') --an;
  while (bn > 0 && b[bn - 1] == ' ') --bn;
  return an == bn && (an == 0 || std::memcmp(a, b, static_cast<size_t>(an)) == 0);
}

bool containsText(const char* needle, int nn, const char* hay, int hn) {
  if (nn == 0) return true;
  for (int i = 0; i + nn <= hn;) {
    if (std::memcmp(hay + i, needle, static_cast<size_t>(nn)) == 0) return true;
    i += isLeadByte(static_cast<unsigned char>(hay[i])) && i + 1 < hn ? 2 : 1;
  }
  return false;
}

double textToNumber(const char* p, int n) {
  int i = 0;
  while (i < n && (p[i] == ' ' || p[i] == '\t')) ++i;
  char buf[64];
  int k = 0;
  if (i < n && (p[i] == '-' || p[i] == '+')) buf[k++] = p[i++];
  bool point = false;
  while (i < n && k < static_cast<int>(sizeof buf) - 1) {
    char c = p[i];
    if (c >= '0' && c <= '9') {
      buf[k++] = c;
    } else if (c == '.' && !point) {
      point = true;
      buf[k++] = c;
    } else {
      break;
    }
    ++i;
  }
  buf[k] = '\0';
  return std::strtod(buf, nullptr);
}

void sortableDouble(char* out8, double v) {
  if (v == 0) v = 0;  // -0 sorts as 0
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  bits = (bits & 0x8000000000000000ULL) ? ~bits : bits | 0x8000000000000000ULL;
  for (int i = 0; i < 8; ++i) out8[i] = static_cast<char>(bits >> (56 - 8 * i));
}

}  // namespace xb_expr
