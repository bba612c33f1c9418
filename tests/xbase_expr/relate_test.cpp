// Relations: slaves follow the master's current record through their tags; a key that is not
// there leaves the slave at end of file with blank fields.
#include <gtest/gtest.h>

#include <string>

#include "platform/xbase/d4all.h"
#include "tests/xbase_expr/fixture.h"

namespace {

// Drives one master table, line, with two slaves, mat and sup, each found through its own tag by a
// field of the master's record. The rows are appended first, then the relation is built, and from
// there each move of the master is followed by relate4doAll or relate4doOne before the slaves are
// read. The first master record has a match in both slaves, the second only in sup.
void append(Data4* d4, const char* f1, const char* v1, const char* f2, const char* v2) {
  // A fatal assertion here leaves only this helper; the calling test carries on.
  ASSERT_EQ(d4appendStart(d4, 0), 0);
  d4blank(d4);
  f4assign(d4field(d4, f1), v1);
  f4assign(d4field(d4, f2), v2);
  ASSERT_EQ(d4append(d4), 0);
}

std::string field(Data4* d4, const char* name) { return f4str(d4field(d4, name)); }

TEST(Relate4, SlavesFollowTheMasterAndReadBlankWhenMissing) {
  TempFolder dir;
  Code4 cb;
  code4init(&cb);
  cb.logFile = dir.file("c4err.log");
  const FIELD4INFO lineFields[] = {{"MAT_NO", 'C', 4, 0, 0}, {"SUP_NO", 'C', 4, 0, 0}, {nullptr, 0, 0, 0, 0}};
  const FIELD4INFO matFields[] = {{"MAT_NO", 'C', 4, 0, 0}, {"NAME", 'C', 8, 0, 0}, {nullptr, 0, 0, 0, 0}};
  const FIELD4INFO supFields[] = {{"SUP_NO", 'C', 4, 0, 0}, {"NAME", 'C', 8, 0, 0}, {nullptr, 0, 0, 0, 0}};
  const TAG4INFO matTags[] = {{"MAT_MAST", "MAT_NO", ".NOT. DELETED()", 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
  const TAG4INFO supTags[] = {{"SUP_MAST", "SUP_NO", ".NOT. DELETED()", 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
  Data4* line = d4create(&cb, dir.file("LINE").c_str(), lineFields, nullptr);
  Data4* mat = d4create(&cb, dir.file("MAT").c_str(), matFields, matTags);
  Data4* sup = d4create(&cb, dir.file("SUP").c_str(), supFields, supTags);
  ASSERT_TRUE(line && mat && sup);
  append(line, "MAT_NO", "M1", "SUP_NO", "S2");
  append(line, "MAT_NO", "M9", "SUP_NO", "S1");
  // M2 goes in before M1, so record 1 of line must reach record 2 of mat: a match by position
  // instead of key would read bolt.
  append(mat, "MAT_NO", "M2", "NAME", "bolt");
  append(mat, "MAT_NO", "M1", "NAME", "nut");
  append(sup, "SUP_NO", "S1", "NAME", "acme");
  append(sup, "SUP_NO", "S2", "NAME", "bestco");

  Relate4* top = relate4init(line);
  Relate4* toMat = relate4createSlave(top, mat, "MAT_NO", d4tag(mat, "MAT_MAST"));
  Relate4* toSup = relate4createSlave(top, sup, "SUP_NO", d4tag(sup, "SUP_MAST"));
  ASSERT_TRUE(top && toMat && toSup);
  EXPECT_EQ(relate4createSlave(top, sup, "NO_SUCH", d4tag(sup, "SUP_MAST")), nullptr);
  EXPECT_EQ(error4code(&cb), e4fieldName);
  // The refused slave leaves its error code set; clearing it lets the final error4code check cover
  // only what follows.
  cb.errorCode = 0;
  EXPECT_EQ(relate4next(top), toMat);
  EXPECT_EQ(relate4next(toMat), toSup);
  EXPECT_EQ(relate4next(toSup), nullptr);
  EXPECT_EQ(relate4master(toSup), top);
  EXPECT_EQ(relate4data(toMat), mat);
  EXPECT_STREQ(expr4source(relate4masterExpr(toSup)), "SUP_NO");

  ASSERT_EQ(d4go(line, 1), 0);
  ASSERT_EQ(relate4doAll(top), 0);
  EXPECT_EQ(field(mat, "NAME"), "nut     ");
  EXPECT_EQ(field(sup, "NAME"), "bestco  ");
  EXPECT_EQ(d4tagSelected(mat), d4tag(mat, "MAT_MAST"));

  ASSERT_EQ(d4go(line, 2), 0);  // product M9 is missing: its fields read blank
  // A missing key is reported as a status, not an error: the error code is still 0 at the end. The
  // other slave gets its own call below.
  EXPECT_EQ(relate4doOne(toMat), r4eof);
  EXPECT_TRUE(d4eof(mat));
  EXPECT_EQ(field(mat, "NAME"), "        ");
  EXPECT_EQ(relate4doOne(toSup), r4success);
  EXPECT_EQ(field(sup, "NAME"), "acme    ");

  EXPECT_EQ(relate4free(toSup, 1), 0);  // any node frees the whole relation and its tables
  EXPECT_EQ(code4numOpen(&cb), 0);
  EXPECT_EQ(error4code(&cb), 0);
  code4initUndo(&cb);
}

}  // namespace
