// Damage inside a compound index, found as its tags are read: one damaged byte anywhere in the
// pages of a small index either leaves every tag's walks (both ways) and seeks right, or gives
// e4index with a line in the error file; once damage is found no change goes into the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/xbase/cdx_page.h"
#include "platform/xbase/d4all.h"
#include "tests/xbase/fixture.h"

namespace {

const FIELD4INFO kFields[] = {{"CODE", 'C', 6, 0, 0}, {"NAME", 'C', 14, 0, 0}, {"QTY", 'N', 8, 2, 0},
                              {"DAY", 'D', 8, 0, 0},  {"NOTE", 'M', 10, 0, 0}, {nullptr, 0, 0, 0, 0}};
// a filtered tag, a descending one, a number and a unique date (with its companion tree)
const TAG4INFO kTags[] = {{"T_CODE", "CODE", ".NOT. DELETED()", 0, 0},
                          {"T_NAME", "NAME+CODE", nullptr, 0, r4descending},
                          {"T_QTY", "QTY", nullptr, 0, 0},
                          {"T_DAY", "DAY", nullptr, r4uniqueContinue, 0},
                          {nullptr, nullptr, nullptr, 0, 0}};
constexpr long kRows = 240;  // two levels in every tag but the unique one

struct Row {
  std::string code, name, day;  // blank-padded to the field
  double qty;
  bool deleted;
};

std::string padded(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }

Row rowOf(long i) {
  char code[8], name[16], day[12];
  std::snprintf(code, sizeof code, "C%03ld", (i * 37) % 90);
  std::snprintf(name, sizeof name, "name %ld", (i * 7) % 50);
  const long d = (i * 11) % 60;  // 60 days of January and February 2024
  std::snprintf(day, sizeof day, "2024%02ld%02ld", d < 31 ? 1L : 2L, d < 31 ? d + 1 : d - 30);
  return {padded(code, 6), padded(name, 14), day, static_cast<double>((i * 53) % 200 - 100) / 4.0, i % 17 == 0};
}

using Recs = std::vector<long>;

// each tag's records in tag order, from the rows alone
std::map<std::string, Recs> expectedOrders() {
  std::vector<Row> rows;
  for (long i = 1; i <= kRows; ++i) rows.push_back(rowOf(i));
  auto sorted = [&](auto less, bool live) {
    Recs r;
    for (long i = 1; i <= kRows; ++i)
      if (!live || !rows[i - 1].deleted) r.push_back(i);
    std::stable_sort(r.begin(), r.end(), [&](long a, long b) { return less(rows[a - 1], rows[b - 1]); });
    return r;
  };
  std::map<std::string, Recs> out;
  out["T_CODE"] = sorted([](const Row& a, const Row& b) { return a.code < b.code; }, true);
  Recs name = sorted([](const Row& a, const Row& b) { return a.name + a.code < b.name + b.code; }, false);
  std::reverse(name.begin(), name.end());  // descending: equal keys by falling record number
  out["T_NAME"] = name;
  out["T_QTY"] = sorted([](const Row& a, const Row& b) { return a.qty < b.qty; }, false);
  Recs day = sorted([](const Row& a, const Row& b) { return a.day < b.day; }, false), first;
  for (long r : day)
    if (first.empty() || rows[first.back() - 1].day != rows[r - 1].day) first.push_back(r);
  out["T_DAY"] = first;
  return out;
}

// What one damaged file gave.
struct Outcome {
  bool error = false;    // a call failed (or the table did not open)
  bool logged = false;   // the error file has a line
  bool wrong = false;    // a walk or seek gave other records without an error
  bool tagLost = false;  // a tag's name was damaged in the directory (e4tagName)
  std::string what;
};

// Reads every tag both ways and seeks every key of each (through the tag's own order), against
// the orders of the rows.
void readAll(Data4* d4, const std::map<std::string, Recs>& want, Outcome* o) {
  auto failed = [&](int rc) {
    if (rc < 0) o->error = true;
    return rc < 0;
  };
  for (const auto& [name, recs] : want) {
    Tag4* t = d4tag(d4, name.c_str());
    if (!t) {
      o->error = o->tagLost = true;
      continue;
    }
    d4tagSelect(d4, t);
    Recs fwd, back;
    int rc = d4top(d4);
    for (; rc == 0 && !d4eof(d4) && fwd.size() <= 2 * kRows; rc = d4skip(d4, 1)) fwd.push_back(d4recNo(d4));
    if (failed(rc)) continue;
    rc = d4bottom(d4);
    for (; rc == 0 && !d4bof(d4) && !d4eof(d4) && back.size() <= 2 * kRows; rc = d4skip(d4, -1))
      back.push_back(d4recNo(d4));
    if (failed(rc)) continue;
    std::reverse(back.begin(), back.end());
    if (fwd != recs || back != recs) {
      o->wrong = true;
      o->what += " walk " + name;
      continue;
    }
    // every key sought: the first record of it in tag order
    std::map<std::string, long> firstOf;
    for (long r : recs) {
      Row row = rowOf(r);
      const std::string key = name == "T_CODE" ? row.code : name == "T_NAME" ? row.name : name == "T_DAY" ? row.day : "";
      if (name == "T_QTY") {
        char q[32];
        std::snprintf(q, sizeof q, "%.2f", row.qty);
        firstOf.emplace(q, r);
      } else {
        firstOf.emplace(key, r);
      }
    }
    for (const auto& [key, rec] : firstOf) {
      rc = name == "T_QTY" ? d4seekDouble(d4, std::stod(key)) : d4seekN(d4, key.c_str(), static_cast<int>(key.size()));
      if (failed(rc)) break;
      if (rc != r4success || d4recNo(d4) != rec) {
        o->wrong = true;
        o->what += " seek " + name + " '" + key + "'";
        break;
      }
    }
  }
  d4tagSelect(d4, nullptr);
}

class IndexDamage : public TableTest {
 protected:
  std::string dbf, cdx, fpt;
  void SetUp() override {
    TableTest::SetUp();
    code4accessMode(&cb, OPEN4DENY_RW);
    Data4* d4 = d4create(&cb, p("DMG.DBF").c_str(), kFields, kTags);
    ASSERT_NE(d4, nullptr) << log();
    for (long i = 1; i <= kRows; ++i) {
      const Row r = rowOf(i);
      ASSERT_EQ(d4appendStart(d4, 0), 0);
      d4blank(d4);
      f4assign(d4field(d4, "CODE"), r.code.c_str());
      f4assign(d4field(d4, "NAME"), r.name.c_str());
      f4assignDouble(d4field(d4, "QTY"), r.qty);
      f4assign(d4field(d4, "DAY"), r.day.c_str());
      if (i % 3 == 0) f4memoAssign(d4field(d4, "NOTE"), ("note of " + std::to_string(i)).c_str());
      if (r.deleted) d4delete(d4);
      ASSERT_EQ(d4append(d4), 0);
    }
    ASSERT_EQ(d4close(d4), 0);
    dbf = readFile(p("DMG.DBF"));
    cdx = readFile(p("DMG.CDX"));
    fpt = readFile(p("DMG.FPT"));
  }
  Outcome tryFile(const std::string& bad, const std::map<std::string, Recs>& want) {
    writeFile(p("DMG.CDX"), bad);
    std::filesystem::remove(p("DMG.JNL"));  // a mark left by a case before would rebuild the index
    clearLog();
    cb.errorCode = 0;
    Outcome o;
    Data4* d4 = d4open(&cb, p("DMG.DBF").c_str());
    if (!d4) {
      o.error = true;
    } else {
      readAll(d4, want, &o);
      if (o.error && !o.tagLost) {
        // found damaged: a change is refused, and neither file is written
        d4appendStart(d4, 0);
        d4blank(d4);
        f4assign(d4field(d4, "CODE"), "NEW");
        if (d4append(d4) >= 0) o.what += " append taken after damage";
        d4close(d4);
        if (readFile(p("DMG.CDX")) != bad) o.what += " index written after damage";
        if (readFile(p("DMG.DBF")) != dbf) o.what += " table written after damage";
        if (std::filesystem::exists(p("DMG.JNL"))) o.what += " marked as changed";
        writeFile(p("DMG.DBF"), dbf);
        writeFile(p("DMG.FPT"), fpt);
      } else {
        d4close(d4);
      }
    }
    o.logged = log().find("\n") != std::string::npos;
    return o;
  }
};

// A page's entries read straight from its bytes, with no check beyond its bounds and the key
// length, to tell damage the format cannot show from damage it must: false when they cannot be
// read, or when a leaf's key bytes do not end where its free space says.
struct Entry {
  std::string key;
  uint32_t rec;
};

bool readEntries(const uint8_t* pg, unsigned kl, uint8_t pad, std::vector<Entry>* out) {
  out->clear();
  const unsigned count = xb_cdx::getLE16(pg + 2);
  if (!(xb_cdx::getLE16(pg) & 2)) {
    if (12 + count * (kl + 8) > xb_cdx::kPage) return false;
    for (unsigned i = 0; i < count; ++i) {
      const uint8_t* e = pg + 12 + i * (kl + 8);
      out->push_back({std::string(reinterpret_cast<const char*>(e), kl), xb_cdx::getBE32(e + kl)});
    }
    return true;
  }
  const uint32_t mask = xb_cdx::getLE32(pg + 14);
  const unsigned dupBits = pg[21], trailBits = pg[22], eb = pg[23];
  if (eb < 1 || eb > 8 || dupBits > 8 || trailBits > 8 || dupBits + trailBits > eb * 8 || 24 + count * eb > xb_cdx::kPage)
    return false;
  const unsigned shift = eb * 8 - dupBits - trailBits, floor = 24 + count * eb;
  unsigned pos = xb_cdx::kPage;
  std::string prev;
  for (unsigned i = 0; i < count; ++i) {
    uint64_t v = 0;
    for (unsigned b = 0; b < eb; ++b) v |= static_cast<uint64_t>(pg[24 + i * eb + b]) << (8 * b);
    const unsigned dup = (v >> shift) & ((1u << dupBits) - 1), trail = (v >> (shift + dupBits)) & ((1u << trailBits) - 1);
    if (dup + trail > kl || dup > prev.size() || pos < floor + (kl - dup - trail)) return false;
    pos -= kl - dup - trail;
    std::string key = prev.substr(0, dup) + std::string(reinterpret_cast<const char*>(pg) + pos, kl - dup - trail) +
                      std::string(trail, static_cast<char>(pad));
    out->push_back({key, static_cast<uint32_t>(v) & mask});
    prev = key;
  }
  return count == 0 || xb_cdx::getLE16(pg + 12) == pos - floor;
}

// the tree pages and tag headers of a .CDX, and the key length and pad of each page's tree (from
// the directory and each tag header, down every tree)
struct Layout {
  std::vector<uint32_t> headers;  // file header and every tag header
  std::vector<uint32_t> pages;    // every other page
  std::map<uint32_t, std::pair<unsigned, uint8_t>> shape;
};

Layout layoutOf(const std::string& f) {
  Layout l;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(f.data());
  auto down = [&](uint32_t root, unsigned kl, uint8_t pad) {
    std::vector<uint32_t> todo{root};
    while (!todo.empty()) {
      const uint32_t off = todo.back();
      todo.pop_back();
      if (off + xb_cdx::kPage > f.size() || l.shape.count(off)) continue;
      l.shape[off] = {kl, pad};
      if (xb_cdx::getLE16(b + off) & 2) continue;
      for (unsigned i = 0; i < xb_cdx::getLE16(b + off + 2); ++i) todo.push_back(xb_cdx::getBE32(b + off + 12 + i * (kl + 8) + kl + 4));
    }
  };
  l.headers.push_back(0);
  std::vector<Entry> dir;
  down(xb_cdx::getLE32(b), 10, ' ');
  readEntries(b + xb_cdx::getLE32(b), 10, ' ', &dir);
  for (const Entry& e : dir) {
    l.headers.push_back(e.rec);
    const uint8_t pad = e.key.rfind("T_QTY", 0) == 0 || e.key.rfind("T_DAY", 0) == 0 ? 0 : ' ';
    down(xb_cdx::getLE32(b + e.rec), xb_cdx::getLE16(b + e.rec + 12), pad);
    if (std::memcmp(b + e.rec + 16, "XBUC", 4) == 0) down(xb_cdx::getLE32(b + e.rec + 20), xb_cdx::getLE16(b + e.rec + 12), pad);
  }
  for (uint32_t off = 0; off + xb_cdx::kPage <= f.size(); off += xb_cdx::kPage) {
    bool header = false;
    for (uint32_t h : l.headers) header = header || off == h || off == h + xb_cdx::kPage;
    if (!header) l.pages.push_back(off);
  }
  return l;
}

// keys rising as unsigned bytes, equal keys by rising record number, no record number 0
bool inOrder(const std::vector<Entry>& e) {
  for (size_t i = 0; i < e.size(); ++i) {
    if (e[i].rec == 0) return false;
    if (i && (e[i - 1].key > e[i].key || (e[i - 1].key == e[i].key && e[i - 1].rec >= e[i].rec))) return false;
  }
  return true;
}

// What the format shows of a damaged byte.
enum class Seen {
  must,          // the page or header no longer reads as valid: a read that reaches it must say so
  recordNumber,  // a leaf entry's record number became another one, the entries still in order
  key,           // a key (or an interior entry) became another that still sorts between its neighbours
  direction,     // the descending flag turned from 0 to 1 or back
};

Seen seenOf(const std::string& good, const std::string& bad, const Layout& l, uint32_t page, unsigned at) {
  const uint8_t* g = reinterpret_cast<const uint8_t*>(good.data()) + page;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(bad.data()) + page;
  if (std::find(l.headers.begin(), l.headers.end(), page) != l.headers.end()) {
    const bool flag = at == 502 || at == 503;
    return flag && xb_cdx::getLE16(b + 502) <= 1 ? Seen::direction : Seen::must;
  }
  const bool leaf = (xb_cdx::getLE16(g) & 2) != 0;
  auto shape = l.shape.find(page);
  if (at < (leaf ? 24u : 12u) || shape == l.shape.end()) return Seen::must;
  const auto [kl, pad] = shape->second;
  std::vector<Entry> after;
  if (!readEntries(b, kl, pad, &after) || !inOrder(after)) return Seen::must;
  const unsigned eb = g[23];
  const bool recBits = leaf && at < 24 + after.size() * eb && (at - 24) % eb * 8 < g[20];
  return recBits ? Seen::recordNumber : Seen::key;
}

}  // namespace

// Every byte of every page (the used part of each tag header), damaged once: a walk or seek that
// goes wrong without an error is allowed only where a record number was damaged into another
// record that exists. Prints the counts.
TEST_F(IndexDamage, EveryDamagedByteIsFoundOrHarmless) {
  const auto want = expectedOrders();
  {
    Outcome good = tryFile(cdx, want);
    ASSERT_FALSE(good.error || good.wrong) << good.what << log();
  }
  const Layout l = layoutOf(cdx);
  ASSERT_GE(l.pages.size(), 14u);  // two levels in three tags
  struct Spot {
    uint32_t page;
    unsigned at;
  };
  std::vector<Spot> spots;
  for (uint32_t pg : l.pages)
    for (unsigned at = 0; at < xb_cdx::kPage; ++at) spots.push_back({pg, at});
  for (uint32_t h : l.headers) {
    for (unsigned at = 0; at < 32; ++at) spots.push_back({h, at});
    for (unsigned at = 502; at < 512; ++at) spots.push_back({h, at});
  }
  std::mt19937 rng(1234);
  int right = 0, found = 0, lost = 0, walks = 0, seeks = 0;
  std::map<Seen, int> unseen;
  std::vector<std::string> missed, written, silent;
  for (const Spot& s : spots) {
    std::string bad = cdx;
    bad[s.page + s.at] = static_cast<char>(bad[s.page + s.at] ^ (1 + rng() % 255));
    const Outcome o = tryFile(bad, want);
    char where[64];
    std::snprintf(where, sizeof where, "page %u byte %u:", s.page, s.at);
    if (o.error && !o.logged) silent.push_back(where);
    if (o.error && !o.tagLost && !o.what.empty()) written.push_back(where + o.what);
    if (o.tagLost) ++lost;
    else if (o.error) ++found;
    else if (!o.wrong) ++right;
    if (o.error || !o.wrong) continue;
    ++(o.what.find("walk") != std::string::npos ? walks : seeks);
    const Seen seen = seenOf(cdx, bad, l, s.page, s.at);
    if (seen == Seen::must) missed.push_back(where + o.what);
    else ++unseen[seen];
  }
  std::printf("damaged bytes %zu: right %d, found %d (then written %zu), tag renamed %d; wrong without an error %d "
              "(walks %d, seeks %d), of them not visible in the format %d (record numbers %d, keys %d, direction %d)\n",
              spots.size(), right, found, written.size(), lost, walks + seeks, walks, seeks,
              unseen[Seen::recordNumber] + unseen[Seen::key] + unseen[Seen::direction], unseen[Seen::recordNumber],
              unseen[Seen::key], unseen[Seen::direction]);
  for (size_t i = 0; i < missed.size() && i < 20; ++i) ADD_FAILURE() << missed[i] << " (visible in the format)";
  for (size_t i = 0; i < written.size() && i < 20; ++i) ADD_FAILURE() << written[i];
  for (size_t i = 0; i < silent.size() && i < 20; ++i) ADD_FAILURE() << silent[i] << " an error without a line";
  EXPECT_TRUE(missed.empty() && written.empty() && silent.empty());
}

// What other programs may write is no damage: interior pages without sibling links, and an
// interior entry above its child's last key (left there after a removal).
TEST_F(IndexDamage, WhatOtherProgramsWriteIsNoDamage) {
  const auto want = expectedOrders();
  const Layout l = layoutOf(cdx);
  std::string other = cdx;
  auto* b = reinterpret_cast<uint8_t*>(other.data());
  int interior = 0, raised = 0;
  for (const auto& [off, shape] : l.shape) {
    uint8_t* pg = b + off;
    if (xb_cdx::getLE16(pg) & 2) continue;  // a leaf
    ++interior;
    std::memset(pg + 4, 0xFF, 8);  // no left or right sibling
    const unsigned count = xb_cdx::getLE16(pg + 2);
    if ((xb_cdx::getLE16(pg) & 1) && count > 0) {  // the root's last entry: above every key
      std::memset(pg + 12 + (count - 1) * (shape.first + 8), 0xFF, shape.first);
      ++raised;
    }
  }
  ASSERT_GE(interior, 3);
  ASSERT_GE(raised, 3);
  const Outcome o = tryFile(other, want);
  EXPECT_FALSE(o.error || o.wrong) << o.what << log();
}
