// The engine's files against independent readers: Debian's python3-dbfread and python3-dbf read
// what the engine writes, and the engine reads what python3-dbf writes (dBASE III with .DBT,
// FoxPro and Visual FoxPro with .FPT).
#include "fixture.h"

namespace {

// Big5 bytes of "中文" and "備註"
const char kZhongwen[] = "\xa4\xa4\xa4\xe5";
// Both words are two characters of two bytes, so lengths in the engine count four bytes where
// Python counts two characters.
const char kBeizhu[] = "\xb3\xc6\xb5\xf9";

// Runs the script from a file and gives back its output. Error output is merged in, so a Python
// traceback shows up in the failure message. A failed run doesn't stop the test, and the caller's
// comparison still follows.
std::string python(const TempFolder& tmp, const std::string& script) {
  writeFile(tmp.path("script.py"), script);
  int status = 0;
  std::string out = run("/usr/bin/python3 " + tmp.path("script.py") + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

}  // namespace

// Writes three rows with differing values plus a deleted one, closes the table, and lets each
// reader print it as text to compare with what was assigned.
TEST_F(TableTest, EveryFieldTypeWrittenByTheEngineReadsTheSameInDbfreadAndDbf) {
  // nullable fields first: python3-dbf numbers null bits by field position, Visual FoxPro by
  // nullable field; for leading fields the two agree
  const FIELD4INFO info[] = {{"QTY", 'I', 4, 0, 1},   {"NAME", 'C', 10, 0, 0}, {"AMT", 'N', 10, 2, 0},
                             {"RATE", 'F', 8, 3, 0},  {"DAY", 'D', 8, 0, 0},   {"OK", 'L', 1, 0, 0},
                             {"NOTE", 'M', 10, 0, 0}, {"DBL", 'B', 8, 2, 0},   {"CUR", 'Y', 8, 4, 0},
                             {"WHEN", 'T', 8, 0, 0},  {nullptr, 0, 0, 0, 0}};
  Data4* d4 = d4create(&cb, p("ALL").c_str(), info, nullptr);
  ASSERT_NE(d4, nullptr);
  auto f = [&](const char* n) { return d4field(d4, n); };
  for (int i = 0; i < 3; ++i) {
    d4appendStart(d4, 0);
    d4blank(d4);
    // QTY becomes -7, null and -21 over the three rows.
    if (i == 1) f4assignNull(f("QTY"));
    else f4assignLong(f("QTY"), -7 * (i + 1));
    f4assign(f("NAME"), i == 0 ? "abc" : (std::string(kZhongwen) + "x").c_str());
    // Gives 0, -12.345 and -24.69. With two decimals the middle one is stored as -12.35, which
    // both readers must show.
    f4assignDouble(f("AMT"), -12.345 * i);
    f4assignDouble(f("RATE"), 1.5);
    // The empty string leaves the third date blank, which the readers report as None or null, not
    // as an error.
    f4assign(f("DAY"), i == 2 ? "" : "20240229");
    f4assign(f("OK"), i == 1 ? "F" : "T");
    f4memoAssign(f("NOTE"), i == 0 ? "hello memo" : (std::string(kBeizhu) + "\nline 2").c_str());
    f4assignDouble(f("DBL"), 3.25 * i);
    f4assignDouble(f("CUR"), 12.3456 + i);
    f4assign(f("WHEN"), "2024013112:30:45");
    ASSERT_EQ(d4append(d4), 0);
  }
  // dbfread passes over deleted records by default, so its expected text has three rows, while dbf
  // lists the fourth with True in front.
  d4appendBlank(d4);  // a deleted fourth record
  d4delete(d4);
  // Closing comes before the scripts run, so that records and memos are in the files when another
  // process reads them.
  ASSERT_EQ(d4close(d4), 0);

  // Strict decoding makes a wrong byte raise an error instead of being replaced. The printed
  // encoding is what dbfread took from the table itself, and the hidden _NullFlags column is left
  // out of the comparison.
  std::string got = python(tmp, "import dbfread\n"
                                "t = dbfread.DBF('" + p("ALL.dbf") + "', char_decode_errors='strict')\n"
                                "print(t.encoding)\n"
                                "for r in t:\n"
                                "    print('|'.join(repr(v) for k, v in r.items() if k != '_NullFlags'))\n");
  EXPECT_EQ(got,
            "cp950\n"
            "-7|'abc'|0.0|1.5|datetime.date(2024, 2, 29)|True|'hello memo'|0.0|Decimal('12.3456')|"
            "datetime.datetime(2024, 1, 31, 12, 30, 45)\n"
            // dbfread does not read null flags: the null integer shows its stored 0
            "0|'中文x'|-12.35|1.5|datetime.date(2024, 2, 29)|False|'備註\\nline 2'|3.25|Decimal('13.3456')|"
            "datetime.datetime(2024, 1, 31, 12, 30, 45)\n"
            "-21|'中文x'|-24.69|1.5|None|True|'備註\\nline 2'|6.5|Decimal('14.3456')|"
            "datetime.datetime(2024, 1, 31, 12, 30, 45)\n");

  // Character values are stripped because dbf returns them padded to the field width. Both of its
  // empty values, None and Null, print as null.
  got = python(tmp, "import dbf\n"
                    "t = dbf.Table('" + p("ALL.dbf") + "')\n"
                    "t.open(dbf.READ_ONLY)\n"
                    "print(t.codepage.name, len(t))\n"
                    "for r in t:\n"
                    "    v = [r[i] for i in range(len(t.field_names))]\n"
                    "    v = [x.strip() if isinstance(x, str) else x for x in v]\n"
                    "    print(dbf.is_deleted(r), '|'.join('null' if x is None or x is dbf.Null else repr(x) for x in v))\n");
  // The length of 4 includes the deleted record. Here the second QTY is null, as dbf does read the
  // null flags, but in the blank fourth row it is a plain 0.
  EXPECT_EQ(got,
            "cp950 4\n"
            "False -7|'abc'|0.0|1.5|datetime.date(2024, 2, 29)|True|'hello memo'|0.0|Decimal('12.3456')|"
            "datetime.datetime(2024, 1, 31, 12, 30, 45)\n"
            "False null|'中文x'|-12.35|1.5|datetime.date(2024, 2, 29)|False|'備註\\nline 2'|3.25|Decimal('13.3456')|"
            "datetime.datetime(2024, 1, 31, 12, 30, 45)\n"
            "False -21|'中文x'|-24.69|1.5|null|True|'備註\\nline 2'|6.5|Decimal('14.3456')|"
            "datetime.datetime(2024, 1, 31, 12, 30, 45)\n"
            "True 0|''|null|null|null|null|''|0.0|Decimal('0.0000')|null\n");
}

TEST_F(TableTest, MemoTablesWrittenByDbfReadTheSameInTheEngine) {
  // The output isn't needed; the helper itself checks that the script succeeded. It writes one
  // table for each of the three formats, with equal rows.
  python(tmp, "import dbf\n"
              "for kind in ('db3', 'fp', 'vfp'):\n"
              "    t = dbf.Table('" + tmp.dir + "/py_%s' % kind, 'name C(10); note M; amt N(8,2)',"
              " dbf_type=kind, codepage='cp950')\n"
              "    t.open(dbf.READ_WRITE)\n"
              "    t.append(('abc', 'first memo\\nline two', 1.5))\n"
              "    t.append(('中文', '中文備註' * 50, -2.25))\n"
              "    t.append(('', '', 0))\n"
              "    t.close()\n");
  std::string zhBei = std::string(kZhongwen) + kBeizhu;
  // Four characters repeated 50 times make 400 bytes in Big5, the length the long memo must have.
  std::string long50;
  for (int i = 0; i < 50; ++i) long50 += zhBei;
  for (const char* kind : {"db3", "fp", "vfp"}) {
    SCOPED_TRACE(kind);
    cb.readOnly = 1;  // a dBASE III memo file is read only anyway
    // The script names its files in lower case, such as py_db3, and the engine is asked for
    // PY_db3.
    Data4* d4 = d4open(&cb, p(std::string("PY_") + kind).c_str());
    ASSERT_NE(d4, nullptr) << log();
    ASSERT_EQ(d4recCount(d4), 3);
    Field4* name = d4field(d4, "NAME");
    Field4* note = d4field(d4, "NOTE");
    Field4* amt = d4field(d4, "AMT");
    d4top(d4);
    EXPECT_STREQ(f4str(name), "abc       ");
    EXPECT_STREQ(f4memoStr(note), "first memo\nline two");
    EXPECT_DOUBLE_EQ(f4double(amt), 1.5);
    d4skip(d4, 1);
    // Four bytes of text and six blanks fill the ten bytes of NAME; padding counts bytes, not
    // characters.
    EXPECT_EQ(std::string(f4str(name)), std::string(kZhongwen) + "      ");
    EXPECT_EQ(std::string(f4memoStr(note), f4memoLen(note)), long50);
    EXPECT_DOUBLE_EQ(f4double(amt), -2.25);
    d4skip(d4, 1);
    // A memo never filled reads as length 0 in all three formats.
    EXPECT_EQ(f4memoLen(note), 0u);
    d4close(d4);
  }
  // None of the three opens and reads may have logged anything, even where the values came out
  // right.
  EXPECT_EQ(log(), "");
}
