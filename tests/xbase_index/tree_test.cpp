// The page codec and the B-tree checked against a sorted (key, record number) vector: random
// inserts and removes, walks both ways, prefix bounds, bulk build, and damaged pages; pages
// written over their last image against a full encode.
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
  bool desc = false;    // equal keys stored by falling record number
  bool reload = false;  // decode from the bytes at every load
  bool images = false;  // hand out the stored bytes of pages without unwritten changes
  unsigned long long gen = 0;
  int imagesGiven = 0;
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
    if (!decodeNode(file.data() + off, s.keyLen, s.pad, n.get(), &why, s.desc)) {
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
  unsigned long long generation() override { return gen; }
  const uint8_t* image(uint32_t off) override {
    auto it = cache.find(off);
    if (!images || off + kPage > file.size() || (it != cache.end() && it->second->dirty)) return nullptr;
    ++imagesGiven;
    return file.data() + off;
  }
  // The stored bytes are the node's last image, so the page is encoded over them keeping its
  // unchanged entries; that must give a full encode's bytes, and every page written decodes
  // to the node again.
  void flushOne(Node* n) {
    uint8_t* page = file.data() + n->off;
    encodeNode(*n, pad, page, true);
    EXPECT_EQ(n->clean, n->n());
    uint8_t full[kPage];
    encodeNode(*n, pad, full);
    if (std::memcmp(full, page, kPage) != 0) ADD_FAILURE() << "incremental encode differs at page " << n->off;
    n->dirty = false;
    Node back;
    const char* why = nullptr;
    if (!decodeNode(page, n->keyLen, pad, &back, &why, desc)) {
      ADD_FAILURE() << why;
      return;
    }
    if (back.keys != n->keys || back.recs != n->recs) ADD_FAILURE() << "page " << n->off << " decodes to other entries";
    if (n->leaf && (back.stored != n->stored || back.maxRec != n->maxRec))
      ADD_FAILURE() << "page " << n->off << " sizes: stored " << back.stored << " vs " << n->stored << ", max record " << back.maxRec << " vs " << n->maxRec;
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
    st.desc = desc;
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

// An entry already stored is never stored twice, also one that begins a leaf right after the
// gap where new entries of its key would go.
TEST(CdxTree, StoredEntryIsNotAddedAgain) {
  for (uint8_t pad : {uint8_t{' '}, uint8_t{0}}) {
    Fixture f(3, false, pad);
    std::vector<Entry> model;
    for (uint32_t r = 1; r <= 3000; r += 7) {  // equal keys over many leaves
      const char* k = r % 3 ? "ACM" : "ACN";
      ASSERT_EQ(f.tree.insert(reinterpret_cast<const uint8_t*>(k), r), 0);
      model.push_back({k, r});
    }
    std::sort(model.begin(), model.end(), Cmp{false});
    for (const Entry& e : model)
      ASSERT_EQ(f.tree.insert(reinterpret_cast<const uint8_t*>(e.key.data()), e.rec), 1) << e.key << " " << e.rec;
    expectSame(walkTree(f.tree, 3), model);
    EXPECT_EQ(f.st.errors, 0) << f.st.lastWhy;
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

// A seek that reads a leaf in its stored form finds what the sorted model finds: the first
// entry whose first len bytes are not below the key, its record, and whether those bytes match.
TEST(CdxTree, SeekOnStoredLeavesMatchesModel) {
  for (uint8_t pad : {uint8_t(' '), uint8_t(0)}) {
    const unsigned kl = pad ? 12 : 8;
    Fixture f(kl, false, pad);
    std::mt19937 rng(pad + 7);
    std::vector<Entry> model;
    for (uint32_t r = 1; r <= 20000; ++r) {
      std::string k = randomKey(rng, kl, 4);
      if (!pad) std::replace(k.begin(), k.end(), ' ', '\0');
      ASSERT_EQ(f.tree.insert(reinterpret_cast<const uint8_t*>(k.data()), r), 0);
      model.push_back({k, r});
    }
    std::sort(model.begin(), model.end(), Cmp{false});
    f.st.flushAll();
    f.st.gen = 1;
    f.st.images = true;
    Tree t;
    t.bind(&f.st, f.sh, &f.root, &f.rootChanged);
    Pos p;
    for (int i = 0; i < 1000; ++i) t.lowerBound(reinterpret_cast<const uint8_t*>(model[0].key.data()), 1, 0, false, &p);
    for (int i = 0; i < 5000; ++i) {
      std::string q = model[rng() % model.size()].key;
      const unsigned len = rng() % (kl + 1);
      if (len && rng() % 3 == 0) q[rng() % len] += static_cast<char>(rng() % 3) - 1;
      auto it = std::find_if(model.begin(), model.end(), [&](const Entry& e) { return std::memcmp(e.key.data(), q.data(), len) >= 0; });
      uint32_t rec = 0;
      bool equal = false;
      const int rc = t.seek(reinterpret_cast<const uint8_t*>(q.data()), len, &p, &rec, &equal);
      if (it == model.end()) {
        EXPECT_EQ(rc, 1);
        continue;
      }
      ASSERT_EQ(rc, 0);
      EXPECT_EQ(rec, it->rec) << "len " << len;
      EXPECT_EQ(equal, std::memcmp(it->key.data(), q.data(), len) == 0);
      EXPECT_EQ(t.leafAt(p)->recs[p.i], rec);
    }
    EXPECT_GT(f.st.imagesGiven, 1000);
    EXPECT_EQ(f.st.errors, 0) << f.st.lastWhy;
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

namespace {

// keys that share prefixes and end in pad bytes, in a few shapes per key length
std::string paddedKey(std::mt19937& rng, unsigned kl, uint8_t pad) {
  static const char* const heads[] = {"ACME TRADING", "ACME TRAVEL", "ZETA", ""};
  std::string body = heads[rng() % 4];
  for (unsigned n = rng() % 6; n > 0; --n) body += static_cast<char>('0' + rng() % 4);
  if (rng() % 5 == 0) body += static_cast<char>(pad);  // a pad byte inside the key
  if (rng() % 5 == 0) body += 'X';
  std::string k(kl, static_cast<char>(pad));
  k.replace(0, std::min<size_t>(kl, body.size()), body.substr(0, kl));
  return k;
}

// record numbers mostly small, now and then a large one, so that the greatest one of a page
// crosses bit boundaries up and down as entries come and go
enum class Recs { small, large, one };
uint32_t randomRec(std::mt19937& rng, Recs kind) {
  if (kind == Recs::one) return 77;  // entries told apart by their keys alone
  if (kind == Recs::small || rng() % 4) return 1 + rng() % 300;
  unsigned bits = 8 + rng() % 25;
  return bits >= 32 ? 0xFFFFFFFFu - rng() % 1000 : (1u << bits) - 1 + rng() % 2;
}

// Encodes n over image (its last image, of which n.clean entries are unchanged) and in full:
// the same bytes, and they decode to n.
void expectIncrementalEqualsFull(const Node& n, uint8_t pad, uint8_t* image) {
  const unsigned clean = n.clean;
  encodeNode(n, pad, image, true);
  uint8_t full[kPage];
  encodeNode(n, pad, full);
  ASSERT_EQ(std::memcmp(full, image, kPage), 0) << "clean " << clean << " of " << n.n();
  Node back;
  const char* why = nullptr;
  ASSERT_TRUE(decodeNode(image, n.keyLen, pad, &back, &why)) << why;
  ASSERT_EQ(back.keys, n.keys);
  ASSERT_EQ(back.recs, n.recs);
  ASSERT_EQ(back.clean, n.n());
}

}  // namespace

// Random inserts and removes through the tree, every changed page written over its last image
// after each step (MemStore::flushOne compares that with a full encode and decodes it again):
// key lengths from 1 to 240, both pads, record numbers whose size changes the entry size.
TEST(CdxPage, IncrementalEncodeThroughTheTree) {
  struct Case {
    unsigned kl;
    uint8_t pad;
    Recs recs;
  } cases[] = {{1, ' ', Recs::small}, {3, 0, Recs::large},  {12, ' ', Recs::large},
               {26, ' ', Recs::large}, {26, 0, Recs::small}, {26, ' ', Recs::one},
               {100, ' ', Recs::large}, {240, 0, Recs::large}};
  for (const Case& c : cases) {
    SCOPED_TRACE("key length " + std::to_string(c.kl) + (c.pad ? " blank" : " zero") + " pad");
    Fixture f(c.kl, false, c.pad);
    std::mt19937 rng(c.kl * 31 + c.pad + static_cast<unsigned>(c.recs));
    std::vector<Entry> model;
    Cmp cmp{false};
    for (int step = 0; step < 1500; ++step) {
      if (model.empty() || rng() % 3) {
        Entry e{paddedKey(rng, c.kl, c.pad), randomRec(rng, c.recs)};
        auto it = std::lower_bound(model.begin(), model.end(), e, cmp);
        if (it != model.end() && !cmp(e, *it)) continue;  // only new entries: the pages are the point here
        ASSERT_EQ(f.tree.insert(reinterpret_cast<const uint8_t*>(e.key.data()), e.rec), 0) << f.st.lastWhy;
        model.insert(it, e);
      } else {
        size_t at = rng() % model.size();
        ASSERT_EQ(f.tree.remove(reinterpret_cast<const uint8_t*>(model[at].key.data()), model[at].rec), 0) << f.st.lastWhy;
        model.erase(model.begin() + at);
      }
      f.st.flushAll();
      ASSERT_FALSE(::testing::Test::HasFailure()) << "step " << step;
    }
    f.st.cache.clear();  // from the written pages alone
    expectSame(walkTree(f.tree, c.kl), model);
    EXPECT_EQ(f.st.errors, 0) << f.st.lastWhy;
  }
}

// Direct changes of one leaf, each lowering clean as the tree's helpers do: inserts and erases
// anywhere, record numbers that cross a bit boundary (the entry size changes) and back, and a
// split whose new right page starts from nothing.
TEST(CdxPage, IncrementalEncodeAfterDirectChanges) {
  for (unsigned kl : {1u, 8u, 26u, 240u}) {
    for (uint8_t pad : {uint8_t(' '), uint8_t(0)}) {
      SCOPED_TRACE("key length " + std::to_string(kl) + " pad " + std::to_string(pad));
      std::mt19937 rng(kl * 2 + pad);
      Node n;
      n.keyLen = kl;
      std::vector<Entry> model;
      uint8_t image[kPage];
      encodeNode(n, pad, image);
      auto rebuild = [&] {
        n.keys.clear();
        n.recs.clear();
        for (auto& e : model) {
          n.keys.insert(n.keys.end(), e.key.begin(), e.key.end());
          n.recs.push_back(e.rec);
        }
        leafRecount(&n, pad);
      };
      for (int step = 0; step < 600; ++step) {
        std::vector<Entry> before = model;
        unsigned lowest;  // first entry the change touches
        const unsigned op = rng() % 10;
        if (op < 5 || model.empty()) {
          Entry e{paddedKey(rng, kl, pad), op == 0 ? (1u << (9 + rng() % 23)) : randomRec(rng, Recs::small)};
          auto it = std::lower_bound(model.begin(), model.end(), e, Cmp{false});
          if (it != model.end() && !Cmp{false}(e, *it)) continue;
          lowest = static_cast<unsigned>(it - model.begin());
          model.insert(it, e);
        } else if (op < 9) {
          lowest = static_cast<unsigned>(rng() % model.size());
          model.erase(model.begin() + lowest);
        } else {
          // split: the left part keeps its head; the right one is a new page
          unsigned from = static_cast<unsigned>(rng() % model.size());
          model.resize(from);
          lowest = from;
          Node right;
          right.keyLen = kl;
          right.keys.assign(n.keys.begin() + static_cast<size_t>(from) * kl, n.keys.end());
          right.recs.assign(n.recs.begin() + from, n.recs.end());
          leafRecount(&right, pad);
          uint8_t other[kPage];
          std::memset(other, 0x5A, kPage);
          expectIncrementalEqualsFull(right, pad, other);
        }
        const unsigned clean = std::min(n.clean, lowest);
        rebuild();
        if (leafBytes(n) > kPage) {  // would not fit one page: undo
          model = before;
          rebuild();
          n.clean = clean;
          continue;
        }
        n.clean = clean;
        expectIncrementalEqualsFull(n, pad, image);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// An image that is not what the node was last encoded into (damaged entry or header bytes, a
// wrong count or free space, another page altogether) still gives the full encode's bytes.
TEST(CdxPage, DamagedImageFallsBackToAFullEncode) {
  Node n;
  n.keyLen = 26;
  std::mt19937 rng(7);
  std::vector<Entry> model;
  for (int i = 0; i < 40; ++i) model.push_back({paddedKey(rng, 26, ' '), static_cast<uint32_t>(70000 + i)});
  std::sort(model.begin(), model.end(), Cmp{false});
  for (auto& e : model) {
    n.keys.insert(n.keys.end(), e.key.begin(), e.key.end());
    n.recs.push_back(e.rec);
  }
  leafRecount(&n, ' ');
  uint8_t good[kPage];
  encodeNode(n, ' ', good);
  const unsigned entriesEnd = kLeafHead + n.n() * entryBytes(26, n.maxRec);
  n.recs.back() = 70100;  // the change: the last entry
  uint8_t full[kPage];
  encodeNode(n, ' ', full);
  auto check = [&](const std::string& what, auto&& damage) {
    uint8_t image[kPage];
    std::memcpy(image, good, kPage);
    damage(image);
    n.clean = n.n() - 1;
    encodeNode(n, ' ', image, true);
    EXPECT_EQ(std::memcmp(image, full, kPage), 0) << what;
  };
  for (unsigned bit = 0; bit < entriesEnd * 8; ++bit)
    check("bit " + std::to_string(bit), [&](uint8_t* p) { p[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8)); });
  check("count 0", [&](uint8_t* p) { putLE16(p + 2, 0); });
  check("count beyond the page", [&](uint8_t* p) { putLE16(p + 2, 0xFFFF); });
  check("free space", [&](uint8_t* p) { putLE16(p + 12, getLE16(p + 12) + 1); });
  check("all zero", [&](uint8_t* p) { std::memset(p, 0, kPage); });
  check("all ones", [&](uint8_t* p) { std::memset(p, 0xFF, kPage); });
  check("random bytes", [&](uint8_t* p) {
    for (unsigned i = 0; i < kPage; ++i) p[i] = static_cast<uint8_t>(rng());
  });
  check("another leaf", [&](uint8_t* p) {
    Node o = n;
    for (auto& r : o.recs) r += 1;
    encodeNode(o, ' ', p);
  });
  check("an interior page", [&](uint8_t* p) {
    Node o = n;
    o.leaf = false;
    o.kids.assign(o.n(), kPage * 3);
    o.keys.resize(static_cast<size_t>(interiorCapacity(26)) * 26);
    o.recs.resize(interiorCapacity(26));
    o.kids.resize(interiorCapacity(26));
    encodeNode(o, ' ', p);
  });
}

// A page written by other software may compress less than it could (pad bytes stored, fewer
// leading bytes shared): it decodes to the same keys, and its size is counted as this encoder
// stores it.
TEST(CdxPage, LooselyCompressedPageCountsItsEncodedSize) {
  // key length 6: "AB    " stored "AB  " with 2 trailing; "ABC   " sharing 1, stored "BC";
  // "ABC  Z" sharing 3, stored "  Z" (this encoder shares 5 and stores "Z")
  struct Raw {
    const char* bytes;
    unsigned dup, trail;
  } raw[] = {{"AB  ", 0, 2}, {"BC", 1, 3}, {"  Z", 3, 0}};
  uint8_t page[kPage] = {};
  putLE16(page, 3);
  putLE16(page + 2, 3);
  putLE32(page + 4, kNone);
  putLE32(page + 8, kNone);
  // entry bytes 3: 3 bits each for the counts, 18 for the record number
  putLE32(page + 14, (1u << 18) - 1);
  page[18] = page[19] = 7;
  page[20] = 18;
  page[21] = page[22] = 3;
  page[23] = 3;
  unsigned pos = kPage;
  for (unsigned i = 0; i < 3; ++i) {
    unsigned len = static_cast<unsigned>(strlen(raw[i].bytes));
    pos -= len;
    std::memcpy(page + pos, raw[i].bytes, len);
    uint32_t v = (i + 1) | (raw[i].dup << 18) | (raw[i].trail << 21);
    page[kLeafHead + 3 * i] = static_cast<uint8_t>(v);
    page[kLeafHead + 3 * i + 1] = static_cast<uint8_t>(v >> 8);
    page[kLeafHead + 3 * i + 2] = static_cast<uint8_t>(v >> 16);
  }
  putLE16(page + 12, pos - (kLeafHead + 9));
  Node n;
  const char* why = nullptr;
  ASSERT_TRUE(decodeNode(page, 6, ' ', &n, &why)) << why;
  EXPECT_EQ(std::string(n.keys.begin(), n.keys.end()), "AB    ABC   ABC  Z");
  Node counted = n;
  leafRecount(&counted, ' ');
  EXPECT_EQ(n.stored, counted.stored);
  EXPECT_EQ(n.stored, 2u + 1u + 1u);
  // written over that image the page becomes this encoder's own form: nothing of the image is
  // kept from the first loosely stored entry on
  EXPECT_EQ(n.clean, 0u);
  encodeNode(n, ' ', page, true);
  uint8_t full[kPage];
  encodeNode(n, ' ', full);
  EXPECT_EQ(std::memcmp(page, full, kPage), 0);
}

// A seek that reads a leaf in its stored form checks the order of what it reads: the entries it
// compares with the key against each other, and the entry found against the next one. A key out
// of order there, equal keys out of record order, or a found entry without a record number is
// reported instead of being answered from; the undamaged leaf answers each probe.
TEST(CdxPage, SeekInAStoredLeafReportsDisorderItReads) {
  constexpr unsigned kl = 8;
  using Entries = std::vector<std::pair<std::string, uint32_t>>;
  const Entries good = {{"AA", 1}, {"AB", 2}, {"AB", 3}, {"B", 4}, {"BA", 5}, {"BB", 6}, {"C", 7}};
  auto page = [&](const Entries& es, uint8_t* out) {
    Node n;
    n.keyLen = kl;
    n.leaf = true;
    for (const auto& [k, r] : es) {
      const std::string key = (k + std::string(kl, ' ')).substr(0, kl);
      n.keys.insert(n.keys.end(), key.begin(), key.end());
      n.recs.push_back(r);
    }
    leafRecount(&n, ' ');
    encodeNode(n, ' ', out);  // written as given, in whatever order
  };
  auto seek = [&](const uint8_t* pg, const std::string& probe, LeafHit* hit) {
    const std::string k = (probe + std::string(kl, ' ')).substr(0, kl);
    const char* why = nullptr;
    return scanLeaf(pg, kl, ' ', reinterpret_cast<const uint8_t*>(k.data()), kl, hit, &why);
  };
  uint8_t pg[kPage];
  page(good, pg);
  for (const auto& [k, r] : good) {
    LeafHit hit;
    ASSERT_EQ(seek(pg, k, &hit), 0) << k;
    EXPECT_TRUE(hit.equal) << k;
    EXPECT_EQ(hit.rec, k == "AB" ? 2u : r) << k;  // the first of equal keys
  }
  const struct {
    const char* damage;
    Entries entries;
    const char* probe;
  } cases[] = {
      {"a key raised above the ones after it", {{"AA", 1}, {"AB", 2}, {"AB", 3}, {"BC", 4}, {"BA", 5}, {"BB", 6}, {"C", 7}}, "B"},
      {"a key lowered below the one before it", {{"AA", 1}, {"A", 2}, {"AB", 3}, {"B", 4}, {"BA", 5}, {"BB", 6}, {"C", 7}}, "AB"},
      {"a key further on lowered below the one before it",
       {{"AA", 1}, {"AB", 2}, {"AB", 3}, {"B", 4}, {"BA", 5}, {"B", 6}, {"C", 7}}, "BB"},
      {"equal keys out of record order", {{"AA", 1}, {"AB", 3}, {"AB", 2}, {"B", 4}, {"BA", 5}, {"BB", 6}, {"C", 7}}, "AB"},
      {"the entry found without a record number", {{"AA", 1}, {"AB", 2}, {"AB", 3}, {"B", 0}, {"BA", 5}, {"BB", 6}, {"C", 7}}, "B"},
  };
  for (const auto& c : cases) {
    page(c.entries, pg);
    LeafHit hit;
    EXPECT_EQ(seek(pg, c.probe, &hit), -1) << c.damage;
    Node n;
    const char* why = nullptr;
    EXPECT_FALSE(decodeNode(pg, kl, ' ', &n, &why)) << c.damage;  // and loading it reports it too
  }
}
