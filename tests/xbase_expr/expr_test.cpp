// xBase expressions on the records of real tables: the value, type and length of each case of
// one table, the error code and position of texts that do not parse, fields of a second table
// through alias->FIELD, and the cost of evaluating a key.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/xbase/d4all.h"
#include "tests/xbase_expr/fixture.h"

namespace {

const FIELD4INFO kFields[] = {
    {"NAME", 'C', 10, 0, 0}, {"CODE", 'C', 4, 0, 0},  {"BIG", 'C', 6, 0, 0},    {"AMT", 'N', 10, 2, 0},
    {"QTY", 'N', 6, 0, 0},   {"DAY", 'D', 8, 0, 0},   {"FLAG", 'L', 1, 0, 0},   {"NOTE", 'M', 10, 0, 0},
    {"CNT", 'I', 4, 0, 0},   {"RATE", 'B', 8, 2, 0},  {"PRICE", 'Y', 8, 4, 0},  {"STAMP", 'T', 8, 0, 0},
    {nullptr, 0, 0, 0, 0},
};

const FIELD4INFO kOtherFields[] = {
    {"KEY", 'C', 4, 0, 0},
    {"LABEL", 'C', 8, 0, 0},
    {"WORTH", 'N', 8, 1, 0},
    {nullptr, 0, 0, 0, 0},
};

void putLe32(char* p, int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
}

// Assigns "FIELD=value|FIELD=value" to the current record; a T value is "CCYYMMDDhhmmss".
void assignRecord(Data4* d4, const std::string& spec) {
  size_t at = 0;
  while (at < spec.size()) {
    size_t bar = spec.find('|', at);
    if (bar == std::string::npos) bar = spec.size();
    std::string item = spec.substr(at, bar - at);
    at = bar + 1;
    size_t eq = item.find('=');
    ASSERT_NE(eq, std::string::npos) << item;
    Field4* f = d4field(d4, item.substr(0, eq).c_str());
    ASSERT_NE(f, nullptr) << item;
    std::string v = item.substr(eq + 1);
    switch (f4type(f)) {
      case 'N': case 'F': case 'I': case 'B': case 'Y': f4assignDouble(f, std::strtod(v.c_str(), nullptr)); break;
      case 'M': f4memoAssign(f, v.c_str()); break;
      case 'T': {
        char* p = f4ptr(f);
        long day = date4long(v.substr(0, 8).c_str());
        int h = std::stoi(v.substr(8, 2)), m = std::stoi(v.substr(10, 2)), s = std::stoi(v.substr(12, 2));
        putLe32(p, static_cast<int32_t>(day));
        putLe32(p + 4, ((h * 60 + m) * 60 + s) * 1000);
        break;
      }
      default: f4assign(f, v.c_str());
    }
  }
}

class ExprTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    code4init(&cb);
    cb.logFile = dir.file("c4err.log");
    d4 = d4create(&cb, dir.file("T1").c_str(), kFields, nullptr);
    ASSERT_NE(d4, nullptr);
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(d4appendStart(d4, 0), 0);
      d4blank(d4);
      ASSERT_EQ(d4append(d4), 0);
    }
    ASSERT_EQ(d4go(d4, 2), 0);
  }
  void TearDown() override { code4initUndo(&cb); }

  TempFolder dir;
  Code4 cb;
  Data4* d4 = nullptr;
};

struct Case {
  const char* text;
  const char* record;  // field values on a blank record 2 of 3
  char type;
  int len;
  const char* value;  // expr4str; for 'N' the number
};

// The value of an expression on the current record, as the index and filters read it.
const Case kCases[] = {
    // "+" joins texts, "-" joins them with the left side's trailing blanks moved to the end
    {"NAME+CODE", "NAME=ab|CODE=x1", 'C', 14, "ab        x1  "},
    {"NAME-CODE", "NAME=ab|CODE=x1", 'C', 14, "abx1          "},
    {"NAME-CODE+'!'", "NAME=ab|CODE=x1", 'C', 15, "abx1          !"},
    // arithmetic binds as usual; division by zero gives 0, never infinity
    {"AMT+QTY*2", "AMT=12.5|QTY=3", 'N', 8, "18.5"},
    {"AMT/4-1", "AMT=10", 'N', 8, "1.5"},
    {"-AMT", "AMT=2.25", 'N', 8, "-2.25"},
    {"(AMT+1)*2", "AMT=1", 'N', 8, "4"},
    {"AMT/QTY", "AMT=1", 'N', 8, "0"},
    // "=" on texts: the left side begins with the right side, whose trailing blanks do not count
    {"NAME='ab'", "NAME=abc", 'L', 1, "T"},
    {"NAME='abc  '", "NAME=abc", 'L', 1, "T"},
    {"'ab'=NAME", "NAME=abc", 'L', 1, "F"},
    {"NAME=''", "NAME=abc", 'L', 1, "T"},
    {"NAME=PADR('abc',10)", "NAME=abc", 'L', 1, "T"},
    {"NAME='abd'", "NAME=abc", 'L', 1, "F"},
    // "==" is equality apart from trailing blanks
    {"NAME=='abc'", "NAME=abc", 'L', 1, "T"},
    {"NAME=='ab'", "NAME=abc", 'L', 1, "F"},
    {"NAME<>'ab'", "NAME=abc", 'L', 1, "F"},
    {"NAME#'x'", "NAME=abc", 'L', 1, "T"},
    {"NAME!='abc'", "NAME=abc", 'L', 1, "F"},
    // orderings compare unsigned bytes, up to the right side's length
    {"NAME<'abd'", "NAME=abc", 'L', 1, "T"},
    {"NAME>'ab'", "NAME=abc", 'L', 1, "F"},
    {"NAME>='ab'", "NAME=abc", 'L', 1, "T"},
    {"NAME<='abc'", "NAME=abc", 'L', 1, "T"},
    {"NAME>'abc'", "NAME=\xA4\x61", 'L', 1, "T"},
    {"AMT>=QTY", "AMT=3|QTY=3", 'L', 1, "T"},
    {"DAY<CTOD('12/20/26')", "DAY=20261219", 'L', 1, "T"},
    // "$" finds a text inside another, never starting on the trail byte of a double-byte character
    {"'bc'$NAME", "NAME=abcd", 'L', 1, "T"},
    {"'x'$NAME", "NAME=abcd", 'L', 1, "F"},
    {"'\x61\xA4'$BIG", "BIG=\xA4\x61\xA4\x62", 'L', 1, "F"},
    {"'\xA4\x62'$BIG", "BIG=\xA4\x61\xA4\x62", 'L', 1, "T"},
    // logical operators in any letter case
    {".NOT. FLAG", "FLAG=T", 'L', 1, "F"},
    {"!FLAG", "FLAG=F", 'L', 1, "T"},
    {"FLAG .AND. AMT>1", "FLAG=T|AMT=2", 'L', 1, "T"},
    {"FLAG .and. AMT>1", "FLAG=T|AMT=0", 'L', 1, "F"},
    {"FLAG .or. .F.", "FLAG=F", 'L', 1, "F"},
    {".T. .AND. .NOT. .F.", "", 'L', 1, "T"},
    {".NOT. NAME='a' .OR. FLAG", "NAME=abc|FLAG=F", 'L', 1, "F"},
    {"FLAG", "FLAG=T", 'L', 1, "T"},
    {"FLAG=.T.", "FLAG=T", 'L', 1, "T"},
    // date arithmetic around month, year and leap-day ends
    {"DAY+1", "DAY=20261231", 'D', 8, "20270101"},
    {"1+DAY", "DAY=20240228", 'D', 8, "20240229"},
    {"DAY+1", "DAY=21000228", 'D', 8, "21000301"},
    {"DAY+1", "DAY=20000228", 'D', 8, "20000229"},
    {"DAY-1", "DAY=20260301", 'D', 8, "20260228"},
    {"DAY-1", "DAY=20260101", 'D', 8, "20251231"},
    {"DAY-CTOD('12/01/26')", "DAY=20261219", 'N', 8, "18"},
    {"DAY", "", 'D', 8, "        "},
    // record functions (record 2 of 3, not deleted)
    {"DELETED()", "", 'L', 1, "F"},
    {".NOT. DELETED()", "", 'L', 1, "T"},
    {"RECNO()", "", 'N', 8, "2"},
    {"RECCOUNT()", "", 'N', 8, "3"},
    // dates as texts
    {"DTOS(DAY)", "DAY=20261219", 'C', 8, "20261219"},
    {"DTOS(DAY)", "", 'C', 8, "        "},
    {"DTOS(DAY+13)", "DAY=20261219", 'C', 8, "20270101"},
    {"DTOC(DAY)", "DAY=20261219", 'C', 8, "12/19/26"},
    {"DTOS(CTOD('02/29/24'))", "", 'C', 8, "20240229"},
    {"DTOS(CTOD('02/30/24'))", "", 'C', 8, "        "},
    {"YEAR(DAY)", "DAY=20261219", 'N', 8, "2026"},
    {"MONTH(DAY)", "DAY=20261219", 'N', 8, "12"},
    {"DAY(DAY)", "DAY=20261219", 'N', 8, "19"},
    {"YEAR(DAY)", "", 'N', 8, "0"},
    // STR: width 10 and no decimals unless given, rounding half away from zero, "*" on overflow
    {"STR(AMT)", "AMT=1234.56", 'C', 10, "      1235"},
    {"STR(AMT,8,1)", "AMT=1234.56", 'C', 8, "  1234.6"},
    {"STR(AMT,10,2)", "AMT=-5.5", 'C', 10, "     -5.50"},
    {"STR(2.675,5,2)", "", 'C', 5, " 2.68"},
    {"STR(-2.5)", "", 'C', 10, "        -3"},
    {"STR(123456,5)", "", 'C', 5, "*****"},
    {"STR(12.345,5,3)", "", 'C', 5, "12.35"},
    {"STR(0.5,3,1)", "", 'C', 3, "0.5"},
    {"STR(0.05,4,2)", "", 'C', 4, "0.05"},
    {"STR(-0.001,6,2)", "", 'C', 6, "  0.00"},
    {"STR(QTY,6)+'|'", "QTY=42", 'C', 7, "    42|"},
    {"VAL('  12.50abc')", "", 'N', 8, "12.5"},
    {"VAL('-3')", "", 'N', 8, "-3"},
    {"VAL('')", "", 'N', 8, "0"},
    {"VAL(STR(AMT,10,2))", "AMT=-7.25", 'N', 8, "-7.25"},
    // parts of texts, counted in bytes
    {"SUBSTR(NAME,2,3)", "NAME=abcdef", 'C', 3, "bcd"},
    {"SUBSTR(NAME,3)", "NAME=abcdef", 'C', 8, "cdef    "},
    {"SUBSTR(NAME,12,2)", "NAME=abcdef", 'C', 0, ""},
    {"SUBSTR(BIG,3,2)", "BIG=\xA4\x61\xA4\x62", 'C', 2, "\xA4\x62"},
    {"LEFT(NAME,2)", "NAME=abc", 'C', 2, "ab"},
    {"RIGHT(NAME,3)", "NAME=abc", 'C', 3, "   "},
    {"RIGHT(TRIM(NAME),2)", "NAME=abc", 'C', 2, "bc"},
    {"LEFT(NAME,20)", "NAME=abc", 'C', 10, "abc       "},
    // UPPER and LOWER change ASCII letters only, never the trail byte of a double-byte character
    {"UPPER(NAME)", "NAME=aBc", 'C', 10, "ABC       "},
    {"LOWER(NAME)", "NAME=aBc", 'C', 10, "abc       "},
    {"UPPER(BIG)", "BIG=\xA4\x61x", 'C', 6, "\xA4\x61X   "},
    {"UPPER(BIG)", "BIG=a\xA4\x61z", 'C', 6, "A\xA4\x61Z  "},
    {"LOWER(BIG)", "BIG=\x81\x41Q", 'C', 6, "\x81\x41q   "},
    {"UPPER(NAME)='ABC'", "NAME=abc", 'L', 1, "T"},
    // trimming keeps the length of the expression fixed: the key is padded to it
    {"TRIM(NAME)+'|'", "NAME=ab", 'C', 11, "ab|        "},
    {"RTRIM(NAME)+'|'", "NAME=ab", 'C', 11, "ab|        "},
    {"LTRIM('  a ')+'|'", "", 'C', 5, "a |  "},
    {"ALLTRIM('  a ')+'|'", "", 'C', 5, "a|   "},
    {"PADR(CODE,6)", "CODE=x1", 'C', 6, "x1    "},
    {"PADL(TRIM(CODE),6,'0')", "CODE=x1", 'C', 6, "0000x1"},
    {"PADR(NAME,2)", "NAME=abc", 'C', 2, "ab"},
    {"PADR(BIG,3)", "BIG=\xA4\x61\xA4\x62", 'C', 3, "\xA4\x61 "},
    {"SPACE(3)+'x'", "", 'C', 4, "   x"},
    {"IIF(FLAG,'yes','no')", "FLAG=T", 'C', 3, "yes"},
    {"IIF(FLAG,'yes','no')", "FLAG=F", 'C', 3, "no "},
    {"IIF(AMT>5,AMT,0)", "AMT=7", 'N', 8, "7"},
    {"IIF(FLAG,'T','F')", "FLAG=T", 'C', 1, "T"},
    // the key forms: texts as they are, dates as CCYYMMDD, DESCEND inverts every byte
    {"ASCEND(NAME)", "NAME=ab", 'C', 10, "ab        "},
    {"ASCEND(DAY)", "DAY=20261219", 'C', 8, "20261219"},
    {"DESCEND(CODE)", "CODE=AB", 'C', 4, "\xBE\xBD\xDF\xDF"},
    {"DESCEND(FLAG)", "FLAG=T", 'C', 1, "\xAB"},
    // other field types as the engine reads them
    {"CNT+1", "CNT=41", 'N', 8, "42"},
    {"RATE*2", "RATE=1.25", 'N', 8, "2.5"},
    {"PRICE", "PRICE=12.3456", 'N', 8, "12.3456"},
    {"LEFT(NOTE,6)", "NOTE=hello", 'C', 6, "hello "},
    {"'ell'$NOTE", "NOTE=hello", 'L', 1, "T"},
    // date-time conditions as the table dataset builds them
    {"STAMP>=DATETIME(2026,12,19,10,5,3) .and. STAMP<DATETIME(2026,12,19,10,5,4)", "STAMP=20261219100503", 'L', 1,
     "T"},
    {"STAMP<DATETIME(0,1,1)", "", 'L', 1, "T"},
    {"STAMP<DATETIME(0,1,1)", "STAMP=20261219100503", 'L', 1, "F"},
    {"STAMP", "STAMP=20261219100503", 'T', 8, "2026121910:05:03"},
    // search conditions: quoted pieces joined with "+", prefix searches, typed values
    {"NAME=\"it's\"", "NAME=it's", 'L', 1, "T"},
    {"NAME='a\"b'+\"'\"", "NAME=a\"b'", 'L', 1, "T"},
    {"LEFT(NAME,2)=\"ab\" .AND. QTY=0", "NAME=abc", 'L', 1, "T"},
    {"AMT=12.5 .AND. DTOS(DAY)=\" \"", "AMT=12.5", 'L', 1, "T"},
    {"UPPER(NAME)=\"ABC\"", "NAME=AbC", 'L', 1, "T"},
    // blanks and letter case in names
    {"  name + code  ", "NAME=ab|CODE=x1", 'C', 14, "ab        x1  "},
    {"str(amt, 5, 1)", "AMT=2", 'C', 5, "  2.0"},
};

std::string shown(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      out += b;
    }
  }
  return out;
}

TEST_F(ExprTest, CasesGiveTheirTypeLengthAndValue) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    d4blank(d4);
    assignRecord(d4, c.record);
    Expr4* e = expr4parse(d4, c.text);
    ASSERT_NE(e, nullptr) << error4code(&cb);
    EXPECT_EQ(expr4type(e), c.type);
    EXPECT_EQ(expr4len(e), c.len);
    EXPECT_EQ(expr4typeCB(e), c.type);
    EXPECT_EQ(expr4lenCB(e), c.len);
    if (c.type == 'N') {
      EXPECT_NEAR(expr4double(e), std::strtod(c.value, nullptr), 1e-9);
    } else {
      char* out = nullptr;
      int len = expr4vary(e, &out);
      ASSERT_GE(len, 0);
      std::string got(out, static_cast<size_t>(len));
      EXPECT_EQ(shown(got), shown(c.value));
      EXPECT_EQ(std::string(expr4str(e), static_cast<size_t>(len)), got);
      if (c.type == 'C') {
        EXPECT_EQ(len, c.len);
      }
    }
    if (c.type == 'L') {
      EXPECT_EQ(expr4true(e), c.value[0] == 'T' ? 1 : 0);
    }
    EXPECT_STREQ(expr4source(e), c.text);
    EXPECT_EQ(expr4data(e), d4);
    expr4free(e);
  }
  EXPECT_EQ(error4code(&cb), 0);
}

// Numbers as text (what a report or a saved expression value shows): the field's own width and
// decimals, or those of the parts of the expression.
TEST_F(ExprTest, NumbersShowInTheirDisplayWidth) {
  struct {
    const char* text;
    const char* shown;
  } cases[] = {{"AMT", "     12.50"}, {"QTY", "     3"}, {"AMT+QTY", "     15.50"}, {"VAL('7.125')", "      7.13"},
               {"RECNO()", "         2"}, {"-QTY", "    -3"}, {"QTY*400000", "******"}};
  d4blank(d4);
  assignRecord(d4, "AMT=12.5|QTY=3");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Expr4* e = expr4parse(d4, c.text);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(expr4str(e), c.shown);
    expr4free(e);
  }
}

TEST_F(ExprTest, DeletedAndTodayFollowTheRecordAndTheClock) {
  Expr4* del = expr4parse(d4, "DELETED()");
  Expr4* live = expr4parse(d4, ".NOT. DELETED()");
  Expr4* today = expr4parse(d4, "DTOS(DATE())");
  ASSERT_TRUE(del && live && today);
  EXPECT_EQ(expr4true(del), 0);
  d4delete(d4);
  EXPECT_EQ(expr4true(del), 1);
  EXPECT_EQ(expr4true(live), 0);
  d4recall(d4);
  EXPECT_EQ(expr4true(live), 1);
  char d8[9] = {};
  date4today(d8);
  EXPECT_EQ(std::string(expr4str(today)), std::string(d8));
  EXPECT_EQ(expr4true(today), e4result);  // not a logical expression
  cb.errorCode = 0;
  expr4free(del);
  expr4free(live);
  expr4free(today);
}

// ASCEND and DESCEND of numbers give 8-byte texts that sort as the numbers do, and backwards.
TEST_F(ExprTest, NumericKeyFormsSortAsTheNumbers) {
  Expr4* up = expr4parse(d4, "ASCEND(AMT)");
  Expr4* down = expr4parse(d4, "DESCEND(AMT)");
  ASSERT_TRUE(up && down);
  EXPECT_EQ(expr4len(up), 8);
  const double values[] = {-9999.99, -12.5, -0.01, 0, 0.01, 1, 12.5, 99999.99};
  std::string prevUp, prevDown;
  for (double v : values) {
    SCOPED_TRACE(v);
    f4assignDouble(d4field(d4, "AMT"), v);
    char* out = nullptr;
    ASSERT_EQ(expr4vary(up, &out), 8);
    std::string u(out, 8);
    ASSERT_EQ(expr4vary(down, &out), 8);
    std::string d(out, 8);
    if (!prevUp.empty()) {
      EXPECT_LT(std::memcmp(prevUp.data(), u.data(), 8), 0);
      EXPECT_GT(std::memcmp(prevDown.data(), d.data(), 8), 0);
    }
    prevUp = u;
    prevDown = d;
  }
  expr4free(up);
  expr4free(down);
}

struct BadText {
  const char* text;
  int code;
  int pos;
};

// Texts that do not parse: no expression, the error in the instance, and where it was found.
const BadText kBad[] = {
    {"", e4complete, 0},
    {"NAME+", e4complete, 5},
    {"FOO", e4fieldName, 0},
    {"NAME+FOO", e4fieldName, 5},
    {"XYZ->NAME", e4dataName, 0},
    {"T2->NOPE", e4fieldName, 4},
    {"FOOBAR(1)", e4unrecFunction, 0},
    {"NAME+FOOBAR()", e4unrecFunction, 5},
    {"STR()", e4numParms, 0},
    {"SUBSTR(NAME)", e4numParms, 0},
    {"DELETED(1)", e4numParms, 0},
    {"(NAME", e4rightMissing, 5},
    {"STR(AMT,10", e4rightMissing, 10},
    {"STR(AMT 10)", e4commaExpected, 8},
    {"NAME+AMT", e4typeSub, 4},
    {"UPPER(AMT)", e4typeSub, 6},
    {".NOT. NAME", e4typeSub, 0},
    {"AMT .AND. FLAG", e4typeSub, 4},
    {"FLAG < .T.", e4typeSub, 5},
    {"IIF(FLAG,'a',1)", e4typeSub, 13},
    {"DAY*2", e4typeSub, 3},
    {"STR(AMT,QTY)", e4notConstant, 8},
    {"PADR(NAME,QTY)", e4notConstant, 10},
    {"NAME @ CODE", e4unrecOperator, 5},
    {"NAME CODE", e4unrecOperator, 5},
    {"NAME)", e4unrecOperator, 4},
    {"'abc", e4unrecValue, 0},
    {")", e4unrecValue, 0},
    {"NAME+.X.", e4unrecValue, 5},
    {"STR(AMT,300)", e4lengthErr, 8},
};

TEST_F(ExprTest, BadTextsGiveTheirErrorAndPosition) {
  Data4* other = d4create(&cb, dir.file("T2").c_str(), kOtherFields, nullptr);
  ASSERT_NE(other, nullptr);
  for (int report = 0; report < 2; ++report) {
    code4errExpr(&cb, report);
    for (const BadText& b : kBad) {
      SCOPED_TRACE(b.text);
      cb.errorCode = 0;
      EXPECT_EQ(expr4parse(d4, b.text), nullptr);
      EXPECT_EQ(error4code(&cb), b.code);
      EXPECT_EQ(expr4errorPos(&cb), b.pos);
    }
  }
  cb.errorCode = 0;
  EXPECT_EQ(expr4parse(nullptr, "NAME"), nullptr);
  EXPECT_EQ(expr4parse(d4, nullptr), nullptr);
  cb.errorCode = 0;
}

// Whatever is typed as a filter parses to an expression or an error, never a crash: deep
// nesting and long chains are refused, random texts evaluate safely when they parse.
TEST_F(ExprTest, AnyTextParsesOrFailsSafely) {
  std::string deep(5000, '(');
  deep += "1" + std::string(5000, ')');
  EXPECT_EQ(expr4parse(d4, deep.c_str()), nullptr);
  EXPECT_EQ(error4code(&cb), e4overflow);
  cb.errorCode = 0;
  std::string nots;
  for (int i = 0; i < 5000; ++i) nots += "!";
  EXPECT_EQ(expr4parse(d4, (nots + "FLAG").c_str()), nullptr);
  cb.errorCode = 0;
  std::string sum = "1";
  for (int i = 0; i < 5000; ++i) sum += "+1";
  EXPECT_EQ(expr4parse(d4, sum.c_str()), nullptr);
  EXPECT_EQ(error4code(&cb), e4overflow);
  cb.errorCode = 0;
  std::string names = "NAME";
  for (int i = 0; i < 2000; ++i) names += "+NAME";
  Expr4* wide = expr4parse(d4, names.c_str());  // one joining node, however many parts
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(expr4len(wide), 20010);
  expr4free(wide);

  const char* pieces[] = {"NAME", "AMT", "DAY", "FLAG", "NOTE", "STAMP", "T2->KEY", "'a'", "\"\xA4\"", "12.5",
                          ".T.", "(", ")", ",", "+", "-", "*", "/", "=", "==", "<>", "#", "<", ">=", "$",
                          ".AND.", ".OR.", ".NOT.", "!", "STR(", "SUBSTR(", "UPPER(", "IIF(", "DTOS(", "CTOD(",
                          "DATETIME(", "PADR(", "DESCEND(", "VAL(", "YEAR(", "LEFT(", "-1e308", "99999999999",
                          "'", "->", "@", " "};
  code4errExpr(&cb, 0);
  d4blank(d4);
  assignRecord(d4, "NAME=\xA4\x61\xA4|AMT=-3.5|DAY=20261231|FLAG=T|NOTE=memo|STAMP=20261219100503");
  unsigned seed = 12345;
  int parsed = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    int parts = 1 + static_cast<int>(seed % 9);
    for (int k = 0; k < parts; ++k) {
      seed = seed * 1103515245u + 12345u;
      text += pieces[(seed >> 8) % (sizeof pieces / sizeof pieces[0])];
    }
    cb.errorCode = 0;
    Expr4* e = expr4parse(d4, text.c_str());
    if (e == nullptr) {
      EXPECT_LT(error4code(&cb), 0) << text;
      EXPECT_GE(expr4errorPos(&cb), 0) << text;
      EXPECT_LE(expr4errorPos(&cb), static_cast<int>(text.size())) << text;
      continue;
    }
    ++parsed;
    char* out = nullptr;
    int len = expr4vary(e, &out);
    EXPECT_GE(len, 0) << text;
    if (expr4type(e) == 'C') {
      EXPECT_EQ(len, expr4len(e)) << text;
    }
    expr4double(e);
    expr4free(e);
  }
  EXPECT_GT(parsed, 100);
  cb.errorCode = 0;
}

TEST_F(ExprTest, AliasFieldsReadTheOtherTablesCurrentRecord) {
  Data4* other = d4create(&cb, dir.file("T2").c_str(), kOtherFields, nullptr);
  ASSERT_NE(other, nullptr);
  const char* labels[] = {"one", "two"};
  for (const char* l : labels) {
    ASSERT_EQ(d4appendStart(other, 0), 0);
    d4blank(other);
    f4assign(d4field(other, "KEY"), "K");
    f4assign(d4field(other, "LABEL"), l);
    f4assignDouble(d4field(other, "WORTH"), std::strlen(l) * 1.5);
    ASSERT_EQ(d4append(other), 0);
  }
  d4blank(d4);
  f4assign(d4field(d4, "CODE"), "C1");
  Expr4* e = expr4parse(d4, "CODE+T2->KEY+t2->LABEL");
  Expr4* n = expr4parse(d4, "T2->WORTH*2 + AMT");
  Expr4* c = expr4parse(d4, "T2->LABEL='tw' .AND. RECNO()=2");
  ASSERT_TRUE(e && n && c);
  EXPECT_EQ(expr4len(e), 16);
  ASSERT_EQ(d4go(other, 1), 0);
  EXPECT_EQ(std::string(expr4str(e)), "C1  K   one     ");
  EXPECT_EQ(expr4true(c), 0);
  ASSERT_EQ(d4go(other, 2), 0);
  EXPECT_EQ(std::string(expr4str(e)), "C1  K   two     ");
  EXPECT_DOUBLE_EQ(expr4double(n), 9.0);
  EXPECT_EQ(expr4true(c), 1);  // RECNO() is the expression's own table's
  expr4free(e);
  expr4free(n);
  expr4free(c);
}

// The index evaluates its keys on every append: a key of four fields and the usual filter give
// the same result however often they are evaluated on one record (their cost is measured by the
// benchmarks, not here).
TEST_F(ExprTest, KeyOfFourFieldsEvaluatesTheSameEveryTime) {
  const FIELD4INFO mio[] = {{"IO_C", 'C', 1, 0, 0},   {"WAY_C", 'C', 1, 0, 0}, {"MIO_NO", 'C', 10, 0, 0},
                            {"SEQ_NO", 'C', 2, 0, 0}, {"MIO_DAY", 'C', 8, 0, 0}, {nullptr, 0, 0, 0, 0}};
  Data4* t = d4create(&cb, dir.file("MIO").c_str(), mio, nullptr);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(d4appendStart(t, 0), 0);
  d4blank(t);
  assignRecord(t, "IO_C=2|WAY_C=A|MIO_NO=A123456789|SEQ_NO=01");
  Expr4* key = expr4parse(t, "IO_C+WAY_C+MIO_NO+SEQ_NO");
  Expr4* filter = expr4parse(t, ".NOT. DELETED()");
  ASSERT_TRUE(key && filter);
  EXPECT_EQ(std::string(expr4str(key)), "2AA12345678901");
  for (int i = 0; i < 100000; ++i) {
    char* out = nullptr;
    ASSERT_EQ(expr4vary(key, &out), 14);
    ASSERT_EQ(std::string(out, 14), "2AA12345678901");
    ASSERT_EQ(expr4true(filter), 1);
  }
  expr4free(key);
  expr4free(filter);
}

}  // namespace
