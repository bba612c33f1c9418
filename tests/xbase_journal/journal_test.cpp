// One change of a shared MIO_MAST (17 tags), stopped or failing at each of its system calls in
// turn: afterwards another process finds the row as it was or as the change made it, never a
// mix, and every tag as a re-index of a copy makes it, without a re-index of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dbase.h"
#include "platform/xbase/d4all.h"
#include "platform/xbase/file4.h"
#include "tests/xbase/fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr long kRows = 300;
constexpr long kRec = 137;  // the record written or deleted

// Counts the system calls once armed; at call stopAt it stops the process (SIGKILL), or, with
// full, from then on refuses every write that needs new room, as a full disk does. File maps
// are the real ones, as on a local disk, unless maps is off (every page then goes by a call).
struct StopOs : ForwardingOs {
  bool maps = true;
  bool armed = false;
  bool full = false;
  long stopAt = 0;  // 0: never
  long calls = 0;
  explicit StopOs(xb_os::Os* r) : ForwardingOs(r) {}
  bool step() {
    if (!armed) return false;
    ++calls;
    if (stopAt == 0 || calls < stopAt) return false;
    if (!full) kill(getpid(), SIGKILL);
    return true;
  }
  bool grows(int fd, long long end) { return end > real->size(fd); }
  bool stopAtIndexWrite = false;  // stops at the first write of the index once armed
  int index = -1;
  int open(const std::string& p, xb_os::OpenMode m) override {
    step();
    int fd = real->open(p, m);
    if (p.size() > 4 && p.compare(p.size() - 4, 4, ".CDX") == 0) index = fd;
    return fd;
  }
  int close(int fd) override {
    step();
    return real->close(fd);
  }
  long long pread(int fd, void* b, unsigned long long n, long long pos) override {
    step();
    return real->pread(fd, b, n, pos);
  }
  long long pwrite(int fd, const void* b, unsigned long long n, long long pos) override {
    if (armed && stopAtIndexWrite && fd == index) kill(getpid(), SIGKILL);
    if (step() && grows(fd, pos + static_cast<long long>(n))) return -ENOSPC;
    return real->pwrite(fd, b, n, pos);
  }
  long long size(int fd) override {
    step();
    return real->size(fd);
  }
  int truncate(int fd, long long n) override {
    if (step() && grows(fd, n)) return -ENOSPC;
    return real->truncate(fd, n);
  }
  int sync(int fd) override {
    step();
    return real->sync(fd);
  }
  int lock(int fd, long long pos, long long len, xb_os::LockKind k) override {
    step();
    return real->lock(fd, pos, len, k);
  }
  int lockWait(int fd, long long pos, long long len, xb_os::LockKind k) override {
    step();
    return real->lockWait(fd, pos, len, k);
  }
  int remove(const std::string& p) override {
    step();
    return real->remove(p);
  }
  int rename(const std::string& a, const std::string& b) override {
    step();
    return real->rename(a, b);
  }
  const char* mapRead(int fd, long long len) override { return maps ? real->mapRead(fd, len) : nullptr; }
  char* mapWrite(int fd, long long len) override { return maps ? real->mapWrite(fd, len) : nullptr; }
  void unmap(const char* addr, long long len) override { real->unmap(addr, len); }
};

// the fields of row i (the tags' fields all vary, so that each change moves every tag)
void fill(Data4* d4, long i) {
  char b[32];
  auto put = [&](const char* name, const char* fmt, long v) {
    std::snprintf(b, sizeof b, fmt, v);
    f4assign(d4field(d4, name), b);
  };
  put("IO_C", "%ld", 1 + i % 2);
  put("WAY_C", "%ld", i % 3);
  put("MIO_NO", "N%07ld", i / 2);
  put("MIO_DAY", "202403%02ld", 1 + i % 28);
  put("CUS_NO", "C%03ld", i % 17);
  put("ORD_NO", "O%07ld", i % 23);
  put("MAT_NO", "M%05ld", i % 29);
  put("MAT_NO1", "M%05ld", (i * 7) % 31);
  put("SEQ_NO", "%02ld", i % 5);
  put("IS_ADJ", "%ld", i % 2);
  put("ACC_YM", "113%02ld", 1 + i % 12);
  put("THR_C", "%ld", i % 4);
  put("WEI_NO", "W%02ld", i % 9);
  put("UNIT_C", "%ld", i % 3);
  put("INC_NO", "I%07ld", i % 13);
  put("IS_CUS", "%ld", i % 2);
  put("CAL_C", "%ld", i % 2);
  f4assignDouble(d4field(d4, "AMOU"), static_cast<double>(i % 100));
  f4assignDouble(d4field(d4, "PRICE"), static_cast<double>(i) / 4.0);
}

enum class Op { append, write, remove };

using Walk = std::vector<std::pair<std::string, long>>;

Walk walk(Data4* d4, Tag4* t) {
  Walk out;
  d4tagSelect(d4, t);
  const int len = t4keyLen(t);
  for (int rc = d4top(d4); rc == 0 && !d4eof(d4); rc = d4skip(d4, 1)) {
    out.push_back({std::string(t4keyCurrent(t), len), d4recNo(d4)});
    if (out.size() > 10 * kRows) break;
  }
  d4tagSelect(d4, nullptr);
  return out;
}

std::vector<Walk> walkAll(Data4* d4) {
  std::vector<Walk> all;
  for (const TAG4INFO* ti = def_mio.tags; ti->name; ++ti) {
    Tag4* t = d4tag(d4, ti->name);
    all.push_back(t ? walk(d4, t) : Walk{});
  }
  return all;
}

std::vector<std::string> records(Data4* d4) {
  std::vector<std::string> out;
  for (long r = 1; r <= d4recCount(d4); ++r) {
    if (d4go(d4, r) != 0) break;
    out.emplace_back(d4record(d4), d4recWidth(d4));
  }
  return out;
}

class Journal : public ::testing::Test {
 protected:
  TempFolder tmp;
  std::string base;
  std::vector<std::string> before, after;  // the records before and after the change

  void SetUp() override {
    base = tmp.path("base");
    fs::create_directory(base);
    Code4 cb;
    cb.logFile = tmp.path("c4err.log");
    code4accessMode(&cb, OPEN4DENY_RW);
    Data4* d4 = d4create(&cb, (base + "/MIO_MAST.DBF").c_str(), def_mio.fields, def_mio.tags);
    ASSERT_NE(d4, nullptr) << readFile(cb.logFile);
    for (long i = 1; i <= kRows; ++i) {
      ASSERT_EQ(d4appendStart(d4, 0), 0);
      d4blank(d4);
      fill(d4, i);
      ASSERT_EQ(d4append(d4), 0);
    }
    before = records(d4);
    ASSERT_EQ(d4close(d4), 0);
  }

  std::string copyOfBase(const std::string& name) const {
    std::string dir = tmp.path(name);
    fs::remove_all(dir);
    fs::create_directory(dir);
    for (const char* f : {"MIO_MAST.DBF", "MIO_MAST.CDX"}) fs::copy_file(base + "/" + f, dir + "/" + f);
    return dir;
  }

  // Appends made by the child before the change (not counted): 1, by its own open, which then
  // knows the files' lengths from its own change; 2, then one by another user between (what the
  // first open knew is stale); 3, as 2 with the record lock of the change taken before the other
  // user's append (the count the change meets is the one read then). stopAt -1: the child stops
  // after them.
  int warm = 0;
  void warmUp(Data4* d4, const std::string& dir) {
    auto appendOne = [](Data4* d, long row) {
      d4appendStart(d, 0);
      d4blank(d);
      fill(d, row);
      if (d4lockAppend(d) != 0 || d4append(d) != 0 || d4unlock(d) != 0) _exit(91);
    };
    appendOne(d4, 7001);
    if (warm < 2) return;
    if (warm == 3 && d4lock(d4, kRec) != 0) _exit(94);
    Code4 other;
    other.logFile = dir + "/c4err.log";
    code4accessMode(&other, OPEN4DENY_NONE);
    Data4* o4 = d4open(&other, (dir + "/MIO_MAST.DBF").c_str());
    if (!o4) _exit(92);
    appendOne(o4, 7002);
    if (d4close(o4) != 0) _exit(93);
  }

  // The change in a child process whose OS layer stops or fills up at call stopAt; gives the
  // calls it made, or -1 when it was stopped; *rc: the change's result.
  bool maps = true;
  long runChild(const std::string& dir, Op op, long stopAt, bool full, int* rc) {
    std::string report = dir + "/report";
    pid_t pid = fork();
    if (pid == 0) {
      StopOs os(&xb_os::current());
      xb_os::install(&os);
      os.stopAt = stopAt;
      os.maps = maps;
      os.full = full;
      Code4 cb;
      cb.logFile = dir + "/c4err.log";
      code4accessMode(&cb, OPEN4DENY_NONE);
      Data4* d4 = d4open(&cb, (dir + "/MIO_MAST.DBF").c_str());
      if (!d4) _exit(90);
      if (warm) warmUp(d4, dir);
      if (stopAt < 0) _exit(0);
      int r = 0;
      if (op == Op::append) {
        d4appendStart(d4, 0);
        d4blank(d4);
        fill(d4, 5001);
        os.armed = true;
        r = d4lockAppend(d4);
        if (r == 0) r = d4append(d4);
        int u = d4unlock(d4);
        if (r == 0) r = u;
      } else {
        d4go(d4, kRec);
        if (op == Op::write) fill(d4, 6002);
        else d4delete(d4);
        os.armed = true;
        r = d4lock(d4, kRec);
        if (r == 0) r = d4write(d4, kRec);
        int u = d4unlock(d4);
        if (r == 0) r = u;
      }
      os.armed = false;
      std::ofstream(report) << os.calls << " " << r << "\n";
      _exit(0);  // without a close: what the change left is what the next user meets
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    long calls = 0;
    std::ifstream(report) >> calls >> *rc;
    return calls;
  }

  // what another process finds: the old or the new records, and every tag as a re-index of a copy
  void check(const std::string& dir, bool mayBeNew, bool mayBeOld, const std::string& where) {
    Code4 cb;
    cb.logFile = dir + "/c4err.log";
    code4accessMode(&cb, OPEN4DENY_NONE);
    Data4* d4 = d4open(&cb, (dir + "/MIO_MAST.DBF").c_str());
    ASSERT_NE(d4, nullptr) << where << readFile(cb.logFile);
    std::vector<std::string> found = records(d4);
    const bool isOld = found == before, isNew = found == after;
    EXPECT_TRUE((isOld && mayBeOld) || (isNew && mayBeNew))
        << where << ": " << found.size() << " records, old " << isOld << " new " << isNew;
    std::vector<Walk> tags = walkAll(d4);
    ASSERT_EQ(d4close(d4), 0) << where;
    const std::string log = readFile(cb.logFile);
    EXPECT_EQ(log.find("damaged"), std::string::npos) << where << log;
    // the reference: a copy re-indexed
    std::string ref = dir + "/ref";
    fs::create_directory(ref);
    for (const char* f : {"MIO_MAST.DBF", "MIO_MAST.CDX"}) fs::copy_file(dir + "/" + f, ref + "/" + f);
    code4accessMode(&cb, OPEN4DENY_RW);
    Data4* r4 = d4open(&cb, (ref + "/MIO_MAST.DBF").c_str());
    ASSERT_NE(r4, nullptr) << where;
    ASSERT_EQ(d4reindex(r4), 0) << where;
    std::vector<Walk> want = walkAll(r4);
    d4close(r4);
    for (size_t k = 0; k < want.size(); ++k)
      EXPECT_EQ(tags[k], want[k]) << where << ": tag " << def_mio.tags[k].name;
  }

  // The change once whole (its calls counted, the records it makes), then stopped or failing at
  // each of its calls in turn.
  void everyCall(Op op, bool full) {
    int rc = 0;
    std::string dir;
    if (warm) {  // the rows as they are before the change: with the appends of the warm-up
      dir = copyOfBase("warm");
      runChild(dir, op, -1, false, &rc);
      Code4 cb;
      cb.logFile = dir + "/c4err.log";
      Data4* d4 = d4open(&cb, (dir + "/MIO_MAST.DBF").c_str());
      ASSERT_NE(d4, nullptr);
      before = records(d4);
      d4close(d4);
      ASSERT_EQ(before.size(), static_cast<size_t>(kRows + (warm == 1 ? 1 : 2)));
    }
    dir = copyOfBase("whole");
    long calls = runChild(dir, op, 0, false, &rc);
    ASSERT_GT(calls, 0);
    ASSERT_EQ(rc, 0);
    {
      Code4 cb;
      cb.logFile = dir + "/c4err.log";
      Data4* d4 = d4open(&cb, (dir + "/MIO_MAST.DBF").c_str());
      ASSERT_NE(d4, nullptr);
      after = records(d4);
      d4close(d4);
    }
    ASSERT_NE(after, before);
    for (long at = 1; at <= calls; ++at) {
      dir = copyOfBase("at" + std::to_string(at));
      rc = 0;
      long made = runChild(dir, op, at, full, &rc);
      const std::string where = std::string(full ? "full disk" : "stopped") + " at call " + std::to_string(at) +
                                " of " + std::to_string(calls);
      if (full) {
        ASSERT_GE(made, 0) << where;
        // a failure reported is a change not made, a success a change made
        check(dir, rc == 0, rc != 0, where + " rc " + std::to_string(rc));
      } else {
        check(dir, true, true, where);
      }
      if (HasFailure()) return;
      fs::remove_all(dir);
    }
  }
};

}  // namespace

TEST_F(Journal, AppendStoppedAtEachCall) { everyCall(Op::append, false); }
TEST_F(Journal, RecordWriteStoppedAtEachCall) { everyCall(Op::write, false); }
TEST_F(Journal, DeleteStoppedAtEachCall) { everyCall(Op::remove, false); }
TEST_F(Journal, AppendOnAFullDiskAtEachCall) { everyCall(Op::append, true); }
TEST_F(Journal, AppendWithoutFileMapsStoppedAtEachCall) {
  maps = false;
  everyCall(Op::append, false);
}
TEST_F(Journal, RecordWriteWithoutFileMapsOnAFullDiskAtEachCall) {
  maps = false;
  everyCall(Op::write, true);
}
TEST_F(Journal, RecordWriteOnAFullDiskAtEachCall) { everyCall(Op::write, true); }
TEST_F(Journal, DeleteOnAFullDiskAtEachCall) { everyCall(Op::remove, true); }

// After a change of its own a process knows the files' lengths without asking the system; after
// another user's change it must not trust what it knew.
struct AfterCase {
  const char* name;
  int warm;  // as Journal::warm
  Op op;
  bool full;
};
void PrintTo(const AfterCase& c, std::ostream* os) { *os << c.name; }
class JournalAfter : public Journal, public ::testing::WithParamInterface<AfterCase> {};
TEST_P(JournalAfter, StoppedOrFailingAtEachCall) {
  warm = GetParam().warm;
  everyCall(GetParam().op, GetParam().full);
}
INSTANTIATE_TEST_SUITE_P(
    Journal, JournalAfter,
    ::testing::Values(AfterCase{"AppendAfterAnAppendOfItsOwnStopped", 1, Op::append, false},
                      AfterCase{"AppendAfterAnAppendOfItsOwnOnAFullDisk", 1, Op::append, true},
                      AfterCase{"RecordWriteAfterAnAppendOfItsOwnStopped", 1, Op::write, false},
                      AfterCase{"AppendAfterAnotherUsersAppendStopped", 2, Op::append, false},
                      AfterCase{"AppendAfterAnotherUsersAppendOnAFullDisk", 2, Op::append, true},
                      AfterCase{"RecordWriteLockedBeforeAnotherUsersAppendStopped", 3, Op::write, false}),
    [](const ::testing::TestParamInfo<AfterCase>& i) { return std::string(i.param.name); });

// A process holding the table exclusively dies while its flush has written the records and not
// yet the index: the next open (shared or exclusive) finds the mark, rebuilds the indexes from
// the records and says so in the error file.
TEST_F(Journal, ExclusiveTableOfAProcessThatDiedIsReindexedAtItsNextOpen) {
  for (int mode : {OPEN4DENY_NONE, OPEN4DENY_RW}) {
    std::string dir = copyOfBase(mode == OPEN4DENY_NONE ? "died-shared" : "died-exclusive");
    pid_t pid = fork();
    if (pid == 0) {
      StopOs os(&xb_os::current());
      os.maps = false;  // every page of the index goes by a write the child can stop at
      os.stopAtIndexWrite = true;
      xb_os::install(&os);
      Code4 cb;
      cb.logFile = dir + "/c4err.log";
      code4accessMode(&cb, OPEN4DENY_RW);
      Data4* d4 = d4open(&cb, (dir + "/MIO_MAST.DBF").c_str());
      if (!d4) _exit(90);
      d4appendStart(d4, 0);
      d4blank(d4);
      fill(d4, 7001);
      if (d4append(d4) != 0) _exit(91);
      os.armed = true;
      d4flush(d4);
      _exit(92);  // not reached: the index write stops the process
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    Code4 cb;
    cb.logFile = dir + "/c4err.log";
    code4accessMode(&cb, mode);
    Data4* d4 = d4open(&cb, (dir + "/MIO_MAST.DBF").c_str());
    ASSERT_NE(d4, nullptr) << readFile(cb.logFile);
    EXPECT_NE(readFile(cb.logFile).find("indexes are rebuilt"), std::string::npos) << readFile(cb.logFile);
    EXPECT_EQ(d4recCount(d4), kRows + 1);
    std::vector<Walk> tags = walkAll(d4);
    EXPECT_EQ(tags[0].size(), static_cast<size_t>(kRows + 1));
    ASSERT_EQ(d4close(d4), 0);
    EXPECT_FALSE(fs::exists(dir + "/MIO_MAST.JNL"));
    code4accessMode(&cb, OPEN4DENY_RW);
    d4 = d4open(&cb, (dir + "/MIO_MAST.DBF").c_str());
    ASSERT_NE(d4, nullptr);
    ASSERT_EQ(d4reindex(d4), 0);
    EXPECT_EQ(walkAll(d4), tags);
    d4close(d4);
  }
}

// Four writers appending and rewriting rows under locks, stopped (SIGKILL) at random moments
// and started again: no row whose append was reported is lost, none is there twice, and every
// tag equals a re-index of a copy.
TEST_F(Journal, RandomKillsUnderSeveralWriters) {
  const std::string dir = copyOfBase("writers");
  constexpr int kWriters = 4, kKills = 24;
  auto start = [&](int w, int life) -> pid_t {
    pid_t pid = fork();
    if (pid != 0) return pid;
    Code4 cb;
    cb.logFile = dir + "/c4err.log";
    code4accessMode(&cb, OPEN4DENY_NONE);
    Data4* d4 = d4open(&cb, (dir + "/MIO_MAST.DBF").c_str());
    if (!d4) _exit(90);
    std::ofstream log(dir + "/writer" + std::to_string(w) + ".log", std::ios::app);
    unsigned seed = static_cast<unsigned>(w * 7919 + life * 104729);
    for (long i = 0;; ++i) {
      seed = seed * 1103515245u + 12345u;
      if (seed % 4 != 0) {
        char id[16];
        std::snprintf(id, sizeof id, "%d%02d%05ld", w, life % 100, i % 100000);
        if (d4lockAppend(d4) != 0) _exit(91);
        d4appendStart(d4, 0);
        d4blank(d4);
        fill(d4, static_cast<long>(seed % 100000));
        f4assign(d4field(d4, "ORD_NO"), id);
        int rc = d4append(d4);
        d4unlock(d4);
        if (rc != 0) _exit(92);
        log << id << std::endl;  // reported: it must be there
      } else {
        const long rec = 1 + static_cast<long>(seed % static_cast<unsigned>(kRows));
        if (d4lock(d4, rec) != 0 || d4go(d4, rec) != 0) _exit(93);
        f4assign(d4field(d4, "MAT_NO1"), ("W" + std::to_string(seed % 97)).c_str());
        int rc = d4write(d4, rec);
        d4unlock(d4);
        if (rc != 0) _exit(94);
      }
    }
  };
  pid_t pids[kWriters];
  int lives[kWriters] = {};
  for (int w = 0; w < kWriters; ++w) pids[w] = start(w, 0);
  unsigned seed = 12345;
  for (int k = 0; k < kKills; ++k) {
    seed = seed * 1103515245u + 12345u;
    usleep(5000 + seed % 20000);  // pacing only: the kill lands wherever the writer is
    const int w = static_cast<int>(seed % kWriters);
    kill(pids[w], SIGKILL);
    int status = 0;
    waitpid(pids[w], &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer " << w << " ended by itself: " << status << readFile(dir + "/c4err.log");
    pids[w] = start(w, ++lives[w]);
  }
  for (int w = 0; w < kWriters; ++w) {
    kill(pids[w], SIGKILL);
    waitpid(pids[w], nullptr, 0);
  }
  // what another user finds
  Code4 cb;
  cb.logFile = dir + "/c4err.log";
  code4accessMode(&cb, OPEN4DENY_NONE);
  Data4* d4 = d4open(&cb, (dir + "/MIO_MAST.DBF").c_str());
  ASSERT_NE(d4, nullptr) << readFile(cb.logFile);
  std::map<std::string, int> found;
  for (long r = 1; r <= d4recCount(d4); ++r) {
    ASSERT_EQ(d4go(d4, r), 0);
    std::string id = f4str(d4field(d4, "ORD_NO"));
    while (!id.empty() && id.back() == ' ') id.pop_back();
    ++found[id];
  }
  size_t reported = 0;
  for (int w = 0; w < kWriters; ++w) {
    std::ifstream log(dir + "/writer" + std::to_string(w) + ".log");
    for (std::string id; std::getline(log, id);) {
      if (id.empty()) continue;
      ++reported;
      EXPECT_EQ(found[id], 1) << "row " << id;
    }
  }
  EXPECT_GT(reported, 0u);
  std::vector<Walk> tags = walkAll(d4);
  ASSERT_EQ(d4close(d4), 0);
  EXPECT_EQ(readFile(cb.logFile).find("damaged"), std::string::npos) << readFile(cb.logFile);
  code4accessMode(&cb, OPEN4DENY_RW);
  Data4* r4 = d4open(&cb, (dir + "/MIO_MAST.DBF").c_str());
  ASSERT_NE(r4, nullptr);
  ASSERT_EQ(d4reindex(r4), 0);
  std::vector<Walk> want = walkAll(r4);
  d4close(r4);
  for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(tags[k], want[k]) << "tag " << def_mio.tags[k].name;
}
