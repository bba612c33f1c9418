// Table access routines: opening with the header repair, positioning past deleted records,
// selecting tables, record copies.
#include <fcntl.h>

#include "qmt_fixture.h"

namespace {

// Reads the record count straight from the file, where it stands as four bytes from offset 4,
// lowest byte first. Going past the engine shows what is on disk and not what an open table holds
// in memory.
uint32_t storedCount(const std::string& file) {
  unsigned char b[4] = {};
  int fd = open(file.c_str(), O_RDONLY);
  pread(fd, b, 4, 4);
  close(fd);
  return b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24;
}

// The reverse of storedCount: 10 is written as the bytes 10, 0, 0, 0. Records and file length stay
// as they are, so the header then disagrees with the file. The file must exist, since it is not
// created here.
void setStoredCount(const std::string& file, uint32_t n) {
  unsigned char b[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
  int fd = open(file.c_str(), O_WRONLY);
  pwrite(fd, b, 4, 4);
  close(fd);
}

class Tables : public WithEngine {
 protected:
  // A closed table of n records named "R1".."Rn" in record order.
  void makeClosed(const char* name, int n) {
    std::vector<std::string> keys;
    for (int i = 1; i <= n; ++i) keys.push_back("R" + std::to_string(i));
    Data4* d = makeTable(name, keys, false);
    // In a helper this ends only the helper, not the test that called it, but the test is still
    // marked as failed.
    ASSERT_NE(d, nullptr);
    // Closing matters because the tests then change, rename or reopen the file from outside this
    // handle.
    d4close(d);
  }
  std::string nameOf(Data4* d) {
    std::string s = f4str(d4field(d, "NAME"));
    // Character fields come padded with blanks. For "R1" the last other character is at 1, so two
    // characters are kept; an all-blank field gives an empty string, because npos plus 1 wraps to
    // 0.
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
};

TEST_F(Tables, HeaderRepair) {
  struct Case {
    const char* what;
    uint32_t stored;
    int readOnly;
    int want;
    uint32_t after;
  } cases[] = {
      {"count lags behind the file", 10, 0, 0, 12},
      {"count right", 12, 0, 0, 12},
      {"count past the file", 15, 0, 0, 12},
      {"read-only instance keeps the wrong count", 10, 1, 1, 10},
  };
  // The file really holds 12 records, and that is the count a repair has to arrive at from 10 as
  // well as from 15.
  makeClosed("CUS_MAST", 12);
  const std::string file = xb_os::findCaseless(path("CUS_MAST.dbf"));
  for (const Case& c : cases) {
    // All cases share one file, so each sets its own wrong or right count first and does not
    // depend on the case before.
    setStoredCount(file, c.stored);
    cb_.readOnly = c.readOnly;
    EXPECT_EQ(checkDbfHeader(cb_, file.c_str()), c.want) << c.what;
    EXPECT_EQ(storedCount(file), c.after) << c.what;
  }
  // The last case left the instance read-only, which would change how the next two checks behave.
  cb_.readOnly = 0;
  EXPECT_EQ(checkDbfHeader(cb_, path("NONE.dbf").c_str()), 0);  // a missing file is no error
  // Creates an empty file. It exists but is too short for a header, so unlike the missing file it
  // must give an error.
  std::fclose(std::fopen(path("SHORT.dbf").c_str(), "w"));
  EXPECT_NE(checkDbfHeader(cb_, path("SHORT.dbf").c_str()), 0);
}

TEST_F(Tables, NetUseOpensRepairedUnlessReadOnly) {
  makeClosed("CUS_MAST", 12);
  const std::string file = xb_os::findCaseless(path("CUS_MAST.dbf"));
  setStoredCount(file, 10);
  {
    Code4 ro;
    d0init(ro);
    ro.readOnly = 1;
    Data4* d = nullptr;
    Tag4* t = nullptr;
    // Opening succeeds although the count is wrong: a read-only instance accepts the header as it
    // is, and the file still says 10 afterwards.
    ASSERT_EQ(net_use1(&ro, d, t, "CUS_MAST", "Kvd/test", 7), 0);
    EXPECT_EQ(storedCount(file), 10u);
    code4close(&ro);
  }
  Data4* d = nullptr;
  Tag4* t = nullptr;
  // The same file opened by the writable instance is repaired first, so the table shows 12 records
  // and not the stored 10.
  ASSERT_EQ(net_use1(&cb_, d, t, "cus_mast", "Kvd/test", 9), 0);  // any letter case
  EXPECT_EQ(d4recCount(d), 12);
  EXPECT_EQ(cur_file, "Kvd/test");
  EXPECT_EQ(cur_line, 9u);
  EXPECT_EQ(debug_info, " ");
  EXPECT_EQ(d4recNo(d), 1);
  EXPECT_EQ(cb_.errOpen, 1);
}

TEST_F(Tables, RepairIsNotWrittenWhileAnotherUserLocksTheTable) {
  makeClosed("CUS_MAST", 12);
  const std::string file = xb_os::findCaseless(path("CUS_MAST.dbf"));
  Code4 other;  // a second instance is a second user
  d0init(other);
  Data4* held = d4open(&other, "CUS_MAST");
  ASSERT_EQ(d4lockAll(held), 0);
  // Written past the engine while the other instance holds its lock, so there is something to
  // repair that the lock forbids.
  setStoredCount(file, 10);
  EXPECT_NE(checkDbfHeader(cb_, file.c_str()), 0);
  EXPECT_EQ(storedCount(file), 10u);
  d4unlock(held);
  // The same call succeeds once the lock is gone, which shows that the lock alone stopped it
  // before.
  EXPECT_EQ(checkDbfHeader(cb_, file.c_str()), 0);
  EXPECT_EQ(storedCount(file), 12u);
  code4close(&other);
}

TEST_F(Tables, NetUseNames) {
  makeClosed("CUS_MAST", 1);
  makeClosed("PLAIN", 1);
  std::filesystem::rename(xb_os::findCaseless(path("PLAIN.dbf")), path("PLAIN.TAB"));
  Data4* d = nullptr;
  Tag4* t = nullptr;
  EXPECT_EQ(net_use1(&cb_, d, t, "CUS_MAST", "s", 1), 0);  // ".dbf" appended
  EXPECT_EQ(net_use1(&cb_, d, t, "PLAIN.TAB", "s", 2), 0);  // a name with "." as given
  EXPECT_EQ(net_use1(&cb_, d, t, "PLAIN", "s", 3), -1);     // no PLAIN.dbf
  EXPECT_EQ(net_use1(&cb_, d, t, "MISSING", "s", 4), -1);
  // Two opens have just failed with -1. The error code must be back at 0, or later engine calls
  // would meet an error that has already been reported.
  EXPECT_EQ(cb_.errorCode, 0);
  EXPECT_STREQ(get_dbfpath("data\\CUS_MAST.dbf"), "data/CUS_MAST.dbf");
  // "許" in Big5 ends in the byte of "\": a trail byte is no separator
  std::string folder = cp::fromUtf8("許", cp::kBig5);
  EXPECT_EQ(get_dbfpath((folder + "\\A.dbf").c_str()), folder + "/A.dbf");
}

TEST_F(Tables, ExclusiveOpen) {
  makeClosed("CUS_MAST", 1);
  Data4* d = nullptr;
  ASSERT_EQ(d0use_excl(&cb_, d, "CUS_MAST"), 0);
  EXPECT_TRUE(d4exclusive(d));
  // Exclusive access applies to this one open. If the mode stayed changed, every later table of
  // the instance would be opened exclusively too.
  EXPECT_EQ(cb_.accessMode, OPEN4DENY_NONE);
  Code4 other;
  d0init(other);
  Data4* d2 = nullptr;
  EXPECT_EQ(d0use_excl(&other, d2, "CUS_MAST"), -1);
  Tag4* t = nullptr;
  // An exclusive table shuts out shared opening as well as a second exclusive one.
  EXPECT_EQ(net_use1(&other, d2, t, "CUS_MAST", "s", 1), -1);
}

// Records R1..R6 with the marked ones deleted.
TEST_F(Tables, PositioningPassesDeletedRecords) {
  struct Case {
    const char* what;
    std::vector<int> deleted;
    const char* top;     // record top1 reaches
    const char* bottom;  // record bottom1 reaches
    const char* skip2;   // skip1 +2 from the first record
  } cases[] = {
      {"none deleted", {}, "R1", "R6", "R3"},
      {"first and last deleted", {1, 6}, "R2", "R5", "R3"},
      {"a run in the middle", {3, 4}, "R1", "R6", "R5"},
      {"all but one", {1, 2, 3, 5, 6}, "R4", "R4", "R4"},
      {"all after the second", {3, 4, 5, 6}, "R1", "R2", ""},  // skips on to the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each round needs a new table with no deleted records. The old one must be closed before its
    // file is removed and made again.
    code4close(&cb_);
    std::filesystem::remove(xb_os::findCaseless(path("POS.dbf")));
    makeClosed("POS", 6);
    Data4* d = d4open(&cb_, "POS");
    for (int r : c.deleted) {
      d4go(d, r);
      d4delete(d);
    }
    top1(d, "s", 1);
    EXPECT_EQ(nameOf(d), c.top);
    bottom1(d, "s", 2);
    EXPECT_EQ(nameOf(d), c.bottom);
    d4go(d, 1);
    // The skip counts records whether deleted or not, and only the landing place is checked. With
    // 3 and 4 deleted it goes from R1 to R3, then on to R5. With all but R4 deleted it lands on R3
    // and goes on to R4.
    skip1(&cb_, d, 2, "s", 3);
    if (*c.skip2)
      EXPECT_EQ(nameOf(d), c.skip2);
    else
      EXPECT_TRUE(d4eof(d));
  }
}

TEST_F(Tables, AllDeletedTopStaysOnTheLastRecord) {
  makeClosed("POS", 3);
  Data4* d = d4open(&cb_, "POS");
  for (int r = 1; r <= 3; ++r) {
    d4go(d, r);
    d4delete(d);
  }
  top1(d, "s", 1);
  // Not being at end of file therefore does not prove that top1 found a live record. A caller that
  // needs one must also check for deletion.
  EXPECT_FALSE(d4eof(d));
  EXPECT_EQ(d4recNo(d), 3);
}

TEST_F(Tables, SkipZeroOnlyRecordsTheSourcePosition) {
  makeClosed("POS", 3);
  Data4* d = d4open(&cb_, "POS");
  d4go(d, 2);
  // A count of 0 does not move the table, but the source position is still stored for error
  // messages.
  skip1(&cb_, d, 0, "Kvd/x", 77);
  EXPECT_EQ(d4recNo(d), 2);
  EXPECT_EQ(cur_file, "Kvd/x");
  EXPECT_EQ(cur_line, 77u);
  go1(d, 3, "Kvd/y", 5);
  EXPECT_EQ(d4recNo(d), 3);
  EXPECT_EQ(debug_info, " ");
  do1("Kvd/z", 6);
  EXPECT_EQ(cur_file, "Kvd/z");
}

TEST_F(Tables, SelectByPositionAndAlias) {
  ScriptedUi ui;
  ui.install();
  Data4* d = nullptr;
  Tag4* t = nullptr;
  select1(&cb_, d, t, 0, "s", 1);  // no table open: nothing, no error
  EXPECT_EQ(d, nullptr);
  EXPECT_TRUE(ui.boxes.empty());
  makeClosed("AAA", 1);
  makeClosed("BBB", 1);
  Data4* a = d4open(&cb_, "AAA");
  Data4* b = d4open(&cb_, "BBB");
  // Positions count from 1 in the order of opening, so 2 is BBB. get_are1 below gives the same
  // number back for an alias, or -1 if no such table is open.
  select1(&cb_, d, t, 2, "s", 1);
  EXPECT_EQ(d, b);
  select1(&cb_, d, t, "aaa", "s", 1);
  EXPECT_EQ(d, a);
  EXPECT_EQ(get_are1(&cb_, "bbb"), 2);
  EXPECT_EQ(get_are1(&cb_, "CCC"), -1);
  EXPECT_EQ(cal_open2(&cb_), 2);
  // d still points to AAA from the earlier call. An unknown alias has to overwrite it with null,
  // or the caller would go on working with the wrong table.
  select1(&cb_, d, t, "CCC", "s", 1);
  EXPECT_EQ(d, nullptr);
}

TEST_F(Tables, SelectPastTheOpenTablesIsAnInternalError) {
  // The position passed here is 0 with one table open. With no table open the same call is
  // accepted silently, as the test above shows, so the error depends on whether there is something
  // to select.
  EXPECT_EXIT(
      {
        ScriptedUi ui;
        ui.install();
        makeClosed("AAA", 1);
        d4open(&cb_, "AAA");
        Data4* d = nullptr;
        Tag4* t = nullptr;
        select1(&cb_, d, t, 0, "s", 1);
        bool first = ui.boxes.size() == 1 && ui.boxes[0].text.find("l!=k") != std::string::npos &&
                     cur_file == "Source/P0order" && cur_line == 106 && d == nullptr;
        _exit(first ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(Tables, RecordLockOfNoRecordFailsWithoutTrying) {
  makeClosed("POS", 1);
  Data4* d = d4open(&cb_, "POS");
  EXPECT_EQ(rec_lock1(&cb_, d, 0, "s", 1), -1);
  EXPECT_EQ(rec_lock1(&cb_, d, 1, "s", 2), 0);
  // After the append the table stands on the new record: one record existed, so both the count and
  // the position are 2.
  EXPECT_EQ(add_rec1(&cb_, d, "s", 3), 0);
  EXPECT_EQ(d4recCount(d), 2);
  EXPECT_EQ(d4recNo(d), 2);
  d4delete(d);  // a blank record appended after a deleted one is live
  EXPECT_EQ(add_rec1(&cb_, d, "s", 3), 0);
  EXPECT_FALSE(d4deleted(d));
  EXPECT_EQ(fil_lock1(&cb_, d, "s", 4), 0);
  EXPECT_EQ(cb_.lockAttempts, WAIT4EVER);  // put back
  unlock_all2(&cb_);
}

TEST_F(Tables, RecordCopiesByFieldName) {
  static const FIELD4INFO srcFields[] = {{"NAME", 'C', 10, 0, 0}, {"QTY", 'N', 5, 0, 0},
                                         {"NOTE", 'M', 10, 0, 0}, {"ONLY", 'C', 3, 0, 0},
                                         {nullptr, 0, 0, 0, 0}};
  // The two layouts differ on purpose: other order, a narrower NAME, a QTY with decimals, and one
  // field on each side that the other lacks. A copy by position or by raw bytes would fail.
  static const FIELD4INFO dstFields[] = {{"QTY", 'N', 8, 2, 0}, {"NAME", 'C', 6, 0, 0},
                                         {"NOTE", 'M', 10, 0, 0}, {"OWN", 'C', 3, 0, 0},
                                         {nullptr, 0, 0, 0, 0}};
  Data4* src = d4create(&cb_, "SRC", srcFields, nullptr);
  Data4* dst = d4create(&cb_, "DST", dstFields, nullptr);
  d4appendStart(src, 0);
  d4blank(src);
  f4assign(d4field(src, "NAME"), "ABCDEFGHIJ");
  f4assignLong(d4field(src, "QTY"), 42);
  d4append(src);
  f4memoAssign(d4field(src, "NOTE"), "a long remark");
  // The note was assigned after the append, so the record has to be written once more.
  d4write(src, -1);
  d4appendBlank(dst);
  d4delete(dst);  // the copy is live even after a deleted current record
  apd_rec2(&cb_, dst, src);
  EXPECT_EQ(d4recCount(dst), 2);
  EXPECT_FALSE(d4deleted(dst));
  // The target field has six characters, so the ten of the source are cut on the right.
  EXPECT_STREQ(f4str(d4field(dst, "NAME")), "ABCDEF");
  EXPECT_DOUBLE_EQ(f4double(d4field(dst, "QTY")), 42.0);
  EXPECT_STREQ(f4memoStr(d4field(dst, "NOTE")), "a long remark");
  // Looking for fields that one table lacks must not leave a trace: the switch for field name
  // errors is on again and no error code remains.
  EXPECT_EQ(cb_.errFieldName, 1);
  EXPECT_EQ(cb_.errorCode, 0);

  f4assign(d4field(src, "NAME"), "ZZ");
  f4assignLong(d4field(src, "QTY"), 7);
  // The names after the two tables are the fields to leave out, and nullptr ends them. QTY stays
  // 42 here although the source now holds 7.
  rep_rec2(&cb_, dst, src, "QTY", nullptr);  // QTY left as it is
  EXPECT_STREQ(f4str(d4field(dst, "NAME")), "ZZ    ");
  EXPECT_DOUBLE_EQ(f4double(d4field(dst, "QTY")), 42.0);
  rep_fid2(dst, src, "QTY");
  EXPECT_DOUBLE_EQ(f4double(d4field(dst, "QTY")), 7.0);
  // With two names the first is the source field and the second the target. ONLY was never filled,
  // so OWN receives blanks.
  rep_fid2(dst, src, "ONLY", "OWN");
  EXPECT_STREQ(f4str(d4field(dst, "OWN")), "   ");
  // a field name one of the tables lacks copies nothing and is no engine error
  rep_fid2(dst, src, "OWN");
  // QTY exists in the source but the target has no such field, the opposite of the call before.
  // Neither may change the record or write to the engine's error file.
  rep_fid2(dst, src, "QTY", "NOSUCH");
  EXPECT_DOUBLE_EQ(f4double(d4field(dst, "QTY")), 7.0);
  EXPECT_EQ(cb_.errFieldName, 1);
  EXPECT_EQ(cb_.errorCode, 0);
  EXPECT_FALSE(xb_os::existsCaseless(path("c4err.log")));
}

}  // namespace
