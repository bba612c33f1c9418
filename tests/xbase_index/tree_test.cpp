// The page codec and the B-tree checked against a sorted (key, record number) vector: random
// inserts and removes, walks both ways, prefix bounds, bulk build, and damaged pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/xbase/cdx_tree.h"

using namespace xb_cdx;

namespace {

// A file of pages in memory; every load decodes the stored bytes again, so the test goes
// through the codec on every access.
struct MemStore : Store {
  std::vector<uint8_t> file = std::vector<uint8_t>(kHeader, 0);
  std::map<uint32_t, std::unique_ptr<Node>> cache;
  uint8_t pad = ' ';
  bool reload = false;  // decode from the bytes at every load
  int errors = 0;
  std::string lastWhy;

  Node* load(uint32_t off, const Shape& s) override {
    if (off < kHeader || off % kPage || off + kPage > file.size()) {
      damaged("page offset out of range");
      return nullptr;
    }
    auto it = cache.find(off);
    if (it != cache.end() && !reload) return it->second.get();
    if (it != cache.end() && it->second->dirty) flushOne(it->second.get());
    auto n = std::make_unique<Node>();
    const char* why = nullptr;
    if (!decodeNode(file.data() + off, s.keyLen, s.pad, n.get(), &why)) {
      damaged(why);
      return nullptr;
    }
    n->off = off;
    n->owner = s.owner;
    if (it != cache.end()) {  // same object: pointers held by the caller stay valid
      *it->second = *n;
      return it->second.get();
    }
    Node* raw = n.get();
    cache[off] = std::move(n);
    return raw;
  }
  Node* create(const Shape& s, bool leaf) override {
    auto n = std::make_unique<Node>();
    n->off = static_cast<uint32_t>(file.size());
    file.resize(file.size() + kPage);
    n->leaf = leaf;
    n->keyLen = s.keyLen;
    n->owner = s.owner;
    n->dirty = true;
    Node* raw = n.get();
    cache[raw->off] = std::move(n);
    return raw;
  }
  void touch(Node* n) override {
    n->dirty = true;
    if (reload) flushOne(n);
  }
  void drop(Node* n) override { n->dirty = false; }
  int damaged(const char* why) override {
    ++errors;
    lastWhy = why;
    return -310;
  }
  unsigned pageCount() override { return static_cast<unsigned>(file.size() / kPage); }
  void flushOne(Node* n) {
    encodeNode(*n, pad, file.data() + n->off);
    n->dirty = false;
    Node back;  // every page written decodes again
    const char* why = nullptr;
    if (!decodeNode(file.data() + n->off, n->keyLen, pad, &back, &why)) ADD_FAILURE() << why;
  }
  void flushAll() {
    for (auto& [off, n] : cache)
      if (n->dirty) flushOne(n.get());
  }
};

struct Entry {
  std::string key;
  uint32_t rec;
};

struct Fixture {
  MemStore st;
  Tree tree;
  uint32_t root = 0;
  bool rootChanged = false;
  Shape sh;
  explicit Fixture(unsigned keyLen, bool desc = false, uint8_t pad = ' ') {
    sh.keyLen = keyLen;
    sh.pad = pad;
    sh.desc = desc;
    st.pad = pad;
    Node* r = st.create(sh, true);
    r->root = true;
    root = r->off;
    tree.bind(&st, sh, &root, &rootChanged);
  }
};


struct Cmp {
  bool desc;
  bool operator()(const Entry& a, const Entry& b) const {
    int c = std::memcmp(a.key.data(), b.key.data(), a.key.size());
    if (c) return c < 0;
    return desc ? a.rec > b.rec : a.rec < b.rec;
  }
};

std::vector<Entry> walkTree(Tree& t, unsigned kl) {
  std::vector<uint8_t> keys;
  std::vector<uint32_t> recs;
  EXPECT_EQ(t.walk(&keys, &recs), 0);
  std::vector<Entry> out;
  for (size_t i = 0; i < recs.size(); ++i)
    out.push_back({std::string(reinterpret_cast<char*>(keys.data()) + i * kl, kl), recs[i]});
  return out;
}

std::vector<Entry> walkBack(Tree& t, unsigned kl) {
  std::vector<Entry> out;
  Pos p;
  int rc = t.last(&p);
  while (rc == 0) {
    Node* n = t.leafAt(p);
    out.push_back({std::string(reinterpret_cast<const char*>(n->key(p.i)), kl), n->recs[p.i]});
    rc = t.prev(&p);
  }
  EXPECT_EQ(rc, 1);
  std::reverse(out.begin(), out.end());
  return out;
}

void expectSame(const std::vector<Entry>& a, const std::vector<Entry>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].key, b[i].key) << "at " << i;
    ASSERT_EQ(a[i].rec, b[i].rec) << "at " << i;
  }
}

std::string randomKey(std::mt19937& rng, unsigned kl, int alphabet) {
  std::string k(kl, ' ');
  unsigned used = 1 + rng() % kl;
  for (unsigned i = 0; i < used; ++i) k[i] = static_cast<char>('0' + rng() % alphabet);
  if (rng() % 7 == 0) k[0] = static_cast<char>(0xA4 + rng() % 3);  // Big5 lead bytes sort high
  return k;
}

}  // namespace

// Equal keys keep record order; the tree equals the sorted model after random inserts and
// removes, read forwards and backwards, with the pages re-decoded at every access.
TEST(CdxTree, RandomInsertRemoveMatchesSortedModel) {
  for (bool desc : {false, true}) {
    for (unsigned kl : {4u, 26u, 44u}) {
      Fixture f(kl, desc);
      f.st.reload = kl == 26;
      std::mt19937 rng(kl * 7 + desc);
      std::vector<Entry> model;
      Cmp cmp{desc};
      for (int step = 0; step < 6000; ++step) {
        if (model.empty() || rng() % 3) {
          Entry e{randomKey(rng, kl, kl == 4 ? 3 : 10), static_cast<uint32_t>(1 + rng() % 100000)};
          auto it = std::lower_bound(model.begin(), model.end(), e, cmp);
          bool present = it != model.end() && !cmp(e, *it);
          ASSERT_EQ(f.tree.insert(reinterpret_cast<const uint8_t*>(e.key.data()), e.rec), present ? 1 : 0) << f.st.lastWhy << " step " << step << " kl " << kl << " desc " << desc;
          if (!present) model.insert(it, e);
        } else {
          size_t at = rng() % model.size();
          Entry e = model[at];
          ASSERT_EQ(f.tree.remove(reinterpret_cast<const uint8_t*>(e.key.data()), e.rec), 0) << f.st.lastWhy << " step " << step << " kl " << kl << " desc " << desc;
          model.erase(model.begin() + at);
          ASSERT_EQ(f.tree.remove(reinterpret_cast<const uint8_t*>(e.key.data()), e.rec), 1);
        }
      }
      ASSERT_EQ(f.st.errors, 0) << f.st.lastWhy;
      expectSame(walkTree(f.tree, kl), model);
      expectSame(walkBack(f.tree, kl), model);
      // every page re-read from its bytes gives the same tree
      f.st.flushAll();
      f.st.cache.clear();
      expectSame(walkTree(f.tree, kl), model);
      // empty it again: the root is left as an empty leaf
      for (auto& e : model) ASSERT_EQ(f.tree.remove(reinterpret_cast<const uint8_t*>(e.key.data()), e.rec), 0) << f.st.lastWhy << " desc " << desc << " kl " << kl;
      Pos p;
      EXPECT_EQ(f.tree.first(&p), 1);
      EXPECT_EQ(f.st.errors, 0) << f.st.lastWhy;
    }
  }
}

// Keys added in rising order fill their pages (the index stays small).
TEST(CdxTree, AscendingInsertsFillPages) {
  Fixture f(10);
  for (uint32_t r = 1; r <= 20000; ++r) {
    char k[11];
    snprintf(k, sizeof k, "%010u", r);
    ASSERT_EQ(f.tree.insert(reinterpret_cast<uint8_t*>(k), r), 0);
  }
  unsigned leaves = 0;
  for (auto& [off, n] : f.st.cache) leaves += n->leaf;
  // a full leaf of these keys holds about 60 entries
  EXPECT_LT(leaves, 20000u / 45);
}

// Prefix bounds: the first key not below a prefix, the first key above it.
TEST(CdxTree, PrefixBounds) {
  Fixture f(6);
  std::vector<std::string> keys = {"AA    ", "AB    ", "AB1   ", "AB1   ", "AC    ", "B     "};
  for (size_t i = 0; i < keys.size(); ++i)
    ASSERT_EQ(f.tree.insert(reinterpret_cast<const uint8_t*>(keys[i].data()), i + 1), 0);
  struct Case {
    const char* prefix;
    int lower;  // record at the lower bound, 0: none
    int upper;  // record at the upper bound, 0: none
  } cases[] = {{"A", 1, 6}, {"AB", 2, 5}, {"AB1", 3, 5}, {"AB2", 5, 5}, {"C", 0, 0}, {"", 1, 1}};
  for (const Case& c : cases) {
    Pos p;
    unsigned len = static_cast<unsigned>(strlen(c.prefix));
    int rc = f.tree.lowerBound(reinterpret_cast<const uint8_t*>(c.prefix), len, 0, false, &p);
    EXPECT_EQ(rc == 0 ? static_cast<int>(f.tree.leafAt(p)->recs[p.i]) : 0, c.lower) << c.prefix;
    rc = f.tree.upperBound(reinterpret_cast<const uint8_t*>(c.prefix), len, &p);
    if (len) {
      EXPECT_EQ(rc == 0 ? static_cast<int>(f.tree.leafAt(p)->recs[p.i]) : 0, c.upper) << c.prefix;
    }
  }
}

// The bulk build gives the same entries as inserting them one by one, with full pages.
TEST(CdxTree, BulkBuildEqualsModel) {
  for (size_t count : {0ul, 1ul, 100ul, 50000ul}) {
    std::mt19937 rng(static_cast<unsigned>(count));
    std::vector<Entry> model;
    for (size_t i = 0; i < count; ++i) model.push_back({randomKey(rng, 20, 10), static_cast<uint32_t>(i + 1)});
    std::sort(model.begin(), model.end(), Cmp{false});
    std::vector<uint8_t> keys;
    std::vector<uint32_t> recs;
    for (auto& e : model) {
      keys.insert(keys.end(), e.key.begin(), e.key.end());
      recs.push_back(e.rec);
    }
    Fixture f(20);
    Built b;
    buildTree(keys.data(), recs.data(), count, 20, ' ', static_cast<uint32_t>(f.st.file.size()), &b);
    f.st.file.insert(f.st.file.end(), b.pages.begin(), b.pages.end());
    f.root = b.root;
    expectSame(walkTree(f.tree, 20), model);
    expectSame(walkBack(f.tree, 20), model);
    EXPECT_EQ(f.st.errors, 0) << f.st.lastWhy;
    // and it takes further inserts
    ASSERT_EQ(f.tree.insert(reinterpret_cast<const uint8_t*>("00000000000000000000"), 999999), 0);
  }
}

// Damaged pages give an error, never a crash or an endless walk.
TEST(CdxTree, DamagedPagesAreReported) {
  Fixture f(8);
  for (uint32_t r = 1; r <= 3000; ++r) {
    char k[9];
    snprintf(k, sizeof k, "%08u", r * 7919 % 3001);
    ASSERT_EQ(f.tree.insert(reinterpret_cast<uint8_t*>(k), r), 0);
  }
  f.st.flushAll();
  std::vector<uint8_t> good = f.st.file;
  auto check = [&](const char* what, auto&& damage) {
    f.st.file = good;
    f.st.cache.clear();
    f.st.errors = 0;
    damage();
    std::vector<uint8_t> k;
    std::vector<uint32_t> r;
    int rc = f.tree.walk(&k, &r);
    Pos p;
    int rc2 = f.tree.lowerBound(reinterpret_cast<const uint8_t*>("00001500"), 8, 0, false, &p);
    EXPECT_TRUE(rc < 0 || rc2 < 0) << what;
    EXPECT_GT(f.st.errors, 0) << what;
  };
  Node* rootNode = f.tree.leafAt({f.root, 0});
  ASSERT_FALSE(rootNode->leaf);
  uint32_t child0 = rootNode->kids[0];
  check("child out of range", [&] { putBE32(f.st.file.data() + f.root + 12 + 8 + 4, 0x7FFFFE00); });
  check("child loops to the root", [&] { putBE32(f.st.file.data() + f.root + 12 + 8 + 4, f.root); });
  check("leaf chain loops", [&] {
    // first leaf's right sibling pointing back at itself
    uint32_t leaf = child0;
    for (int guard = 0; guard < 10; ++guard) {
      Node n;
      const char* why;
      ASSERT_TRUE(decodeNode(f.st.file.data() + leaf, 8, ' ', &n, &why));
      if (n.leaf) break;
      leaf = n.kids[0];
    }
    putLE32(f.st.file.data() + leaf + 8, leaf);
  });
  check("count beyond the page", [&] { putLE16(f.st.file.data() + child0 + 2, 400); });
  check("attribute unknown", [&] { putLE16(f.st.file.data() + child0, 9); });
}
