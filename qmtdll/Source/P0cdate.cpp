// Cdate: the stored form through the engine's date calls, the shown Republic-of-China form and
// the pictures of document numbers.
#include "P0cdate.h"

#include <cstdio>
#include <cstring>

#include "P0traday.h"
#include "platform/codepage/codepage.h"
#include "platform/xbase/d4all.h"

namespace {

std::string twoDigitText(int n) {
  // Wraps any value into 00..99: 105 gives "05" and -3 gives "97", so both digits are always in
  // range.
  n = (n % 100 + 100) % 100;
  return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

}  // namespace

Cdate::Cdate() = default;

Cdate::Cdate(const char* ccyymmdd) { assign(ccyymmdd); }

void Cdate::assign(const char* ccyymmdd) {
  std::string text = ccyymmdd ? ccyymmdd : "";
  // Short text is padded with blanks and longer text cut, so date_ holds eight characters and the
  // later substr calls at 4 and 6 stay in range.
  text.resize(8, ' ');
  date_ = text.substr(0, 8);
}

void Cdate::assign(long julian) {
  char d[9] = {};
  date4assign(d, julian);
  date_.assign(d, 8);
}

void Cdate::init(const char* value, const char* picture) {
  if (!value || !picture) {
    date_.assign(8, ' ');
    return;
  }
  std::string v = value;
  std::size_t plen = std::strlen(picture);
  for (std::size_t i = 0; i < plen;) {
    std::size_t run = 1;
    while (i + run < plen && picture[i + run] == picture[i]) ++run;
    char p = picture[i];
    // Blanks standing under a numeric part of the picture become zeros before the engine reads
    // them: "95/ 3/ 7" with "YY/MM/DD" is read as "95/03/07". A run of three or more M is left as
    // it is.
    bool digits = p == 'C' || p == 'Y' || p == 'D' || (p == 'M' && run <= 2);
    for (std::size_t k = i; digits && k < i + run && k < v.size(); ++k)
      if (v[k] == ' ') v[k] = '0';
    i += run;
  }
  char d[9] = {};
  date4init(d, v.c_str(), picture);
  date_.assign(d, 8);
}

void Cdate::today() { assign(qmt::today().c_str()); }

// Any stored text whose day number is not positive counts as blank, not just eight spaces.
bool Cdate::isBlank() const { return date4long(date_.c_str()) <= 0; }

Cdate::operator long() const { return date4long(date_.c_str()); }

Cdate& Cdate::operator+=(long n) {
  long j = *this;
  // A date without a positive day number stays unchanged; a sum that falls to zero or below is
  // stored as day number 0.
  if (j > 0) assign(j + n > 0 ? j + n : 0L);
  return *this;
}

Cdate& Cdate::operator-=(long n) { return *this += -n; }

int Cdate::year() const { return isBlank() ? 0 : date4year(date_.c_str()); }
int Cdate::month() const { return isBlank() ? 0 : date4month(date_.c_str()); }
int Cdate::day() const { return isBlank() ? 0 : date4day(date_.c_str()); }
int Cdate::dow() const { return date4dow(date_.c_str()); }

// Reads two-digit years at offset 0, months at 3 and days at 6, whatever separates them. The two
// flags supply the century that two digits cannot carry, and beforeEra wins over hundred. Both are
// kept even when the text turns out blank. Month and day are stored unchecked.
void Cdate::cAssign(const char* text, int hundred, int beforeEra) {
  hundred_ = hundred;
  beforeEra_ = beforeEra;
  std::string t = text ? text : "";  // a copy: the text may be out_
  if (t.empty() || t[0] == ' ') {
    date_.assign(8, ' ');
    return;
  }
  t.resize(8, ' ');
  int yy = qmt::twoDigits(t.c_str());
  int year;
  if (yy < 0) {
    date_.assign(8, ' ');
    return;
  }
  if (beforeEra) {
    year = qmt::yearOfYy(yy, 1);
  } else if (hundred && cp::active() != cp::kGbk) {
    // Year 100 + yy of the era is 1911 + 100 + yy: "05" gives 2016.
    year = 2011 + yy;
  } else {
    year = qmt::yearOfYy(yy);
  }
  char y4[5];
  std::snprintf(y4, sizeof y4, "%04d", year < 0 ? 0 : year % 10000);
  date_ = std::string(y4) + t.substr(3, 2) + t.substr(6, 2);
}

// Besides the text, this sets hundred_ and beforeEra_, except when it returns blanks, which leaves
// them as they were. The pointer refers to out_ and holds only until the next call that rewrites
// it.
const char* Cdate::cFormat() {
  // An invalid stored date still shows what is stored; only no date or day 00 shows blanks.
  if (date4year(date_.c_str()) <= 0 || date_.substr(6, 2) == "00") {
    out_.assign(8, ' ');
    return out_.c_str();
  }
  int year = date4year(date_.c_str());
  int yy;
  if (cp::active() == cp::kGbk) {
    hundred_ = 0;
    beforeEra_ = year < 2000;
    yy = beforeEra_ ? 2000 - year : year - 2000;
  } else if (year < 1912) {
    beforeEra_ = 1;
    hundred_ = 0;
    // There is no year 0: 1911 is shown as 01 before the era, and 1912 as 01 of it.
    yy = 1912 - year;
  } else {
    beforeEra_ = 0;
    yy = year - 1911;
    hundred_ = yy >= 100;
    if (hundred_) yy -= 100;
  }
  out_ = twoDigitText(yy) + "/" + date_.substr(4, 2) + "/" + date_.substr(6, 2);
  return out_.c_str();
}

const char* Cdate::cFormat(const char* picture) {
  std::string pict = picture ? picture : "";
  if (pict.find("CC") != std::string::npos) {
    std::string out(pict.size() + 16, '\0');
    date4format(date_.c_str(), out.data(), pict.c_str());
    out.resize(std::strlen(out.c_str()));
    out_ = out;
    return out_.c_str();
  }
  static const char kPattern[] = "CYY/MM/DDA";
  // Must run before hundred_ is read below, since cFormat sets it. For 7 March 2016 outside the
  // GBK code page, internal starts "105/03/07", so the picture "CYYMMDD" gives "1050307".
  std::string shown = cFormat();
  std::string internal(10, ' ');
  if (shown[0] != ' ') {
    int year = date4year(date_.c_str());
    internal[0] = hundred_ ? '1' : ' ';
    internal.replace(1, 8, shown);
    if (year < 1991) {
      internal[9] = '!';
    } else {
      y4itoa(year - 1991, &internal[9], 1);
    }
  }
  std::string out;
  for (std::size_t i = 0; i < pict.size() && out.size() < 8;) {
    char c = pict[i];
    const char* at = c == '/' ? nullptr : std::strchr(kPattern, c);
    if (at == nullptr) {
      out += c;
      ++i;
      continue;
    }
    // A run of one letter takes the characters of that letter's run in the pattern in order.
    std::size_t from = static_cast<std::size_t>(at - kPattern);
    std::size_t k = 0;
    while (i < pict.size() && pict[i] == c && out.size() < 8) {
      // A run longer than the pattern's own is filled with blanks: "MMM" in March gives "03" and a
      // blank.
      std::size_t place = from + k;
      out += place < 10 && kPattern[place] == c ? internal[place] : ' ';
      ++k;
      ++i;
    }
  }
  out_ = out;
  return out_.c_str();
}

void Cdate::eAssign(const char* text, const char* picture, int century) {
  init(text, picture);
  int year = date4year(date_.c_str());
  // With century set, a year before 2000 keeps its last two digits and moves to 20xx: 1916 becomes
  // 2016.
  if (century && !isBlank() && year < 2000) {
    char y4[5];
    std::snprintf(y4, sizeof y4, "%04d", 2000 + year % 100);
    std::string moved = std::string(y4) + date_.substr(4);
    if (date4long(moved.c_str()) > 0) date_ = moved;  // 29 February may not move
  }
}

const char* Cdate::getWek() {
  static const char* const kDays[7] = {"日", "一", "二", "三", "四", "五", "六"};
  int d = dow();
  // Day numbers start at 1 for Sunday; 0 means no weekday and must not reach the table as index
  // -1.
  out_ = d == 0 ? std::string("  ") : cp::tr(kDays[d - 1]);
  return out_.c_str();
}
