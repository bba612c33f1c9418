// Reads of a shared table whose pages are all in the cache run without a system call, and still
// see at their next move what another process changed and finished (an append, a record change,
// a delete, another program's re-index), and never half of a change another process left
// unfinished, stopped or killed at any of its system calls. Each with the file maps and without
// them (every read then takes the index lock), and on a network file system (the same).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/xbase/d4all.h"
#include "platform/xbase/file4.h"
#include "tests/xbase/fixture.h"

namespace {

namespace fs = std::filesystem;

const FIELD4INFO kFields[] = {{"CODE", 'C', 4, 0, 0}, {"NAME", 'C', 8, 0, 0}, {nullptr, 0, 0, 0, 0}};
const TAG4INFO kTags[] = {{"T_CODE", "CODE", ".NOT. DELETED()", 0, 0},
                          {"T_NAME", "NAME", nullptr, 0, 0},
                          {nullptr, nullptr, nullptr, 0, 0}};
constexpr long kRows = 40;

std::string codeOf(long rec) {
  char b[8];
  std::snprintf(b, sizeof b, "A%03ld", rec);
  return b;
}
std::string nameOf(long rec) { return "n" + codeOf(rec); }

// Counts the calls that a read could make, hands every call on, and gives the real maps unless
// maps is off; network answers that the file system is not local.
struct CountingOs : ForwardingOs {
  bool maps = true;
  bool network = false;
  long locks = 0, reads = 0;
  explicit CountingOs(xb_os::Os* r) : ForwardingOs(r) {}
  int lock(int fd, long long pos, long long len, xb_os::LockKind k) override {
    ++locks;
    return real->lock(fd, pos, len, k);
  }
  long long pread(int fd, void* b, unsigned long long n, long long pos) override {
    ++reads;
    return real->pread(fd, b, n, pos);
  }
  const char* mapRead(int fd, long long len) override { return maps ? real->mapRead(fd, len) : nullptr; }
  char* mapWrite(int fd, long long len) override { return maps ? real->mapWrite(fd, len) : nullptr; }
  void unmap(const char* a, long long len) override { real->unmap(a, len); }
  bool localFile(int fd) override { return !network && real->localFile(fd); }
};

// Stops the process at its stopAt-th call once armed: SIGKILL, or SIGSTOP (then SIGKILL by the
// test); maps as a local disk gives them.
struct StoppingOs : ForwardingOs {
  bool armed = false;
  bool pause = false;
  long stopAt = 0, calls = 0;
  explicit StoppingOs(xb_os::Os* r) : ForwardingOs(r) {}
  void step() {
    if (armed && ++calls == stopAt) raise(pause ? SIGSTOP : SIGKILL);
  }
  int open(const std::string& p, xb_os::OpenMode m) override { return step(), real->open(p, m); }
  long long pread(int fd, void* b, unsigned long long n, long long pos) override { return step(), real->pread(fd, b, n, pos); }
  long long pwrite(int fd, const void* b, unsigned long long n, long long pos) override {
    return step(), real->pwrite(fd, b, n, pos);
  }
  long long size(int fd) override { return step(), real->size(fd); }
  int truncate(int fd, long long n) override { return step(), real->truncate(fd, n); }
  int sync(int fd) override { return step(), real->sync(fd); }
  int lock(int fd, long long pos, long long len, xb_os::LockKind k) override { return step(), real->lock(fd, pos, len, k); }
  int lockWait(int fd, long long pos, long long len, xb_os::LockKind k) override {
    return step(), real->lockWait(fd, pos, len, k);
  }
  const char* mapRead(int fd, long long len) override { return real->mapRead(fd, len); }
  char* mapWrite(int fd, long long len) override { return real->mapWrite(fd, len); }
  void unmap(const char* a, long long len) override { real->unmap(a, len); }
};

class SharedReads : public ::testing::Test {
 protected:
  TempFolder tmp;
  Code4 cb;
  std::string table;
  int made = 0;
  void SetUp() override {
    cb.logFile = tmp.path("c4err.log");
    fresh();
  }
  // the table anew, in a folder of its own
  void fresh() {
    const std::string dir = tmp.path("t" + std::to_string(++made));
    fs::create_directory(dir);
    table = dir + "/SHR.DBF";
    Data4* d4 = d4create(&cb, table.c_str(), kFields, kTags);
    ASSERT_NE(d4, nullptr);
    for (long r = 1; r <= kRows; ++r) {
      ASSERT_EQ(d4appendStart(d4, 0), 0);
      f4assign(d4field(d4, "CODE"), codeOf(r).c_str());
      f4assign(d4field(d4, "NAME"), nameOf(r).c_str());
      ASSERT_EQ(d4append(d4), 0);
    }
    ASSERT_EQ(d4close(d4), 0);
  }
  // every page of both tags in the cache
  static void warm(Data4* d4) {
    for (const char* tag : {"T_NAME", "T_CODE"}) {
      d4tagSelect(d4, d4tag(d4, tag));
      for (int rc = d4top(d4); rc == 0 && !d4eof(d4); rc = d4skip(d4, 1)) {
      }
    }
  }
  // runs body in a child process with the system's own OS layer; its exit status must be 0
  template <class Body>
  static void inChild(Body body) {
    pid_t pid = fork();
    if (pid == 0) {
      xb_os::install(nullptr);
      _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
};

std::string field(Data4* d4, const char* name) { return f4str(d4field(d4, name)); }

// the record numbers of a walk of the selected tag
std::vector<long> walkRecs(Data4* d4) {
  std::vector<long> out;
  for (int rc = d4top(d4); rc == 0 && !d4eof(d4) && out.size() < 1000; rc = d4skip(d4, 1)) out.push_back(d4recNo(d4));
  return out;
}

// Another process's change shows at the next seek, skip and top of a reader that has every page
// cached, and a warm reader's moves make no system call (local disk, maps) or lock each move.
TEST_F(SharedReads, ChangesOfAnotherProcessShowAtTheNextMove) {
  struct Change {
    const char* what;
    int (*make)(const std::string& table);
    // checks the reader after the change
    void (*check)(Data4* d4);
  };
  static const Change changes[] = {
      {"append",
       [](const std::string& t) {
         Code4 c4;
         Data4* d4 = d4open(&c4, t.c_str());
         if (!d4 || d4appendStart(d4, 0) != 0) return 2;
         f4assign(d4field(d4, "CODE"), "A015");  // beside record 15 in T_CODE
         f4assign(d4field(d4, "NAME"), "zz");     // last in T_NAME
         return d4append(d4) == 0 && d4close(d4) == 0 ? 0 : 3;
       },
       [](Data4* d4) {
         d4tagSelect(d4, d4tag(d4, "T_NAME"));
         EXPECT_EQ(d4bottom(d4), 0);
         EXPECT_EQ(d4recNo(d4), kRows + 1);
         d4tagSelect(d4, d4tag(d4, "T_CODE"));
         EXPECT_EQ(d4seek(d4, "A015"), r4success);
         EXPECT_EQ(d4recNo(d4), 15);
         EXPECT_EQ(d4skip(d4, 1), 0);
         EXPECT_EQ(d4recNo(d4), kRows + 1);
         EXPECT_EQ(d4recCount(d4), kRows + 1);
       }},
      {"record change",
       [](const std::string& t) {
         Code4 c4;
         Data4* d4 = d4open(&c4, t.c_str());
         if (!d4 || d4go(d4, 7) != 0) return 2;
         f4assign(d4field(d4, "CODE"), "B000");  // from 7th to last in T_CODE
         f4assign(d4field(d4, "NAME"), "a");      // first in T_NAME
         return d4write(d4, 7) == 0 && d4close(d4) == 0 ? 0 : 3;
       },
       [](Data4* d4) {
         d4tagSelect(d4, nullptr);  // the record by its number
         EXPECT_EQ(d4go(d4, 7), 0);
         EXPECT_EQ(field(d4, "CODE"), "B000");
         d4tagSelect(d4, d4tag(d4, "T_CODE"));
         EXPECT_EQ(d4seek(d4, "A007"), r4after);
         EXPECT_EQ(d4recNo(d4), 8);
         EXPECT_EQ(d4seek(d4, "B000"), r4success);
         EXPECT_EQ(d4recNo(d4), 7);
         EXPECT_EQ(field(d4, "NAME"), "a       ");
         d4tagSelect(d4, d4tag(d4, "T_NAME"));
         EXPECT_EQ(d4top(d4), 0);
         EXPECT_EQ(d4recNo(d4), 7);
         EXPECT_EQ(d4skip(d4, 1), 0);
         EXPECT_EQ(d4recNo(d4), 1);
       }},
      {"delete",
       [](const std::string& t) {
         Code4 c4;
         Data4* d4 = d4open(&c4, t.c_str());
         if (!d4 || d4go(d4, 2) != 0) return 2;
         d4delete(d4);
         return d4write(d4, 2) == 0 && d4close(d4) == 0 ? 0 : 3;
       },
       [](Data4* d4) {
         d4tagSelect(d4, d4tag(d4, "T_CODE"));
         EXPECT_EQ(d4seek(d4, "A002"), r4after);
         EXPECT_EQ(d4recNo(d4), 3);
         EXPECT_EQ(d4skip(d4, -1), 0);
         EXPECT_EQ(d4recNo(d4), 1);
         EXPECT_EQ(d4top(d4), 0);
         EXPECT_EQ(d4skip(d4, 1), 0);
         EXPECT_EQ(d4recNo(d4), 3);
         d4tagSelect(d4, d4tag(d4, "T_NAME"));  // no filter: still there, marked
         EXPECT_EQ(d4seek(d4, nameOf(2).c_str()), r4success);
         EXPECT_EQ(d4recNo(d4), 2);
         EXPECT_TRUE(d4deleted(d4));
       }},
      {"re-index by another program",
       // A copy changed and re-indexed exclusively, its record and index then written over
       // the shared files under the index lock, as another program's re-index leaves them:
       // every page at another place, the counter raised.
       [](const std::string& t) {
         const fs::path dir = fs::path(t).parent_path() / "copy";
         fs::create_directory(dir);
         const std::string cdx = fs::path(t).replace_extension(".CDX").string();
         fs::copy_file(t, dir / "SHR.DBF");
         fs::copy_file(cdx, dir / "SHR.CDX");
         Code4 c4;
         code4accessMode(&c4, OPEN4DENY_RW);
         Data4* d4 = d4open(&c4, (dir / "SHR.DBF").c_str());
         if (!d4 || d4go(d4, 4) != 0) return 2;
         f4assign(d4field(d4, "CODE"), "B444");
         if (d4write(d4, 4) != 0 || d4reindex(d4) != 0 || d4close(d4) != 0) return 3;
         const std::string index = readFile((dir / "SHR.CDX").string());
         const std::string records = readFile((dir / "SHR.DBF").string());
         xb_os::Os& os = xb_os::current();
         int fi = os.open(cdx, xb_os::OpenMode::readWrite), ft = os.open(t, xb_os::OpenMode::readWrite);
         if (fi < 0 || ft < 0 || os.lockWait(fi, 0x7FFFFFFE, 1, xb_os::LockKind::exclusive) != 0) return 4;
         const long long headerLen = static_cast<unsigned char>(records[8]) | static_cast<unsigned char>(records[9]) << 8;
         const long long recLen = static_cast<unsigned char>(records[10]) | static_cast<unsigned char>(records[11]) << 8;
         const long long at = headerLen + 3 * recLen;
         if (xb_os::writeAll(ft, records.data() + at, recLen, at) != 0) return 5;
         if (xb_os::writeAll(fi, index.data(), index.size(), 0) != 0 || os.truncate(fi, index.size()) != 0) return 6;
         os.lock(fi, 0x7FFFFFFE, 1, xb_os::LockKind::unlock);
         return 0;
       },
       [](Data4* d4) {
         d4tagSelect(d4, d4tag(d4, "T_CODE"));
         EXPECT_EQ(d4seek(d4, "B444"), r4success);
         EXPECT_EQ(d4recNo(d4), 4);
         EXPECT_EQ(d4seek(d4, "A004"), r4after);
         EXPECT_EQ(d4recNo(d4), 5);
         EXPECT_EQ(d4bottom(d4), 0);
         EXPECT_EQ(d4recNo(d4), 4);
       }},
  };
  struct Setting {
    const char* name;
    bool maps, network;
  };
  const Setting settings[] = {{"local disk", true, false}, {"without maps", false, false}, {"network", true, true}};
  for (const Setting& s : settings) {
    for (const Change& c : changes) {
      SCOPED_TRACE(std::string(s.name) + ", " + c.what);
      fresh();
      CountingOs os(&xb_os::current());
      os.maps = s.maps;
      os.network = s.network;
      xb_os::Os* old = xb_os::install(&os);
      Data4* d4 = d4open(&cb, table.c_str());
      ASSERT_NE(d4, nullptr);
      warm(d4);
      // warm: a walk and seeks in both tags
      os.locks = os.reads = 0;
      d4tagSelect(d4, d4tag(d4, "T_CODE"));
      EXPECT_EQ(walkRecs(d4).size(), static_cast<size_t>(kRows));
      EXPECT_EQ(d4seek(d4, "A020"), r4success);
      EXPECT_EQ(d4recNo(d4), 20);
      d4tagSelect(d4, d4tag(d4, "T_NAME"));
      EXPECT_EQ(d4seek(d4, nameOf(33).c_str()), r4success);
      EXPECT_EQ(d4skip(d4, -2), 0);
      EXPECT_EQ(d4recNo(d4), 31);
      if (s.maps && !s.network) {
        EXPECT_EQ(os.locks, 0);
        EXPECT_EQ(os.reads, 0);
      } else {
        EXPECT_GE(os.locks, 2 * (kRows + 3));  // each move locks and unlocks the index
      }
      const std::string& t = table;
      auto make = c.make;
      inChild([&] { return make(t); });
      c.check(d4);
      EXPECT_EQ(d4close(d4), 0);
      xb_os::install(old);
      EXPECT_EQ(readFile(cb.logFile), "");
      if (HasFatalFailure()) return;
    }
  }
}

// A reader walking, seeking and reading records beside a writer that keeps rewriting and
// appending them: every record it meets is whole (its NAME made from its CODE by the same change),
// no move fails, and once the writer is done the next walk gives every record in key order.
TEST_F(SharedReads, AReaderBesideABusyWriterMeetsOnlyWholeRecords) {
  pid_t writer = fork();
  if (writer == 0) {
    xb_os::install(nullptr);
    Code4 c4;
    Data4* d4 = d4open(&c4, table.c_str());
    if (!d4) _exit(2);
    for (long i = 0; i < 600; ++i) {
      char code[8];
      std::snprintf(code, sizeof code, "C%03ld", (i * 37) % 1000);
      if (i % 10 == 9) {
        if (d4lockAppend(d4) != 0 || d4appendStart(d4, 0) != 0) _exit(3);
      } else {
        const long rec = 1 + (i * 7) % kRows;
        if (d4lock(d4, rec) != 0 || d4go(d4, rec) != 0) _exit(4);
      }
      f4assign(d4field(d4, "CODE"), code);
      f4assign(d4field(d4, "NAME"), (std::string("n") + code).c_str());
      if ((i % 10 == 9 ? d4append(d4) : d4write(d4, -1)) != 0 || d4unlock(d4) != 0) _exit(5);
    }
    _exit(d4close(d4) == 0 ? 0 : 6);
  }
  CountingOs os(&xb_os::current());
  xb_os::Os* old = xb_os::install(&os);
  Data4* d4 = d4open(&cb, table.c_str());
  ASSERT_NE(d4, nullptr);
  auto whole = [&](const char* how) {
    const std::string code = field(d4, "CODE");
    EXPECT_EQ(field(d4, "NAME"), "n" + code + "   ") << how << " record " << d4recNo(d4);
  };
  int status = 0;
  bool writing = true;
  for (long pass = 0; writing && !HasFailure(); ++pass) {
    writing = waitpid(writer, &status, WNOHANG) == 0;  // one more pass after the writer is gone
    d4tagSelect(d4, d4tag(d4, "T_CODE"));
    int rc = d4top(d4);
    for (long n = 0; rc == 0 && !d4eof(d4) && n < 1000; ++n, rc = d4skip(d4, 1)) whole("walked");
    EXPECT_TRUE(rc == 0 || rc == r4eof) << rc;
    char key[8];
    std::snprintf(key, sizeof key, "C%03ld", (pass * 111) % 1000);
    rc = d4seek(d4, key);
    EXPECT_TRUE(rc == r4success || rc == r4after || rc == r4eof) << rc;
    if (rc != r4eof) whole("sought");
    d4tagSelect(d4, nullptr);
    EXPECT_EQ(d4go(d4, 1 + pass % kRows), 0);
    whole("by number");
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // the writer's last state: every record once, in key order
  std::vector<std::pair<std::string, long>> want;
  d4tagSelect(d4, nullptr);
  for (long r = 1; r <= d4recCount(d4); ++r) {
    ASSERT_EQ(d4go(d4, r), 0);
    want.push_back({field(d4, "CODE"), r});
  }
  EXPECT_EQ(want.size(), static_cast<size_t>(kRows + 60));
  std::stable_sort(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  d4tagSelect(d4, d4tag(d4, "T_CODE"));
  std::vector<std::pair<std::string, long>> got;
  for (int rc = d4top(d4); rc == 0 && !d4eof(d4) && got.size() < 1000; rc = d4skip(d4, 1))
    got.push_back({field(d4, "CODE"), d4recNo(d4)});
  EXPECT_EQ(got, want);
  EXPECT_EQ(d4close(d4), 0);
  xb_os::install(old);
  EXPECT_EQ(readFile(cb.logFile), "");
}

// What a reader sees of record 9 and of the key "B999": the record as it was (CODE A009, NAME
// nA009, found by its key, B999 nowhere), or as the change made it, or a mix (an error).
enum Seen { kOld, kNew, kMixed };
const char* seenText(int s) { return s == kOld ? "old" : s == kNew ? "new" : s == kMixed ? "mixed" : "error"; }

struct Kind {
  const char* what;
  bool append;  // else record 9 is written with new keys in both tags
};

int change(Data4* d4, const Kind& k) {
  if (k.append) {
    if (d4appendStart(d4, 0) != 0) return 1;
    f4assign(d4field(d4, "CODE"), "B999");
    f4assign(d4field(d4, "NAME"), "new");
    return d4append(d4) == 0 ? 0 : 2;
  }
  if (d4go(d4, 9) != 0) return 1;
  f4assign(d4field(d4, "CODE"), "B999");
  f4assign(d4field(d4, "NAME"), "new");
  return d4write(d4, 9) == 0 ? 0 : 2;
}

int seen(Data4* d4, const Kind& k) {
  const long target = k.append ? kRows + 1 : 9;
  // the record by its number first (record 9 before anything else is read), then the tags
  d4tagSelect(d4, nullptr);
  bool recNew = false, recOld = false;
  auto record = [&] {
    if (d4go(d4, target) != 0) return;
    recNew = field(d4, "CODE") == "B999" && field(d4, "NAME") == "new     ";
    recOld = !k.append && field(d4, "CODE") == codeOf(9) && field(d4, "NAME") == nameOf(9) + "   ";
  };
  if (!k.append) record();
  const long count = d4recCount(d4);
  if (k.append && count >= target) record();
  d4tagSelect(d4, d4tag(d4, "T_CODE"));
  const bool byCode = d4seek(d4, "B999") == r4success && d4recNo(d4) == target;
  d4tagSelect(d4, d4tag(d4, "T_NAME"));
  const bool byName = d4seek(d4, "new") == r4success && d4recNo(d4) == target;
  const std::vector<long> walk = walkRecs(d4);  // T_NAME: "new" sorts last
  d4tagSelect(d4, d4tag(d4, "T_CODE"));
  const bool oldKey = !k.append && d4seek(d4, "A009") == r4success && d4recNo(d4) == 9;
  const size_t rows = static_cast<size_t>(kRows + (k.append ? 1 : 0));
  const bool walkNew = walk.size() == rows && walk.back() == target;
  if (k.append) {
    if (count == kRows && !byCode && !byName && walk.size() == static_cast<size_t>(kRows)) return kOld;
    if (count == kRows + 1 && recNew && byCode && byName && walkNew) return kNew;
    return kMixed;
  }
  if (recOld && oldKey && !byCode && !byName && walk.size() == rows && walk.back() == kRows) return kOld;
  if (recNew && !oldKey && byCode && byName && walkNew) return kNew;
  return kMixed;
}

// A writer stopped (SIGKILL, or SIGSTOP and killed later) at each system call of one change in
// turn: a reader that held every page before the change began, reading while the writer stands
// still and after it is gone, finds the table as it was or as the change made it, never a mix.
TEST_F(SharedReads, AChangeStoppedAtAnyCallIsNeverSeenHalfMade) {
  const Kind kinds[] = {{"record write", false}, {"append", true}};
  for (bool maps : {true, false}) {
    for (const Kind& kind : kinds) {
      for (bool pause : {false, true}) {
        bool done = false;  // a stop point past the change's last call
        for (long at = 1; !done && at < 400; ++at) {
          SCOPED_TRACE(std::string(kind.what) + (maps ? "" : ", without maps") + (pause ? ", stopped" : ", killed") +
                       " at call " + std::to_string(at));
          fresh();
          // the reader: a child that warms, says so, waits for its turn, reads, tells what it saw
          int ready[2], go[2], told[2];
          ASSERT_EQ(pipe(ready), 0);
          ASSERT_EQ(pipe(go), 0);
          ASSERT_EQ(pipe(told), 0);
          pid_t reader = fork();
          if (reader == 0) {
            CountingOs os(&xb_os::current());
            os.maps = maps;
            xb_os::install(&os);
            Code4 c4;
            c4.logFile = table + ".reader.log";
            Data4* d4 = d4open(&c4, table.c_str());
            if (!d4) _exit(2);
            warm(d4);
            char b = 'r';
            if (write(ready[1], &b, 1) != 1 || read(go[0], &b, 1) != 1) _exit(3);
            char s = static_cast<char>(seen(d4, kind));
            if (write(told[1], &s, 1) != 1) _exit(4);
            d4close(d4);
            _exit(0);
          }
          char b;
          ASSERT_EQ(read(ready[0], &b, 1), 1);
          pid_t writer = fork();
          if (writer == 0) {
            StoppingOs os(&xb_os::current());
            os.pause = pause;
            xb_os::install(&os);
            Code4 c4;
            c4.logFile = table + ".writer.log";
            Data4* d4 = d4open(&c4, table.c_str());
            if (!d4) _exit(2);
            os.armed = true;
            os.stopAt = at;
            int rc = change(d4, kind);
            os.armed = false;
            d4close(d4);
            _exit(rc == 0 ? 10 : 11);  // went through: no call left to stop at
          }
          int status = 0;
          ASSERT_EQ(waitpid(writer, &status, WUNTRACED), writer);
          done = WIFEXITED(status);
          if (done) {
            EXPECT_EQ(WEXITSTATUS(status), 10);
          }
          b = 'g';
          ASSERT_EQ(write(go[1], &b, 1), 1);
          // a stopped writer may hold what the reader waits for: it goes once the reader told,
          // or after a while
          struct pollfd pf = {told[0], POLLIN, 0};
          poll(&pf, 1, pause ? 200 : 0);
          if (!done) {
            kill(writer, SIGKILL);
            waitpid(writer, &status, 0);
          }
          char s = -1;
          EXPECT_EQ(read(told[0], &s, 1), 1);
          ASSERT_EQ(waitpid(reader, &status, 0), reader);
          EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
          for (int fd : {ready[0], ready[1], go[0], go[1], told[0], told[1]}) close(fd);
          EXPECT_TRUE(s == kOld || s == kNew) << seenText(s);
          if (done) {
            EXPECT_EQ(s, kNew) << seenText(s);
          }
          // and a new user afterwards agrees with what the change left
          Data4* d4 = d4open(&cb, table.c_str());
          ASSERT_NE(d4, nullptr);
          const int after = seen(d4, kind);
          EXPECT_TRUE(after == kOld || after == kNew) << seenText(after);
          if (s == kNew) {
            EXPECT_EQ(after, kNew);
          }
          ASSERT_EQ(d4close(d4), 0);
          if (HasFailure()) return;
        }
        EXPECT_TRUE(done);
      }
    }
  }
}

}  // namespace
