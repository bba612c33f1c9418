// Damaged and missing files give an error result and a line in the error file, never a crash, an
// overrun or a hang; a failing disk loses nothing that was reported as written.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "fixture.h"
#include "platform/xbase/file4.h"

namespace {

const FIELD4INFO kFields[] = {{"NAME", 'C', 6, 0, 0}, {"AMT", 'N', 8, 2, 0}, {"NOTE", 'M', 10, 0, 0},
                              {nullptr, 0, 0, 0, 0}};
constexpr unsigned kHeader = 32 + 3 * 32 + 1;  // FoxPro 2 with memo: no back-link area
constexpr unsigned kRec = 1 + 6 + 8 + 10;

void put16(std::string& s, size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
void put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put32be(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * (3 - i))) & 0xFF);
}

struct DamageCase {
  const char* rule;
  std::function<void(std::string& dbf, std::string& fpt)> damage;  // fpt "" removes the memo file
  bool opens;         // the table opens (the damage shows when the memo is read)
  int code;           // the error code recorded
  const char* logged;  // part of the line in the error file
};

class TableDamaged : public TableTest {
 protected:
  std::string dbf, fpt;
  void SetUp() override {
    TableTest::SetUp();
    Data4* d4 = d4create(&cb, p("GOOD").c_str(), kFields, nullptr);
    ASSERT_NE(d4, nullptr);
    for (int i = 0; i < 3; ++i) {
      d4appendStart(d4, 0);
      d4blank(d4);
      f4assign(d4field(d4, "NAME"), "row");
      f4memoAssign(d4field(d4, "NOTE"), "a memo of some length");
      ASSERT_EQ(d4append(d4), 0);
    }
    d4close(d4);
    dbf = readFile(p("GOOD.dbf"));
    fpt = readFile(p("GOOD.fpt"));
    ASSERT_EQ(dbf.size(), kHeader + 3 * kRec + 1);
  }
};

}  // namespace

TEST_F(TableDamaged, EveryDamageIsAnErrorWithALine) {
  const DamageCase cases[] = {
      {"an empty file", [](std::string& d, std::string&) { d.clear(); }, false, e4data, "shorter than a table header"},
      {"a file cut inside the header", [](std::string& d, std::string&) { d.resize(20); }, false, e4data,
       "shorter than a table header"},
      {"a file cut inside the field list", [](std::string& d, std::string&) { d.resize(70); }, false, e4data,
       "header length past end of file"},
      {"header length too small", [](std::string& d, std::string&) { put16(d, 8, 40); }, false, e4data,
       "header length too small"},
      {"header length past the end", [](std::string& d, std::string&) { put16(d, 8, 60000); }, false, e4data,
       "header length past end of file"},
      {"record length one too many", [](std::string& d, std::string&) { put16(d, 10, kRec + 1); }, false, e4data,
       "do not add up"},
      {"record length zero", [](std::string& d, std::string&) { put16(d, 10, 0); }, false, e4data,
       "record length too small"},
      {"fields longer than the record", [](std::string& d, std::string&) { d[32 + 16] = 100; }, false, e4data,
       "longer than the record"},
      {"a count past the end of the file", [](std::string& d, std::string&) { put32(d, 4, 1000); }, false, e4data,
       "record count past end of file"},
      {"a count of 2^32-1", [](std::string& d, std::string&) { put32(d, 4, 0xFFFFFFFF); }, false, e4data,
       "record count past end of file"},
      {"a file cut inside its last record", [](std::string& d, std::string&) { d.resize(d.size() - 6); }, false,
       e4data, "record count past end of file"},
      {"garbage in a field name", [](std::string& d, std::string&) { d[33] = '\x01'; }, false, e4data,
       "garbage in field name"},
      {"an empty field name", [](std::string& d, std::string&) { d[64] = 0; }, false, e4data, "empty field name"},
      {"an unknown field type", [](std::string& d, std::string&) { d[32 + 32 + 11] = 'Q'; }, false, e4data,
       "unknown field type"},
      {"a numeric field of width 0", [](std::string& d, std::string&) { d[64 + 16] = 0; }, false, e4data,
       "numeric field length"},
      {"decimals wider than the number", [](std::string& d, std::string&) { d[64 + 17] = 9; }, false, e4data,
       "decimals"},
      {"the same field name twice", [](std::string& d, std::string&) { std::memcpy(&d[64], "NAME\0\0", 6); }, false,
       e4data, "duplicate field name"},
      {"no terminator after the fields",
       [](std::string& d, std::string&) {
         d[kHeader - 1] = 'X';
         put16(d, 8, kHeader);
       },
       false, e4data, "past header length"},
      {"the memo file missing", [](std::string&, std::string& f) { f.clear(); }, false, e4open, "memo file missing"},
      {"a memo file cut inside its header", [](std::string&, std::string& f) { f.resize(5); }, false, e4data,
       "memo file header missing"},
      {"a memo block size of 0",
       [](std::string&, std::string& f) {
         f[6] = 0;
         f[7] = 0;
       },
       false, e4data, "memo block size 0"},
      {"a memo block number past the end",
       [](std::string& d, std::string&) { std::memcpy(&d[kHeader + 15], "     99999", 10); }, true, e4data,
       "memo block pointer past end"},
      {"a memo block number inside the memo header",
       [](std::string& d, std::string&) { std::memcpy(&d[kHeader + 15], "         1", 10); }, true, e4data,
       "memo block pointer past end"},
      {"garbage in a memo block number",
       [](std::string& d, std::string&) { std::memcpy(&d[kHeader + 15], "    12ab  ", 10); }, true, e4data,
       "garbage memo block number"},
      {"a memo length past the end", [](std::string&, std::string& f) { put32be(f, 512 + 4, 0x7FFFFFF0); }, true,
       e4data, "memo length past end"},
      {"a memo file cut inside a memo", [](std::string&, std::string& f) { f.resize(512 + 12); }, true, e4data,
       "memo length past end"},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.rule);
    std::string d = dbf, f = fpt;
    c.damage(d, f);
    std::filesystem::remove(p("BAD.dbf"));
    std::filesystem::remove(p("BAD.fpt"));
    writeFile(p("BAD.dbf"), d);
    if (!f.empty()) writeFile(p("BAD.fpt"), f);
    clearLog();
    cb.errorCode = 0;
    Data4* d4 = d4open(&cb, p("BAD").c_str());
    if (!c.opens) {
      EXPECT_EQ(d4, nullptr);
    } else {
      ASSERT_NE(d4, nullptr) << log();
      EXPECT_EQ(log(), "");
      d4top(d4);
      EXPECT_STREQ(f4memoStr(d4field(d4, "NOTE")), "");
      EXPECT_EQ(f4memoLen(d4field(d4, "NOTE")), 0u);
      d4close(d4);
    }
    EXPECT_EQ(cb.errorCode, c.code);
    std::string line = log();
    EXPECT_NE(line.find(c.logged), std::string::npos) << line;
    EXPECT_NE(line.find("BAD."), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
  }
  EXPECT_EQ(code4numOpen(&cb), 0);
}

TEST_F(TableDamaged, StoredCountBelowTheFileOpensWithTheStoredCount) {
  // a count that lags behind the records (a crash after the record, before the count) is not
  // damage: the header repair of the utility library sets it right
  std::string d = dbf;
  put32(d, 4, 2);
  writeFile(p("LAG.dbf"), d);
  writeFile(p("LAG.fpt"), fpt);
  Data4* d4 = d4open(&cb, p("LAG").c_str());
  ASSERT_NE(d4, nullptr);
  EXPECT_EQ(d4recCount(d4), 2);
  d4close(d4);
}

TEST_F(TableDamaged, LowLevelFilesWorkOnAnyFile) {
  FILE4 f;
  EXPECT_EQ(file4open(&f, &cb, p("none.dbf").c_str(), 0), r4noOpen);
  ASSERT_EQ(file4open(&f, &cb, p("good.DBF").c_str(), 0), 0);  // found in any case
  EXPECT_EQ(file4len(&f), static_cast<long long>(dbf.size()));
  unsigned char head[32];
  EXPECT_EQ(file4read(&f, 0, head, 32), 32u);
  EXPECT_EQ(file4read(&f, file4len(&f) - 1, head, 32), 1u);
  EXPECT_EQ(file4readAll(&f, file4len(&f) - 1, head, 32), e4read);
  EXPECT_EQ(file4lock(&f, 4, 4), 0);
  uint32_t count = 7;
  EXPECT_EQ(file4write(&f, 4, &count, 4), 0);
  EXPECT_EQ(file4unlock(&f, 4, 4), 0);
  EXPECT_EQ(file4close(&f), 0);
  // a read-only instance reads but never writes
  cb.readOnly = 1;
  ASSERT_EQ(file4open(&f, &cb, p("GOOD.dbf").c_str(), 0), 0);
  EXPECT_EQ(file4write(&f, 4, &count, 4), e4write);
  file4close(&f);
  EXPECT_EQ(readFile(p("GOOD.dbf"))[4], 7);
}

namespace {

// Fails every write once armed.
struct FailingWrites : ForwardingOs {
  bool armed = false;
  explicit FailingWrites(xb_os::Os* r) : ForwardingOs(r) {}
  long long pwrite(int fd, const void* b, unsigned long long n, long long pos) override {
    if (armed) return -ENOSPC;
    return real->pwrite(fd, b, n, pos);
  }
};

}  // namespace

TEST_F(TableDamaged, AFullDiskFailsTheAppendAndCountsNothing) {
  cb.logFile = "";  // the error file would fail as well
  Data4* d4 = d4open(&cb, p("GOOD").c_str());
  ASSERT_NE(d4, nullptr);
  FailingWrites failing(&xb_os::current());
  xb_os::Os* old = xb_os::install(&failing);
  failing.armed = true;
  d4appendStart(d4, 0);
  d4blank(d4);
  f4assign(d4field(d4, "NAME"), "lost");
  EXPECT_EQ(d4append(d4), e4write);
  EXPECT_EQ(d4recCount(d4), 3);
  d4go(d4, 1);
  f4assign(d4field(d4, "NAME"), "new");
  EXPECT_EQ(d4write(d4, -1), e4write);
  EXPECT_EQ(readFile(p("GOOD.dbf")), dbf);
  // the change that could not be written is still there and reaches the disk once it can
  failing.armed = false;
  xb_os::install(old);
  EXPECT_EQ(d4close(d4), 0);
  d4 = d4open(&cb, p("GOOD").c_str());
  ASSERT_NE(d4, nullptr);
  EXPECT_EQ(d4recCount(d4), 3);
  d4go(d4, 1);
  EXPECT_STREQ(f4str(d4field(d4, "NAME")), "new   ");
}

namespace {

// the block a memo field's text names (blank: 0, not a number: -1), read as the format says
long blockNumber(const std::string& text) {
  const size_t from = text.find_first_not_of(' '), to = text.find_last_not_of(' ');
  if (from == std::string::npos) return 0;
  long v = 0;
  for (size_t i = from; i <= to; ++i) {
    if (text[i] < '0' || text[i] > '9' || v > 100000000) return -1;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

uint32_t get32be(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

}  // namespace

// Every byte of each memo's block header and of each record's block number, damaged a few ways:
// every memo then reads as it was written, or the read fails with e4data and a line in the error
// file, after which no memo is written into a damaged memo file. The format cannot show a length
// that still fits the file, nor a block number turned into "none" or into the start of another
// memo: those may read as another value, and are counted apart.
TEST_F(TableTest, EveryDamagedMemoByteReadsRightOrFails) {
  const FIELD4INFO fields[] = {{"NAME", 'C', 6, 0, 0}, {"NOTE", 'M', 10, 0, 0}, {nullptr, 0, 0, 0, 0}};
  // a picture (binary) memo over five blocks: blocks of zeros inside it, and one whose first bytes
  // look like a memo's type and length
  std::string picture(300, '\0');
  picture.replace(0, 8, "PICTURE!");
  picture.replace(120, 8, std::string("\0\0\0\3\0\0\0\4", 8));
  picture.replace(200, 100, std::string(100, 'p'));
  const std::vector<std::string> memos = {"short text", std::string(100, 'x'), picture, "", "last one"};
  Data4* d4 = d4create(&cb, p("MEMO").c_str(), fields, nullptr);
  ASSERT_NE(d4, nullptr);
  for (const std::string& m : memos) {
    d4appendStart(d4, 0);
    d4blank(d4);
    f4memoAssignN(d4field(d4, "NOTE"), m.data(), static_cast<unsigned>(m.size()));
    ASSERT_EQ(d4append(d4), 0);
  }
  ASSERT_EQ(d4close(d4), 0);
  const std::string dbf = readFile(p("MEMO.dbf")), fpt = readFile(p("MEMO.fpt"));
  const unsigned headLen = static_cast<unsigned char>(dbf[8]) | static_cast<unsigned char>(dbf[9]) << 8;
  const unsigned recLen = static_cast<unsigned char>(dbf[10]) | static_cast<unsigned char>(dbf[11]) << 8;
  const unsigned blockSize = static_cast<unsigned char>(fpt[6]) << 8 | static_cast<unsigned char>(fpt[7]);
  ASSERT_EQ(blockSize, 64u);
  auto noteAt = [&](size_t r) { return headLen + r * recLen + 7; };  // deleted flag and NAME before it
  // whether the 8 bytes at a block read as the start of a memo that fits the file
  auto startsMemo = [&](long block) {
    const unsigned long long pos = static_cast<unsigned long long>(block) * blockSize;
    if (block < 0 || pos < 512 || pos + 8 > fpt.size()) return false;
    const uint32_t type = get32be(fpt, pos), len = get32be(fpt, pos + 4);
    return type <= 2 && !(type == 0 && len == 0) && len <= fpt.size() - pos - 8;
  };
  struct Spot {
    bool inTable;  // a byte of a record's block number, else of a memo's block header
    size_t at;
  };
  std::vector<Spot> spots;
  for (size_t r = 0; r < memos.size(); ++r) {
    for (unsigned b = 0; b < 10; ++b) spots.push_back({true, noteAt(r) + b});
    const long block = blockNumber(dbf.substr(noteAt(r), 10));
    if (block > 0)
      for (unsigned b = 0; b < 8; ++b) spots.push_back({false, static_cast<size_t>(block) * blockSize + b});
  }
  int right = 0, failed = 0, unseen = 0;
  for (const Spot& s : spots)
    for (uint8_t x : {0x01, 0x02, 0x10, 0x80, 0xFF}) {
      std::string d = dbf, f = fpt;
      std::string& bytes = s.inTable ? d : f;
      bytes[s.at] = static_cast<char>(bytes[s.at] ^ x);
      writeFile(p("BAD.dbf"), d);
      writeFile(p("BAD.fpt"), f);
      clearLog();
      cb.errorCode = 0;
      SCOPED_TRACE(std::string(s.inTable ? "table" : "memo file") + " byte " + std::to_string(s.at) + " ^ " +
                   std::to_string(x));
      d4 = d4open(&cb, p("BAD").c_str());
      ASSERT_NE(d4, nullptr) << log();
      bool error = false, wrong = false, allowed = true;
      for (size_t r = 0; r < memos.size(); ++r) {
        ASSERT_EQ(d4go(d4, static_cast<long>(r + 1)), 0);
        cb.errorCode = 0;
        const std::string got(f4memoStr(d4field(d4, "NOTE")), f4memoLen(d4field(d4, "NOTE")));
        if (cb.errorCode != 0) {
          EXPECT_EQ(cb.errorCode, e4data);
          error = true;
        } else if (got != memos[r]) {
          wrong = true;
          // what the format cannot show: this record's block number or its memo's length
          const long block = blockNumber(d.substr(noteAt(r), 10));
          const bool lengthFits = !s.inTable && block > 0 && s.at >= block * blockSize + 4 &&
                                  s.at < block * blockSize + 8 && startsMemo(block);
          allowed = allowed && (block == 0 || lengthFits || (s.inTable && startsMemo(block)));
        }
      }
      if (error) {
        EXPECT_NE(log().find("BAD.fpt"), std::string::npos) << log();
        if (log().find("garbage memo block number") == std::string::npos) {
          // the memo file is damaged: a new memo is refused and nothing is written
          ASSERT_EQ(d4go(d4, 1), 0);
          f4memoAssign(d4field(d4, "NOTE"), "a new memo");
          EXPECT_LT(d4write(d4, -1), 0);
        }
      }
      d4close(d4);
      if (error) {
        EXPECT_EQ(readFile(p("BAD.fpt")), f);
        EXPECT_EQ(readFile(p("BAD.dbf")), d);
      }
      if (error) ++failed;
      else if (!wrong) ++right;
      else if (allowed) ++unseen;
      else ADD_FAILURE() << "another value without an error";
    }
  std::printf("damaged memo bytes %zu: right %d, failed %d, another value the format cannot show %d\n", spots.size() * 5,
              right, failed, unseen);
}

// A copy of a record whose memo cannot be read fails at its start instead of getting an empty memo.
TEST_F(TableTest, ACopyOfADamagedMemoFailsAtItsStart) {
  const FIELD4INFO fields[] = {{"NAME", 'C', 6, 0, 0}, {"NOTE", 'M', 10, 0, 0}, {nullptr, 0, 0, 0, 0}};
  Data4* d4 = d4create(&cb, p("COPY").c_str(), fields, nullptr);
  ASSERT_NE(d4, nullptr);
  d4appendStart(d4, 0);
  d4blank(d4);
  f4memoAssign(d4field(d4, "NOTE"), "the memo to copy");
  ASSERT_EQ(d4append(d4), 0);
  ASSERT_EQ(d4close(d4), 0);
  std::string fpt = readFile(p("COPY.fpt"));
  ASSERT_GT(fpt.size(), 512u + 8);
  fpt[512 + 3] = 7;  // the memo's type word: neither text, picture nor object
  writeFile(p("COPY.fpt"), fpt);
  const std::string dbf = readFile(p("COPY.dbf"));
  d4 = d4open(&cb, p("COPY").c_str());
  ASSERT_NE(d4, nullptr);
  ASSERT_EQ(d4go(d4, 1), 0);
  EXPECT_EQ(d4appendStart(d4, 1), e4data);
  EXPECT_TRUE(d4eof(d4));  // no record left whose memo blocks a copy would name
  EXPECT_EQ(d4append(d4), 0);  // a caller that goes on anyway appends a blank record
  EXPECT_EQ(d4recCount(d4), 2);
  ASSERT_EQ(d4go(d4, 2), 0);
  EXPECT_EQ(f4memoLen(d4field(d4, "NOTE")), 0u);
  d4close(d4);
  // the record copied from is as it was, its block number included
  const unsigned headLen = static_cast<unsigned char>(dbf[8]) | static_cast<unsigned char>(dbf[9]) << 8;
  const unsigned recLen = static_cast<unsigned char>(dbf[10]) | static_cast<unsigned char>(dbf[11]) << 8;
  EXPECT_EQ(readFile(p("COPY.dbf")).substr(headLen, recLen), dbf.substr(headLen, recLen));
  EXPECT_NE(log().find("memo block type"), std::string::npos) << log();
}
