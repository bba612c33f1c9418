// Money and quantities of the books, the few roundings the posting applies to them, and the
// fixed-width texts its keys are built from.
//
// An Amount is an exact count of hundredths: every money and quantity field of the tables has at
// most two decimals (values N12.2, prices N10.2, costs N9.2, quantities N6), so sums of stored
// figures are exact and a ledger recomputed from any of its lines gives the same figures as one
// recomputed from its first line. The only inexact step is a value at the moving-average cost;
// it is rounded once, in atAverage(), and every procedure that values stock goes through it.
//
// Roundings, each with its rule:
//   fromDouble(d)        nearest hundredth (a field read back from its text)
//   rounded(places)      half away from zero at 0, 1 or 2 decimals
//   times(a, b)          product, rounded to hundredths half away from zero
//   atAverage(x, v, q)   x × |v / q|, rounded to hundredths half away from zero
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/xbase/d4all.h"

class Amount {
 public:
  constexpr Amount() = default;
  static constexpr Amount ofHundredths(int64_t h) { return Amount(h); }
  static constexpr Amount whole(int64_t n) { return Amount(n * 100); }
  static Amount fromDouble(double d) { return Amount(static_cast<int64_t>(std::llround(d * 100.0))); }

  constexpr int64_t hundredths() const { return h_; }
  double toDouble() const { return static_cast<double>(h_) / 100.0; }
  constexpr bool isZero() const { return h_ == 0; }
  constexpr Amount abs() const { return Amount(h_ < 0 ? -h_ : h_); }

  constexpr Amount operator-() const { return Amount(-h_); }
  constexpr Amount operator+(Amount o) const { return Amount(h_ + o.h_); }
  constexpr Amount operator-(Amount o) const { return Amount(h_ - o.h_); }
  constexpr Amount& operator+=(Amount o) { h_ += o.h_; return *this; }
  constexpr Amount& operator-=(Amount o) { h_ -= o.h_; return *this; }
  constexpr auto operator<=>(const Amount&) const = default;

  // Half away from zero at 0, 1 or 2 decimals.
  constexpr Amount rounded(int places) const {
    int64_t unit = places <= 0 ? 100 : places == 1 ? 10 : 1;
    return Amount(divRound(h_, unit) * unit);
  }
  // a × b rounded to hundredths.
  static constexpr Amount times(Amount a, Amount b) {
    return Amount(static_cast<int64_t>(divRound<__int128>(static_cast<__int128>(a.h_) * b.h_, 100)));
  }
  // The moving-average rounding: x units at the average cost |value / stock|, rounded to
  // hundredths. stock must not be zero (the caller values at the standard cost then).
  static constexpr Amount atAverage(Amount x, Amount value, Amount stock) {
    __int128 num = static_cast<__int128>(x.h_) * value.abs().h_;
    return Amount(static_cast<int64_t>(divRound<__int128>(num, stock.abs().h_)));
  }

 private:
  explicit constexpr Amount(int64_t h) : h_(h) {}
  template <class T>
  static constexpr T divRound(T n, T d) {  // n / d, half away from zero; d > 0
    T q = n / d, r = n % d;
    if (r < 0) r = -r;
    if (2 * r >= d) q += n < 0 ? -1 : 1;
    return q;
  }
  int64_t h_ = 0;
};

// Field access in Amounts (a missing field reads 0 and is not written).
inline Amount readAmount(Field4* f) { return f ? Amount::fromDouble(f4double(f)) : Amount(); }
inline void writeAmount(Field4* f, Amount a) {
  if (f) f4assignDouble(f, a.toDouble());
}

// Base units of a movement or order line: AMOU base units on a line in the base unit, AMOU × the
// line's own TRA_AMOU on a package line (UNIT_C "2"), its TRA_AMOU 0 taking the product's, and 0
// there counting 1. Each line counts by itself.
inline Amount baseUnits(Amount amou, std::string_view unitC, Amount lineFactor, Amount productFactor) {
  if (unitC.empty() || unitC[0] != '2') return amou;
  Amount f = !lineFactor.isZero() ? lineFactor : !productFactor.isZero() ? productFactor : Amount::whole(1);
  return Amount::times(amou, f);
}

// Fixed-width texts. copyPadded: src cut or blank-padded to exactly width bytes; copyCut: at most
// width bytes of src. dst holds width + 1 bytes and is terminated.
inline void copyPadded(char* dst, const char* src, size_t width) {
  size_t n = src ? strnlen(src, width) : 0;
  memcpy(dst, src ? src : "", n);
  memset(dst + n, ' ', width - n);
  dst[width] = 0;
}
inline void copyCut(char* dst, const char* src, size_t width) {
  size_t n = src ? strnlen(src, width) : 0;
  memcpy(dst, src ? src : "", n);
  dst[n] = 0;
}
// The field's bytes equal text (compared over the field's width, text blank-padded).
inline bool fieldIs(Field4* f, std::string_view text) {
  if (!f) return false;
  std::string_view v(f4ptr(f), f4len(f));
  if (text.size() > v.size()) return false;
  if (v.substr(0, text.size()) != text) return false;
  for (char c : v.substr(text.size()))
    if (c != ' ') return false;
  return true;
}
// The field's first text.size() bytes equal text.
inline bool fieldStarts(Field4* f, std::string_view text) {
  return f && f4len(f) >= text.size() && std::string_view(f4ptr(f), text.size()) == text;
}
