// Half-width and full-width tables of both code pages, and fitting texts into a width.
#include "P0mixstr.h"

#include <array>
#include <mutex>
#include <unordered_map>

#include "P0str.h"
#include "platform/codepage/codepage.h"

namespace {

thread_local qmt::ResultRing fullResults;
thread_local qmt::ResultRing paddedResults;

// The full-width form of each printable byte 0x20-0x7E, and the single byte of each full-width
// character that to_haf turns back.
struct WidthTable {
  std::array<std::string, 95> full;
  std::unordered_map<std::string, char> half;
};

// The Unicode full-width form of a printable byte: U+3000 for the blank, U+FF01-U+FF5E.
std::string fullWidthUtf8(char c) {
  char32_t u = c == ' ' ? 0x3000 : 0xFF01 + static_cast<char32_t>(c - 0x21);
  return {static_cast<char>(0xE0 | u >> 12), static_cast<char>(0x80 | (u >> 6 & 0x3F)),
          static_cast<char>(0x80 | (u & 0x3F))};
}

std::string fullOf(char c, int codePage) {
  if (codePage == cp::kGbk) {
    // These have no full-width form in the 936 table: the full-width blank stands for them.
    if (std::string_view("^*|_[].'\"").find(c) != std::string_view::npos) c = ' ';
    return cp::fromUtf8(fullWidthUtf8(c), cp::kGbk);
  }
  switch (c) {
    case '`': return cp::fromUtf8("\u2035", cp::kBig5);
    case '|': return cp::fromUtf8("\u2223", cp::kBig5);
    // Eten symbols of Big5
    case '^': return "\xC6\xD9";
    case '*': return "\xC6\xE6";
    case '[': return "\xC6\xE4";
    case ']': return "\xC6\xE5";
    case '\'': return "\xC8\xCF";
    case '"': return "\xC8\xD0";
    default: return cp::fromUtf8(fullWidthUtf8(c), cp::kBig5);
  }
}

void build(WidthTable& t, int codePage) {
  for (int c = 0x20; c <= 0x7E; ++c) {
    std::string full = fullOf(static_cast<char>(c), codePage);
    t.full[c - 0x20] = full;
    if (codePage == cp::kBig5 && full.size() == 2) t.half.emplace(full, static_cast<char>(c));
  }
  if (codePage == cp::kGbk) {
    // The 936 table turns back only the full-width digits and the full-width small a.
    for (char c = '0'; c <= '9'; ++c) t.half.emplace(t.full[c - 0x20], c);
    t.half.emplace(t.full['a' - 0x20], 'a');
  }
}

const WidthTable& table() {
  static WidthTable big5, gbk;
  static std::once_flag big5Once, gbkOnce;
  if (cp::active() == cp::kGbk) {
    std::call_once(gbkOnce, [] { build(gbk, cp::kGbk); });
    return gbk;
  }
  std::call_once(big5Once, [] { build(big5, cp::kBig5); });
  return big5;
}

std::string toFull(std::string_view s) {
  const WidthTable& t = table();
  std::string out;
  for (std::size_t pos = 0; pos < s.size();) {
    std::size_t len = cp::charLen(s, pos);
    unsigned char c = static_cast<unsigned char>(s[pos]);
    if (len == 1 && c >= 0x20 && c <= 0x7E)
      out += t.full[c - 0x20];
    else
      out += s.substr(pos, len);
    pos += len;
  }
  return out;
}

std::string toHalf(std::string_view s) {
  const WidthTable& t = table();
  std::string out;
  for (std::size_t pos = 0; pos < s.size();) {
    std::size_t len = cp::charLen(s, pos);
    auto it = len == 2 ? t.half.find(std::string(s.substr(pos, 2))) : t.half.end();
    if (it != t.half.end())
      out += it->second;
    else
      out += s.substr(pos, len);
    pos += len;
  }
  return out;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string_view view(const char* text) { return text ? std::string_view(text) : std::string_view(); }

}  // namespace

char* to_dup(const char* text) { return fullResults.put(toFull(view(text))); }

char* to_haf(const char* text) { return fullResults.put(toHalf(view(text))); }

char* to_dup1(const char* text) {
  std::string_view s = view(text);
  return paddedResults.put(cp::fit(toFull(trimmed(s)), s.size()));
}

char* to_haf1(const char* text) {
  std::string_view s = view(text);
  return paddedResults.put(cp::fit(toHalf(trimmed(s)), s.size()));
}

void mixStr00::addStr(const char* text) { source_ += trimmed(view(text)); }

void mixStr00::addSpc(const char* text) { source_ += view(text); }

void mixStr00::process() { result_ = cp::fit(source_, static_cast<std::size_t>(width_)); }

void Dword::assignHalf(const char* text) {
  std::string_view s = view(text);
  text_.clear();
  for (std::size_t pos = 0; pos < s.size(); pos += cp::charLen(s, pos)) {
    if (pos > 0) text_ += ' ';
    text_ += toFull(s.substr(pos, cp::charLen(s, pos)));
  }
}
