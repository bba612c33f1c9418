// Tables through the engine's calls: names, positioning, record buffer, field values, null flags,
// memo fields, pack and zap.
#include <cmath>
#include <cstring>
#include <functional>

#include "fixture.h"

namespace {

// Drives the table engine through its calls and checks what they answer and, in several tests, the
// bytes left on disk. A test takes the fixture's engine instance cb, creates a table under a path
// from p, moves its one current record and reads or changes fields through handles of that table.
// appendRow and names build and print rows of the shared layout below, whose empty last entry ends
// the list because no count is passed. Field handles belong to an open table, so tests that reopen
// one fetch them again. Settings on cb stay in force until changed, so their order matters.
const FIELD4INFO kBasic[] = {{"NAME", 'C', 10, 0, 0},
                             {"AMT", 'N', 10, 2, 0},
                             {"DAY", 'D', 8, 0, 0},
                             {"OK", 'L', 1, 0, 0},
                             {nullptr, 0, 0, 0, 0}};

// Leaves the new record current, which callers rely on when they delete or change it straight
// away. A failed ASSERT here returns from this helper only, and the calling test goes on.
void appendRow(Data4* d4, const char* name, double amt) {
  ASSERT_EQ(d4appendStart(d4, 0), 0);
  // Clears what the record buffer holds before the fields are set, so DAY and OK go out blank.
  d4blank(d4);
  f4assign(d4field(d4, "NAME"), name);
  f4assignDouble(d4field(d4, "AMT"), amt);
  ASSERT_EQ(d4append(d4), 0);
}

// Gives the table in record order as one text, with a star after each deleted record: a live A and
// a deleted B give "A,B*,". The walk moves the current record and ends at end of file, so callers
// must position again afterwards.
std::string names(Data4* d4) {
  std::string s;
  // One handle serves the whole walk, because a field reads whichever record is current.
  Field4* f = d4field(d4, "NAME");
  for (int rc = d4top(d4); rc == 0; rc = d4skip(d4, 1)) {
    std::string v = f4str(f);
    // For an all-blank name the search gives npos, and npos + 1 wraps to 0, so the name becomes
    // empty instead of failing.
    s += v.substr(0, v.find_last_not_of(' ') + 1) + (d4deleted(d4) ? "*" : "") + ",";
  }
  return s;
}

}  // namespace

TEST_F(TableTest, PositioningInRecordOrder) {
  Data4* d4 = d4create(&cb, p("POS").c_str(), kBasic, nullptr);
  ASSERT_NE(d4, nullptr);
  // an empty table: top and bottom are end of file, which is also beginning of file
  EXPECT_EQ(d4top(d4), r4eof);
  EXPECT_TRUE(d4eof(d4) && d4bof(d4));
  EXPECT_EQ(d4bottom(d4), r4eof);
  for (const char* n : {"A", "B", "C"}) appendRow(d4, n, 1);
  EXPECT_EQ(d4recCount(d4), 3);
  EXPECT_EQ(d4top(d4), 0);
  EXPECT_EQ(d4recNo(d4), 1);
  EXPECT_FALSE(d4bof(d4) || d4eof(d4));
  // skipping before the first record stays on it and answers beginning of file
  EXPECT_EQ(d4skip(d4, -1), r4bof);
  EXPECT_TRUE(d4bof(d4));
  EXPECT_EQ(d4recNo(d4), 1);
  // The failed skip left record 1 current, so two forward is record 3.
  EXPECT_EQ(d4skip(d4, 2), 0);
  EXPECT_EQ(d4recNo(d4), 3);
  // past the last record: end of file at count + 1, every field reads blank
  EXPECT_EQ(d4skip(d4, 1), r4eof);
  EXPECT_TRUE(d4eof(d4));
  EXPECT_EQ(d4recNo(d4), 4);
  EXPECT_STREQ(f4str(d4field(d4, "NAME")), "          ");
  EXPECT_EQ(d4skip(d4, -1), 0);  // back from end of file to the last record
  EXPECT_EQ(d4recNo(d4), 3);
  EXPECT_EQ(d4bottom(d4), 0);
  EXPECT_EQ(d4recNo(d4), 3);
  EXPECT_EQ(d4go(d4, 2), 0);
  EXPECT_STREQ(f4str(d4field(d4, "NAME")), "B         ");
  // With errGo off, going to record 9 of 3 answers r4entry.
  cb.errGo = 0;
  EXPECT_EQ(d4go(d4, 9), r4entry);
  // A position is a fraction of the table, and 1.0 is its last record. This also shows that the
  // table can still be positioned after the failed go.
  EXPECT_EQ(d4positionSet(d4, 1.0), 0);
  EXPECT_EQ(d4recNo(d4), 3);
  EXPECT_DOUBLE_EQ(d4position(d4), 1.0);
  EXPECT_EQ(d4close(d4), 0);
}

// The deletion mark is part of the record buffer, and an append starts from the current record.
// The test separates a mark left over from that record, which must be dropped, from one set
// between start and append, which must be kept.
TEST_F(TableTest, AppendAfterADeletedRecordAppendsALiveOne) {
  Data4* d4 = d4create(&cb, p("APPDEL").c_str(), kBasic, nullptr);
  ASSERT_NE(d4, nullptr);
  appendRow(d4, "A", 1);
  d4delete(d4);
  // Record number -1 writes the buffer back to the current record, here record 1.
  ASSERT_EQ(d4write(d4, -1), 0);
  ASSERT_EQ(d4appendBlank(d4), 0);  // started from the deleted current record
  EXPECT_FALSE(d4deleted(d4));
  // Makes a deleted record current again, so the second append starts from the same state as the
  // first.
  ASSERT_EQ(d4go(d4, 1), 0);
  ASSERT_EQ(d4appendStart(d4, 0), 0);
  d4delete(d4);  // asked for: a deleted record is appended deleted
  ASSERT_EQ(d4append(d4), 0);
  ASSERT_EQ(d4close(d4), 0);
  // Reopening makes the marks below come from the file instead of the buffer.
  d4 = d4open(&cb, p("APPDEL").c_str());
  ASSERT_NE(d4, nullptr);
  const bool expectDeleted[] = {true, false, true};
  for (long r = 1; r <= 3; ++r) {
    ASSERT_EQ(d4go(d4, r), 0);
    EXPECT_EQ(d4deleted(d4) != 0, expectDeleted[r - 1]) << "record " << r;
  }
  EXPECT_EQ(d4close(d4), 0);
}

// Neither change is written by an explicit call: the new name goes out with the skip and the
// deletion with the close. The reopened table then shows both.
TEST_F(TableTest, ChangedRecordIsWrittenWhenTheTableMoves) {
  Data4* d4 = d4create(&cb, p("CHG").c_str(), kBasic, nullptr);
  ASSERT_NE(d4, nullptr);
  for (const char* n : {"A", "B", "C"}) appendRow(d4, n, 1);
  d4go(d4, 2);
  // Changes only the buffer of record 2 until the table moves.
  f4assign(d4field(d4, "NAME"), "BB");
  d4skip(d4, 1);
  d4delete(d4);
  d4close(d4);
  d4 = d4open(&cb, p("chg").c_str());
  ASSERT_NE(d4, nullptr);
  EXPECT_EQ(names(d4), "A,BB,C*,");
  d4go(d4, 3);
  d4recall(d4);
  // The recall also changes just the buffer, and this writes it to record 3 at once.
  d4write(d4, -1);
  EXPECT_EQ(names(d4), "A,BB,C,");
  d4close(d4);
}

// The checks on file names need a file system that tells upper from lower case, since they expect
// one spelling to exist while another does not.
TEST_F(TableTest, NamesFollowTheDbfRulesAndAreFoundInAnyCase) {
  ASSERT_NE(d4create(&cb, p("MIO_MAST").c_str(), kBasic, nullptr), nullptr);
  // Closes every open table but leaves cb usable for the next create or open.
  code4close(&cb);
  EXPECT_TRUE(std::filesystem::exists(p("MIO_MAST.dbf")));
  Data4* d4 = d4open(&cb, p("mio_mast").c_str());
  ASSERT_NE(d4, nullptr);
  EXPECT_STREQ(d4alias(d4), "MIO_MAST");  // the name as the file has it
  // The alias leads to the very handle that d4open returned, not to a second one.
  EXPECT_EQ(code4data(&cb, "MIO_MAST"), d4);
  EXPECT_EQ(std::string(d4fileName(d4)), p("MIO_MAST.dbf"));
  code4close(&cb);
  // a name ending in "." is a file without extension
  ASSERT_NE(d4create(&cb, p("##123456.").c_str(), kBasic, nullptr), nullptr);
  code4close(&cb);
  // The final dot stays part of the name on disk.
  EXPECT_TRUE(std::filesystem::exists(p("##123456.")));
  EXPECT_NE(d4open(&cb, p("##123456.").c_str()), nullptr);
  code4close(&cb);
  // never created over an existing file of any case while safety is on
  clearLog();
  EXPECT_EQ(d4create(&cb, p("Mio_Mast").c_str(), kBasic, nullptr), nullptr);
  EXPECT_EQ(cb.errorCode, e4create);
  // The message names the file that is in the way, not the spelling that was asked for.
  EXPECT_NE(log().find("MIO_MAST.dbf"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(p("Mio_Mast.dbf")));
  // safety off replaces it
  cb.safety = 0;
  Data4* d = d4create(&cb, p("mio_mast").c_str(), kBasic, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d4recCount(d), 0);
  code4close(&cb);
  // Replacing takes the old spelling away, so no two files are left that differ only in case.
  EXPECT_FALSE(std::filesystem::exists(p("MIO_MAST.dbf")));
  // a missing table: no handle; with open errors off, no line in the error file either
  clearLog();
  // errOpen decides both the code and the log: off gives r4noOpen and no line, on gives e4open and
  // a line with the file name.
  cb.errOpen = 0;
  EXPECT_EQ(d4open(&cb, p("NOPE").c_str()), nullptr);
  EXPECT_EQ(cb.errorCode, r4noOpen);
  EXPECT_EQ(log(), "");
  cb.errOpen = 1;
  EXPECT_EQ(d4open(&cb, p("NOPE").c_str()), nullptr);
  EXPECT_EQ(cb.errorCode, e4open);
  EXPECT_NE(log().find("NOPE.dbf"), std::string::npos);
}

TEST_F(TableTest, OpenTablesAreListedInOrderOfOpening) {
  for (const char* n : {"T1", "T2", "T3"}) ASSERT_NE(d4create(&cb, p(n).c_str(), kBasic, nullptr), nullptr);
  EXPECT_EQ(code4numOpen(&cb), 3);
  std::string order;
  // Each step takes the previous table's handle, so a table must stay open until the walk has
  // moved past it.
  for (Data4* d = code4dataFirst(&cb); d; d = code4dataNext(&cb, d)) order += d4alias(d);
  EXPECT_EQ(order, "T1T2T3");
  // The alias is found in any case, so "t2" closes the middle table.
  d4close(code4data(&cb, "t2"));
  EXPECT_EQ(code4numOpen(&cb), 2);
  EXPECT_EQ(code4close(&cb), 0);
  EXPECT_EQ(code4numOpen(&cb), 0);
}

// ---- field values ------------------------------------------------------------------------------

struct FieldCase {
  const char* rule;
  // Held by value, because each case becomes a table of this single field. The field's name is
  // also what the log is searched for.
  FIELD4INFO info;
  // Takes the field as an argument, since it exists only once the case's table has been created.
  std::function<void(Field4*)> assign;
  const char* stored;  // the field's bytes afterwards
  // Checked both ways: a case with false fails if the log names the field at all.
  bool overflowLogged;
};

// Each case gets a new table with one blank record, runs its assignment and compares the raw bytes
// of the field, so alignment and padding count as well as the value.
TEST_F(TableTest, FieldAssignmentStoresWhatXbaseStores) {
  // 2.675 and 1.005 are held in binary slightly below their decimal value, so rounding the binary
  // value would give 2.67 and 1.00. 99.96 with one decimal becomes 100.0, five characters, which
  // fits width 6 but not width 4. The text 12.345 has six characters, one more than its field, and
  // is rounded to 12.35.
  const FieldCase cases[] = {
      {"a number gets the field's decimals, right-aligned", {"N", 'N', 8, 2, 0},
       [](Field4* f) { f4assignDouble(f, 3.5); }, "    3.50", false},
      {"a small integer is right-aligned", {"N", 'N', 3, 0, 0}, [](Field4* f) { f4assignLong(f, 7); }, "  7", false},
      {"halves round away from zero on the decimal value (2.675)", {"N", 'N', 6, 2, 0},
       [](Field4* f) { f4assignDouble(f, 2.675); }, "  2.68", false},
      {"halves round away from zero, negative", {"N", 'N', 6, 2, 0},
       [](Field4* f) { f4assignDouble(f, -2.675); }, " -2.68", false},
      {"1.005 rounds up", {"N", 'N', 6, 2, 0}, [](Field4* f) { f4assignDouble(f, 1.005); }, "  1.01", false},
      {"2.5 without decimals is 3", {"N", 'N', 5, 0, 0}, [](Field4* f) { f4assignDouble(f, 2.5); }, "    3", false},
      {"-2.5 without decimals is -3", {"N", 'N', 5, 0, 0}, [](Field4* f) { f4assignDouble(f, -2.5); }, "   -3", false},
      {"a negative value that rounds to zero has no sign", {"N", 'N', 5, 2, 0},
       [](Field4* f) { f4assignDouble(f, -0.001); }, " 0.00", false},
      {"rounding that carries into a new digit", {"N", 'N', 6, 1, 0},
       [](Field4* f) { f4assignDouble(f, 99.96); }, " 100.0", false},
      {"too wide after rounding: stars", {"N", 'N', 4, 1, 0}, [](Field4* f) { f4assignDouble(f, 99.96); }, "****",
       true},
      {"too wide integer: stars", {"N", 'N', 5, 0, 0}, [](Field4* f) { f4assignLong(f, 123456); }, "*****", true},
      {"not a number: stars", {"N", 'N', 6, 2, 0}, [](Field4* f) { f4assignDouble(f, std::nan("")); }, "******",
       true},
      {"text in the field's form is kept as it stands", {"N", 'N', 8, 2, 0},
       [](Field4* f) { f4assign(f, "12.50"); }, "   12.50", false},
      {"text with other decimals is reformatted", {"N", 'N', 8, 2, 0}, [](Field4* f) { f4assign(f, "12.5"); },
       "   12.50", false},
      {"text too long for the field is rounded to it", {"N", 'N', 5, 2, 0},
       [](Field4* f) { f4assign(f, "12.345"); }, "12.35", false},
      {"a blank text blanks a number", {"N", 'N', 4, 0, 0}, [](Field4* f) { f4assign(f, "  "); }, "    ", false},
      {"character text is cut to the field", {"C", 'C', 3, 0, 0}, [](Field4* f) { f4assign(f, "abcdef"); }, "abc",
       false},
      {"character text is padded with blanks", {"C", 'C', 4, 0, 0}, [](Field4* f) { f4assign(f, "ab"); }, "ab  ",
       false},
      {"a date from its day number", {"D", 'D', 8, 0, 0}, [](Field4* f) { f4assignDouble(f, 2451545); },
       "20000101", false},
      {"Y is stored as T", {"L", 'L', 1, 0, 0}, [](Field4* f) { f4assign(f, "y"); }, "T", false},
      {"n is stored as F", {"L", 'L', 1, 0, 0}, [](Field4* f) { f4assignChar(f, 'n'); }, "F", false},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.rule);
    // Adds the empty entry that ends a field list, which a single case does not carry.
    FIELD4INFO info[] = {c.info, {nullptr, 0, 0, 0, 0}};
    // Every case creates FLD again over the file of the case before, which safety would refuse.
    cb.safety = 0;
    Data4* d4 = d4create(&cb, p("FLD").c_str(), info, nullptr);
    ASSERT_NE(d4, nullptr);
    d4appendBlank(d4);
    // Cleared after the create and the append, so that only the assignment can leave a line.
    clearLog();
    // Field numbers start at 1.
    Field4* f = d4fieldJ(d4, 1);
    c.assign(f);
    // The length is passed because the bytes lie inside the record and are not a text of their
    // own.
    EXPECT_EQ(std::string(f4ptr(f), f4len(f)), c.stored);
    EXPECT_EQ(log().find("field " + std::string(c.info.name)) != std::string::npos, c.overflowLogged) << log();
    if (c.overflowLogged) {
      // The log must also say which record overflowed, here the one just appended.
      EXPECT_NE(log().find("record 1"), std::string::npos);
    }
    d4close(d4);
  }
}

TEST_F(TableTest, FieldReadingByType) {
  const FIELD4INFO info[] = {{"D", 'D', 8, 0, 0}, {"L", 'L', 1, 0, 0}, {"I", 'I', 4, 0, 0},
                             {"B", 'B', 8, 2, 0}, {"Y", 'Y', 8, 4, 0}, {"T", 'T', 8, 0, 0},
                             {"N", 'N', 10, 3, 0}, {nullptr, 0, 0, 0, 0}};
  Data4* d4 = d4create(&cb, p("RD").c_str(), info, nullptr);
  ASSERT_NE(d4, nullptr);
  d4appendBlank(d4);
  f4assign(d4field(d4, "D"), "20240229");
  EXPECT_DOUBLE_EQ(f4double(d4field(d4, "D")), 2460370);  // its Julian day
  f4assign(d4field(d4, "L"), "T");
  EXPECT_EQ(f4true(d4field(d4, "L")), 1);
  f4assignLong(d4field(d4, "I"), -5);
  EXPECT_EQ(f4long(d4field(d4, "I")), -5);
  clearLog();
  // 2.5e9 is above 2147483647, the largest signed 32-bit value.
  f4assignDouble(d4field(d4, "I"), 2.5e9);  // no room in 32 bits: the field keeps its value
  EXPECT_EQ(f4long(d4field(d4, "I")), -5);
  EXPECT_NE(log().find("field I"), std::string::npos);
  f4assignDouble(d4field(d4, "B"), 3.25);
  EXPECT_DOUBLE_EQ(f4double(d4field(d4, "B")), 3.25);
  // 12.34565 is 123456.5 ten-thousandths, which rounds to 123457 and reads back as 12.3457.
  f4assignDouble(d4field(d4, "Y"), 12.34565);  // four decimals, half away from zero
  EXPECT_DOUBLE_EQ(f4double(d4field(d4, "Y")), 12.3457);
  // The text form has 16 characters, while the field itself takes 8 bytes.
  f4assign(d4field(d4, "T"), "2024013112:30:45");
  EXPECT_STREQ(f4str(d4field(d4, "T")), "2024013112:30:45");
  f4assign(d4field(d4, "N"), "-12.5");
  EXPECT_DOUBLE_EQ(f4double(d4field(d4, "N")), -12.5);
  // Reading as an integer cuts the fraction off toward zero, so -12.5 gives -12, where the
  // rounding used for storing would give -13.
  EXPECT_EQ(f4long(d4field(d4, "N")), -12);
  EXPECT_EQ(f4int(d4field(d4, "N")), -12);
  d4close(d4);
  // Reopening shows that the values, binary ones included, survive the way through the file.
  d4 = d4open(&cb, p("RD").c_str());
  ASSERT_NE(d4, nullptr);
  d4top(d4);
  EXPECT_STREQ(f4str(d4field(d4, "D")), "20240229");
  EXPECT_DOUBLE_EQ(f4double(d4field(d4, "Y")), 12.3457);
  EXPECT_STREQ(f4str(d4field(d4, "T")), "2024013112:30:45");
  d4close(d4);
}

TEST_F(TableTest, FieldLookupAndFieldInfo) {
  Data4* d4 = d4create(&cb, p("LK").c_str(), kBasic, nullptr);
  ASSERT_NE(d4, nullptr);
  EXPECT_EQ(d4fieldNumber(d4, "amt"), 2);
  // Lookup by name in any case and by number lead to the same handle.
  EXPECT_EQ(d4field(d4, "Day"), d4fieldJ(d4, 3));
  clearLog();
  // With errFieldName off, an unknown name answers a null handle and leaves the log empty. With it
  // on, the same call also sets e4fieldName and logs the name.
  cb.errFieldName = 0;
  EXPECT_EQ(d4field(d4, "NONE"), nullptr);
  EXPECT_EQ(log(), "");
  cb.errFieldName = 1;
  EXPECT_EQ(d4field(d4, "NONE"), nullptr);
  EXPECT_EQ(cb.errorCode, e4fieldName);
  EXPECT_NE(log().find("NONE"), std::string::npos);
  FIELD4INFO out[8];
  // The answer is the number of fields, 4, and not the room of 8 that was offered.
  ASSERT_EQ(d4fieldInfo(d4, out, 8), 4);
  EXPECT_STREQ(out[1].name, "AMT");
  EXPECT_EQ(out[1].type, 'N');
  EXPECT_EQ(out[1].len, 10u);
  EXPECT_EQ(out[1].dec, 2u);
  // The leading 1 is the deletion mark before the fields, so a record takes 30 bytes.
  EXPECT_EQ(d4recWidth(d4), 1u + 10 + 10 + 8 + 1);
  d4close(d4);
  // names that are too long or repeated are refused
  const FIELD4INFO bad[] = {{"NAME_TOO_LONG", 'C', 3, 0, 0}, {nullptr, 0, 0, 0, 0}};
  EXPECT_EQ(d4create(&cb, p("BAD").c_str(), bad, nullptr), nullptr);
  // Names are looked up in any case, so "A" and "a" would be the same field.
  const FIELD4INFO twice[] = {{"A", 'C', 3, 0, 0}, {"a", 'C', 3, 0, 0}, {nullptr, 0, 0, 0, 0}};
  EXPECT_EQ(d4create(&cb, p("BAD").c_str(), twice, nullptr), nullptr);
}

TEST_F(TableTest, NullFlagsOfTheNewerTypes) {
  // The last number of an entry allows nulls: QTY, PRICE and NOTE take them, WHEN does not.
  const FIELD4INFO info[] = {{"QTY", 'I', 4, 0, 1}, {"PRICE", 'Y', 8, 4, 1}, {"WHEN", 'T', 8, 0, 0},
                             {"NOTE", 'C', 5, 0, 1}, {nullptr, 0, 0, 0, 0}};
  Data4* d4 = d4create(&cb, p("NUL").c_str(), info, nullptr);
  ASSERT_NE(d4, nullptr);
  EXPECT_EQ(d4numFields(d4), 4);  // the null-flag field is the table's own
  Field4* qty = d4field(d4, "QTY");
  Field4* when = d4field(d4, "WHEN");
  d4appendStart(d4, 0);
  d4blank(d4);
  f4assignNull(qty);
  f4assignNull(d4field(d4, "NOTE"));
  EXPECT_EQ(f4null(qty), 1);
  EXPECT_EQ(f4null(d4field(d4, "PRICE")), 0);
  // Cleared so that the code checked below can only come from the next assignment.
  cb.errorCode = 0;
  f4assignNull(when);  // takes no null: the pending code says so
  EXPECT_EQ(cb.errorCode, e4parm);
  EXPECT_EQ(f4null(when), 0);
  d4append(d4);
  d4appendStart(d4, 0);
  d4blank(d4);
  f4assignLong(qty, 4);
  d4append(d4);
  d4close(d4);
  d4 = d4open(&cb, p("NUL").c_str());
  ASSERT_NE(d4, nullptr);
  // The old handle belonged to the closed table.
  qty = d4field(d4, "QTY");
  d4top(d4);
  EXPECT_EQ(f4null(qty), 1);
  EXPECT_EQ(f4null(d4field(d4, "NOTE")), 1);
  f4blank(qty);  // a blank value is a value
  EXPECT_EQ(f4null(qty), 0);
  // Clearing the null of QTY must leave that of NOTE alone, as both are kept in the table's one
  // null-flag field.
  EXPECT_EQ(f4null(d4field(d4, "NOTE")), 1);
  d4skip(d4, 1);
  EXPECT_EQ(f4null(qty), 0);
  EXPECT_EQ(f4long(qty), 4);
  d4top(d4);
  EXPECT_EQ(f4null(qty), 0);  // the blank was written when the table moved
  d4close(d4);
}

// Pack and zap renumber records, so they are refused with e4access on a shared table, which must
// stay unchanged. The same table opened exclusively then accepts both.
TEST_F(TableTest, PackAndZap) {
  Data4* d4 = d4create(&cb, p("PZ").c_str(), kBasic, nullptr);
  ASSERT_NE(d4, nullptr);
  for (const char* n : {"A", "B", "C", "D", "E", "F"}) appendRow(d4, n, 1);
  for (long r : {2L, 5L}) {
    d4go(d4, r);
    d4delete(d4);
  }
  // open shared, the records stay where every other user expects them
  EXPECT_EQ(d4pack(d4), e4access);
  EXPECT_EQ(d4zap(d4, 1, 3), e4access);
  EXPECT_EQ(d4recCount(d4), 6);
  EXPECT_EQ(names(d4), "A,B*,C,D,E*,F,");
  d4close(d4);
  // The access mode counts when a table is opened, so the table is closed first and reopened under
  // the new mode.
  cb.accessMode = OPEN4DENY_RW;
  d4 = d4open(&cb, p("PZ").c_str());
  ASSERT_NE(d4, nullptr);
  EXPECT_EQ(d4pack(d4), 0);
  EXPECT_EQ(d4recCount(d4), 4);
  EXPECT_EQ(names(d4), "A,C,D,F,");
  // The arguments are a first record and a count, not a range: two records from record 2 on.
  EXPECT_EQ(d4zap(d4, 2, 2), 0);  // C and D
  EXPECT_EQ(names(d4), "A,F,");
  EXPECT_EQ(d4zap(d4, 5, 3), 0);  // past the end: nothing
  EXPECT_EQ(d4recCount(d4), 2);
  // A count beyond the table is cut to the records there are.
  EXPECT_EQ(d4zap(d4, 1, 1000000000L), 0);  // the whole table
  EXPECT_EQ(d4recCount(d4), 0);
  EXPECT_EQ(d4top(d4), r4eof);
  d4close(d4);
  std::string bytes = readFile(p("PZ.dbf"));
  // The header is 32 bytes, four descriptors of 32 and one closing byte, so the file has 162 bytes
  // with its end mark.
  EXPECT_EQ(bytes.size(), 32u + 4 * 32 + 1 + 1);  // header and the end-of-file mark only
  EXPECT_EQ(bytes.back(), '\x1a');
}

// A record holds only a reference to its memo, whose text is in a separate file. The test
// therefore checks that copied records do not share a memo and that compressing keeps every
// record's text.
TEST_F(TableTest, MemoFieldsWriteReadCopyAndCompress) {
  const FIELD4INFO info[] = {{"NAME", 'C', 4, 0, 0}, {"NOTE", 'M', 10, 0, 0}, {nullptr, 0, 0, 0, 0}};
  Data4* d4 = d4create(&cb, p("MEM").c_str(), info, nullptr);
  ASSERT_NE(d4, nullptr);
  Field4* note = d4field(d4, "NOTE");
  std::string big(1000, 'x');
  for (int i = 0; i < 3; ++i) {
    d4appendStart(d4, 0);
    d4blank(d4);
    f4assign(d4field(d4, "NAME"), std::to_string(i).c_str());
    // The temporary string lives until the call returns, so its pointer is valid for the
    // assignment.
    f4memoAssign(note, i == 1 ? big.c_str() : ("memo " + std::to_string(i)).c_str());
    ASSERT_EQ(d4append(d4), 0);
  }
  // the new record copies the contents, never the block of the record copied from
  d4go(d4, 1);
  // The 1 asks for the memo contents to be copied along with the record.
  d4appendStart(d4, 1);
  ASSERT_EQ(d4append(d4), 0);
  EXPECT_EQ(d4memoCompress(d4), e4access);  // open shared
  d4close(d4);
  cb.accessMode = OPEN4DENY_RW;
  d4 = d4open(&cb, p("mem").c_str());
  ASSERT_NE(d4, nullptr);
  note = d4field(d4, "NOTE");
  d4go(d4, 2);
  EXPECT_EQ(f4memoLen(note), 1000u);
  EXPECT_EQ(std::string(f4memoStr(note)), big);
  d4go(d4, 4);
  EXPECT_STREQ(f4memoStr(note), "memo 0");
  // Changing the copy must leave record 1 alone, which the next move and read confirm.
  f4memoAssign(note, "changed");
  d4go(d4, 1);
  EXPECT_STREQ(f4memoStr(note), "memo 0");
  d4go(d4, 2);
  // Drops the 1000-character memo, which gives the compression space to win back.
  f4memoAssign(note, "");
  // Both changes must be in the files before the size is taken.
  d4flush(d4);
  long long before = std::filesystem::file_size(p("MEM.fpt"));
  EXPECT_EQ(d4memoCompress(d4), 0);
  long long after = std::filesystem::file_size(p("MEM.fpt"));
  EXPECT_LT(after, before);
  std::string seen;
  for (int rc = d4top(d4); rc == 0; rc = d4skip(d4, 1)) seen += std::string(f4memoStr(note)) + "|";
  // Record 2 shows as nothing between two bars, its memo being empty.
  EXPECT_EQ(seen, "memo 0||memo 2|changed|");
  d4close(d4);
}

// With exclusive access no other user needs to see each append at once, so the file is read only
// after the flush, while the table is still open.
TEST_F(TableTest, ExclusiveWritesReachTheFileOnFlush) {
  cb.accessMode = OPEN4DENY_RW;
  Data4* d4 = d4create(&cb, p("WB").c_str(), kBasic, nullptr);
  ASSERT_NE(d4, nullptr);
  for (int i = 0; i < 100; ++i) appendRow(d4, "X", i);
  EXPECT_EQ(d4flush(d4), 0);
  std::string bytes = readFile(p("WB.dbf"));
  uint32_t count;
  // The record count is a 32-bit little-endian number at offset 4, and copying its bytes avoids an
  // unaligned read.
  std::memcpy(&count, bytes.data() + 4, 4);
  EXPECT_EQ(count, 100u);
  // The header of 161 bytes, 100 records of 30 and the end mark make 3162.
  EXPECT_EQ(bytes.size(), 32u + 4 * 32 + 1 + 100 * 30 + 1);
  d4close(d4);
}

TEST_F(TableTest, ASharedReaderSeesAppendsOfAnotherInstance) {
  Data4* w = d4create(&cb, p("SH").c_str(), kBasic, nullptr);
  ASSERT_NE(w, nullptr);
  // A second instance has its own buffers, so what it sees of the appends must have come through
  // the file.
  Code4 other;
  other.logFile = cb.logFile;
  Data4* r = d4open(&other, p("SH").c_str());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(d4top(r), r4eof);
  appendRow(w, "A", 1);
  appendRow(w, "B", 2);
  // The reader opened an empty table, so the count has to be taken afresh.
  EXPECT_EQ(d4recCount(r), 2);
  EXPECT_EQ(names(r), "A,B,");
  d4go(w, 1);
  f4assign(d4field(w, "NAME"), "Z");
  // Written explicitly, because the writer does not move and the change would otherwise stay in
  // its buffer.
  d4write(w, -1);
  d4go(r, 1);
  EXPECT_STREQ(f4str(d4field(r, "NAME")), "Z         ");
}

TEST_F(TableTest, NewTablesCarryTheCodePageMark) {
  ASSERT_NE(d4create(&cb, p("BIG5").c_str(), kBasic, nullptr), nullptr);
  // Affects only tables created from here on, so BIG5 keeps the mark of the default code page.
  cb.codePage = 936;
  ASSERT_NE(d4create(&cb, p("GBK").c_str(), kBasic, nullptr), nullptr);
  code4close(&cb);
  // Byte 29 of the header holds the code page mark.
  EXPECT_EQ(static_cast<unsigned char>(readFile(p("BIG5.dbf"))[29]), 0x78);
  EXPECT_EQ(static_cast<unsigned char>(readFile(p("GBK.dbf"))[29]), 0x7A);
  EXPECT_EQ(readFile(p("BIG5.dbf"))[0], 0x03);  // dBASE III: only C N D L fields
}

TEST_F(TableTest, NumbersReadBackAsTheNearestDouble) {
  // the quick reading of plain decimals agrees with the full conversion on every value
  const FIELD4INFO info[] = {{"N", 'N', 17, 3, 0}, {nullptr, 0, 0, 0, 0}};
  Data4* d4 = d4create(&cb, p("NUM").c_str(), info, nullptr);
  ASSERT_NE(d4, nullptr);
  d4appendBlank(d4);
  Field4* f = d4fieldJ(d4, 1);
  // A fixed start makes the values the same in every run, so a failure can be repeated.
  uint64_t x = 88172645463325252ull;
  for (int i = 0; i < 20000; ++i) {
    // One xorshift step. A state that is not zero never becomes zero, so the sequence cannot get
    // stuck.
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    char text[32];
    // The largest value, 999999999999.999, takes 16 characters, and the minus sign on odd rounds
    // fills the field's 17 exactly.
    std::snprintf(text, sizeof text, "%17.3f", static_cast<double>(x % 1000000000000000ull) / 1000.0 * (i % 2 ? -1 : 1));
    f4assignN(f, text, 17);
    // Compared exactly and without tolerance, since a difference in the last bit is what the test
    // looks for.
    ASSERT_EQ(f4double(f), std::strtod(text, nullptr)) << text;
  }
  d4close(d4);
}

// What other FoxPro-compatible programs look for: the null-flag field named "_NullFlags", the
// memo file in the case of the table's extension, general fields flagged binary (0x04).
TEST_F(TableTest, NamesAndFlagsOtherEnginesExpect) {
  const FIELD4INFO info[] = {{"NOTE", 'M', 10, 0, 0}, {"PIC", 'G', 10, 0, 0}, {"QTY", 'I', 4, 0, 1},
                             {nullptr, 0, 0, 0, 0}};
  for (const char* name : {"UPPER.DBF", "lower.dbf"}) {
    Data4* d4 = d4create(&cb, p(name).c_str(), info, nullptr);
    ASSERT_NE(d4, nullptr) << log();
    // Closed before the bytes are read below, so the header on disk is complete.
    ASSERT_EQ(d4close(d4), 0);
  }
  EXPECT_TRUE(std::filesystem::exists(p("UPPER.FPT")));
  EXPECT_TRUE(std::filesystem::exists(p("lower.fpt")));
  const std::string h = readFile(p("UPPER.DBF"));
  // descriptors of 32 bytes from offset 32: NOTE, PIC, QTY, _NullFlags
  ASSERT_GT(h.size(), 32u * 5);
  // The table's own three fields come first, so the fourth descriptor, at offset 128, is the added
  // one.
  EXPECT_EQ(h.substr(32 * 4, 10), std::string("_NullFlags"));
  // PIC is the second descriptor, at offset 64. Within a descriptor the type is at byte 11 and the
  // flags are at byte 18.
  EXPECT_EQ(h[32 * 2 + 11], 'G');
  EXPECT_EQ(h[32 * 2 + 18] & 0x04, 0x04);
  EXPECT_EQ(h[32 * 1 + 18] & 0x04, 0);  // a memo of text is not binary
  Data4* d4 = d4open(&cb, p("UPPER.DBF").c_str());
  ASSERT_NE(d4, nullptr);
  EXPECT_EQ(d4numFields(d4), 3);
  d4close(d4);
}
