// Failures that must leave the files as they were and the caller told: a damaged tag header, a
// record write that fails, an index write that fails at close, and a unique tag made by another
// program (no companion tree).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/cdx_page.h"
#include "platform/xbase/d4all.h"
#include "tests/xbase/fixture.h"

namespace {

const FIELD4INFO kFields[] = {{"CODE", 'C', 6, 0, 0}, {"NAME", 'C', 20, 0, 0}, {"QTY", 'N', 8, 2, 0},
                              {nullptr, 0, 0, 0, 0}};
const TAG4INFO kTags[] = {{"T_CODE", "CODE", ".NOT. DELETED()", 0, 0},
                          {"T_LONG", "CODE+NAME", nullptr, 0, 0},  // a key of 26
                          {"T_UNIQ", "NAME", nullptr, r4uniqueContinue, 0},
                          {nullptr, nullptr, nullptr, 0, 0}};

using Walk = std::vector<std::pair<std::string, long>>;

Walk walk(Data4* d4, const char* tag) {
  Walk out;
  Tag4* t = d4tag(d4, tag);
  if (!t) return out;
  d4tagSelect(d4, t);
  for (int rc = d4top(d4); rc == 0 && !d4eof(d4) && out.size() < 100000; rc = d4skip(d4, 1))
    out.push_back({std::string(t4keyCurrent(t), t4keyLen(t)), d4recNo(d4)});
  d4tagSelect(d4, nullptr);
  return out;
}

// the offset of a tag's header, from the .CDX directory (a single leaf)
uint32_t tagHeader(const std::string& f, const char* name) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(f.data());
  xb_cdx::Node n;
  const char* why;
  if (!xb_cdx::decodeNode(b + xb_cdx::getLE32(b), 10, ' ', &n, &why)) return 0;
  for (unsigned i = 0; i < n.n(); ++i)
    if (std::string(reinterpret_cast<const char*>(n.key(i)), 10).rfind(name, 0) == 0) return n.recs[i];
  return 0;
}

// Fails every write to the files whose names end in suffix with err while full is set.
struct FailingWrites : ForwardingOs {
  const char* suffix;
  long long err;
  bool full = false;
  int fd = -1;
  FailingWrites(xb_os::Os* r, const char* s, long long e) : ForwardingOs(r), suffix(s), err(e) {}
  int open(const std::string& path, xb_os::OpenMode m) override {
    int f = real->open(path, m);
    if (path.size() > 4 && path.compare(path.size() - 4, 4, suffix) == 0) fd = f;
    return f;
  }
  long long pwrite(int f, const void* b, unsigned long long n, long long pos) override {
    return full && f == fd ? err : real->pwrite(f, b, n, pos);
  }
};

class Safety : public TableTest {
 protected:
  Data4* make(const char* name, int mode, long rows) {
    code4accessMode(&cb, mode);
    Data4* d4 = d4create(&cb, p(name).c_str(), kFields, kTags);
    EXPECT_NE(d4, nullptr) << log();
    for (long i = 1; d4 && i <= rows; ++i) append(d4, i);
    return d4;
  }
  static int append(Data4* d4, long i) {
    char code[16], name[32];
    std::snprintf(code, sizeof code, "C%04ld", (i * 37) % 1000);
    std::snprintf(name, sizeof name, "name %ld", i % 40);
    d4appendStart(d4, 0);
    d4blank(d4);
    f4assign(d4field(d4, "CODE"), code);
    f4assign(d4field(d4, "NAME"), name);
    f4assignDouble(d4field(d4, "QTY"), static_cast<double>(i));
    return d4append(d4);
  }
  // every tag's walk against a re-index of a copy; closes the table
  void expectTagsRight(Data4* d4, const char* when) {
    std::vector<Walk> got;
    for (const TAG4INFO* t = kTags; t->name; ++t) got.push_back(walk(d4, t->name));
    std::string dbf = d4fileName(d4);
    ASSERT_EQ(d4close(d4), 0) << when << log();
    std::string stem = dbf.substr(0, dbf.size() - 4);
    writeFile(p("REF.DBF"), readFile(dbf));
    writeFile(p("REF.CDX"), readFile(stem + ".CDX"));
    int old = code4accessMode(&cb, OPEN4DENY_RW);
    Data4* ref = d4open(&cb, p("REF.DBF").c_str());
    code4accessMode(&cb, old);
    ASSERT_NE(ref, nullptr) << when << log();
    ASSERT_EQ(d4reindex(ref), 0) << when << log();
    for (size_t k = 0; kTags[k].name; ++k) EXPECT_EQ(got[k], walk(ref, kTags[k].name)) << when << " " << kTags[k].name;
    d4close(ref);
  }
};

}  // namespace

// A tag header whose key length was damaged: the open reports it, a change fails with e4index
// and writes nothing (no record, no page), close says so without a crash, and a re-index mends
// the file.
TEST_F(Safety, DamagedKeyLengthRefusesChangesWithoutHarm) {
  Data4* d4 = make("DMG.DBF", OPEN4DENY_RW, 300);
  ASSERT_NE(d4, nullptr);
  ASSERT_EQ(d4close(d4), 0);
  std::string cdx = readFile(p("DMG.CDX"));
  uint32_t h = tagHeader(cdx, "T_LONG");
  ASSERT_NE(h, 0u);
  ASSERT_EQ(xb_cdx::getLE16(reinterpret_cast<const uint8_t*>(cdx.data()) + h + 12), 26);
  xb_cdx::putLE16(reinterpret_cast<uint8_t*>(cdx.data()) + h + 12, 1);
  writeFile(p("DMG.CDX"), cdx);
  const std::string dbf = readFile(p("DMG.DBF"));
  for (int mode : {OPEN4DENY_RW, OPEN4DENY_NONE}) {
    clearLog();
    code4accessMode(&cb, mode);
    d4 = d4open(&cb, p("DMG.DBF").c_str());
    ASSERT_NE(d4, nullptr) << log();
    EXPECT_NE(log().find("wrong key length"), std::string::npos) << log();
    EXPECT_EQ(append(d4, 999), e4index);
    ASSERT_EQ(d4go(d4, 7), 0);
    f4assign(d4field(d4, "CODE"), "ZZZZZZ");
    EXPECT_EQ(d4write(d4, -1), e4index);
    EXPECT_EQ(d4recCount(d4), 300);
    EXPECT_EQ(d4close(d4), e4index);  // the changed record could not be written
    EXPECT_EQ(readFile(p("DMG.DBF")), dbf);
    EXPECT_EQ(readFile(p("DMG.CDX")), cdx);
  }
  code4accessMode(&cb, OPEN4DENY_RW);
  d4 = d4open(&cb, p("DMG.DBF").c_str());
  ASSERT_NE(d4, nullptr);
  ASSERT_EQ(d4reindex(d4), 0) << log();
  EXPECT_EQ(append(d4, 999), 0);
  expectTagsRight(d4, "re-indexed");
}

// A record write that fails, then an append started while the disk still fails: the fields
// assigned next and the unlock never write the refused values over the stored record.
TEST_F(Safety, AFailedWriteIsNeverWrittenLater) {
  FailingWrites os(&xb_os::current(), ".DBF", -EIO);
  struct Restore {
    xb_os::Os* old;
    ~Restore() { xb_os::install(old); }
  } restore{xb_os::install(&os)};
  Data4* d4 = make("SHR.DBF", OPEN4DENY_NONE, 50);
  ASSERT_NE(d4, nullptr);
  ASSERT_EQ(d4go(d4, 5), 0);
  const std::string stored(d4record(d4), d4recWidth(d4));
  f4assign(d4field(d4, "NAME"), "refused");
  os.full = true;
  EXPECT_EQ(d4write(d4, -1), e4write);
  EXPECT_EQ(d4appendStart(d4, 0), e4write);
  os.full = false;
  f4assign(d4field(d4, "CODE"), "NEW");
  EXPECT_EQ(d4unlock(d4), 0);
  ASSERT_EQ(d4go(d4, 5), 0);
  EXPECT_EQ(std::string(d4record(d4), d4recWidth(d4)), stored);
  EXPECT_EQ(d4recCount(d4), 50);
  expectTagsRight(d4, "after the failed write");
}

// Every index write failing while an exclusive table is appended to: d4close says so.
TEST_F(Safety, CloseReportsAFailedIndexWrite) {
  FailingWrites os(&xb_os::current(), ".CDX", -ENOSPC);
  struct Restore {
    xb_os::Os* old;
    ~Restore() { xb_os::install(old); }
  } restore{xb_os::install(&os)};
  Data4* d4 = make("IDXFULL.DBF", OPEN4DENY_RW, 10);
  ASSERT_NE(d4, nullptr);
  ASSERT_EQ(d4flush(d4), 0);
  os.full = true;
  for (long i = 11; i <= 2000; ++i) append(d4, i);
  EXPECT_LT(d4close(d4), 0);
  os.full = false;
  EXPECT_NE(log().find("cannot write index"), std::string::npos) << log();
}

// A unique tag with no companion tree, as another program writes it: record writes, deletes and
// appends keep it right (no endless rebuilding of the companion from a write in progress).
TEST_F(Safety, UniqueTagWithoutCompanionIsKeptRight) {
  for (int mode : {OPEN4DENY_RW, OPEN4DENY_NONE}) {
    const std::string name = mode == OPEN4DENY_NONE ? "USHR.DBF" : "UEXC.DBF";
    Data4* d4 = make(name.c_str(), OPEN4DENY_RW, 200);
    ASSERT_NE(d4, nullptr);
    ASSERT_EQ(d4close(d4), 0);
    const std::string cdxName = name.substr(0, name.size() - 4) + ".CDX";
    std::string cdx = readFile(p(cdxName));
    uint32_t h = tagHeader(cdx, "T_UNIQ");
    ASSERT_NE(h, 0u);
    std::memset(cdx.data() + h + 16, 0, 8);  // the companion's mark and root
    writeFile(p(cdxName), cdx);
    code4accessMode(&cb, mode);
    d4 = d4open(&cb, p(name).c_str());
    ASSERT_NE(d4, nullptr) << log();
    for (long r : {3L, 40L, 41L, 120L}) {
      ASSERT_EQ(d4go(d4, r), 0);
      f4assign(d4field(d4, "NAME"), r == 41 ? "name 1" : "fresh name");
      ASSERT_EQ(d4write(d4, -1), 0) << log();
    }
    ASSERT_EQ(d4go(d4, 1), 0);
    d4delete(d4);
    ASSERT_EQ(d4write(d4, -1), 0);
    ASSERT_EQ(append(d4, 1), 0);
    Walk uniq = walk(d4, "T_UNIQ");
    expectTagsRight(d4, name.c_str());
    EXPECT_EQ(uniq.size(), 41u);  // 40 names and "fresh name"
  }
}

// What reaches the disk: d4flush and d4close sync the table and its index; a shared change syncs
// its journal before it overwrites the table in place, and the table before the journal goes.
TEST_F(Safety, FlushCloseAndSharedChangesSyncTheirFiles) {
  struct Recording : ForwardingOs {
    std::vector<std::string> calls;  // "sync T", "write J", ...
    std::vector<std::pair<int, char>> kinds;
    explicit Recording(xb_os::Os* r) : ForwardingOs(r) {}
    char kindOf(int fd) const {
      for (auto& k : kinds)
        if (k.first == fd) return k.second;
      return '?';
    }
    int open(const std::string& path, xb_os::OpenMode m) override {
      int fd = real->open(path, m);
      const std::string ext = path.size() > 4 ? path.substr(path.size() - 4) : "";
      char k = ext == ".DBF" ? 'T' : ext == ".CDX" ? 'I' : ext == ".JNL" ? 'J' : '?';
      if (fd >= 0) kinds.insert(kinds.begin(), {fd, k});
      return fd;
    }
    long long pwrite(int fd, const void* b, unsigned long long n, long long pos) override {
      calls.push_back(std::string("write ") + kindOf(fd));
      return real->pwrite(fd, b, n, pos);
    }
    int sync(int fd) override {
      calls.push_back(std::string("sync ") + kindOf(fd));
      return real->sync(fd);
    }
  } os(&xb_os::current());
  struct Restore {
    xb_os::Os* old;
    ~Restore() { xb_os::install(old); }
  } restore{xb_os::install(&os)};
  auto has = [&](const char* c) { return std::find(os.calls.begin(), os.calls.end(), c) != os.calls.end(); };
  for (int mode : {OPEN4DENY_RW, OPEN4DENY_NONE}) {
    Data4* d4 = make(mode == OPEN4DENY_RW ? "SYNCX.DBF" : "SYNCS.DBF", mode, 20);
    ASSERT_NE(d4, nullptr);
    os.calls.clear();
    ASSERT_EQ(d4flush(d4), 0);
    EXPECT_TRUE(has("sync T") && has("sync I")) << mode;
    if (mode == OPEN4DENY_NONE) {
      ASSERT_EQ(d4go(d4, 3), 0);
      f4assign(d4field(d4, "NAME"), "changed");
      os.calls.clear();
      ASSERT_EQ(d4write(d4, -1), 0);
      // the journal's slots, synced, then the record, then the table synced, then the discard
      auto at = [&](const char* c, size_t from = 0) {
        return std::find(os.calls.begin() + static_cast<long>(from), os.calls.end(), c) - os.calls.begin();
      };
      const size_t slots = at("write J"), synced = at("sync J"), record = at("write T");
      ASSERT_LT(record, os.calls.size());
      EXPECT_LT(slots, synced);
      EXPECT_LT(synced, record);
      const size_t tableSynced = at("sync T", record), discard = at("write J", record);
      EXPECT_LT(tableSynced, discard);
      EXPECT_LT(discard, os.calls.size());
    }
    os.calls.clear();
    ASSERT_EQ(d4close(d4), 0);
    EXPECT_TRUE(has("sync T") && has("sync I")) << mode;
  }
}

// A companion tree left stale by another program: that program changed a record of a unique tag
// (and the visible tree) without knowing the companion, and raised the change counter. The next
// change that needs the companion builds it again from the records instead of promoting a
// record whose key is no longer the one it holds there.
TEST_F(Safety, AStaleCompanionIsBuiltAgain) {
  code4accessMode(&cb, OPEN4DENY_RW);
  const FIELD4INFO fields[] = {{"NAME", 'C', 4, 0, 0}, {nullptr, 0, 0, 0, 0}};
  const TAG4INFO tags[] = {{"T_UNIQ", "NAME", nullptr, r4uniqueContinue, 0}, {nullptr, nullptr, nullptr, 0, 0}};
  Data4* d4 = d4create(&cb, p("STALE.DBF").c_str(), fields, tags);
  ASSERT_NE(d4, nullptr);
  for (const char* name : {"a", "a", "b"}) {
    d4appendStart(d4, 0);
    d4blank(d4);
    f4assign(d4field(d4, "NAME"), name);
    ASSERT_EQ(d4append(d4), 0);
  }
  ASSERT_EQ(d4close(d4), 0);
  std::string cdx = readFile(p("STALE.CDX"));
  const uint32_t h = tagHeader(cdx, "T_UNIQ");
  ASSERT_NE(h, 0u);
  ASSERT_EQ(cdx.substr(h + 16, 4), "XBUC");
  const std::string staleCompanion = cdx.substr(h + 16, 8);  // holds record 2 under "a"
  // the other program: record 2 becomes "c" in the table and the visible tree; the companion it
  // does not know stays as it was
  std::memset(cdx.data() + h + 16, 0, 8);
  writeFile(p("STALE.CDX"), cdx);
  d4 = d4open(&cb, p("STALE.DBF").c_str());
  ASSERT_NE(d4, nullptr);
  ASSERT_EQ(d4go(d4, 2), 0);
  f4assign(d4field(d4, "NAME"), "c");
  ASSERT_EQ(d4write(d4, -1), 0);
  ASSERT_EQ(d4close(d4), 0);
  cdx = readFile(p("STALE.CDX"));
  cdx.replace(h + 16, 8, staleCompanion);
  uint8_t* b = reinterpret_cast<uint8_t*>(cdx.data());
  ASSERT_EQ(cdx.substr(24, 4), "XBCN");
  xb_cdx::putBE32(b + 28, xb_cdx::getBE32(b + 8) - 1);  // its counter is not the one this engine wrote
  writeFile(p("STALE.CDX"), cdx);
  // the holder of "a" leaves: no other record has "a" now
  d4 = d4open(&cb, p("STALE.DBF").c_str());
  ASSERT_NE(d4, nullptr);
  ASSERT_EQ(d4go(d4, 1), 0);
  f4assign(d4field(d4, "NAME"), "e");
  ASSERT_EQ(d4write(d4, -1), 0);
  const Walk want = {{"b   ", 3}, {"c   ", 2}, {"e   ", 1}};
  EXPECT_EQ(walk(d4, "T_UNIQ"), want);
  d4close(d4);
}
