// The record store under reads at random: records still in the write-behind block, records past
// the end of the map after appends, pack and zap under an open map, and a long random mix of reads,
// writes and appends against a plain vector of record images in every access mode.
#include <random>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

const FIELD4INFO kFields[] = {{"NUM", 'N', 8, 0, 0}, {"TXT", 'C', 40, 0, 0}, {nullptr, 0, 0, 0, 0}};
const TAG4INFO kTags[] = {{"NUM", "NUM", nullptr, 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
constexpr long kRecords = 12000;  // about 2.2 blocks of 256 KB at 49 bytes a record

class TableStore : public TableTest {
 protected:
  Data4* d4 = nullptr;
  std::vector<std::string> model;  // record images, record n at n - 1

  void TearDown() override {
    if (d4) {
      EXPECT_EQ(d4close(d4), 0);
    }
  }
  std::string image() const { return std::string(d4record(d4), d4recWidth(d4)); }
  void setRow(long num, const std::string& txt) {
    f4assignLong(d4field(d4, "NUM"), num);
    f4assign(d4field(d4, "TXT"), txt.c_str());
  }
  void append(long num, const std::string& txt) {
    ASSERT_EQ(d4appendStart(d4, 0), 0);
    d4blank(d4);
    setRow(num, txt);
    ASSERT_EQ(d4append(d4), 0);
    model.push_back(image());
  }
  // a table of n records, opened exclusively or shared
  void make(long n, bool exclusive, const TAG4INFO* tags = nullptr) {
    code4safety(&cb, 0);
    cb.errGo = 0;
    code4accessMode(&cb, OPEN4DENY_RW);
    d4 = d4create(&cb, p("STORE").c_str(), kFields, tags);
    ASSERT_NE(d4, nullptr);
    for (long r = 1; r <= n; ++r) append(r, "row " + std::to_string(r));
    ASSERT_EQ(d4close(d4), 0);
    code4accessMode(&cb, exclusive ? OPEN4DENY_RW : OPEN4DENY_NONE);
    d4 = d4open(&cb, p("STORE").c_str());
    ASSERT_NE(d4, nullptr);
  }
  void expectRecord(long rec) {
    ASSERT_EQ(d4go(d4, rec), 0) << rec;
    ASSERT_EQ(image(), model[rec - 1]) << "record " << rec;
  }
  void expectAll() {
    ASSERT_EQ(d4recCount(d4), static_cast<long>(model.size()));
    long rec = 0;
    for (int rc = d4top(d4); rc == 0 && !d4eof(d4); rc = d4skip(d4, 1)) {
      ASSERT_EQ(d4recNo(d4), ++rec);
      ASSERT_EQ(image(), model[rec - 1]) << "record " << rec;
    }
    EXPECT_EQ(rec, static_cast<long>(model.size()));
  }
  // the record's bytes as the file holds them now
  std::string onDisk(long rec) const {
    std::string f = readFile(p("STORE.dbf"));
    const size_t width = d4recWidth(d4);
    size_t headerLen = static_cast<unsigned char>(f[8]) | static_cast<unsigned char>(f[9]) << 8;
    size_t at = headerLen + static_cast<size_t>(rec - 1) * width;
    return at + width <= f.size() ? f.substr(at, width) : std::string();
  }
};

}  // namespace

// Reads far from the block neither flush it nor lose it: the changed records stay in the
// write-behind, are read back changed, and reach the file on flush.
TEST_F(TableStore, FarReadsLeaveTheWriteBehindBlockAlone) {
  make(kRecords, true);
  const long dirty[] = {5000, 5001, 5002};
  for (long rec : dirty) {
    ASSERT_EQ(d4go(d4, rec), 0);
    setRow(-rec, "changed");
    ASSERT_EQ(d4write(d4, -1), 0);
    model[rec - 1] = image();
  }
  // far: before the block, and past the most a block of 256 KB can hold from record 5000 on
  std::mt19937 rnd(7);
  for (int i = 0; i < 500; ++i) {
    expectRecord(1 + static_cast<long>(rnd() % 4990));
    expectRecord(11000 + static_cast<long>(rnd() % (kRecords - 11000 + 1)));
  }
  for (long rec : dirty) {
    EXPECT_NE(onDisk(rec), model[rec - 1]) << "written out by a far read: " << rec;
    expectRecord(rec);
  }
  ASSERT_EQ(d4flush(d4), 0);
  for (long rec : dirty) EXPECT_EQ(onDisk(rec), model[rec - 1]) << rec;
}

// Appends grow the file past the map: records past it, in the block, and before it all read
// right, whether the growth is a few records at a time, several blocks at once, or a run of
// appends longer than the most the write-behind gathers (8 MB).
TEST_F(TableStore, ReadsAcrossTheEndOfTheMapAfterAppends) {
  make(3000, true);
  std::mt19937 rnd(11);
  const long growth[] = {1, 2, 7000, 1, 300, 13000, 5, 190000, 3};
  for (long g : growth) {
    long before = static_cast<long>(model.size());
    for (int i = 0; i < 3; ++i) expectRecord(1 + static_cast<long>(rnd() % before));  // mapped as it is now
    for (long i = 0; i < g; ++i) append(before + i + 1, "grown " + std::to_string(before + i + 1));
    long now = static_cast<long>(model.size());
    const long probes[] = {before, before + 1, now, now - 1, before / 2, 1, before + g / 2};
    for (long rec : probes) expectRecord(rec);
    for (int i = 0; i < 50; ++i) expectRecord(1 + static_cast<long>(rnd() % now));
  }
  expectAll();
}

// Pack and zap shorten the file under a map in use; every record after it reads right, also once
// the table grows again, and the rebuilt tag finds them.
TEST_F(TableStore, PackAndZapThenReadAtRandom) {
  struct Case {
    const char* what;
    long first, count;  // zap range; count 0: pack of every third record
  };
  const Case cases[] = {{"pack", 0, 0}, {"zap of the tail", 2001, 100000}, {"zap of the middle", 500, 9000},
                        {"zap of all", 1, kRecords}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model.clear();
    make(kRecords, true, kTags);
    std::mt19937 rnd(3);
    for (int i = 0; i < 100; ++i) expectRecord(1 + static_cast<long>(rnd() % kRecords));
    std::vector<std::string> kept;
    if (c.count == 0) {
      for (long rec = 1; rec <= kRecords; ++rec)
        if (rec % 3 == 0) {
          ASSERT_EQ(d4go(d4, rec), 0);
          d4delete(d4);
        } else {
          kept.push_back(model[rec - 1]);
        }
      ASSERT_EQ(d4pack(d4), 0);
    } else {
      for (long rec = 1; rec <= kRecords; ++rec)
        if (rec < c.first || rec >= c.first + c.count) kept.push_back(model[rec - 1]);
      ASSERT_EQ(d4zap(d4, c.first, c.count), 0);
    }
    model = kept;
    const long n = static_cast<long>(model.size());
    ASSERT_EQ(d4recCount(d4), n);
    for (int i = 0; i < 200 && n > 0; ++i) expectRecord(1 + static_cast<long>(rnd() % n));
    EXPECT_EQ(d4go(d4, n + 1), r4entry);
    for (long i = 1; i <= 20; ++i) append(1000000 + i, "after");
    for (int i = 0; i < 200; ++i) expectRecord(1 + static_cast<long>(rnd() % model.size()));
    d4tagSelect(d4, d4tag(d4, "NUM"));
    const long wanted[] = {1000007, 1};
    for (long num : wanted) {
      bool present = false;
      for (const std::string& m : model) present |= std::stol(m.substr(1, 8)) == num;
      EXPECT_EQ(d4seekDouble(d4, static_cast<double>(num)), present ? r4success : r4after) << num;
      if (present) {
        EXPECT_EQ(f4long(d4field(d4, "NUM")), num);
      }
    }
    d4tagSelect(d4, nullptr);
    expectAll();
    ASSERT_EQ(d4close(d4), 0);
    d4 = nullptr;
  }
}

// A long random mix of reads, neighbour skips, writes, appends, flushes and refreshes agrees with
// the vector of images record for record, open exclusively, shared under the whole-table lock,
// and shared without locks; and so does the file once closed.
TEST_F(TableStore, RandomMixAgreesWithAModel) {
  enum Mode { exclusive, fileLocked, shared };
  for (Mode mode : {exclusive, fileLocked, shared}) {
    SCOPED_TRACE(mode);
    model.clear();
    make(kRecords, mode == exclusive);
    if (mode == fileLocked) {
      ASSERT_EQ(d4lockFile(d4), 0);
    }
    std::mt19937 rnd(42 + mode);
    for (int step = 0; step < 6000; ++step) {
      const long n = static_cast<long>(model.size());
      unsigned op = rnd() % 100;
      if (op < 55) {
        expectRecord(1 + static_cast<long>(rnd() % n));
      } else if (op < 70) {
        if (d4recNo(d4) < 1 || d4eof(d4)) continue;
        long by = rnd() % 2 ? 1 : -1;
        long target = d4recNo(d4) + by;
        d4skip(d4, by);
        if (target >= 1 && target <= n) {
          ASSERT_EQ(image(), model[target - 1]) << "record " << target;
        }
      } else if (op < 90) {
        long rec = 1 + static_cast<long>(rnd() % n);
        ASSERT_EQ(d4go(d4, rec), 0);
        setRow(step, "step " + std::to_string(step));
        model[rec - 1] = image();  // written when the table moves on
      } else if (op < 98) {
        append(step, "appended " + std::to_string(step));
      } else if (op < 99) {
        ASSERT_EQ(d4flush(d4), 0);
      } else {
        ASSERT_EQ(d4refresh(d4), 0);
      }
      if (HasFatalFailure()) return;
    }
    expectAll();
    if (mode == fileLocked) {
      ASSERT_EQ(d4unlock(d4), 0);
    }
    ASSERT_EQ(d4close(d4), 0);
    code4accessMode(&cb, OPEN4DENY_RW);
    d4 = d4open(&cb, p("STORE").c_str());
    ASSERT_NE(d4, nullptr);
    expectAll();
    ASSERT_EQ(d4close(d4), 0);
    d4 = nullptr;
  }
}
