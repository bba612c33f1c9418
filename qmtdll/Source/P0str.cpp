// Text routines with the shared text results, numerals and number checks.
#include "P0str.h"

#include <cmath>
#include <cstring>

#include "platform/codepage/codepage.h"

// Builds new texts from C strings, edits fixed-width buffers in place, spells amounts in Chinese
// numerals and checks identity and business numbers. A routine that answers in a ring first
// completes its own std::string and then hands it to put, which moves it into the next slot and
// returns that slot's storage, so the caller never frees it. The argument may be an earlier result
// because it has been read before the slot is overwritten. The adjusting and zero-filling routines
// write back exactly as many bytes as they read, so the terminator stays where it was.
char* qmt::ResultRing::put(std::string text) {
  std::string& slot = slot_[next_];
  next_ = (next_ + 1) % 8;
  slot = std::move(text);
  return slot.data();
}

namespace {

// Each thread owns its rings, so a result pointer must not outlive the thread that got it. The
// second ring keeps ltrim calls from using up the slots of the other routines.
thread_local qmt::ResultRing sharedResults;
thread_local qmt::ResultRing ltrimResults;

// Null becomes an empty view, so the routines that read through it need no null test of their own.
std::string_view view(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// Whether the text reads as one number to its end: blanks, a sign, digits with at most one
// point, nothing after.
bool isNumber(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  bool digit = false, point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      digit = true;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      // A trailing blank lands here too: "12 " is no number, while "  12" is one.
      return false;
    }
  }
  // A sign or a point alone is no number, but "-.5" and "5." both pass.
  return digit;
}

}  // namespace

char* space(int n) { return sharedResults.put(std::string(n > 0 ? n : 0, ' ')); }

// The buffer needs n + 1 bytes. A negative n counts as 0 and leaves an empty text.
char* space(char* buffer, int n) {
  if (!buffer) return buffer;
  if (n < 0) n = 0;
  std::memset(buffer, ' ', static_cast<std::size_t>(n));
  buffer[n] = '\0';
  return buffer;
}

char* space1(int n) { return sharedResults.put(std::string(n > 0 ? n : 0, '?')); }

char* replicate(const char* text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += view(text);
  return sharedResults.put(std::move(out));
}

char* descend(const char* text) {
  std::string out(view(text));
  // Larger bytes give smaller ones, so an ascending sort on the result runs downward: "A" (65)
  // becomes 94 and "B" (66) becomes 93. Bytes above 159 wrap around, 160 giving 255.
  for (char& c : out) c = static_cast<char>((159 - static_cast<unsigned char>(c)) & 0xFF);
  return sharedResults.put(std::move(out));
}

char* trim(const char* text) {
  std::string out(view(text));
  while (!out.empty() && (out.back() == ' ' || out.back() == '\r' || out.back() == '\n'))
    out.pop_back();
  return sharedResults.put(std::move(out));
}

char* ltrim(const char* text) {
  std::string_view s = view(text);
  std::size_t i = s.find_first_not_of(' ');
  return ltrimResults.put(std::string(i == std::string_view::npos ? std::string_view() : s.substr(i)));
}

char* sub_str(const char* text, int start, int length) {
  std::string_view s = view(text);
  // A start of 0 or less counts as 1.
  std::size_t begin = start > 1 ? static_cast<std::size_t>(start - 1) : 0;
  if (begin >= s.size() || length <= 0) return sharedResults.put("");
  // The start moves before the end is computed, so the length counts from the moved start. With a
  // double-byte character on bytes 1 and 2, start 2 and length 3 cover bytes 3 to 5, less a
  // character cut at the end.
  if (cp::charKind(s, begin) == 2) ++begin;
  std::size_t end = cp::cutPos(s, begin + static_cast<std::size_t>(length));
  return sharedResults.put(std::string(end > begin ? s.substr(begin, end - begin) : ""));
}

char* pic_num(const char* text, int decimals) {
  std::string s(view(text));
  if (s.find('*') != std::string::npos) return sharedResults.put("*");
  std::size_t len = s.size();
  std::size_t point;
  if (decimals < 0) {
    point = s.find('.');
    if (point == std::string::npos) point = len;
  } else if (decimals == 0) {
    point = len;  // no decimals: the point would stand after the last digit
  } else {
    // For "12345.67" with 2 decimals the length 8 gives index 5. A text too short for its decimals
    // gives 0, and then no separator is inserted.
    point = len > static_cast<std::size_t>(decimals) ? len - decimals - 1 : 0;
  }
  if (s.find_first_not_of(' ') == std::string::npos) {
    // A blank field still shows its point: six blanks with 2 decimals become three blanks, the
    // point and two blanks.
    if (point < len) s[point] = '.';
    return sharedResults.put(std::move(s));
  }
  if (!isNumber(s)) {
    std::string stars(len, '*');
    if (point < len && point != 0) stars[point] = '.';
    return sharedResults.put(std::move(stars));
  }
  // Walk left from the point; before every third character insert a separator, a blank where a
  // blank stands to its left, and a sign to its left moves into the new place.
  std::size_t idx = point;
  int count = 0;
  while (idx > 0) {
    --idx;
    // An insertion at idx shifts only what lies to its right, so idx and count go on over the
    // original characters.
    if (++count % 3 != 0) continue;
    if (idx == 0) break;
    char left = s[idx - 1];
    if (left == '-' || left == '+') {
      // "-123.00" first becomes "--123.00"; blanking the old sign then gives " -123.00", with the
      // sign next to its digit.
      s.insert(idx, 1, left);
      s[idx - 1] = ' ';
    } else {
      s.insert(idx, 1, left == ' ' ? ' ' : ',');
    }
  }
  return sharedResults.put(std::move(s));
}

int empty(const char* text) {
  std::string_view s = view(text);
  return s.find_first_not_of(' ') == std::string_view::npos ? 1 : 0;
}

void zro_str(char* text) {
  if (!text) return;
  std::string_view s(text);
  // Whole characters are stepped over, so the second byte of a double-byte character is never
  // tested as a blank.
  for (std::size_t pos = 0; pos < s.size(); pos += cp::charLen(s, pos))
    if (text[pos] == ' ') text[pos] = '0';
}

void zro_spc(char* text) {
  if (!text) return;
  std::string_view s(text);
  std::string zeros, rest;
  for (std::size_t pos = 0; pos < s.size();) {
    std::size_t len = cp::charLen(s, pos);
    if (len == 1 && s[pos] == ' ')
      zeros += '0';
    else
      rest += s.substr(pos, len);
    pos += len;
  }
  // "1 2 " becomes "0012": the other characters keep their order, and the length is unchanged.
  std::string out = zeros + rest;
  std::memcpy(text, out.data(), out.size());
}

char* l_adjust(char* text) {
  if (!text) return text;
  std::string s(text);
  std::size_t lead = s.find_first_not_of(' ');
  if (lead == std::string::npos || lead == 0) return text;
  std::string out = s.substr(lead) + std::string(lead, ' ');
  std::memcpy(text, out.data(), out.size());
  return text;
}

char* r_adjust(char* text) {
  if (!text) return text;
  std::string s(text);
  std::size_t last = s.find_last_not_of(' ');
  if (last == std::string::npos || last + 1 == s.size()) return text;
  // "ab  " has last = 1 and trail = 2, which gives "  ab".
  std::size_t trail = s.size() - last - 1;
  std::string out = std::string(trail, ' ') + s.substr(0, last + 1);
  std::memcpy(text, out.data(), out.size());
  return text;
}

void u4ncpy1(char* dst, const char* src, int size) {
  if (!dst || size <= 0) return;
  // dst needs size bytes. A null src is treated as an empty text, and src may overlap dst because
  // the result is complete before the copy.
  std::string out = cp::fit(view(src), static_cast<std::size_t>(size - 1));
  std::memcpy(dst, out.c_str(), out.size() + 1);
}

double round(double value, int, int decimals) {
  double m = std::pow(10.0, decimals);
  double scaled = value * m;
  double whole;
  // modf gives both parts the sign of the value, so a negative fraction never reaches one half:
  // -2.7 at 0 decimals splits into -2 and -0.7 and gives -2.
  double fraction = std::modf(scaled, &whole);
  // The scaled value carries the binary error of the decimal places (2.345 * 100 is
  // 234.4999...): a fraction within that error of one half counts as one half.
  double error = std::fabs(scaled) * 4e-16 + 1e-9;
  return (fraction + error >= 0.5 ? whole + 1 : whole) / m;
}

const char* tur_word(int digit) {
  static const char* const kTraditional[10] = {"零", "壹", "貳", "參", "肆",
                                               "伍", "陸", "柒", "捌", "玖"};
  static const char* const kSimplified[10] = {"零", "壹", "贰", "叁", "肆",
                                              "伍", "陆", "柒", "捌", "玖"};
  if (digit < 0 || digit > 9) return "  ";
  return cp::tr(kTraditional[digit], kSimplified[digit]).c_str();
}

std::string to_word(double value) {
  if (value < 0) return "";
  // The small addition lifts a value just below a whole number, so 99.9999999 reads as 100. Other
  // fractions are dropped.
  double whole = std::floor(value + 1e-6);
  // Below this limit a value has at most 16 digits, which is what digit holds and what the three
  // group words can name.
  if (whole >= 1e16) return "";
  long long v = static_cast<long long>(whole);
  if (v == 0) return tur_word(0);
  int digit[16] = {};
  int top = 0;
  for (int e = 0; v > 0; ++e, v /= 10) {
    digit[e] = static_cast<int>(v % 10);
    top = e;
  }
  // Places inside a group of four: 拾 佰 仟; the groups: 萬 億 兆.
  auto place = [](int e) -> const std::string& {
    static const char* const kPlace[3] = {"拾", "佰", "仟"};
    return cp::tr(kPlace[e % 4 - 1]);
  };
  auto group = [](int g) -> const std::string& {
    static const char* const kGroup[3][2] = {{"萬", "万"}, {"億", "亿"}, {"兆", "兆"}};
    return cp::tr(kGroup[g - 1][0], kGroup[g - 1][1]);
  };
  std::string out;
  // Only nonzero digits are visited, from the highest down. 10050 writes 壹 and 萬, skips two zeros,
  // writes one 零, then 伍 and 拾.
  for (int e = top;;) {
    out += tur_word(digit[e]);
    if (e % 4 != 0) out += place(e);
    else if (e > 0) out += group(e / 4);
    int next = e - 1;
    while (next >= 0 && digit[next] == 0) --next;
    // Leaving a group whose own word has not been written (its lowest place is zero) writes it.
    bool leavesGroup = e % 4 != 0 && e / 4 > 0 && (next < 0 || next / 4 < e / 4);
    // For 100000 the only digit stands at e = 5 and writes 壹拾. The place that would carry 萬 is
    // zero and never visited, so the word is added here.
    if (leavesGroup) out += group(e / 4);
    if (next < 0) break;
    // A run of zeros between two written digits gives a single 零, however long it is; zeros at the
    // end give none.
    if (next < e - 1) out += tur_word(0);
    e = next;
  }
  return out;
}

void to_word(char* dst, double value) {
  if (!dst) return;
  std::string out = to_word(value);
  // dst must hold the whole text and its terminator. It becomes empty when the value is negative
  // or too large.
  std::memcpy(dst, out.c_str(), out.size() + 1);
}

int chk_id(const char* id) {
  std::string_view s = view(id);
  if (s.size() < 10) return 1;
  // The two-digit values of the first letter, A to Z.
  static const int kLetter[26] = {10, 11, 12, 13, 14, 15, 16, 17, 34, 18, 19, 20, 21,
                                  22, 35, 23, 24, 25, 26, 27, 28, 29, 32, 30, 31, 33};
  if (s[0] < 'A' || s[0] > 'Z') return 1;
  if (s[1] != '1' && s[1] != '2') return 1;
  if (s[2] < '0' || s[2] > '3') return 1;
  for (int i = 1; i < 10; ++i)
    if (s[i] < '0' || s[i] > '9') return 1;
  int letter = kLetter[s[0] - 'A'];
  // "A123456789" has letter value 10, which adds 1 + 9 x 0 = 1. The next eight digits, weighted 8
  // down to 1, add 120, and the last digit 9 brings the sum to 130, so it is valid.
  int sum = letter / 10 + 9 * (letter % 10);
  for (int i = 1; i <= 8; ++i) sum += (9 - i) * (s[i] - '0');
  return (sum + (s[9] - '0')) % 10 == 0 ? 0 : 1;
}

int chk_pno(const char* number) {
  std::string_view s = view(number);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.size() != 8) return -1;
  for (char c : s)
    if (c < '0' || c > '9') return -1;
  static const int kWeight[8] = {1, 2, 1, 2, 1, 2, 4, 1};
  // Gives the digit sum repeated down to one digit: 18 becomes 9, and 28 becomes 1 by way of 10.
  auto reduce = [](int p) { return p == 0 ? 0 : 1 + (p - 1) % 9; };
  // The seventh digit is kept apart because it may count in two ways. "10000009" gives 1 + 9 = 10
  // and passes at once. "10000079" gives 10 + 1 = 11, which fails, and passes only by the second
  // test.
  int others = 0;
  for (int i = 0; i < 8; ++i)
    if (i != 6) others += reduce((s[i] - '0') * kWeight[i]);
  int seventh = reduce((s[6] - '0') * 4);
  if ((others + seventh) % 10 == 0) return 1;
  // A seventh digit 7 (4 x 7 = 28) may count as 1 or as 0.
  if (s[6] == '7' && others % 10 == 0) return 1;
  return -1;
}
