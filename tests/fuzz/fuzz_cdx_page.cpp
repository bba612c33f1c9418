// The compact-index page reader on arbitrary bytes: a page and a tag header decode or are
// refused, a leaf read in its stored form up to a key agrees with its decoded form, a decoded
// page encodes (also over its own bytes) and decodes to the same keys, and a
// whole file of pages is walked and searched as a tree without reading outside it or looping.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/xbase/cdx_tree.h"

using namespace xb_cdx;

namespace {

struct FuzzStore : Store {
  const uint8_t* data;
  size_t size;
  std::map<uint32_t, std::unique_ptr<Node>> cache;
  Node* load(uint32_t off, const Shape& s) override {
    if (off % kPage || off + static_cast<size_t>(kPage) > size) return nullptr;
    auto it = cache.find(off);
    if (it != cache.end()) return it->second->owner == s.owner ? it->second.get() : nullptr;
    auto n = std::make_unique<Node>();
    const char* why = nullptr;
    if (!decodeNode(data + off, s.keyLen, s.pad, n.get(), &why)) return nullptr;
    n->off = off;
    n->owner = s.owner;
    Node* raw = n.get();
    cache[off] = std::move(n);
    return raw;
  }
  Node* create(const Shape&, bool) override { return nullptr; }
  void touch(Node*) override {}
  void drop(Node*) override {}
  int damaged(const char*) override { return -310; }
  unsigned pageCount() override { return static_cast<unsigned>(size / kPage); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const unsigned keyLen = 1 + data[0] % kMaxKey;
  const uint8_t pad = (data[1] & 1) ? ' ' : 0;
  // one page
  if (size >= 2 + kPage) {
    Node n;
    const char* why = nullptr;
    // a leaf read in its stored form up to a key (the bytes after the page, or the pad)
    uint8_t want[kMaxKey];
    std::memset(want, pad, sizeof want);
    const size_t rest = size - 2 - kPage;
    const unsigned len = rest ? static_cast<unsigned>(std::min<size_t>(rest - 1, keyLen)) : keyLen / 2;
    if (rest > 1) std::memcpy(want, data + 3 + kPage, len);
    LeafHit hit;
    const int scanned = scanLeaf(data + 2, keyLen, pad, want, len, &hit, &why);
    if (decodeNode(data + 2, keyLen, pad, &n, &why)) {
      if (n.leaf && !n.root) {
        // finds what a search of the decoded page finds
        unsigned i = 0;
        while (i < n.n() && std::memcmp(n.key(i), want, len) < 0) ++i;
        if (scanned != (i < n.n() ? 0 : 1) || hit.at != i) __builtin_trap();
        if (i < n.n() && (hit.rec != n.recs[i] || hit.equal != (std::memcmp(n.key(i), want, len) == 0))) __builtin_trap();
      }
      uint8_t page[kPage];
      if (!n.leaf || leafBytes(n) <= kPage) {
        // written over the bytes it came from, keeping what the decoder found unchanged, it
        // gives the full encode's bytes
        uint8_t image[kPage];
        std::memcpy(image, data + 2, kPage);
        encodeNode(n, pad, image, true);
        encodeNode(n, pad, page);
        if (std::memcmp(image, page, kPage) != 0) __builtin_trap();
        Node back;
        if (!decodeNode(page, keyLen, pad, &back, &why) || back.keys != n.keys || back.recs != n.recs) __builtin_trap();
      }
    }
  }
  TagHeader h;
  const char* why = nullptr;
  if (size >= kHeader) decodeHeader(data, &h, &why);
  // the input as a file of pages: walk and search the tree whose root the first header names
  if (size >= kHeader + kPage) {
    FuzzStore st;
    st.data = data;
    st.size = size;
    Shape sh;
    sh.keyLen = keyLen;
    sh.pad = pad;
    sh.desc = (data[1] & 2) != 0;
    uint32_t root = getLE32(data + kHeader - 4) % static_cast<uint32_t>(size);
    root -= root % kPage;
    bool changed = false;
    Tree t;
    t.bind(&st, sh, &root, &changed);
    std::vector<uint8_t> keys;
    std::vector<uint32_t> recs;
    t.walk(&keys, &recs);
    Pos p;
    uint8_t key[kMaxKey];
    std::memset(key, data[1], sizeof key);
    if (t.lowerBound(key, keyLen / 2, 0, false, &p) == 0)
      for (int i = 0; i < 64 && t.prev(&p) == 0; ++i) {
      }
    if (t.upperBound(key, keyLen, &p) == 0)
      for (int i = 0; i < 64 && t.next(&p) == 0; ++i) {
      }
    double f = 0;
    if (t.last(&p) == 0) t.fraction(p, &f);
    t.atFraction(0.5, &p);
  }
  return 0;
}
