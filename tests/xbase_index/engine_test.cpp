// Compound and single indexes at engine level: every tag of a table kept right through random
// appends, writes, deletes and recalls (one process and four), compared with a sorted reference
// and with a re-indexed copy; the seek and skip results the system relies on; Perl XBase
// reading the same keys in the same order; damaged files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/xbase/cdx_page.h"
#include "platform/xbase/d4all.h"
#include "platform/xbase/index4.h"
#include "tests/xbase/fixture.h"

namespace {

const FIELD4INFO kFields[] = {{"CODE", 'C', 4, 0, 0}, {"NAME", 'C', 8, 0, 0}, {"GRP", 'C', 2, 0, 0},
                              {"QTY", 'N', 8, 2, 0},  {"DAY", 'D', 8, 0, 0},  {nullptr, 0, 0, 0, 0}};
const char* kNotDeleted = ".NOT. DELETED()";
// a tag of every kind: plain, unique (25), descending, numeric, date, without filter, unique
// and descending at once
const TAG4INFO kTags[] = {{"T_CODE", "CODE+NAME", kNotDeleted, 0, 0},
                          {"T_UNIQ", "GRP", kNotDeleted, r4uniqueContinue, 0},
                          {"T_DESC", "GRP+CODE", kNotDeleted, 0, r4descending},
                          {"T_QTY", "QTY", kNotDeleted, 0, 0},
                          {"T_DAY", "DAY", nullptr, 0, 0},
                          {"T_ALL", "NAME", nullptr, 0, 0},
                          {"T_UDESC", "CODE", kNotDeleted, r4uniqueContinue, r4descending},
                          {nullptr, nullptr, nullptr, 0, 0}};

struct Row {
  long rec;
  bool deleted;
  std::string code, name, grp;
  double qty;
  std::string day;
};

std::string enc(double v) {
  uint8_t b[8];
  xb_cdx::encodeDouble(v, b);
  return std::string(reinterpret_cast<char*>(b), 8);
}

// the day as a number of days, counted here (not by the engine): blank days come first
double dayNumber(const std::string& d) {
  if (d.find_first_not_of(' ') == std::string::npos) return 0.0;
  int y = std::stoi(d.substr(0, 4)), m = std::stoi(d.substr(4, 2)), day = std::stoi(d.substr(6, 2));
  // days since 1 March of year 0 (proleptic Gregorian), shifted to stay positive
  if (m <= 2) {
    --y;
    m += 12;
  }
  return 365.0 * y + y / 4 - y / 100 + y / 400 + (153 * (m - 3) + 2) / 5 + day + 1721119.0;
}

// the reference: each tag's entries computed from the rows alone; the numeric and date tags in
// the order of their values (the numbers and days themselves, not their stored form)
std::vector<std::pair<std::string, long>> expected(const std::vector<Row>& rows, const TAG4INFO& t) {
  std::string name = t.name;
  bool filtered = t.filter != nullptr;
  const bool byValue = name == "T_QTY" || name == "T_DAY";
  std::vector<std::pair<std::string, long>> out;
  std::vector<double> value;  // by record number
  for (const Row& r : rows) {
    if (static_cast<size_t>(r.rec) >= value.size()) value.resize(r.rec + 1);
    value[r.rec] = name == "T_QTY" ? r.qty : dayNumber(r.day);
    if (filtered && r.deleted) continue;
    std::string k;
    if (name == "T_CODE") k = r.code + r.name;
    else if (name == "T_UNIQ") k = r.grp;
    else if (name == "T_DESC") k = r.grp + r.code;
    else if (name == "T_QTY") k = enc(r.qty);
    else if (name == "T_DAY") k = enc(static_cast<double>(date4long(r.day.c_str())));
    else if (name == "T_ALL") k = r.name;
    else k = r.code;
    out.push_back({k, r.rec});
  }
  std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
    if (byValue) return value[a.second] < value[b.second];
    return std::memcmp(a.first.data(), b.first.data(), a.first.size()) < 0;
  });
  if (t.unique) {
    std::vector<std::pair<std::string, long>> u;
    for (auto& e : out)
      if (u.empty() || u.back().first != e.first) u.push_back(e);
    out.swap(u);
  }
  // a descending tag: the same read from the end (equal keys by falling record number)
  if (t.descending) std::reverse(out.begin(), out.end());
  return out;
}

std::vector<Row> readRows(Data4* d4) {
  std::vector<Row> rows;
  Tag4* keep = d4tagSelected(d4);
  d4tagSelect(d4, nullptr);
  for (long r = 1; r <= d4recCount(d4); ++r) {
    EXPECT_EQ(d4go(d4, r), 0);
    Row row;
    row.rec = r;
    row.deleted = d4deleted(d4) != 0;
    row.code = f4str(d4field(d4, "CODE"));
    row.name = f4str(d4field(d4, "NAME"));
    row.grp = f4str(d4field(d4, "GRP"));
    row.qty = f4double(d4field(d4, "QTY"));
    row.day = f4str(d4field(d4, "DAY"));
    rows.push_back(row);
  }
  d4tagSelect(d4, keep);
  return rows;
}

// the tag as the engine walks it, forwards; backwards must give the same reversed
std::vector<std::pair<std::string, long>> walk(Data4* d4, Tag4* t) {
  std::vector<std::pair<std::string, long>> fwd, back;
  d4tagSelect(d4, t);
  int len = t4keyLen(t);
  for (int rc = d4top(d4); rc == 0 && !d4eof(d4); rc = d4skip(d4, 1)) {
    fwd.push_back({std::string(t4keyCurrent(t), len), d4recNo(d4)});
    if (fwd.size() > 100000) break;
  }
  for (int rc = d4bottom(d4); rc == 0 && !d4bof(d4) && !d4eof(d4); rc = d4skip(d4, -1)) {
    back.push_back({std::string(t4keyCurrent(t), len), d4recNo(d4)});
    if (back.size() > 100000) break;
  }
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(fwd, back) << t4alias(t) << " backwards";
  return fwd;
}

void checkAllTags(Data4* d4, const char* when) {
  std::vector<Row> rows = readRows(d4);
  for (const TAG4INFO* ti = kTags; ti->name; ++ti) {
    Tag4* t = d4tag(d4, ti->name);
    ASSERT_NE(t, nullptr) << ti->name;
    auto want = expected(rows, *ti);
    auto got = walk(d4, t);
    ASSERT_EQ(got.size(), want.size()) << ti->name << " " << when;
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(got[i], want[i]) << ti->name << " " << when << " at " << i;
    }
  }
}

std::string pick(std::mt19937& rng, const char* const* from, int n) { return from[rng() % n]; }

void randomStep(Data4* d4, std::mt19937& rng, bool locking) {
  static const char* const codes[] = {"A1", "A2", "B1", "B10", "C", "\xA4\x40", "ZZ", ""};
  static const char* const names[] = {"ann", "bob", "carl", "dora", "ed", "fay"};
  static const char* const grps[] = {"G1", "G2", "G3", "G4"};
  static const char* const days[] = {"20240101", "20231231", "19991231", "20240229", "        "};
  long count = d4recCount(d4);
  int op = count < 5 ? 0 : static_cast<int>(rng() % 10);
  auto fill = [&](bool all) {
    if (all || rng() % 2) f4assign(d4field(d4, "CODE"), pick(rng, codes, 8).c_str());
    if (all || rng() % 2) f4assign(d4field(d4, "NAME"), pick(rng, names, 6).c_str());
    if (all || rng() % 3 == 0) f4assign(d4field(d4, "GRP"), pick(rng, grps, 4).c_str());
    if (all || rng() % 3 == 0) f4assignDouble(d4field(d4, "QTY"), (static_cast<int>(rng() % 2001) - 1000) / 4.0);
    if (all || rng() % 3 == 0) f4assign(d4field(d4, "DAY"), pick(rng, days, 5).c_str());
  };
  if (op < 4) {
    if (locking) {
      ASSERT_EQ(d4lockAppend(d4), 0);
    }
    ASSERT_EQ(d4appendStart(d4, 0), 0);
    d4blank(d4);
    fill(true);
    ASSERT_EQ(d4append(d4), 0);
  } else {
    long rec = 1 + static_cast<long>(rng() % count);
    if (locking) {
      ASSERT_EQ(d4lock(d4, rec), 0);
    }
    Tag4* keep = d4tagSelected(d4);
    d4tagSelect(d4, nullptr);
    ASSERT_EQ(d4go(d4, rec), 0);
    if (op < 7) fill(false);
    else if (op < 9) d4delete(d4);
    else d4recall(d4);
    ASSERT_EQ(d4write(d4, -1), 0);
    d4tagSelect(d4, keep);
  }
  if (locking) d4unlock(d4);
}

// the offset of a tag's header in a .CDX file's bytes, from its directory (a single leaf), or 0
uint32_t tagHeader(const std::string& f, const char* name) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(f.data());
  uint32_t root = xb_cdx::getLE32(b);
  xb_cdx::Node n;
  const char* why;
  if (!xb_cdx::decodeNode(b + root, 10, ' ', &n, &why)) return 0;
  for (unsigned i = 0; i < n.n(); ++i)
    if (std::string(reinterpret_cast<const char*>(n.key(i)), 10).rfind(name, 0) == 0) return n.recs[i];
  return 0;
}

// The stored form of numeric keys, written out by hand: the double's bytes high first, the
// sign bit set for zero and above, every bit turned over below zero.
TEST(NumericKeys, StoredFormOfKnownValues) {
  const struct {
    double v;
    const char* hex;
  } cases[] = {{0.0, "8000000000000000"},  {1.0, "BFF0000000000000"},  {-1.0, "400FFFFFFFFFFFFF"},
               {2.5, "C004000000000000"},  {-2.5, "3FFBFFFFFFFFFFFF"}, {2460311.0, "C142C54B80000000"}};
  for (const auto& c : cases) {
    std::string k = enc(c.v), hex;
    char b[3];
    for (unsigned char ch : k) {
      std::snprintf(b, sizeof b, "%02X", ch);
      hex += b;
    }
    EXPECT_EQ(hex, c.hex) << c.v;
  }
}

class IndexTest : public ::testing::Test {
 protected:
  TempFolder tmp;
  Code4 cb;
  void SetUp() override { cb.logFile = tmp.path("c4err.log"); }
  std::string p(const std::string& n) const { return tmp.path(n); }
  std::string log() const { return readFile(cb.logFile); }
  Data4* create(const char* name, const TAG4INFO* tags = kTags) {
    Data4* d4 = d4create(&cb, p(name).c_str(), kFields, tags);
    EXPECT_NE(d4, nullptr) << log();
    return d4;
  }
};

}  // namespace

// Every append, write, delete and recall keeps every tag right at once: afterwards each tag's
// walk equals the sorted reference, and again after a re-index (a fresh build of the file).
TEST_F(IndexTest, RandomChangesKeepEveryTagRight) {
  for (int mode : {OPEN4DENY_NONE, OPEN4DENY_RW}) {
    code4accessMode(&cb, mode);
    std::string name = mode ? "EXCL.DBF" : "SHARED.DBF";
    Data4* d4 = create(name.c_str());
    ASSERT_NE(d4, nullptr);
    std::mt19937 rng(17 + mode);
    for (int step = 0; step < 1500; ++step) {
      randomStep(d4, rng, false);
      if (HasFatalFailure()) return;
      if (step % 500 == 499) checkAllTags(d4, "during");
    }
    checkAllTags(d4, "after changes");
    ASSERT_EQ(d4close(d4), 0);
    code4accessMode(&cb, OPEN4DENY_RW);
    d4 = d4open(&cb, p(name).c_str());
    ASSERT_NE(d4, nullptr) << log();
    checkAllTags(d4, "reopened");
    ASSERT_EQ(d4reindex(d4), 0) << log();
    checkAllTags(d4, "re-indexed");
    ASSERT_EQ(d4close(d4), 0);
  }
  EXPECT_EQ(log(), "");
}

// The same with four processes appending and writing under their locks at once.
TEST_F(IndexTest, FourProcessesWritingUnderLocks) {
  Data4* d4 = create("MULTI.DBF");
  ASSERT_NE(d4, nullptr);
  std::mt19937 seedRng(5);
  for (int i = 0; i < 10; ++i) randomStep(d4, seedRng, false);
  ASSERT_EQ(d4close(d4), 0);
  std::vector<pid_t> kids;
  for (int k = 0; k < 4; ++k) {
    pid_t pid = fork();
    if (pid == 0) {
      Code4 c4;
      c4.logFile = p("child.log");
      Data4* t = d4open(&c4, p("MULTI.DBF").c_str());
      if (!t) _exit(2);
      std::mt19937 rng(100 + k);
      for (int step = 0; step < 300; ++step) {
        randomStep(t, rng, true);
        if (::testing::Test::HasFailure()) _exit(3);
        if (step % 50 == 0) {  // readers in between: seeks and walks under the shared lock
          d4tagSelect(t, d4tag(t, "T_CODE"));
          d4seek(t, "B");
          d4skip(t, 3);
          d4tagSelect(t, nullptr);
        }
      }
      d4close(t);
      _exit(0);
    }
    kids.push_back(pid);
  }
  for (pid_t pid : kids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << pid << " status " << status;
  }
  d4 = d4open(&cb, p("MULTI.DBF").c_str());
  ASSERT_NE(d4, nullptr);
  EXPECT_EQ(d4recCount(d4) > 10 + 4 * 100, true);
  checkAllTags(d4, "after four writers");
  ASSERT_EQ(d4close(d4), 0);
  code4accessMode(&cb, OPEN4DENY_RW);
  d4 = d4open(&cb, p("MULTI.DBF").c_str());
  ASSERT_NE(d4, nullptr);
  ASSERT_EQ(d4reindex(d4), 0);
  checkAllTags(d4, "re-indexed");
  d4close(d4);
  EXPECT_EQ(readFile(p("child.log")), "");
}

// Seek results: 0 found (a key that begins with the search text), 2 the record after, 3 end of
// file; a found record that is deleted; descending tags seek in their order; numbers and dates.
TEST_F(IndexTest, SeekAndSkipResults) {
  Data4* d4 = create("SEEK.DBF");
  ASSERT_NE(d4, nullptr);
  struct In {
    const char *code, *name, *grp;
    double qty;
    const char* day;
  } rows[] = {{"AB1", "x", "G1", 5, "20240105"}, {"AB2", "y", "G2", -1.5, "20240101"},
              {"AC", "z", "G2", 7, "20231201"},  {"B", "w", "G3", 5, "20240105"}};
  for (const In& r : rows) {
    ASSERT_EQ(d4appendStart(d4, 0), 0);
    d4blank(d4);
    f4assign(d4field(d4, "CODE"), r.code);
    f4assign(d4field(d4, "NAME"), r.name);
    f4assign(d4field(d4, "GRP"), r.grp);
    f4assignDouble(d4field(d4, "QTY"), r.qty);
    f4assign(d4field(d4, "DAY"), r.day);
    ASSERT_EQ(d4append(d4), 0);
  }
  struct Case {
    const char* tag;
    const char* key;
    int result;
    long rec;  // record current afterwards (0: end of file)
  } cases[] = {
      {"T_CODE", "AB", r4success, 1},  {"T_CODE", "AB2", r4success, 2}, {"T_CODE", "AB3", r4after, 3},
      {"T_CODE", "A", r4success, 1},   {"T_CODE", "C", r4eof, 0},       {"T_CODE", "", r4success, 1},
      {"T_CODE", "AB1 x       toolong", r4success, 1},
      // descending GRP+CODE: G3B, G2AC, G2AB2, G1AB1
      {"T_DESC", "G2", r4success, 3}, {"T_DESC", "G2AB", r4success, 2}, {"T_DESC", "G25", r4after, 1},
      {"T_DESC", "G0", r4eof, 0},     {"T_DESC", "H", r4after, 4},
      {"T_DAY", "20240101", r4success, 2}, {"T_DAY", "20240102", r4after, 1}, {"T_DAY", "20250101", r4eof, 0},
      {"T_QTY", "5", r4success, 1}, {"T_QTY", "6", r4after, 3},
  };
  for (const Case& c : cases) {
    d4tagSelect(d4, d4tag(d4, c.tag));
    EXPECT_EQ(d4seek(d4, c.key), c.result) << c.tag << " " << c.key;
    if (c.rec) {
      EXPECT_EQ(d4recNo(d4), c.rec) << c.tag << " " << c.key;
    } else {
      EXPECT_TRUE(d4eof(d4)) << c.tag << " " << c.key;
    }
  }
  d4tagSelect(d4, d4tag(d4, "T_QTY"));
  EXPECT_EQ(d4seekDouble(d4, -1.5), r4success);
  EXPECT_EQ(d4recNo(d4), 2);
  EXPECT_EQ(d4seekDouble(d4, 100), r4eof);
  d4tagSelect(d4, d4tag(d4, "T_CODE"));
  EXPECT_EQ(d4seekN(d4, "AB2", 2), r4success);
  EXPECT_EQ(d4recNo(d4), 1);
  EXPECT_EQ(d4seekNext(d4, "AB"), r4success);
  EXPECT_EQ(d4recNo(d4), 2);
  EXPECT_EQ(d4seekNext(d4, "AB"), r4after);
  EXPECT_EQ(d4recNo(d4), 3);

  // a deleted record leaves the filtered tags at once and comes back on recall; a tag without
  // filter still finds it
  ASSERT_EQ(d4go(d4, 1), 0);
  d4delete(d4);
  ASSERT_EQ(d4write(d4, -1), 0);
  EXPECT_EQ(d4seek(d4, "AB1"), r4after);
  EXPECT_EQ(d4recNo(d4), 2);
  d4tagSelect(d4, d4tag(d4, "T_ALL"));
  EXPECT_EQ(d4seek(d4, "x"), r4success);
  EXPECT_EQ(d4recNo(d4), 1);
  EXPECT_TRUE(d4deleted(d4));
  d4recall(d4);
  ASSERT_EQ(d4write(d4, -1), 0);
  d4tagSelect(d4, d4tag(d4, "T_CODE"));
  EXPECT_EQ(d4seek(d4, "AB1"), r4success);

  // skip off either end, then back; the unique tag holds G2 on record 2, then on 3 when 2 goes
  EXPECT_EQ(d4top(d4), 0);
  EXPECT_EQ(d4skip(d4, -1), r4bof);
  EXPECT_TRUE(d4bof(d4));
  EXPECT_EQ(d4recNo(d4), 1);
  EXPECT_EQ(d4bottom(d4), 0);
  EXPECT_EQ(d4skip(d4, 1), r4eof);
  EXPECT_TRUE(d4eof(d4));
  EXPECT_EQ(d4skip(d4, -2), 0);
  EXPECT_EQ(d4recNo(d4), 3);
  d4tagSelect(d4, d4tag(d4, "T_UNIQ"));
  EXPECT_EQ(d4seek(d4, "G2"), r4success);
  EXPECT_EQ(d4recNo(d4), 2);
  d4tagSelect(d4, nullptr);
  ASSERT_EQ(d4go(d4, 2), 0);
  d4delete(d4);
  ASSERT_EQ(d4write(d4, -1), 0);
  d4tagSelect(d4, d4tag(d4, "T_UNIQ"));
  EXPECT_EQ(d4seek(d4, "G2"), r4success);
  EXPECT_EQ(d4recNo(d4), 3);
  // the current record changed under the tag: skip goes on from its new place
  f4assign(d4field(d4, "GRP"), "G0");
  EXPECT_EQ(d4skip(d4, 1), 0);
  EXPECT_EQ(d4recNo(d4), 1);

  // position in tag order
  d4tagSelect(d4, d4tag(d4, "T_CODE"));
  EXPECT_EQ(d4positionSet(d4, 0.0), 0);
  EXPECT_EQ(d4position(d4), 0.0);
  EXPECT_EQ(d4positionSet(d4, 1.0), 0);
  EXPECT_EQ(d4recNo(d4), 4);
  EXPECT_EQ(d4position(d4), 1.0);

  // tag descriptors
  Index4* i4 = d4index(d4, nullptr);
  ASSERT_NE(i4, nullptr);
  TAG4INFO* info = i4tagInfo(i4);
  EXPECT_STREQ(info[0].name, "T_CODE");
  EXPECT_STREQ(info[2].expression, "GRP+CODE");
  EXPECT_EQ(info[2].descending, r4descending);
  EXPECT_EQ(info[1].unique, r4uniqueContinue);
  EXPECT_STREQ(info[4].filter, "");
  EXPECT_EQ(info[7].name, nullptr);
  u4free(info);
  EXPECT_EQ(d4numTags(d4), 7);
  EXPECT_EQ(d4tagDefault(d4), d4tag(d4, "T_CODE"));
  EXPECT_EQ(d4tagNext(d4, nullptr), d4tag(d4, "t_code"));
  EXPECT_EQ(d4tagPrev(d4, nullptr), d4tag(d4, "T_UDESC"));
  d4close(d4);
  EXPECT_TRUE(std::filesystem::exists(p("SEEK.CDX")));
}

// Debian's Perl XBase reads the engine's tags and lists the same keys in the same order.
TEST_F(IndexTest, PerlXBaseListsTheSameKeys) {
  if (system("command -v index_dump >/dev/null 2>&1") != 0) GTEST_SKIP() << "index_dump missing";
  Data4* d4 = create("perl.dbf");
  ASSERT_NE(d4, nullptr);
  std::mt19937 rng(3);
  for (int i = 0; i < 3000; ++i) randomStep(d4, rng, false);
  std::vector<Row> rows = readRows(d4);
  d4close(d4);
  for (const TAG4INFO* ti = kTags; ti->name; ++ti) {
    std::string tag = ti->name;
    bool num = tag == "T_QTY" || tag == "T_DAY";
    std::string cmd = "index_dump --type=" + std::string(num ? "num" : "char") + " --tag=" + tag + " " + p("perl.cdx");
    FILE* f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::vector<std::pair<std::string, long>> perl;
    char line[512];
    while (fgets(line, sizeof line, f)) {
      std::string s(line);
      while (!s.empty() && (s.back() == '\n')) s.pop_back();
      size_t sp = s.rfind(' ');
      ASSERT_NE(sp, std::string::npos) << s;
      perl.push_back({s.substr(0, sp), std::stol(s.substr(sp + 1))});
    }
    ASSERT_EQ(pclose(f), 0) << cmd;
    auto want = expected(rows, *ti);
    // a descending tag is stored ascending and read backwards
    if (ti->descending) std::reverse(want.begin(), want.end());
    ASSERT_EQ(perl.size(), want.size()) << tag;
    for (size_t i = 0; i < want.size(); ++i) {
      std::string k = want[i].first;
      if (num) {
        double v = xb_cdx::decodeDouble(reinterpret_cast<const uint8_t*>(k.data()));
        ASSERT_DOUBLE_EQ(std::stod(perl[i].first), v) << tag << " at " << i;
      } else {
        while (!k.empty() && k.back() == ' ') k.pop_back();
        ASSERT_EQ(perl[i].first, k) << tag << " at " << i;
      }
      ASSERT_EQ(perl[i].second, want[i].second) << tag << " at " << i;
    }
  }
}

// A single-tag .IDX: create, open, close and re-index; the production index lives on beside it.
TEST_F(IndexTest, SingleTagIdxFiles) {
  code4accessMode(&cb, OPEN4DENY_RW);
  Data4* d4 = create("IDXT.DBF");
  ASSERT_NE(d4, nullptr);
  std::mt19937 rng(9);
  for (int i = 0; i < 400; ++i) randomStep(d4, rng, false);
  const TAG4INFO one[] = {{"TEST", "NAME+CODE", kNotDeleted, 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
  Index4* i4 = i4create(d4, "TEST.IDX", one);
  ASSERT_NE(i4, nullptr) << log();
  EXPECT_TRUE(std::filesystem::exists(p("TEST.IDX")));
  auto keysOf = [&](Tag4* t) {
    std::vector<long> recs;
    for (auto& e : walk(d4, t)) recs.push_back(e.second);
    return recs;
  };
  std::vector<Row> rows = readRows(d4);
  std::vector<long> want;
  {
    std::vector<std::pair<std::string, long>> e;
    for (const Row& r : rows)
      if (!r.deleted) e.push_back({r.name + r.code, r.rec});
    std::stable_sort(e.begin(), e.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& x : e) want.push_back(x.second);
  }
  EXPECT_EQ(keysOf(i4tag(i4, "TEST")), want);
  for (int i = 0; i < 200; ++i) randomStep(d4, rng, false);  // both files kept right
  ASSERT_EQ(i4close(i4), 0);
  d4tagSelect(d4, nullptr);
  i4 = i4open(d4, p("test.idx").c_str());
  ASSERT_NE(i4, nullptr) << log();
  EXPECT_EQ(d4numTags(d4), 8);
  ASSERT_EQ(i4reindex(i4), 0);
  Tag4* t = i4tag(i4, "TEST");
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t4exprSource(t), "NAME+CODE");
  rows = readRows(d4);
  want.clear();
  {
    std::vector<std::pair<std::string, long>> e;
    for (const Row& r : rows)
      if (!r.deleted) e.push_back({r.name + r.code, r.rec});
    std::stable_sort(e.begin(), e.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& x : e) want.push_back(x.second);
  }
  EXPECT_EQ(keysOf(t), want);
  checkAllTags(d4, "with an .IDX open");
  d4close(d4);
  EXPECT_EQ(log(), "");
}

// A damaged .CDX gives an error result and a line in the error file, never a crash or an
// endless loop; re-index rebuilds it from the table.
TEST_F(IndexTest, DamagedFilesAreReportedAndRebuilt) {
  Data4* d4 = create("DMG.DBF");
  ASSERT_NE(d4, nullptr);
  std::mt19937 rng(21);
  for (int i = 0; i < 3000; ++i) randomStep(d4, rng, false);
  d4close(d4);
  const std::string good = readFile(p("DMG.CDX"));
  uint32_t h = tagHeader(good, "T_CODE ");
  ASSERT_NE(h, 0u);
  uint32_t root = xb_cdx::getLE32(reinterpret_cast<const uint8_t*>(good.data()) + h);
  struct Damage {
    const char* what;
    bool openFails;
    std::function<void(std::string&)> apply;
  } damages[] = {
      {"root beyond the file", false, [&](std::string& f) { xb_cdx::putLE32(reinterpret_cast<uint8_t*>(f.data()) + h, 0x7FFFFE00); }},
      {"child looping to the root", false,
       [&](std::string& f) { xb_cdx::putBE32(reinterpret_cast<uint8_t*>(f.data()) + root + 12 + 12 + 4, root); }},
      {"key count beyond the page", false, [&](std::string& f) { xb_cdx::putLE16(reinterpret_cast<uint8_t*>(f.data()) + root + 2, 999); }},
      {"wrong key length", false, [&](std::string& f) { xb_cdx::putLE16(reinterpret_cast<uint8_t*>(f.data()) + h + 12, 9); }},
      {"tag directory that does not parse", true,
       [&](std::string& f) {
         uint32_t dir = xb_cdx::getLE32(reinterpret_cast<const uint8_t*>(f.data()));
         xb_cdx::putLE16(reinterpret_cast<uint8_t*>(f.data()) + dir, 77);
       }},
  };
  for (const Damage& d : damages) {
    std::string bad = good;
    d.apply(bad);
    writeFile(p("DMG.CDX"), bad);
    writeFile(cb.logFile, "");
    code4accessMode(&cb, OPEN4DENY_RW);
    d4 = d4open(&cb, p("DMG.DBF").c_str());
    if (d.openFails) {
      EXPECT_EQ(d4, nullptr) << d.what;
      EXPECT_NE(log().find("directory"), std::string::npos) << d.what << ": " << log();
      if (d4) d4close(d4);
      continue;
    }
    ASSERT_NE(d4, nullptr) << d.what << ": " << log();
    Tag4* t = d4tag(d4, "T_CODE");
    d4tagSelect(d4, t);
    int seek = d4seek(d4, "B");
    int top = d4top(d4);
    int skips = 0;
    for (int rc = top; rc == 0 && !d4eof(d4) && skips < 100000; rc = d4skip(d4, 1)) ++skips;
    EXPECT_TRUE(seek < 0 || top < 0 || skips < 3000) << d.what;
    EXPECT_NE(log().find("damaged"), std::string::npos) << d.what << ": " << log();
    ASSERT_EQ(d4reindex(d4), 0) << d.what << ": " << log();
    checkAllTags(d4, d.what);
    d4close(d4);
  }
}

// Two tags whose roots name one page, met by a change of every tag side by side on a shared
// table: whichever lane reaches the page second reports it, the change fails without a crash, and
// a re-index rebuilds both trees.
TEST_F(IndexTest, APageOfTwoTreesIsReportedWhileTagsChangeSideBySide) {
  Data4* d4 = create("TWO.DBF");
  ASSERT_NE(d4, nullptr);
  std::mt19937 rng(5);
  for (int i = 0; i < 300; ++i) randomStep(d4, rng, false);
  d4close(d4);
  std::string f = readFile(p("TWO.CDX"));
  uint32_t code = tagHeader(f, "T_CODE "), all = tagHeader(f, "T_ALL ");
  ASSERT_NE(code, 0u);
  ASSERT_NE(all, 0u);
  std::memcpy(f.data() + all, f.data() + code, 4);  // T_ALL's root is T_CODE's
  writeFile(p("TWO.CDX"), f);
  writeFile(cb.logFile, "");
  code4accessMode(&cb, OPEN4DENY_NONE);
  d4 = d4open(&cb, p("TWO.DBF").c_str());
  ASSERT_NE(d4, nullptr) << log();
  ASSERT_EQ(d4lockAppend(d4), 0);
  ASSERT_EQ(d4appendStart(d4, 0), 0);
  d4blank(d4);
  f4assign(d4field(d4, "CODE"), "K1");
  f4assign(d4field(d4, "NAME"), "kim");
  EXPECT_LT(d4append(d4), 0);
  d4unlock(d4);
  EXPECT_NE(log().find("damaged"), std::string::npos) << log();
  d4close(d4);
  // held exclusively, a record write changes its tags side by side in lanes: the lane that
  // meets the page second reports it
  writeFile(cb.logFile, "");
  code4accessMode(&cb, OPEN4DENY_RW);
  d4 = d4open(&cb, p("TWO.DBF").c_str());
  ASSERT_NE(d4, nullptr) << log();
  ASSERT_EQ(d4go(d4, 1), 0);
  f4assign(d4field(d4, "CODE"), "K2");
  f4assign(d4field(d4, "NAME"), "kit");
  EXPECT_LT(d4write(d4, -1), 0);
  EXPECT_NE(log().find("damaged"), std::string::npos) << log();
  ASSERT_EQ(d4reindex(d4), 0) << log();
  checkAllTags(d4, "after the re-index");
  d4close(d4);
}

// A missing production index made for an existing table: built from its records, marked in the
// table's header, opened with the table afterwards; an existing index is replaced only with
// safety off and the table held exclusively.
TEST_F(IndexTest, ProductionIndexForAnExistingTable) {
  Data4* d4 = d4create(&cb, p("LATE.DBF").c_str(), kFields, nullptr);
  ASSERT_NE(d4, nullptr);
  std::mt19937 rng(4);
  for (int i = 0; i < 500; ++i) randomStep(d4, rng, false);
  d4close(d4);
  code4accessMode(&cb, OPEN4DENY_RW);
  d4 = d4open(&cb, p("LATE.DBF").c_str());
  ASSERT_NE(d4, nullptr);
  EXPECT_EQ(d4numTags(d4), 0);
  ASSERT_NE(i4create(d4, nullptr, kTags), nullptr) << log();
  checkAllTags(d4, "built for the existing records");
  EXPECT_EQ(i4create(d4, nullptr, kTags), nullptr);  // safety on: the file exists
  EXPECT_NE(log().find("exists"), std::string::npos);
  d4close(d4);
  EXPECT_EQ(readFile(p("LATE.DBF"))[28] & 1, 1);
  code4accessMode(&cb, OPEN4DENY_NONE);
  d4 = d4open(&cb, p("LATE.DBF").c_str());
  ASSERT_NE(d4, nullptr);
  EXPECT_EQ(d4numTags(d4), 7);
  code4safety(&cb, 0);
  EXPECT_EQ(i4create(d4, nullptr, kTags), nullptr);  // shared: not replaced
  EXPECT_NE(log().find("exclusively"), std::string::npos) << log();
  checkAllTags(d4, "after the refused replacement");
  d4close(d4);
}

// A page cache held to a few pages: every tag stays right through random changes, walked both
// ways well past the limit, in shared and exclusive use, and after reopening.
TEST_F(IndexTest, SmallPageCacheKeepsEveryTagRight) {
  for (int mode : {OPEN4DENY_NONE, OPEN4DENY_RW}) {
    code4accessMode(&cb, mode);
    std::string name = mode ? "SMALLX.DBF" : "SMALLS.DBF";
    Data4* d4 = create(name.c_str());
    ASSERT_NE(d4, nullptr);
    d4index(d4, nullptr)->cacheLimit = 3;
    std::mt19937 rng(41 + mode);
    for (int step = 0; step < 1200; ++step) {
      randomStep(d4, rng, false);
      if (HasFatalFailure()) return;
      if (step % 400 == 399) checkAllTags(d4, "during");
    }
    EXPECT_LE(d4index(d4, nullptr)->cache.size(), 200u);  // interior pages stay, leaves go
    ASSERT_EQ(d4close(d4), 0);
    d4 = d4open(&cb, p(name).c_str());
    ASSERT_NE(d4, nullptr) << log();
    d4index(d4, nullptr)->cacheLimit = 3;
    checkAllTags(d4, "reopened");
    ASSERT_EQ(d4close(d4), 0);
  }
  EXPECT_EQ(log(), "");
}

// A reader with every page of the file cached sees each change of another process once that
// writer has released the index: in rounds, a child appends and writes under its locks, then
// the parent walks every tag (large cache and a small one) and changes records itself.
TEST_F(IndexTest, ReaderSeesEveryChangeOfAnotherWriter) {
  for (size_t limit : {size_t{65536}, size_t{3}}) {
    std::string name = "READER" + std::to_string(limit) + ".DBF";
    Data4* d4 = create(name.c_str());
    ASSERT_NE(d4, nullptr);
    d4index(d4, nullptr)->cacheLimit = limit;
    std::mt19937 rng(7);
    for (int i = 0; i < 20; ++i) randomStep(d4, rng, true);
    for (int round = 0; round < 3; ++round) {
      checkAllTags(d4, "before the writer");  // every page in the cache
      pid_t pid = fork();
      if (pid == 0) {
        Code4 c4;
        c4.logFile = p("child.log");
        Data4* t = d4open(&c4, p(name).c_str());
        if (!t) _exit(2);
        std::mt19937 crng(300 + round);
        for (int step = 0; step < 150; ++step) {
          randomStep(t, crng, true);
          if (::testing::Test::HasFailure()) _exit(3);
        }
        d4close(t);
        _exit(0);
      }
      int status = 0;
      waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      checkAllTags(d4, "after the writer");
      for (int i = 0; i < 20; ++i) randomStep(d4, rng, true);
      if (HasFatalFailure()) return;
    }
    ASSERT_EQ(d4close(d4), 0);
  }
  EXPECT_EQ(readFile(p("child.log")), "");
}

// A tag of unique code e4unique refuses a second record of a key: the append or write returns
// e4unique and leaves the record count, the record and every tag as they were.
// r4uniqueContinue stores the record and keeps the key once.
TEST_F(IndexTest, UniqueTagRefusesWithoutChangingTheTable) {
  struct Case {
    int unique;
    bool append;
    int mode;
  } cases[] = {{e4unique, true, OPEN4DENY_NONE},  {e4unique, false, OPEN4DENY_NONE}, {e4unique, true, OPEN4DENY_RW},
               {e4unique, false, OPEN4DENY_RW},
               {r4uniqueContinue, true, OPEN4DENY_NONE}, {r4uniqueContinue, false, OPEN4DENY_RW}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(n));
    code4accessMode(&cb, c.mode);
    const TAG4INFO tags[] = {{"T_UCODE", "CODE", nullptr, c.unique, 0},
                             {"T_NAME", "NAME", nullptr, 0, 0},
                             {nullptr, nullptr, nullptr, 0, 0}};
    std::string name = "UNIQ" + std::to_string(n++) + ".DBF";
    Data4* d4 = create(name.c_str(), tags);
    ASSERT_NE(d4, nullptr);
    for (const char* code : {"A1", "B2", "C3"}) {
      ASSERT_EQ(d4appendStart(d4, 0), 0);
      d4blank(d4);
      f4assign(d4field(d4, "CODE"), code);
      f4assign(d4field(d4, "NAME"), code);
      ASSERT_EQ(d4append(d4), 0);
    }
    Tag4* ucode = d4tag(d4, "T_UCODE");
    Tag4* tname = d4tag(d4, "T_NAME");
    auto codesBefore = walk(d4, ucode), namesBefore = walk(d4, tname);
    d4tagSelect(d4, nullptr);
    int rc;
    if (c.append) {
      ASSERT_EQ(d4appendStart(d4, 0), 0);
      d4blank(d4);
      f4assign(d4field(d4, "CODE"), "B2");
      f4assign(d4field(d4, "NAME"), "new");
      rc = d4append(d4);
    } else {
      ASSERT_EQ(d4go(d4, 3), 0);
      f4assign(d4field(d4, "CODE"), "A1");
      f4assign(d4field(d4, "NAME"), "new");
      rc = d4write(d4, 3);
    }
    if (c.unique == r4uniqueContinue) {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(d4recCount(d4), c.append ? 4 : 3);
      EXPECT_EQ(walk(d4, ucode).size(), c.append ? 3u : 2u);  // the key once
      EXPECT_EQ(walk(d4, tname).size(), c.append ? 4u : 3u);
    } else {
      EXPECT_EQ(rc, c.unique);
      error4set(&cb, 0);
      d4changed(d4, 0);  // the refused change is dropped
      EXPECT_EQ(d4recCount(d4), 3);
      EXPECT_EQ(walk(d4, ucode), codesBefore);
      EXPECT_EQ(walk(d4, tname), namesBefore);
      d4tagSelect(d4, nullptr);
      ASSERT_EQ(d4go(d4, 3), 0);
      EXPECT_EQ(std::string(f4str(d4field(d4, "CODE"))), "C3  ");
      EXPECT_EQ(std::string(f4str(d4field(d4, "NAME"))), "C3      ");
      // the locks were given back: another change goes through
      f4assign(d4field(d4, "CODE"), "D4");
      EXPECT_EQ(d4write(d4, 3), 0) << log();
    }
    ASSERT_EQ(d4close(d4), 0);
    // reopened shared from the file: the same
    code4accessMode(&cb, OPEN4DENY_NONE);
    d4 = d4open(&cb, p(name).c_str());
    ASSERT_NE(d4, nullptr) << log();
    EXPECT_EQ(walk(d4, d4tag(d4, "T_NAME")).size(), static_cast<size_t>(d4recCount(d4)));
    ASSERT_EQ(d4close(d4), 0);
  }
}

// Many soft seeks on every tag agree with the sorted reference: the result code and the record
// landed on, for prefixes of stored keys, keys between them and keys beyond them, in rounds
// separated by changes (of this process, and in shared use of another process), so that the
// lookups run through freshly built and through outdated lookup structures alike.
TEST_F(IndexTest, ManySeeksAgreeWithTheReference) {
  for (int mode : {OPEN4DENY_NONE, OPEN4DENY_RW}) {
    code4accessMode(&cb, mode);
    std::string name = mode ? "SEEKX.DBF" : "SEEKS.DBF";
    Data4* d4 = create(name.c_str());
    ASSERT_NE(d4, nullptr);
    std::mt19937 rng(91 + mode);
    for (int step = 0; step < 2000; ++step) {
      randomStep(d4, rng, false);
      if (HasFatalFailure()) return;
    }
    for (int round = 0; round < 3; ++round) {
      std::vector<Row> rows = readRows(d4);
      for (const TAG4INFO* ti = kTags; ti->name; ++ti) {
        Tag4* t = d4tag(d4, ti->name);
        ASSERT_NE(t, nullptr);
        d4tagSelect(d4, t);
        const auto want = expected(rows, *ti);
        const bool numeric = std::string(ti->name) == "T_QTY" || std::string(ti->name) == "T_DAY";
        const bool desc = ti->descending != 0;
        for (int s = 0; s < 300; ++s) {
          std::string key;
          double value = 0;
          if (numeric) {
            value = (static_cast<int>(rng() % 2201) - 1100) / 4.0;
            if (std::string(ti->name) == "T_DAY") value = 2451000 + static_cast<double>(rng() % 10000);
            key = enc(value);
          } else if (!want.empty() && rng() % 3) {  // a prefix of a stored key
            const std::string& k = want[rng() % want.size()].first;
            key = k.substr(0, 1 + rng() % k.size());
          } else {  // anything, also beyond every key
            static const char* const any[] = {"A", "A15", "B0", "B2", "Bz", "D", "\xFF", "\xA4\x41", " ", "ann"};
            key = any[rng() % 10];
          }
          const size_t len = std::min(key.size(), static_cast<size_t>(t4keyLen(t)));
          size_t at = 0;
          for (; at < want.size(); ++at) {
            int c = std::memcmp(want[at].first.data(), key.data(), len);
            if (desc ? c <= 0 : c >= 0) break;
          }
          int rc = numeric ? d4seekDouble(d4, value) : d4seekN(d4, key.data(), static_cast<int>(key.size()));
          if (at == want.size()) {
            ASSERT_EQ(rc, r4eof) << ti->name << " round " << round << " seek " << s;
            ASSERT_TRUE(d4eof(d4));
            continue;
          }
          const bool match = std::memcmp(want[at].first.data(), key.data(), len) == 0;
          ASSERT_EQ(rc, match ? r4success : r4after) << ti->name << " round " << round << " seek " << s;
          ASSERT_EQ(d4recNo(d4), want[at].second) << ti->name << " round " << round << " seek " << s;
        }
      }
      d4tagSelect(d4, nullptr);
      if (round == 1 && mode == OPEN4DENY_NONE) {  // another process changes the table
        pid_t pid = fork();
        if (pid == 0) {
          Code4 c4;
          c4.logFile = p("child.log");
          Data4* other = d4open(&c4, p(name).c_str());
          if (!other) _exit(2);
          std::mt19937 crng(5);
          for (int step = 0; step < 100; ++step) {
            randomStep(other, crng, true);
            if (::testing::Test::HasFailure()) _exit(3);
          }
          d4close(other);
          _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      } else {
        for (int step = 0; step < 40; ++step) {
          randomStep(d4, rng, false);
          if (HasFatalFailure()) return;
        }
      }
    }
    ASSERT_EQ(d4close(d4), 0);
  }
  EXPECT_EQ(log(), "");
  EXPECT_EQ(readFile(p("child.log")), "");
}

// Where the file system gives no file maps, every page goes through reads and writes: the tags
// stay right through random changes, shared and exclusive, and a later open that maps the file
// reads what was written.
TEST_F(IndexTest, WithoutFileMapsPagesGoThroughReadsAndWrites) {
  for (int mode : {OPEN4DENY_NONE, OPEN4DENY_RW}) {
    code4accessMode(&cb, mode);
    std::string name = mode ? "NOMAPX.DBF" : "NOMAPS.DBF";
    std::mt19937 rng(23 + mode);
    {
      ForwardingOs noMaps(&xb_os::current());
      struct Restore {
        xb_os::Os* old;
        ~Restore() { xb_os::install(old); }
      } restore{xb_os::install(&noMaps)};
      Data4* d4 = create(name.c_str());
      ASSERT_NE(d4, nullptr);
      for (int step = 0; step < 1500; ++step) {
        randomStep(d4, rng, false);
        if (HasFatalFailure()) return;
      }
      checkAllTags(d4, "without maps");
      ASSERT_EQ(d4close(d4), 0);
    }
    Data4* d4 = d4open(&cb, p(name).c_str());
    ASSERT_NE(d4, nullptr) << log();
    checkAllTags(d4, "mapped again");
    for (int step = 0; step < 300; ++step) randomStep(d4, rng, false);
    checkAllTags(d4, "changed through the map");
    ASSERT_EQ(d4close(d4), 0);
  }
  EXPECT_EQ(log(), "");
}

// An append whose record cannot be written (the disk is full) leaves no key of it in any tag,
// although the tags take the keys while the record is being written: the next append takes the
// same record number, and every tag still equals the reference and a re-index.
TEST_F(IndexTest, AFailedRecordWriteLeavesNoKeyInAnyTag) {
  struct FullTable : ForwardingOs {
    int table = -1;
    bool full = false;
    explicit FullTable(xb_os::Os* r) : ForwardingOs(r) {}
    int open(const std::string& path, xb_os::OpenMode m) override {
      int fd = real->open(path, m);
      if (path.size() > 4 && path.compare(path.size() - 4, 4, ".DBF") == 0) table = fd;
      return fd;
    }
    long long pwrite(int fd, const void* b, unsigned long long n, long long pos) override {
      if (full && fd == table) return -ENOSPC;
      return real->pwrite(fd, b, n, pos);
    }
    // the index file keeps its map, as it has on a local disk
    const char* mapRead(int fd, long long len) override { return real->mapRead(fd, len); }
    char* mapWrite(int fd, long long len) override { return real->mapWrite(fd, len); }
    void unmap(const char* addr, long long len) override { real->unmap(addr, len); }
  } os(&xb_os::current());
  struct Restore {
    xb_os::Os* old;
    ~Restore() { xb_os::install(old); }
  } restore{xb_os::install(&os)};
  code4accessMode(&cb, OPEN4DENY_NONE);
  Data4* d4 = create("FULL.DBF");
  ASSERT_NE(d4, nullptr);
  std::mt19937 rng(31);
  for (int round = 0; round < 3; ++round) {
    for (int step = 0; step < 400; ++step) {
      randomStep(d4, rng, true);
      if (HasFatalFailure()) return;
    }
    const long count = d4recCount(d4);
    os.full = true;
    for (const char* code : {"A1", "ZZ", "B10", "NEW"}) {
      ASSERT_EQ(d4lockAppend(d4), 0);
      ASSERT_EQ(d4appendStart(d4, 0), 0);
      d4blank(d4);
      f4assign(d4field(d4, "CODE"), code);
      f4assign(d4field(d4, "GRP"), "G9");  // a key no other record holds: the unique tag takes it
      f4assign(d4field(d4, "DAY"), "20240101");
      EXPECT_EQ(d4append(d4), e4write);
      d4unlock(d4);
    }
    os.full = false;
    EXPECT_EQ(d4recCount(d4), count);
    checkAllTags(d4, "after the failed appends");
  }
  EXPECT_NE(log().find("cannot append record"), std::string::npos);
  EXPECT_EQ(log().find("damaged"), std::string::npos) << log();
  ASSERT_EQ(d4close(d4), 0);
  code4accessMode(&cb, OPEN4DENY_RW);
  d4 = d4open(&cb, p("FULL.DBF").c_str());
  ASSERT_NE(d4, nullptr) << log();
  checkAllTags(d4, "reopened");
  ASSERT_EQ(d4reindex(d4), 0) << log();
  checkAllTags(d4, "re-indexed");
  ASSERT_EQ(d4close(d4), 0);
}

// Records appended to a table held exclusively whose tags are still empty: each tag is built
// whole when it is next used, with the same entries as a re-index, and stays right through the
// changes that follow and after reopening.
TEST_F(IndexTest, ManyAppendsToEmptyTagsBuildThemWhole) {
  code4accessMode(&cb, OPEN4DENY_RW);
  Data4* d4 = create("BULK.DBF");
  ASSERT_NE(d4, nullptr);
  std::mt19937 rng(57);
  static const char* const codes[] = {"A1", "A2", "B1", "B10", "C", "\xA4\x40", "ZZ", ""};
  for (int r = 0; r < 5000; ++r) {
    ASSERT_EQ(d4appendStart(d4, 0), 0);
    d4blank(d4);
    f4assign(d4field(d4, "CODE"), codes[rng() % 8]);
    f4assign(d4field(d4, "NAME"), std::to_string(rng() % 500).c_str());
    f4assign(d4field(d4, "GRP"), r % 7 ? "G1" : "G2");
    f4assignDouble(d4field(d4, "QTY"), (static_cast<int>(rng() % 2001) - 1000) / 4.0);
    f4assign(d4field(d4, "DAY"), r % 5 ? "20240101" : "19991231");
    if (r % 11 == 0) d4delete(d4);
    ASSERT_EQ(d4append(d4), 0);
  }
  checkAllTags(d4, "built from the appends");
  for (int step = 0; step < 600; ++step) {
    randomStep(d4, rng, false);
    if (HasFatalFailure()) return;
  }
  checkAllTags(d4, "changed after");
  ASSERT_EQ(d4close(d4), 0);
  d4 = d4open(&cb, p("BULK.DBF").c_str());
  ASSERT_NE(d4, nullptr) << log();
  checkAllTags(d4, "reopened");
  ASSERT_EQ(d4close(d4), 0);
  EXPECT_EQ(log(), "");
}

namespace {

// appends one row of few distinct keys (so that every tag holds runs of equal keys)
int appendRandom(Data4* d4, std::mt19937& rng, int r) {
  static const char* const codes[] = {"A1", "A2", "B1", "B10", "C", "\xA4\x40", "ZZ", ""};
  if (d4appendStart(d4, 0) != 0) return -1;
  d4blank(d4);
  f4assign(d4field(d4, "CODE"), codes[rng() % 8]);
  f4assign(d4field(d4, "NAME"), std::to_string(rng() % 300).c_str());
  f4assign(d4field(d4, "GRP"), r % 7 ? "G1" : "G2");
  f4assignDouble(d4field(d4, "QTY"), (static_cast<int>(rng() % 2001) - 1000) / 4.0);
  f4assign(d4field(d4, "DAY"), r % 5 ? "20240101" : "19991231");
  if (r % 11 == 0) d4delete(d4);
  return d4append(d4);
}

// the runs the production index's tags have in its spill once the one being written is done
size_t spilledRuns(Data4* d4) {
  Index4* i4 = d4->indexes[0];
  xb_index::finishSpill(i4);
  size_t most = 0;
  for (auto& t : i4->tags) most = std::max(most, t->runs.size());
  return most;
}

}  // namespace

// With a small budget for the keys put aside by exclusive appends, a few thousand rows make many
// sorted runs in the spill: into empty tags (built whole from the merged runs) and into tags
// that already hold entries (put in one by one), each tag is then what the rows give, equal keys
// by rising record number, also after a re-index and reopened; a seek between the appends finds
// the rows appended just before, whether their keys are in memory or spilled.
TEST_F(IndexTest, PutAsideKeysBeyondTheirBudgetAreSpilledAndMerged) {
  code4accessMode(&cb, OPEN4DENY_RW);
  Data4* d4 = create("SPILL.DBF");
  ASSERT_NE(d4, nullptr);
  d4->indexes[0]->pendBudget = 4096;
  std::mt19937 rng(91);
  int r = 0;
  for (; r < 3000; ++r) ASSERT_EQ(appendRandom(d4, rng, r), 0) << log();
  EXPECT_GE(spilledRuns(d4), 10u);
  checkAllTags(d4, "built from spilled runs");
  // now over full trees, with seeks between
  Tag4* code = d4tag(d4, "T_CODE");
  for (int round = 0; round < 4; ++round) {
    for (int k = 0; k < 700; ++k, ++r) ASSERT_EQ(appendRandom(d4, rng, r), 0) << log();
    ASSERT_GE(spilledRuns(d4), 2u) << round;
    d4tagSelect(d4, code);
    // the last appended row that passes the tag's filter
    for (long rec = d4recCount(d4); d4go(d4, rec) == 0 && d4deleted(d4); --rec) {
    }
    const std::string key = std::string(f4str(d4field(d4, "CODE"))) + f4str(d4field(d4, "NAME"));
    const long want = d4recNo(d4);
    ASSERT_EQ(d4seek(d4, key.c_str()), r4success) << round;
    // the seek lands on the first record of the key: the one wanted follows among equal keys
    while (d4recNo(d4) != want && !d4eof(d4) && std::string(t4keyCurrent(code), key.size()) == key) d4skip(d4, 1);
    EXPECT_EQ(d4recNo(d4), want) << round;
  }
  checkAllTags(d4, "put into full trees from spilled runs");
  ASSERT_EQ(d4reindex(d4), 0) << log();
  checkAllTags(d4, "re-indexed");
  ASSERT_EQ(d4close(d4), 0);
  d4 = d4open(&cb, p("SPILL.DBF").c_str());
  ASSERT_NE(d4, nullptr) << log();
  EXPECT_EQ(d4recCount(d4), r);
  checkAllTags(d4, "reopened");
  ASSERT_EQ(d4close(d4), 0);
  EXPECT_EQ(log(), "");
}

// A spill that cannot be written (a full disk) refuses the append that needs it, before its
// record is written; the keys of every row appended before stay put aside, so that once there is
// room again every tag holds every committed row, and nothing needs a re-index.
TEST_F(IndexTest, AFailedSpillWriteRefusesTheAppendAndLosesNoKey) {
  struct FullSpill : ForwardingOs {
    std::atomic<int> spill{-1};
    std::atomic<bool> full{false};
    explicit FullSpill(xb_os::Os* r) : ForwardingOs(r) {}
    int open(const std::string& path, xb_os::OpenMode m) override {
      int fd = real->open(path, m);
      if (path.size() > 4 && path.compare(path.size() - 4, 4, ".tmp") == 0) spill = fd;
      return fd;
    }
    long long pwrite(int fd, const void* b, unsigned long long n, long long pos) override {
      if (full && fd == spill) return -ENOSPC;
      return real->pwrite(fd, b, n, pos);
    }
  } os(&xb_os::current());
  struct Restore {
    xb_os::Os* old;
    ~Restore() { xb_os::install(old); }
  } restore{xb_os::install(&os)};
  code4accessMode(&cb, OPEN4DENY_RW);
  Data4* d4 = create("NOSPACE.DBF");
  ASSERT_NE(d4, nullptr);
  d4->indexes[0]->pendBudget = 4096;
  std::mt19937 rng(17);
  int r = 0;
  for (; r < 1000; ++r) ASSERT_EQ(appendRandom(d4, rng, r), 0) << log();
  os.full = true;
  int refused = 0;
  for (int k = 0; k < 600; ++k) {
    const long count = d4recCount(d4);
    int rc = appendRandom(d4, rng, r);
    if (rc == 0) {
      ++r;
      continue;
    }
    EXPECT_EQ(rc, e4write);
    EXPECT_EQ(d4recCount(d4), count);  // the refused row is not in the table
    error4set(&cb, 0);
    ++refused;
  }
  EXPECT_GT(refused, 0);
  EXPECT_NE(log().find("cannot write the index's put-aside keys"), std::string::npos) << log();
  os.full = false;
  for (int k = 0; k < 500; ++k, ++r) ASSERT_EQ(appendRandom(d4, rng, r), 0) << log();
  EXPECT_EQ(d4recCount(d4), r);
  checkAllTags(d4, "room again");
  ASSERT_EQ(d4close(d4), 0);
  d4 = d4open(&cb, p("NOSPACE.DBF").c_str());
  ASSERT_NE(d4, nullptr) << log();
  checkAllTags(d4, "reopened");
  ASSERT_EQ(d4close(d4), 0);
}

// Where the spill cannot be made beside the index (a folder this user may not create files in),
// it goes to the folder for temporary files; where it can be made nowhere, the appends that need
// it are refused with nothing written, and every row taken keeps its keys.
TEST_F(IndexTest, TheSpillGoesToTheTemporaryFolderOrRefusesTheAppend) {
  struct NoTmp : ForwardingOs {
    std::string refused;  // files ending in .tmp under this folder cannot be made
    explicit NoTmp(xb_os::Os* r) : ForwardingOs(r) {}
    int open(const std::string& path, xb_os::OpenMode m) override {
      if (path.size() > 4 && path.compare(path.size() - 4, 4, ".tmp") == 0 && path.rfind(refused, 0) == 0) return -EACCES;
      return real->open(path, m);
    }
  } os(&xb_os::current());
  struct Restore {
    xb_os::Os* old;
    const char* was;
    std::string tmpdir;
    ~Restore() {
      xb_os::install(old);
      if (was) setenv("TMPDIR", tmpdir.c_str(), 1);
      else unsetenv("TMPDIR");
    }
  } restore{xb_os::install(&os), std::getenv("TMPDIR"), std::getenv("TMPDIR") ? std::getenv("TMPDIR") : ""};
  TempFolder other;
  setenv("TMPDIR", other.path("").c_str(), 1);
  const struct {
    const char* table;
    bool anywhere;  // nowhere may the spill be made
  } cases[] = {{"ELSEWHERE.DBF", false}, {"NOWHERE.DBF", true}};
  for (const auto& c : cases) {
    os.refused = c.anywhere ? "/" : tmp.path("");
    code4accessMode(&cb, OPEN4DENY_RW);
    Data4* d4 = create(c.table);
    ASSERT_NE(d4, nullptr);
    d4->indexes[0]->pendBudget = 4096;
    std::mt19937 rng(5);
    int taken = 0, refused = 0;
    for (int k = 0; k < 1500; ++k) {
      const long count = d4recCount(d4);
      int rc = appendRandom(d4, rng, taken);
      if (rc == 0) {
        ++taken;
        continue;
      }
      EXPECT_EQ(rc, e4create) << c.table;
      EXPECT_EQ(d4recCount(d4), count) << c.table;
      error4set(&cb, 0);
      ++refused;
    }
    if (c.anywhere) {
      EXPECT_GT(refused, 0) << c.table;
    } else {
      EXPECT_EQ(refused, 0) << c.table;
      EXPECT_GE(spilledRuns(d4), 2u) << c.table;
    }
    EXPECT_EQ(d4recCount(d4), taken) << c.table;
    checkAllTags(d4, c.table);
    ASSERT_EQ(d4close(d4), 0) << c.table;
  }
}
