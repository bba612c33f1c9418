// Big5 / GBK texts: conversion tables built once per code page from glibc iconv, character
// walking, the two-column display rule and the catalog of the system's own texts.
#include "platform/codepage/codepage.h"

#include <iconv.h>
#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <unordered_map>

namespace cp {
namespace {

constexpr char32_t kNone = 0xFFFFFFFF;
constexpr char32_t kReplacement = 0xFFFD;

std::atomic<int> g_active{kBig5};

// One code page as seen through iconv. A double-byte character is indexed by
// (lead - 0x81) * 256 + trail; kNone marks a pair that maps to no Unicode character.
struct Table {
  Table() { std::fill(std::begin(single), std::end(single), kNone); }
  char32_t single[256];
  std::vector<char32_t> dbl = std::vector<char32_t>(126 * 256, kNone);
  std::vector<signed char> dblWidth = std::vector<signed char>(126 * 256, -1);
  std::unordered_map<char32_t, std::string> reverse;  // Unicode -> bytes of the code page
};

// Decodes bytes with an open iconv descriptor into one Unicode character, kNone when the bytes
// are not exactly one mapped character.
char32_t decodeOne(iconv_t cd, const unsigned char* bytes, std::size_t n) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in[2] = {static_cast<char>(bytes[0]), n > 1 ? static_cast<char>(bytes[1]) : '\0'};
  unsigned char out[8] = {};
  char* ip = in;
  char* op = reinterpret_cast<char*>(out);
  std::size_t il = n, ol = sizeof out;
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0 ||
      sizeof out - ol != 4)
    return kNone;
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

std::string encodeOne(iconv_t cd, char32_t u) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  unsigned char in[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                         static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
  char out[8];
  char* ip = reinterpret_cast<char*>(in);
  char* op = out;
  std::size_t il = 4, ol = sizeof out;
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return {};
  return std::string(out, sizeof out - ol);
}

// Private-use and C1 control code points are what iconv gives for the user-defined areas and for
// stray bytes; they are nothing a terminal can draw.
bool drawable(char32_t u) {
  return u != kNone && !(u >= 0xE000 && u <= 0xF8FF) && !(u >= 0x80 && u <= 0x9F);
}

int columnsOf(char32_t u, locale_t utf8) {
  if (utf8 != static_cast<locale_t>(0)) {
    locale_t old = uselocale(utf8);
    int w = wcwidth(static_cast<wchar_t>(u));
    uselocale(old);
    return w;
  }
  // Without a UTF-8 locale: the East Asian wide blocks the code pages use.
  bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF && u != 0x303F) ||
              (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
              (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
              (u >= 0xFFE0 && u <= 0xFFE6);
  return wide ? 2 : 1;
}

void build(Table& t, int codePage) {
  const char* name = codePage == kGbk ? "CP936" : "CP950";
  iconv_t dec = iconv_open("UTF-32LE", name);
  iconv_t enc = iconv_open(name, "UTF-32LE");
  // Big5 C6A1-C8FE holds the Eten symbols (full-width brackets, quotes ...) that the text
  // routines write; Microsoft's table leaves them user-defined, Big5-HKSCS names them.
  iconv_t eten = codePage == kBig5 ? iconv_open("UTF-32LE", "BIG5-HKSCS") : (iconv_t)-1;
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (dec == (iconv_t)-1 || enc == (iconv_t)-1) {
    for (unsigned b = 0; b < 0x80; ++b) t.single[b] = b;
    return;
  }
  for (unsigned b = 0; b < 256; ++b) {
    unsigned char c = static_cast<unsigned char>(b);
    char32_t u = b < 0x80 ? b : decodeOne(dec, &c, 1);
    t.single[b] = b < 0x80 || drawable(u) ? u : kNone;
  }
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0; trail < 256; ++trail) {
      unsigned char pair[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
      char32_t u = decodeOne(dec, pair, 2);
      if (!drawable(u) && eten != (iconv_t)-1 && lead >= 0xC6 && lead <= 0xC8 && trail >= 0xA1) {
        u = decodeOne(eten, pair, 2);
      }
      if (!drawable(u)) continue;
      std::size_t i = (lead - 0x81) * 256 + trail;
      t.dbl[i] = u;
      t.dblWidth[i] = static_cast<signed char>(columnsOf(u, utf8));
      if (!t.reverse.count(u)) {
        // Where several byte pairs show the same character, input takes the one iconv chooses.
        std::string back = encodeOne(enc, u);
        t.reverse[u] = back.empty() ? std::string(pair, pair + 2) : back;
      }
    }
  }
  for (unsigned b = 0x80; b < 256; ++b)
    if (t.single[b] != kNone && !t.reverse.count(t.single[b]))
      t.reverse[t.single[b]] = std::string(1, static_cast<char>(b));
  if (utf8 != static_cast<locale_t>(0)) freelocale(utf8);
  if (eten != (iconv_t)-1) iconv_close(eten);
  iconv_close(enc);
  iconv_close(dec);
}

const Table& table(int codePage) {
  static Table big5, gbk;
  static std::once_flag big5Once, gbkOnce;
  if (codePage == kGbk) {
    std::call_once(gbkOnce, [] { build(gbk, kGbk); });
    return gbk;
  }
  std::call_once(big5Once, [] { build(big5, kBig5); });
  return big5;
}

void appendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | u >> 6);
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | u >> 12);
    out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | u >> 18);
    out += static_cast<char>(0x80 | (u >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

std::string utf8Of(char32_t u) {
  std::string s;
  appendUtf8(s, u);
  return s;
}

// Next code point of a UTF-8 text; an invalid or cut sequence yields kNone for one byte.
char32_t nextUtf8(std::string_view s, std::size_t& pos) {
  unsigned char c = static_cast<unsigned char>(s[pos]);
  if (c < 0x80) {
    ++pos;
    return c;
  }
  int n = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
  if (n == 0 || pos + n >= s.size()) {
    ++pos;
    return kNone;
  }
  char32_t u = c & (0x3F >> n);
  for (int i = 1; i <= n; ++i) {
    unsigned char t = static_cast<unsigned char>(s[pos + i]);
    if ((t & 0xC0) != 0x80) {
      ++pos;
      return kNone;
    }
    u = u << 6 | (t & 0x3F);
  }
  pos += n + 1;
  return u;
}

// The Unicode character of the character at pos (charLen bytes), kNone when unmapped.
char32_t decodeAt(const Table& t, std::string_view text, std::size_t pos, std::size_t len,
                  int* columns = nullptr) {
  unsigned char c = static_cast<unsigned char>(text[pos]);
  if (len == 1) {
    if (columns) *columns = 1;
    return t.single[c];
  }
  std::size_t i = (c - 0x81) * 256 + static_cast<unsigned char>(text[pos + 1]);
  if (columns) *columns = t.dblWidth[i];
  return t.dbl[i];
}

}  // namespace

int active() { return g_active.load(std::memory_order_relaxed); }

bool setActive(int codePage) {
  if (codePage != kBig5 && codePage != kGbk) return false;
  g_active.store(codePage, std::memory_order_relaxed);
  return true;
}

std::size_t charLen(std::string_view text, std::size_t pos) {
  return pos + 1 < text.size() && isLead(static_cast<unsigned char>(text[pos])) ? 2 : 1;
}

std::size_t cutPos(std::string_view text, std::size_t maxBytes) {
  if (maxBytes >= text.size()) return text.size();
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos + charLen(text, pos);
    if (next > maxBytes) break;
    pos = next;
  }
  return pos;
}

std::string fit(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, cutPos(text, width)));
  out.resize(width, ' ');
  return out;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (std::size_t pos = 0; pos < out.size(); pos += charLen(out, pos))
    if (out[pos] >= 'a' && out[pos] <= 'z') out[pos] = static_cast<char>(out[pos] - 'a' + 'A');
  return out;
}

std::size_t findChar(std::string_view text, char c, std::size_t from) {
  for (std::size_t pos = 0; pos < text.size(); pos += charLen(text, pos)) {
    std::size_t len = charLen(text, pos);
    if (pos >= from && len == 1 && text[pos] == c) return pos;
  }
  return std::string_view::npos;
}

int charKind(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  for (std::size_t p = 0; p < text.size(); p += charLen(text, p)) {
    std::size_t len = charLen(text, p);
    if (p == pos) return len == 2 ? 1 : 0;
    if (p + 1 == pos && len == 2) return 2;
  }
  return 0;
}

std::string toUtf8(std::string_view text, int codePage) {
  const Table& t = table(codePage);
  std::string out;
  out.reserve(text.size() * 3 / 2);
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t len = charLen(text, pos);
    char32_t u = decodeAt(t, text, pos, len);
    if (u == kNone) {
      for (std::size_t i = 0; i < len; ++i) appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, u);
    }
    pos += len;
  }
  return out;
}

std::string fromUtf8(std::string_view utf8, int codePage) {
  const Table& t = table(codePage);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t u = nextUtf8(utf8, pos);
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (auto it = t.reverse.find(u); it != t.reverse.end()) {
      out += it->second;
    } else {
      out += '?';
    }
  }
  return out;
}

std::vector<Cell> cells(std::string_view text, int codePage) {
  const Table& t = table(codePage);
  std::vector<Cell> out;
  out.reserve(text.size());
  const std::string replacement = utf8Of(kReplacement);
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t len = charLen(text, pos);
    int columns = 0;
    char32_t u = decodeAt(t, text, pos, len, &columns);
    bool control = u < 0x20 || u == 0x7F;  // kNone is neither
    if (u == kNone || control || columns < 1 || columns > 2) {
      // Nothing the terminal can draw safely (an unmapped code, a control byte that would act
      // on the terminal): one replacement character per byte keeps columns and bytes in step.
      for (std::size_t i = 0; i < len; ++i) out.push_back({replacement, false});
    } else if (len == 1) {
      out.push_back({utf8Of(u), false});
    } else if (columns == 2) {
      out.push_back({utf8Of(u), true});
      out.push_back({"", false});
    } else {
      out.push_back({utf8Of(u), false});
      out.push_back({" ", false});
    }
    pos += len;
  }
  return out;
}

// The Simplified twin made at build time for a text of the system's sources, or "" (generated).
std::string_view buildTimeTwin(std::string_view traditionalUtf8);

namespace {
struct Catalog {
  std::mutex lock;
  std::unordered_map<std::string, std::string> twins;        // Traditional UTF-8 -> Simplified
  std::unordered_map<std::string, std::string> converted[2];  // per code page: UTF-8 -> bytes
};
Catalog& catalog() {
  static Catalog c;
  return c;
}
}  // namespace

const std::string& tr(std::string_view utf8) {
  Catalog& c = catalog();
  int codePage = active();
  std::lock_guard<std::mutex> guard(c.lock);
  auto& done = c.converted[codePage == kGbk ? 1 : 0];
  std::string key(utf8);
  if (auto it = done.find(key); it != done.end()) return it->second;
  std::string text;
  if (codePage == kGbk) {
    auto twin = c.twins.find(key);
    std::string_view simplified = twin != c.twins.end() ? std::string_view(twin->second) : buildTimeTwin(key);
    text = fromUtf8(simplified.empty() ? utf8 : simplified, kGbk);
  } else {
    text = fromUtf8(utf8, kBig5);
  }
  // Entries are never removed, so the reference handed out stays valid for the process.
  return done.emplace(std::move(key), std::move(text)).first->second;
}

namespace {
// With replace false an existing twin stays (a twin given beside the text yields to addTwin).
void registerTwin(std::string_view traditionalUtf8, std::string_view simplifiedUtf8, bool replace) {
  Catalog& c = catalog();
  std::lock_guard<std::mutex> guard(c.lock);
  std::string key(traditionalUtf8);
  auto [twin, added] = c.twins.try_emplace(key, simplifiedUtf8);
  if (!added && !replace) return;
  twin->second = std::string(simplifiedUtf8);
  // A text already handed out under 936 changes in place: its reference stays valid.
  if (auto it = c.converted[1].find(key); it != c.converted[1].end())
    it->second = fromUtf8(simplifiedUtf8, kGbk);
}
}  // namespace

void addTwin(std::string_view traditionalUtf8, std::string_view simplifiedUtf8) {
  registerTwin(traditionalUtf8, simplifiedUtf8, true);
}

const std::string& tr(std::string_view traditionalUtf8, std::string_view simplifiedUtf8) {
  registerTwin(traditionalUtf8, simplifiedUtf8, false);
  return tr(traditionalUtf8);
}

}  // namespace cp
