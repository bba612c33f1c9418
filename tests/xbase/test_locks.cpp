// Several users of one table: processes (fork) and engine instances in one process append, write
// and lock at once. Locks are per open of the file, so two instances conflict like two users.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <vector>

#include "fixture.h"

namespace {

// A record is 13 bytes wide: one delete flag, four for WHO and eight for SEQ. The file size
// expected after the concurrent appends depends on it.
const FIELD4INFO kFields[] = {{"WHO", 'C', 4, 0, 0}, {"SEQ", 'N', 8, 0, 0}, {nullptr, 0, 0, 0, 0}};

class TableLocks : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    Data4* d4 = d4create(&cb, p("SHR").c_str(), kFields, nullptr);
    ASSERT_NE(d4, nullptr);
    // Records 1 to 5 stay blank. Tests lock records 1 to 4 by number and expect the first row they
    // append to be record 6.
    for (int i = 0; i < 5; ++i) d4appendBlank(d4);
    d4close(d4);
  }
  // Runs body in a child process with its own engine instance; gives back its pid.
  template <class F>
  pid_t child(F body) {
    // The child works on a copy of this process's memory, so body may capture by reference, but
    // nothing it changes comes back. Its exit status is the only result, and a failed EXPECT in
    // there would go unnoticed here.
    pid_t pid = fork();
    if (pid == 0) {
      // The inner block destroys the engine instance before _exit, which runs no destructors.
      int rc;
      {
        Code4 c4;
        c4.logFile = cb.logFile;
        c4.lockDelay = 1;
        rc = body(c4);
      }
      // Leaving by _exit keeps the child from returning into the test runner and running the
      // remaining tests a second time.
      _exit(rc);
    }
    return pid;
  }
  static int waitFor(pid_t pid) {
    int st = 0;
    waitpid(pid, &st, 0);
    // A child killed by a signal gives 100 plus the signal number, for instance 111 for signal 11.
    // That stays apart from the codes the bodies return, the highest being 62.
    return WIFEXITED(st) ? WEXITSTATUS(st) : 100 + WTERMSIG(st);
  }
};

// One-byte handshake between parent and child. It has to be built before the fork so that both
// processes hold its ends.
struct Pipe {
  int fd[2];
  Pipe() {
    if (pipe(fd) != 0) std::abort();
  }
  ~Pipe() {
    close(fd[0]);
    close(fd[1]);
  }
  void signal() { (void)!write(fd[1], "x", 1); }
  void wait() {
    char c;
    (void)!read(fd[0], &c, 1);
  }
};

}  // namespace

// WHO and SEQ together identify a row, for instance P2 with 17, so a lost row lowers the count and
// a row written twice fails to insert into the set.
TEST_F(TableLocks, ConcurrentAppendsLoseAndDoubleNothing) {
  constexpr int kProcs = 4, kRows = 400;
  std::vector<pid_t> pids;
  for (int w = 0; w < kProcs; ++w)
    pids.push_back(child([&, w](Code4& c4) {
      Data4* d4 = d4open(&c4, p("SHR").c_str());
      if (!d4) return 1;
      for (int i = 0; i < kRows; ++i) {
        bool own = i % 2 == 0;  // half with the caller's own append lock, half with the table's
        if (own && d4lockAppend(d4) != 0) return 2;
        d4appendStart(d4, 0);
        d4blank(d4);
        f4assign(d4field(d4, "WHO"), ("P" + std::to_string(w)).c_str());
        f4assignLong(d4field(d4, "SEQ"), i);
        if (d4append(d4) != 0) return 3;
        if (own) d4unlock(d4);
      }
      return d4close(d4) == 0 ? 0 : 4;
    }));
  for (pid_t pid : pids) EXPECT_EQ(waitFor(pid), 0);
  Data4* d4 = d4open(&cb, p("SHR").c_str());
  ASSERT_NE(d4, nullptr);
  EXPECT_EQ(d4recCount(d4), 5 + kProcs * kRows);
  std::set<std::string> seen;
  // Starts behind the five blank records, whose equal keys would count as duplicates.
  for (int rc = d4go(d4, 6); rc == 0; rc = d4skip(d4, 1))
    EXPECT_TRUE(seen.insert(std::string(f4str(d4field(d4, "WHO"))) + f4str(d4field(d4, "SEQ"))).second);
  EXPECT_EQ(seen.size(), static_cast<size_t>(kProcs * kRows));
  std::string bytes = readFile(p("SHR.dbf"));
  // Header of 32 bytes, two field descriptors of 32, one terminator, 1605 records of 13 bytes and
  // one end mark: 20963 bytes. Overlapping or padded appends would change the sum.
  EXPECT_EQ(bytes.size(), 32u + 2 * 32 + 1 + (5 + kProcs * kRows) * 13u + 1);
}

TEST_F(TableLocks, RecordLockSerialisesReadModifyWrite) {
  constexpr int kProcs = 4, kRounds = 150;
  std::vector<pid_t> pids;
  for (int w = 0; w < kProcs; ++w)
    pids.push_back(child([&](Code4& c4) {
      Data4* d4 = d4open(&c4, p("SHR").c_str());
      if (!d4) return 1;
      Field4* seq = d4field(d4, "SEQ");
      for (int i = 0; i < kRounds; ++i) {
        if (d4go(d4, 1) != 0) return 2;
        if (d4lock(d4, 1) != 0) return 3;  // re-reads the record it locks
        // The value added to must be the one read under the lock. Between d4go and d4lock another
        // process may have raised it, and using the older value would lose that round.
        f4assignLong(seq, f4long(seq) + 1);
        // The write has to reach the file before the unlock, or the next holder would read the old
        // number.
        if (d4write(d4, -1) != 0) return 4;
        d4unlock(d4);
      }
      return 0;
    }));
  for (pid_t pid : pids) EXPECT_EQ(waitFor(pid), 0);
  Data4* d4 = d4open(&cb, p("SHR").c_str());
  ASSERT_NE(d4, nullptr);
  d4go(d4, 1);
  // The blank SEQ counts as 0, so four processes with 150 rounds each end at 600.
  EXPECT_EQ(f4long(d4field(d4, "SEQ")), kProcs * kRounds);
}

TEST_F(TableLocks, AHeldLockAnswers50AndOthersStayFree) {
  Data4* mine = d4open(&cb, p("SHR").c_str());
  ASSERT_NE(mine, nullptr);
  ASSERT_EQ(d4lock(mine, 3), 0);
  Pipe done;
  pid_t pid = child([&](Code4& c4) {
    // With a single attempt a held lock is answered at once; the default waits without limit.
    c4.lockAttempts = 1;
    Data4* d4 = d4open(&c4, p("SHR").c_str());
    if (!d4) return 1;
    // Each check has its own bit, so one exit status names all that failed: 34 would mean the
    // record lock (2) and the write (32).
    int bad = 0;
    if (d4lock(d4, 3) != r4locked) bad |= 2;
    if (d4lock(d4, 4) != 0) bad |= 4;
    // A lock on the whole table is refused while another user holds even one record, yet the
    // append lock below is still granted.
    if (d4lockFile(d4) != r4locked) bad |= 8;
    if (d4lockAppend(d4) != 0) bad |= 16;
    d4go(d4, 3);  // writing the held record is refused too, and nothing is written
    f4assign(d4field(d4, "WHO"), "XX");
    if (d4write(d4, 3) != r4locked) bad |= 32;
    return bad;
  });
  EXPECT_EQ(waitFor(pid), 0);
  d4go(mine, 3);
  EXPECT_STREQ(f4str(d4field(mine, "WHO")), "    ");
}

TEST_F(TableLocks, TwoInstancesInOneProcessConflictLikeTwoUsers) {
  Code4 other;
  other.logFile = cb.logFile;
  other.lockAttempts = 1;
  Data4* a = d4open(&cb, p("SHR").c_str());
  Data4* b = d4open(&other, p("SHR").c_str());
  ASSERT_TRUE(a && b);
  EXPECT_EQ(d4lockFile(a), 0);
  EXPECT_EQ(d4lock(b, 1), r4locked);
  EXPECT_EQ(d4lockAppend(b), r4locked);
  // closing another open of the same file keeps the locks (open-file-description locks)
  Code4 third;
  third.logFile = cb.logFile;
  Data4* c = d4open(&third, p("SHR").c_str());
  ASSERT_NE(c, nullptr);
  d4close(c);
  EXPECT_EQ(d4lock(b, 1), r4locked);
  EXPECT_EQ(d4unlock(a), 0);
  EXPECT_EQ(d4lock(b, 1), 0);
  // Now b holds record 1. Both instances run in this one thread, so an unlimited wait for a would
  // never end.
  cb.lockAttempts = 1;
  EXPECT_EQ(d4lockFile(a), r4locked);
  // code4unlock releases every lock of the instance
  EXPECT_EQ(code4unlock(&other), 0);
  EXPECT_EQ(d4lockFile(a), 0);
}

TEST_F(TableLocks, UnlockReleasesOnlyThatTablesLocks) {
  ASSERT_NE(d4create(&cb, p("SECOND").c_str(), kFields, nullptr), nullptr);
  // The new table is still open after d4create; closing all lets both tables be opened afresh in
  // the same way.
  code4close(&cb);
  Data4* t1 = d4open(&cb, p("SHR").c_str());
  Data4* t2 = d4open(&cb, p("SECOND").c_str());
  ASSERT_TRUE(t1 && t2);
  ASSERT_EQ(d4lockFile(t1), 0);
  ASSERT_EQ(d4lockFile(t2), 0);
  ASSERT_EQ(d4unlock(t2), 0);
  Code4 other;
  other.logFile = cb.logFile;
  other.lockAttempts = 1;
  Data4* o1 = d4open(&other, p("SHR").c_str());
  Data4* o2 = d4open(&other, p("SECOND").c_str());
  ASSERT_TRUE(o1 && o2);
  // The first table's lock must have survived the unlock of the second, although one instance held
  // both.
  EXPECT_EQ(d4lock(o1, 1), r4locked);
  EXPECT_EQ(d4lock(o2, 1), 0);
}

TEST_F(TableLocks, ExclusiveOpenAndSharedOpenExcludeEachOther) {
  Data4* shared = d4open(&cb, p("SHR").c_str());
  ASSERT_NE(shared, nullptr);
  pid_t pid = child([&](Code4& c4) {
    c4.accessMode = OPEN4DENY_RW;
    c4.errOpen = 0;
    return d4open(&c4, p("SHR").c_str()) == nullptr && c4.errorCode == r4noOpen ? 0 : 1;
  });
  EXPECT_EQ(waitFor(pid), 0);
  // The shared open has to go first, since it would block the exclusive one even from the same
  // process.
  d4close(shared);
  cb.accessMode = OPEN4DENY_RW;
  Data4* excl = d4open(&cb, p("SHR").c_str());
  ASSERT_NE(excl, nullptr);
  EXPECT_EQ(d4exclusive(excl), 1);
  pid = child([&](Code4& c4) { return d4open(&c4, p("SHR").c_str()) == nullptr ? 0 : 1; });
  EXPECT_EQ(waitFor(pid), 0);
  // The message comes from a child: the children write to the same log file, and the opens in this
  // process succeed.
  EXPECT_NE(log().find("open exclusively by another user"), std::string::npos);
  d4close(excl);
  pid = child([&](Code4& c4) { return d4open(&c4, p("SHR").c_str()) != nullptr ? 0 : 1; });
  EXPECT_EQ(waitFor(pid), 0);
}

TEST_F(TableLocks, LocksOfAProcessThatDiesAreReleased) {
  Pipe locked, die;
  pid_t pid = child([&](Code4& c4) {
    Data4* d4 = d4open(&c4, p("SHR").c_str());
    if (!d4 || d4lockFile(d4) != 0) return 1;
    locked.signal();
    die.wait();
    // Skips the destructor of the child's engine instance too, so the lock can go only because the
    // system closes the dead process's files.
    _exit(0);  // no unlock, no close
    return 0;
  });
  // Without this wait the parent could try record 2 before the child has locked the table.
  locked.wait();
  cb.lockAttempts = 1;
  Data4* d4 = d4open(&cb, p("SHR").c_str());
  ASSERT_NE(d4, nullptr);
  EXPECT_EQ(d4lock(d4, 2), r4locked);
  die.signal();
  // The child must be gone before the next try, as only one attempt is made.
  EXPECT_EQ(waitFor(pid), 0);
  EXPECT_EQ(d4lock(d4, 2), 0);
}

TEST_F(TableLocks, AttemptsAndDelayAsTheInstanceSetsThem) {
  Code4 other;
  other.logFile = cb.logFile;
  Data4* a = d4open(&cb, p("SHR").c_str());
  Data4* b = d4open(&other, p("SHR").c_str());
  ASSERT_TRUE(a && b);
  ASSERT_EQ(d4lock(a, 1), 0);
  // The setters give back the former value, here the defaults.
  EXPECT_EQ(code4lockAttempts(&other, 3), WAIT4EVER);
  EXPECT_EQ(code4lockDelay(&other, 5), 100);
  EXPECT_EQ(code4lockAttempts(&other, -5), 3);  // asks without changing
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(d4lock(b, 1), r4locked);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  // Three attempts have two pauses between them, about 100 ms in all; the lower bound leaves some
  // slack for timing.
  EXPECT_GE(ms, 90);  // two pauses of 5 hundredths
  EXPECT_LT(ms, 1000);
  // without limit: granted once the holder lets go
  other.lockAttempts = WAIT4EVER;
  Pipe started;
  pid_t pid = child([&](Code4& c4) {
    Data4* d4 = d4open(&c4, p("SHR").c_str());
    if (!d4 || d4lock(d4, 2) != 0) return 1;
    started.signal();
    usleep(300000);
    return d4unlock(d4) == 0 ? 0 : 2;
  });
  // Makes sure the child holds record 2 first. It keeps it for 300 ms, while b retries about every
  // 20 ms.
  started.wait();
  other.lockDelay = 2;
  EXPECT_EQ(d4lock(b, 2), 0);
  EXPECT_EQ(waitFor(pid), 0);
}

TEST_F(TableLocks, ATableInUseIsNeverReplaced) {
  Code4 other;
  other.logFile = cb.logFile;
  // The lower-case name must reach the table created as SHR, as the count of 5 below confirms.
  Data4* open = d4open(&other, p("shr").c_str());
  ASSERT_NE(open, nullptr);
  cb.safety = 0;  // replace what is there, but only when nobody uses it
  EXPECT_EQ(d4create(&cb, p("SHR").c_str(), kFields, nullptr), nullptr);
  EXPECT_NE(log().find("in use by another user"), std::string::npos);
  // The refused create must leave the old table whole for the user who has it open.
  EXPECT_EQ(d4recCount(open), 5);
  d4close(open);
  Data4* fresh = d4create(&cb, p("SHR").c_str(), kFields, nullptr);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(d4recCount(fresh), 0);
}
