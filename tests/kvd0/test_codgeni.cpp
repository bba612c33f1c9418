// The record-access base: an unbound object does nothing, the base end-of-range test, the
// current table across opens and selects, and the record copy that leaves fields out.
#include "dbase.h"
#include "dbase_fixture.h"

namespace {

const char* const kSrc = "tests\\kvd0\\codgeni";

using CodGeniTest = DataFolder;

// Without an engine every member with a result answers -1 and nothing is opened, moved or
// locked; the members without a result do nothing.
TEST_F(CodGeniTest, UnboundObjectDoesNothing) {
  ASSERT_EQ(chk_mio(0, &ctx), 0);
  CodGeni unbound;
  EXPECT_EQ(unbound.net_use2("MIO_MAST", kSrc, __LINE__), -1);
  EXPECT_EQ(code4numOpen(&cb), 0);
  EXPECT_EQ(unbound.seek2("1", kSrc, __LINE__), -1);
  EXPECT_EQ(unbound.rel_seek2("1", kSrc, __LINE__), -1);
  EXPECT_EQ(unbound.rel_skip("1"), -1);
  EXPECT_EQ(unbound.add_rec2(kSrc, __LINE__), -1);
  EXPECT_EQ(unbound.rec_lock2(1, kSrc, __LINE__), -1);
  EXPECT_EQ(unbound.fil_lock2(kSrc, __LINE__), -1);
  EXPECT_EQ(unbound.chkOvr(1), -1);
  unbound.top2(kSrc, __LINE__);
  unbound.bottom2(kSrc, __LINE__);
  unbound.skip2(1, kSrc, __LINE__);
  unbound.go2(1, kSrc, __LINE__);
  unbound.order("MIO_MATD");
  unbound.order(2);
  unbound.select2(1, kSrc, __LINE__);
  unbound.select2("MIO_MAST", kSrc, __LINE__);
  unbound.saveData();
  unbound.restoreData(1);
  unbound.freeOrder();
  unbound.unlock_all();
  EXPECT_EQ(unbound.curData(), nullptr);
  EXPECT_EQ(unbound.curTag(), nullptr);
  EXPECT_EQ(code4numOpen(&cb), 0);
}

void addRow(Data4* d, const char* field, const char* value) {
  d4appendStart(d, 0);
  d4blank(d);
  f4assign(d4field(d, field), value);
  ASSERT_EQ(d4append(d), 0);
}

// List mode 1 ends before the first and after the last record; other modes never end here.
TEST_F(CodGeniTest, BaseEndOfRangeTest) {
  ASSERT_EQ(chk_phr(0, &ctx), 0);
  ASSERT_EQ(ctx.net_use2("PHR_MAST", kSrc, __LINE__), 0);
  addRow(ctx.curData(), "PHR_C", "1");
  addRow(ctx.curData(), "PHR_C", "2");
  ctx.top2(kSrc, __LINE__);
  EXPECT_EQ(ctx.chkOvr(1), 0);
  ctx.skip2(-1, kSrc, __LINE__);
  ASSERT_TRUE(d4bof(ctx.curData()));
  EXPECT_EQ(ctx.chkOvr(1), 1);
  EXPECT_EQ(ctx.chkOvr(0), 0);
  EXPECT_EQ(ctx.chkOvr(2), 0);
  ctx.bottom2(kSrc, __LINE__);
  EXPECT_EQ(ctx.chkOvr(1), 0);
  ctx.skip2(1, kSrc, __LINE__);
  ASSERT_TRUE(d4eof(ctx.curData()));
  EXPECT_EQ(ctx.chkOvr(1), 1);
  EXPECT_EQ(ctx.chkOvr(0), 0);
  EXPECT_EQ(ctx.chkOvr(2), 0);
}

// A second net_use2 makes that table current with its default tag; the first stays open and
// comes back by its alias.
TEST_F(CodGeniTest, CurrentTableFollowsOpensAndSelects) {
  ASSERT_EQ(chk_mat(0, &ctx), 0);
  ASSERT_EQ(chk_mio(0, &ctx), 0);
  ASSERT_EQ(ctx.net_use2("MAT_MAST", kSrc, __LINE__), 0);
  Data4* mat = ctx.curData();
  ASSERT_EQ(ctx.net_use2("MIO_MAST", kSrc, __LINE__), 0);
  EXPECT_STREQ(d4alias(ctx.curData()), "MIO_MAST");
  ASSERT_NE(ctx.curTag(), nullptr);
  EXPECT_STREQ(t4alias(ctx.curTag()), "MIO_MAST");
  EXPECT_EQ(code4numOpen(&cb), 2);
  ctx.order("MIO_MATD");
  EXPECT_STREQ(t4alias(ctx.curTag()), "MIO_MATD");
  ctx.select2("MAT_MAST", kSrc, __LINE__);
  EXPECT_EQ(ctx.curData(), mat);
  EXPECT_STREQ(t4alias(ctx.curTag()), "MAT_MAST");
  ctx.select2(2, kSrc, __LINE__);
  EXPECT_STREQ(d4alias(ctx.curData()), "MIO_MAST");
  EXPECT_EQ(ctx.net_use2("NO_SUCH", kSrc, __LINE__), -1);

  // A nested operation inside saveData ... restoreData leaves the current table and tag.
  ctx.order("MIO_MATD");
  ctx.saveData();
  ctx.select2("MAT_MAST", kSrc, __LINE__);
  ctx.order("MAT_NAME");
  ctx.restoreData(1);
  EXPECT_STREQ(d4alias(ctx.curData()), "MIO_MAST");
  EXPECT_STREQ(t4alias(ctx.curTag()), "MIO_MATD");
}

// The copy with exceptions: every field of the same name but the listed ones; a source field
// the current table lacks is skipped without an error report, and the report is on again
// afterwards; a name in lower case excludes nothing.
TEST_F(CodGeniTest, CopyLeavesOutTheListedFields) {
  ASSERT_EQ(chk_mio(0, &ctx), 0);
  const FIELD4INFO work[] = {{"SEQ_NO", 'C', 2, 0, 0}, {"MIO_NO", 'C', 8, 0, 0},
                             {"MAT_NO", 'C', 18, 0, 0}, {"AMOU", 'N', 8, 0, 0},
                             {"EXTRA", 'C', 4, 0, 0},   {nullptr, 0, 0, 0, 0}};
  Data4* dest = d4create(&cb, "WORK", work, nullptr);
  ASSERT_NE(dest, nullptr);
  ASSERT_EQ(ctx.net_use2("MIO_MAST", kSrc, __LINE__), 0);
  Data4* mio = ctx.curData();
  d4appendStart(mio, 0);
  d4blank(mio);
  f4assign(d4field(mio, "SEQ_NO"), "01");
  f4assign(d4field(mio, "MIO_NO"), "A1219001");
  f4assign(d4field(mio, "MAT_NO"), "P-100");
  f4assignLong(d4field(mio, "AMOU"), 12);
  ASSERT_EQ(d4append(mio), 0);

  struct Case {
    const char* first;
    const char* second;
    const char* seq;
    const char* no;
  } cases[] = {{"SEQ_NO", "MIO_NO", "99", "KEEP0001"}, {"seq_no", "mio_no", "01", "A1219001"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    d4appendStart(dest, 0);
    d4blank(dest);
    f4assign(d4field(dest, "SEQ_NO"), "99");
    f4assign(d4field(dest, "MIO_NO"), "KEEP0001");
    f4assign(d4field(dest, "EXTRA"), "X");
    ctx.d0select(dest);
    code4errorCode(&cb, 0);
    ctx.rep_rec(mio, c.first, c.second, static_cast<const char*>(nullptr));
    EXPECT_EQ(code4errorCode(&cb, 0), 0) << "no error report for the fields WORK lacks";
    EXPECT_EQ(cb.errFieldName, 1);
    EXPECT_EQ(std::string(f4str(d4field(dest, "SEQ_NO"))), c.seq);
    EXPECT_EQ(std::string(f4str(d4field(dest, "MIO_NO"))), c.no);
    EXPECT_EQ(std::string(f4str(d4field(dest, "MAT_NO"))), std::string("P-100").append(13, ' '));
    EXPECT_EQ(f4long(d4field(dest, "AMOU")), 12);
    EXPECT_EQ(std::string(f4str(d4field(dest, "EXTRA"))), "X   ");
    ASSERT_EQ(d4append(dest), 0);
  }
  d4close(dest);
}

}  // namespace
