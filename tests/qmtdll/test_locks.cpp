// Lock waits between two processes: a lock held by another user is waited for, the wait shows
// in the status line, Esc ends it as the failure -1 and other keys are dropped.
#include <sys/wait.h>


#include "platform/term/app.h"
#include "platform/term/headless.h"
#include "qmt_fixture.h"

namespace {

enum class Kind { record, table, append };

// Another process that holds one lock of the table until told to let go (or for holdMs).
class OtherUser {
 public:
  OtherUser(Kind kind, int holdMs) {
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(up[0]);
      close(down[1]);
      Code4 cb;
      d0init(cb);
      Data4* d = d4open(&cb, "LOCKED");
      int rc = !d ? -1 : kind == Kind::record ? d4lock(d, 1)
                     : kind == Kind::table    ? d4lockAll(d)
                                              : d4lockAppend(d);
      char ok = rc == 0 ? 'L' : 'E';
      if (write(up[1], &ok, 1) != 1) _exit(2);
      struct timeval tv{holdMs / 1000, (holdMs % 1000) * 1000};
      fd_set fds;
      FD_ZERO(&fds);
      FD_SET(down[0], &fds);
      select(down[0] + 1, &fds, nullptr, nullptr, &tv);
      code4unlock(&cb);
      char bye;
      if (read(down[0], &bye, 1) < 0) _exit(3);  // until the test lets us go
      _exit(0);
    }
    close(up[1]);
    close(down[0]);
    down_ = down[1];
    char c = 0;
    if (read(up[0], &c, 1) != 1) c = 0;
    close(up[0]);
    locked_ = c == 'L';
  }
  ~OtherUser() {
    close(down_);  // the child sees end of input and ends
    int st;
    waitpid(pid_, &st, 0);
  }
  bool locked() const { return locked_; }
  void release() {
    char c = 'x';
    if (write(down_, &c, 1) != 1) std::abort();
  }

 private:
  pid_t pid_ = -1;
  int down_ = -1;
  bool locked_ = false;
};

class LockWait : public WithEngine {
 protected:
  void SetUp() override {
    WithEngine::SetUp();
    Data4* d = makeTable("LOCKED", {"A", "B", "C"}, false);
    ASSERT_NE(d, nullptr);
    d4close(d);
  }
  int lock(Kind kind, Data4* d) {
    switch (kind) {
      case Kind::record: return rec_lock1(&cb_, d, 1, "Kvd/test", 10);
      case Kind::table: return fil_lock1(&cb_, d, "Kvd/test", 11);
      default: return add_rec1(&cb_, d, "Kvd/test", 12);
    }
  }
};

const Kind kKinds[] = {Kind::record, Kind::table, Kind::append};

TEST_F(LockWait, EscEndsTheWaitAsFailureOtherKeysAreDropped) {
  for (Kind kind : kKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    OtherUser other(kind, 60000);
    ASSERT_TRUE(other.locked());
    Data4* d = d4open(&cb_, "LOCKED");
    ScriptedUi ui;
    ui.install();
    ui.keys = {'a', 'q', 27};
    EXPECT_EQ(lock(kind, d), -1);
    EXPECT_EQ(ui.polls, 3);  // 'a' and 'q' did not end it
    ASSERT_EQ(ui.statuses.size(), 2u);
    EXPECT_EQ(ui.statuses[0], qmt::lockWaitText());
    EXPECT_EQ(ui.statuses[1], "");
    EXPECT_EQ(cb_.lockAttempts, WAIT4EVER);
    EXPECT_EQ(d4recCount(d), 3);  // the append was not made
    d4close(d);
  }
}

TEST_F(LockWait, WaitLastsUntilTheOtherUserLetsGo) {
  for (Kind kind : kKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    OtherUser other(kind, 60000);
    ASSERT_TRUE(other.locked());
    Data4* d = d4open(&cb_, "LOCKED");
    ScriptedUi ui;
    ui.install();
    bool released = false;
    ui.onPoll = [&](int n) {  // the other user lets go during the second poll of the wait
      if (n == 2 && !released) {
        other.release();
        released = true;
      }
    };
    EXPECT_EQ(lock(kind, d), 0);
    EXPECT_TRUE(released);
    EXPECT_GE(ui.polls, 2);
    EXPECT_EQ(ui.statuses.size(), 2u);
    if (kind == Kind::append) {
      EXPECT_EQ(d4recCount(d), 4);
    }
    unlock_all2(&cb_);
    d4close(d);
  }
}

TEST_F(LockWait, EscThroughTheWindowSystem) {
  OtherUser other(Kind::record, 60000);
  ASSERT_TRUE(other.locked());
  Data4* d = d4open(&cb_, "LOCKED");
  term::Headless screen(100, 30);
  term::App app(screen);
  screen.type("a");
  screen.pause(300);
  screen.push(term::key(term::KeyCode::Esc));
  EXPECT_EQ(rec_lock1(&cb_, d, 1, "s", 1), -1);
}

TEST_F(LockWait, FreeLockIsTakenWithoutWaiting) {
  Data4* d = d4open(&cb_, "LOCKED");
  ScriptedUi ui;
  ui.install();
  for (Kind kind : kKinds) EXPECT_EQ(lock(kind, d), 0);
  EXPECT_EQ(ui.polls, 0);
  EXPECT_TRUE(ui.statuses.empty());
  unlock_all2(&cb_);  // every lock released: another user gets the record at once
  OtherUser other(Kind::record, 10);
  EXPECT_TRUE(other.locked());
}

}  // namespace
