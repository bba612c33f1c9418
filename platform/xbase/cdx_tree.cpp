// B-tree operations over decoded pages (invariants T1..T4 in cdx_tree.h).
#include "platform/xbase/cdx_tree.h"

#include <algorithm>
#include <cstring>

namespace xb_cdx {
namespace {

constexpr unsigned kMaxDepth = 40;

// first index in [0, n) for which pred(i) holds (pred is monotone), n when none
template <class P>
unsigned firstWhere(unsigned n, P pred) {
  unsigned lo = 0, hi = n;
  while (lo < hi) {
    unsigned mid = (lo + hi) / 2;
    if (pred(mid)) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

// the node's entries from i on no longer match its page image
void changedFrom(Node* n, unsigned i) {
  if (n->clean > i) n->clean = i;
}

// kidNode: the child's object when at hand (a page just split), found without a lookup then
void insertEntry(Node* n, unsigned at, const uint8_t* key, uint32_t rec, uint32_t kid, Node* kidNode = nullptr) {
  n->keys.insert(n->keys.begin() + static_cast<size_t>(at) * n->keyLen, key, key + n->keyLen);
  n->recs.insert(n->recs.begin() + at, rec);
  if (!n->leaf) {
    // the children already found stay found (child() checks each against kids anyway)
    if (n->kidNodes.size() == n->kids.size()) n->kidNodes.insert(n->kidNodes.begin() + at, kidNode);
    n->kids.insert(n->kids.begin() + at, kid);
  }
  changedFrom(n, at);
}

void eraseEntry(Node* n, unsigned at) {
  auto k = n->keys.begin() + static_cast<size_t>(at) * n->keyLen;
  n->keys.erase(k, k + n->keyLen);
  n->recs.erase(n->recs.begin() + at);
  if (!n->leaf) {
    if (n->kidNodes.size() == n->kids.size()) n->kidNodes.erase(n->kidNodes.begin() + at);
    n->kids.erase(n->kids.begin() + at);
  }
  changedFrom(n, at);
}

// moves entries [from, n) of a to the empty node b
void moveTail(Node* a, unsigned from, Node* b) {
  size_t kl = a->keyLen;
  b->keys.assign(a->keys.begin() + from * kl, a->keys.end());
  b->recs.assign(a->recs.begin() + from, a->recs.end());
  a->keys.resize(from * kl);
  a->recs.resize(from);
  if (!a->leaf) {
    if (a->kidNodes.size() == a->kids.size()) {
      b->kidNodes.assign(a->kidNodes.begin() + from, a->kidNodes.end());
      a->kidNodes.resize(from);
    }
    b->kids.assign(a->kids.begin() + from, a->kids.end());
    a->kids.resize(from);
  }
  changedFrom(a, from);
  b->clean = 0;
}

bool fits(const Node* n) {
  return n->leaf ? leafBytes(*n) <= kPage : n->n() <= interiorCapacity(n->keyLen);
}

// Starts fetching [p, p + bytes) from memory, at most 4 KB of it: the searches that follow then
// do not wait for each cache line in turn (a page of a large index is seldom in the caches).
void fetchAhead(const void* p, size_t bytes) {
  const char* c = static_cast<const char*>(p);
  bytes = std::min<size_t>(bytes, 4096);
  for (size_t o = 0; o < bytes; o += 64) __builtin_prefetch(c + o);
}

constexpr size_t kNodeObject = 128;  // the bytes of a Node object a search reads first

// a page's arrays, and for an interior page its children's objects too: while the page is
// searched, the child chosen arrives
void warm(const Node* n) {
  fetchAhead(n->keys.data(), n->keys.size());
  fetchAhead(n->recs.data(), n->recs.size() * 4);
  if (!n->leaf) {
    fetchAhead(n->kids.data(), n->kids.size() * 4);
    for (const Node* c : n->kidNodes)
      if (c) fetchAhead(c, kNodeObject);
  }
}

}  // namespace

int Tree::fail(const char* why) {
  if (!st_->tentative()) broken_ = true;
  return st_->damaged(why);
}

// Every page a tree reaches comes through here: a page the store cannot give is damage it has
// reported, and one whose entries name records beyond the table's count is damage too.
Node* Tree::fetch(uint32_t off) {
  Node* n = st_->load(off, sh_);
  if (!n) {
    if (!st_->tentative()) broken_ = true;
    return nullptr;
  }
  if (!n->checked) {
    const uint32_t limit = st_->records(sh_);
    if (limit && n->maxRec > limit) {
      fail("entry names a record beyond the table");
      return nullptr;
    }
  }
  return n;
}

int Tree::checkChild(const Node* parent, unsigned i, const Node* n) {
  if (n->n() == 0) return fail("empty page below an interior page");
  // The interior entry is the greatest key below it; other programs may leave it above the
  // child's last after a removal, so only an entry below its child's last is damage.
  const unsigned last = n->n() - 1;
  if (cmp(n->key(last), n->recs[last], parent->key(i), parent->recs[i]) > 0)
    return fail("child's last entry above the interior entry");
  if (i > 0 && cmp(n->key(0), n->recs[0], parent->key(i - 1), parent->recs[i - 1]) <= 0)
    return fail("child's first entry not above the entry before it");
  // its neighbours under the same parent are its siblings on its level (an interior page may
  // carry no links at all: only the leaves' are walked)
  auto disagrees = [&](uint32_t link, uint32_t sibling) { return link != sibling && (n->leaf || link != kNone); };
  if ((i > 0 && disagrees(n->left, parent->kids[i - 1])) || (i + 1 < parent->n() && disagrees(n->right, parent->kids[i + 1])))
    return fail("sibling links disagree with the level above");
  return 0;
}

int Tree::checkRightLink(const Node* n) {
  if (n->right == kNone) return 0;
  Node* o = fetch(n->right);
  if (!o) return -1;
  if (o->left != n->off || o->leaf != n->leaf) return fail("sibling links disagree");
  return 0;
}

Node* Tree::rootPage() {
  const unsigned long long gen = st_->generation();
  Node* n = rootNode_;
  if (!(gen && gen == rootGen_ && n && n->off == *root_ && n->owner == sh_.owner)) {
    n = fetch(*root_);
    rootNode_ = n;
    rootGen_ = gen;
  }
  if (n) warm(n);
  return n;
}

Node* Tree::page(uint32_t off) {
  const unsigned long long gen = st_->generation();
  Node* n = leafNode_;
  if (gen && gen == leafGen_ && n && n->off == off && n->owner == sh_.owner) return n;
  n = fetch(off);
  leafNode_ = n;
  leafGen_ = gen;
  return n;
}

// The child page, through the parent's pointer when it still names the same live page (pages
// live as long as the page cache; a dropped page changes owner). Checked against the parent's
// entry the first time (the tree's changes keep it so).
Node* Tree::child(Node* n, unsigned i) {
  if (n->kidNodes.size() != n->kids.size()) n->kidNodes.assign(n->kids.size(), nullptr);
  Node* c = n->kidNodes[i];
  if (!(c && c->off == n->kids[i] && c->owner == sh_.owner)) {
    c = fetch(n->kids[i]);
    n->kidNodes[i] = c;
    if (!c) return nullptr;
  }
  if (!c->checked) {
    if (checkChild(n, i, c) < 0) return nullptr;
    c->checked = true;
  }
  warm(c);
  return c;
}

int Tree::edge(bool right, Node** leaf) {
  Node* n = rootPage();
  if (!n) return -1;
  if (!n->root) return fail("root page without its root mark");
  for (unsigned depth = 0; !n->leaf; ++depth) {
    if (depth > kMaxDepth) return fail("tree deeper than possible (loop)");
    if (n->n() == 0) return fail("empty interior page");
    Node* c = child(n, right ? n->n() - 1 : 0);
    if (!c) return -1;
    if (c->root) return fail("child page with the root mark (loop)");
    n = c;
  }
  if ((right ? n->right : n->left) != kNone) return fail("leaf at the end of the tree has a sibling beyond it");
  *leaf = n;
  return 0;
}

void Tree::aheadStart(Ahead* a, const uint8_t* key, uint32_t rec) {
  *a = Ahead();
  a->key = key;
  a->rec = rec;
  Node* n = rootPage();  // kept between calls: its arrays are on their way (warm)
  if (n && n->root) a->n = n;
}

bool Tree::aheadStep(Ahead* a) {
  Node* n = a->n;
  if (!n) return false;
  if (a->parent) {
    // n's object has come: check it is still that child, and ask for its arrays
    Node* p = a->parent;
    a->parent = nullptr;
    if (!(n->off == p->kids[a->i] && n->owner == sh_.owner) || n->root) {
      a->n = nullptr;
      return false;
    }
    fetchAhead(n->keys.data(), n->keys.size());
    fetchAhead(n->recs.data(), n->recs.size() * 4);
    if (!n->leaf) {
      fetchAhead(n->kids.data(), n->kids.size() * 4);
      fetchAhead(n->kidNodes.data(), n->kidNodes.size() * sizeof(Node*));
    }
    return true;
  }
  if (n->leaf) return false;
  if (++a->depth > kMaxDepth || n->n() == 0) {
    a->n = nullptr;
    return false;
  }
  // n's arrays have come: choose the child as insert would, and ask for its object
  const unsigned kl = sh_.keyLen;
  unsigned i = firstWhere(n->n(), [&](unsigned j) {
    int c = std::memcmp(n->key(j), a->key, kl);
    if (c) return c > 0;
    const uint32_t r = n->recs[j];
    return r == a->rec || (sh_.desc ? r < a->rec : r > a->rec);
  });
  if (i == n->n()) i = n->n() - 1;
  Node* c = n->kidNodes.size() == n->kids.size() ? n->kidNodes[i] : nullptr;
  if (!c) c = child(n, i);  // not met yet: read now
  if (!c) {
    a->n = nullptr;
    return false;
  }
  fetchAhead(c, kNodeObject);
  a->n = c;
  a->parent = n;
  a->i = i;
  return true;
}

int Tree::cmp(const uint8_t* ka, uint32_t ra, const uint8_t* kb, uint32_t rb) const {
  int c = std::memcmp(ka, kb, sh_.keyLen);
  if (c) return c;
  if (ra == rb) return 0;
  bool less = sh_.desc ? ra > rb : ra < rb;
  return less ? -1 : 1;
}

void Tree::setRoot(Node* n) {
  n->root = true;
  st_->touch(n);
  if (*root_ != n->off) {
    *root_ = n->off;
    if (rootChanged_) *rootChanged_ = true;
  }
}

bool Tree::directoryValid() const {
  const unsigned long long gen = st_->generation();
  return gen && dir_.valid && dir_.gen == gen && dir_.version == version_ && dir_.root == *root_;
}

bool Tree::useDirectory() {
  if (directoryValid()) return true;
  if (!st_->generation()) return false;
  dir_.valid = false;
  if (++lookups_ < std::max<size_t>(64, dirCost_)) return false;
  lookups_ = 0;
  buildDirectory();
  return dir_.valid;
}

void Tree::buildDirectory() {
  Directory& d = dir_;
  d = Directory();
  std::vector<Node*> level, below;
  Node* r = rootPage();
  if (!r || r->leaf || !r->root) return;
  level.push_back(r);
  size_t read = 1;
  const size_t limit = st_->pageCount() + 1;
  // down to the interior level whose children are leaves (every leaf sits at one depth)
  for (unsigned depth = 0;; ++depth) {
    if (depth > kMaxDepth || read > limit) return;
    Node* c = level[0]->n() ? child(level[0], 0) : nullptr;
    if (!c) return;
    if (c->leaf) break;
    below.clear();
    for (Node* n : level) {
      if (n->leaf || n->n() == 0) return;
      for (unsigned i = 0; i < n->n(); ++i) {
        Node* k = child(n, i);
        if (!k || k->leaf || k->root) return;  // damage or uneven depth: lookups walk instead
        below.push_back(k);
      }
    }
    read += below.size();
    level.swap(below);
  }
  const unsigned kl = sh_.keyLen;
  for (Node* n : level) {
    if (n->leaf || n->n() == 0) return;
    // in order across the pages of the level too, or the search below would go astray
    if (!d.recs.empty() && cmp(d.keys.data() + d.keys.size() - kl, d.recs.back(), n->key(0), n->recs[0]) >= 0) {
      fail("interior keys out of order across pages");
      return;
    }
    d.keys.insert(d.keys.end(), n->keys.begin(), n->keys.end());
    d.recs.insert(d.recs.end(), n->recs.begin(), n->recs.end());
    d.leaves.insert(d.leaves.end(), n->kids.begin(), n->kids.end());
  }
  d.heads.resize(d.leaves.size());
  for (size_t j = 0; j < d.heads.size(); ++j) d.heads[j] = keyWord(d.keys.data() + j * kl, 0, kl);
  d.nodes.assign(d.leaves.size(), nullptr);
  d.leafKeys.assign(d.leaves.size(), nullptr);
  d.leafKeyBytes.assign(d.leaves.size(), 0);
  d.gen = st_->generation();
  d.version = version_;
  d.root = *root_;
  d.valid = d.gen != 0;
  dirCost_ = read;
}

bool Tree::after(const uint8_t* k, uint32_t r, const uint8_t* key, unsigned len, uint32_t rec, bool useRec,
                 bool upper) const {
  const int c = std::memcmp(k, key, len);
  if (upper) return c > 0;
  if (c || !useRec) return c >= 0;
  return r == rec || (sh_.desc ? r < rec : r > rec);
}

unsigned Tree::directoryFind(const uint8_t* key, unsigned len, uint32_t rec, bool useRec, bool upper) const {
  const Directory& d = dir_;
  const unsigned kl = sh_.keyLen;
  // most steps are decided by the first bytes alone, compared as one number
  const unsigned m = std::min(len, 8u);
  const uint64_t mask = m ? ~0ull << (64 - 8 * m) : 0;
  const uint64_t q = keyWord(key, 0, m) & mask;
  return firstWhere(static_cast<unsigned>(d.leaves.size()), [&](unsigned j) {
    const uint64_t h = d.heads[j] & mask;
    if (h != q) return h > q;
    return after(d.keys.data() + static_cast<size_t>(j) * kl, d.recs[j], key, len, rec, useRec, upper);
  });
}

int Tree::descend(const uint8_t* key, unsigned len, uint32_t rec, bool withRec, bool upper,
                  std::vector<Step>* path, Node** leafOut) {
  const unsigned kl = sh_.keyLen;
  const bool useRec = withRec && len == kl;
  auto afterAt = [&](const Node* n, unsigned i) { return after(n->key(i), n->recs[i], key, len, rec, useRec, upper); };
  if (!path && useDirectory()) {
    Directory& d = dir_;
    const unsigned i = directoryFind(key, len, rec, useRec, upper);
    if (i == d.leaves.size()) return 1;  // beyond every entry
    Node* leaf = d.nodes[i];
    if (leaf) {
      // unchanged since it was reached (the directory is valid): its object and its keys are
      // fetched at once, without waiting for the one to learn where the other lies
      fetchAhead(leaf, kNodeObject);
      fetchAhead(d.leafKeys[i], d.leafKeyBytes[i]);
    } else {
      leaf = fetch(d.leaves[i]);
      if (!leaf) return -1;
      if (!leaf->leaf || leaf->root) return fail("leaf level holds an interior page");
      if (!leaf->checked) {
        // against the level above, as child() checks a page: its last entry the directory's,
        // its first above the one before, and its links the leaves beside it
        const size_t kl = sh_.keyLen;
        if (leaf->n() == 0) return fail("empty page below an interior page");
        const unsigned last = leaf->n() - 1;
        if (cmp(leaf->key(last), leaf->recs[last], d.keys.data() + i * kl, d.recs[i]) > 0)
          return fail("child's last entry above the interior entry");
        if (i > 0 && cmp(leaf->key(0), leaf->recs[0], d.keys.data() + (i - 1) * kl, d.recs[i - 1]) <= 0)
          return fail("child's first entry not above the entry before it");
        if (leaf->left != (i > 0 ? d.leaves[i - 1] : kNone) || leaf->right != (i + 1 < d.leaves.size() ? d.leaves[i + 1] : kNone))
          return fail("leaf links disagree with the level above");
        leaf->checked = true;
      }
      d.nodes[i] = leaf;
      d.leafKeys[i] = leaf->keys.data();
      d.leafKeyBytes[i] = leaf->keys.size();
      warm(leaf);
    }
    *leafOut = leaf;
    return 0;
  }
  Node* n = rootPage();
  if (!n) return -1;
  if (!n->root) return fail("root page without its root mark");
  for (unsigned depth = 0; !n->leaf; ++depth) {
    if (depth > kMaxDepth) return fail("tree deeper than possible (loop)");
    if (n->n() == 0) return fail("empty interior page");
    unsigned i = firstWhere(n->n(), [&](unsigned j) { return afterAt(n, j); });
    if (i == n->n()) {
      if (!path) return 1;  // beyond every entry
      i = n->n() - 1;       // insert: the last subtree takes it
    } else if (path && i > 0 && useRec) {
      // A key in the gap before subtree i goes at the end of subtree i - 1, so that keys
      // added in order fill pages instead of splitting each one.
      Node* c = child(n, i);
      if (!c) return -1;
      const bool first = c->leaf && c->n() && c->recs[0] == rec && std::memcmp(c->key(0), key, kl) == 0;
      if (c->leaf && c->n() && (!afterAt(c, 0) || first)) {
        // not in the gap (or the entry itself begins subtree i): belongs inside subtree i
      } else if (c->leaf && c->n()) {
        --i;
      }
    }
    if (path) path->push_back({n, i});
    Node* c = child(n, i);
    if (!c) return -1;
    if (c->root) return fail("child page with the root mark (loop)");
    n = c;
  }
  *leafOut = n;
  return 0;
}

void Tree::fixMax(std::vector<Step>& path, Node* n) {
  for (size_t lv = path.size(); lv-- > 0 && n->n();) {
    Node* p = path[lv].node;
    unsigned ci = path[lv].child;
    const unsigned last = n->n() - 1;
    if (std::memcmp(p->key(ci), n->key(last), sh_.keyLen) == 0 && p->recs[ci] == n->recs[last])
      return;
    std::memcpy(p->key(ci), n->key(last), sh_.keyLen);
    p->recs[ci] = n->recs[last];
    changedFrom(p, ci);
    st_->touch(p);
    if (ci + 1 != p->n()) return;
    n = p;
  }
}

int Tree::insert(const uint8_t* key, uint32_t rec) {
  if (broken_) return fail("tree found damaged before");
  ++version_;
  lookups_ = 0;
  std::vector<Step>& path = path_;
  path.clear();
  Node* leaf = nullptr;
  int rc = descend(key, sh_.keyLen, rec, true, false, &path, &leaf);
  if (rc) return rc < 0 ? rc : -1;
  unsigned p = firstWhere(leaf->n(), [&](unsigned j) {
    return cmp(leaf->key(j), leaf->recs[j], key, rec) >= 0;
  });
  if (p < leaf->n() && cmp(leaf->key(p), leaf->recs[p], key, rec) == 0) return 1;
  // size bookkeeping: the new entry's stored bytes and the change for its successor
  const uint8_t* prevKey = p ? leaf->key(p - 1) : nullptr;
  unsigned delta = storedLen(prevKey, key, sh_.keyLen, sh_.pad);
  unsigned oldNext = 0, newNext = 0;
  if (p < leaf->n()) {
    oldNext = storedLen(prevKey, leaf->key(p), sh_.keyLen, sh_.pad);
    newNext = storedLen(key, leaf->key(p), sh_.keyLen, sh_.pad);
  }
  if (kLeafHead + (leaf->n() + 1) * entryBytes(sh_.keyLen, std::max(rec, leaf->maxRec)) + leaf->stored + delta +
          newNext - oldNext > kPage) {
    // a split rewrites the right siblings' links of the pages that split: seen right before any
    // page changes
    if ((rc = checkRightLink(leaf)) < 0) return rc;
    for (size_t lv = path.size(); lv-- > 0 && path[lv].node->n() >= interiorCapacity(sh_.keyLen);)
      if ((rc = checkRightLink(path[lv].node)) < 0) return rc;
  }
  insertEntry(leaf, p, key, rec, 0);
  leaf->stored = leaf->stored + delta + newNext - oldNext;
  if (rec > leaf->maxRec) leaf->maxRec = rec;
  const bool atEnd = p + 1 == leaf->n();
  if (fits(leaf)) {
    st_->touch(leaf);
    if (atEnd) fixMax(path, leaf);
    return 0;
  }
  Node* r = st_->create(sh_, true);
  if (!r) return -1;
  unsigned s = atEnd ? leaf->n() - 1 : leaf->n() / 2;
  moveTail(leaf, s, r);
  leafRecount(leaf, sh_.pad);
  leafRecount(r, sh_.pad);
  return splitInto(path, leaf, r);
}

// l has just been split, r (new, holding l's upper entries) goes right after it
int Tree::splitInto(std::vector<Step>& path, Node* l, Node* r) {
  r->left = l->off;
  r->right = l->right;
  if (l->right != kNone) {
    Node* o = fetch(l->right);
    if (!o) return -1;
    if (o->left != l->off) return fail("sibling links disagree");
    o->left = r->off;
    st_->touch(o);
  }
  l->right = r->off;
  st_->touch(l);
  st_->touch(r);
  const unsigned kl = sh_.keyLen;
  if (path.empty()) {
    Node* root = st_->create(sh_, false);
    if (!root) return -1;
    l->root = false;
    st_->touch(l);
    insertEntry(root, 0, l->key(l->n() - 1), l->recs[l->n() - 1], l->off, l);
    insertEntry(root, 1, r->key(r->n() - 1), r->recs[r->n() - 1], r->off, r);
    setRoot(root);
    return 0;
  }
  Node* p = path.back().node;
  unsigned ci = path.back().child;
  path.pop_back();
  std::memcpy(p->key(ci), l->key(l->n() - 1), kl);
  p->recs[ci] = l->recs[l->n() - 1];
  changedFrom(p, ci);
  insertEntry(p, ci + 1, r->key(r->n() - 1), r->recs[r->n() - 1], r->off, r);
  const bool atEnd = ci + 2 == p->n();
  if (fits(p)) {
    st_->touch(p);
    if (atEnd) fixMax(path, p);
    return 0;
  }
  Node* q = st_->create(sh_, false);
  if (!q) return -1;
  moveTail(p, atEnd ? p->n() - 1 : p->n() / 2, q);
  return splitInto(path, p, q);
}

int Tree::remove(const uint8_t* key, uint32_t rec) {
  if (broken_) return fail("tree found damaged before");
  ++version_;
  lookups_ = 0;
  std::vector<Step>& path = path_;
  path.clear();
  Node* leaf = nullptr;
  // exact descent: no gap rule, nothing beyond the last entry
  const unsigned kl = sh_.keyLen;
  Node* n = rootPage();
  if (!n) return -1;
  for (unsigned depth = 0; !n->leaf; ++depth) {
    if (depth > kMaxDepth) return fail("tree deeper than possible (loop)");
    if (n->n() == 0) return fail("empty interior page");
    unsigned i = firstWhere(n->n(), [&](unsigned j) { return cmp(n->key(j), n->recs[j], key, rec) >= 0; });
    if (i == n->n()) return 1;
    path.push_back({n, i});
    Node* c = child(n, i);
    if (!c) return -1;
    if (c->root) return fail("child page with the root mark (loop)");
    n = c;
  }
  leaf = n;
  unsigned p = firstWhere(leaf->n(), [&](unsigned j) { return cmp(leaf->key(j), leaf->recs[j], key, rec) >= 0; });
  if (p == leaf->n() || cmp(leaf->key(p), leaf->recs[p], key, rec) != 0) return 1;
  if (leaf->n() == 1 && !leaf->root) {
    // the page goes out of its level: its siblings' links are rewritten, seen right first
    if (int rc = checkRightLink(leaf); rc < 0) return rc;
    if (leaf->left != kNone) {
      Node* l = fetch(leaf->left);
      if (!l) return -1;
      if (l->right != leaf->off) return fail("sibling links disagree");
    }
  }
  const uint8_t* prevKey = p ? leaf->key(p - 1) : nullptr;
  unsigned mine = storedLen(prevKey, leaf->key(p), kl, sh_.pad);
  unsigned oldNext = 0, newNext = 0;
  if (p + 1 < leaf->n()) {
    oldNext = storedLen(leaf->key(p), leaf->key(p + 1), kl, sh_.pad);
    newNext = storedLen(prevKey, leaf->key(p + 1), kl, sh_.pad);
  }
  const bool wasLast = p + 1 == leaf->n();
  const bool wasMax = rec == leaf->maxRec;
  eraseEntry(leaf, p);
  leaf->stored = leaf->stored - mine - oldNext + newNext;
  if (wasMax) {
    leaf->maxRec = 0;
    for (uint32_t r : leaf->recs) leaf->maxRec = r > leaf->maxRec ? r : leaf->maxRec;
  }
  st_->touch(leaf);
  if (leaf->n() == 0 && !leaf->root) return unlink(path, leaf);
  if (wasLast) fixMax(path, leaf);
  return 0;
}

// n (not the root) has become empty: take it out of its level and its parent
int Tree::unlink(std::vector<Step>& path, Node* n) {
  Node* l = n->left != kNone ? fetch(n->left) : nullptr;
  if (n->left != kNone && !l) return -1;
  Node* r = n->right != kNone ? fetch(n->right) : nullptr;
  if (n->right != kNone && !r) return -1;
  if ((l && l->right != n->off) || (r && r->left != n->off)) return fail("sibling links disagree");
  if (l) {
    l->right = n->right;
    st_->touch(l);
  }
  if (r) {
    r->left = n->left;
    st_->touch(r);
  }
  st_->drop(n);
  if (path.empty()) return 0;
  Node* p = path.back().node;
  unsigned ci = path.back().child;
  path.pop_back();
  eraseEntry(p, ci);
  st_->touch(p);
  if (p->n() == 0) {
    if (!p->root) return unlink(path, p);
    p->leaf = true;  // every entry gone: the root becomes an empty leaf
    p->kids.clear();
    p->clean = 0;
    leafRecount(p, sh_.pad);
    st_->touch(p);
    return 0;
  }
  if (ci == p->n()) fixMax(path, p);
  if (p->root) return collapseRoot(p);
  return 0;
}

int Tree::collapseRoot(Node* root) {
  for (unsigned guard = 0; !root->leaf && root->n() == 1; ++guard) {
    if (guard > kMaxDepth) return fail("tree deeper than possible (loop)");
    Node* c = child(root, 0);
    if (!c) return -1;
    c->left = c->right = kNone;
    setRoot(c);
    st_->drop(root);
    root = c;
  }
  return 0;
}

int Tree::lowerBound(const uint8_t* key, unsigned len, uint32_t rec, bool withRec, Pos* p) {
  if (broken_) return fail("tree found damaged before");
  Node* leaf = nullptr;
  int rc = descend(key, len, rec, withRec, false, nullptr, &leaf);
  if (rc) return rc;
  const bool useRec = withRec && len == sh_.keyLen;
  unsigned i = firstWhere(leaf->n(), [&](unsigned j) {
    int c = std::memcmp(leaf->key(j), key, len);
    if (c || !useRec) return c >= 0;
    uint32_t r = leaf->recs[j];
    return r == rec || (sh_.desc ? r < rec : r > rec);
  });
  if (i < leaf->n()) {
    *p = {leaf->off, i};
    leafNode_ = leaf;
    leafGen_ = st_->generation();
    return 0;
  }
  if (leaf->n() == 0) {
    // only an empty root is empty: no entry at all
    return 1;
  }
  Pos q{leaf->off, leaf->n() - 1};
  rc = next(&q);
  if (rc == 0) *p = q;
  return rc;
}

int Tree::seek(const uint8_t* key, unsigned len, Pos* p, uint32_t* rec, bool* equal) {
  if (broken_) return fail("tree found damaged before");
  if (len > sh_.keyLen) len = sh_.keyLen;
  if (directoryValid()) {
    const unsigned i = directoryFind(key, len, 0, false, false);
    if (i == dir_.leaves.size()) return 1;  // beyond every entry
    const uint8_t* img = dir_.nodes[i] ? nullptr : st_->image(dir_.leaves[i]);
    LeafHit hit;
    const char* why = nullptr;
    // Found in this leaf: done. Past its entries (which the directory rules out) or not valid:
    // the leaf is loaded below, which reports what is wrong with it.
    if (img && scanLeaf(img, sh_.keyLen, sh_.pad, key, len, &hit, &why) == 0) {
      *p = {dir_.leaves[i], hit.at};
      *rec = hit.rec;
      *equal = hit.equal;
      return 0;
    }
  }
  int rc = lowerBound(key, len, 0, false, p);
  return rc ? rc : entryAt(*p, key, len, rec, equal);
}

int Tree::entryAt(const Pos& p, const uint8_t* key, unsigned len, uint32_t* rec, bool* equal) {
  const Node* n = leafAt(p);
  if (!n || p.i >= n->n()) return -1;
  *rec = n->recs[p.i];
  *equal = std::memcmp(n->key(p.i), key, len) == 0;
  return 0;
}

int Tree::upperBound(const uint8_t* key, unsigned len, Pos* p) {
  if (broken_) return fail("tree found damaged before");
  Node* leaf = nullptr;
  int rc = descend(key, len, 0, false, true, nullptr, &leaf);
  if (rc) return rc;
  unsigned i = firstWhere(leaf->n(), [&](unsigned j) { return std::memcmp(leaf->key(j), key, len) > 0; });
  if (i < leaf->n()) {
    *p = {leaf->off, i};
    return 0;
  }
  if (leaf->n() == 0) return 1;
  Pos q{leaf->off, leaf->n() - 1};
  rc = next(&q);
  if (rc == 0) *p = q;
  return rc;
}

int Tree::first(Pos* p) {
  if (broken_) return fail("tree found damaged before");
  Node* n = nullptr;
  if (int rc = edge(false, &n); rc < 0) return rc;
  if (n->n()) {
    *p = {n->off, 0};
    return 0;
  }
  Pos q{n->off, 0};
  int rc = next(&q);
  if (rc == 0) *p = q;
  return rc;
}

int Tree::last(Pos* p) {
  if (broken_) return fail("tree found damaged before");
  Node* n = nullptr;
  if (int rc = edge(true, &n); rc < 0) return rc;
  if (n->n()) {
    *p = {n->off, n->n() - 1};
    return 0;
  }
  Pos q{n->off, 0};
  int rc = prev(&q);
  if (rc == 0) *p = q;
  return rc;
}

int Tree::next(Pos* p) {
  if (broken_) return fail("tree found damaged before");
  Node* n = page(p->leaf);
  if (!n) return -1;
  if (p->i + 1 < n->n()) {
    ++p->i;
    return 0;
  }
  Node* cur = n;
  const unsigned limit = st_->pageCount() + 1;
  for (unsigned steps = 0; cur->right != kNone; ++steps) {
    if (steps > limit) return fail("leaf chain loops");
    Node* r = page(cur->right);
    if (!r) return -1;
    if (!r->leaf || r->root) return fail("leaf chain reaches an interior page");
    if (r->left != cur->off) return fail("leaf links disagree");
    if (r->n()) {
      if (n->n() && cmp(n->key(n->n() - 1), n->recs[n->n() - 1], r->key(0), r->recs[0]) >= 0)
        return fail("leaf keys out of order");
      *p = {r->off, 0};
      return 0;
    }
    cur = r;
  }
  // the chain ends at the tree's last leaf: a damaged link would end a walk early
  Node* end = nullptr;
  if (int rc = edge(true, &end); rc < 0) return rc;
  if (end->off != cur->off) return fail("leaf chain ends before the last leaf");
  return 1;
}

int Tree::prev(Pos* p) {
  if (broken_) return fail("tree found damaged before");
  Node* n = page(p->leaf);
  if (!n) return -1;
  if (p->i > 0 && p->i <= n->n()) {
    --p->i;
    return 0;
  }
  Node* cur = n;
  const unsigned limit = st_->pageCount() + 1;
  for (unsigned steps = 0; cur->left != kNone; ++steps) {
    if (steps > limit) return fail("leaf chain loops");
    Node* l = page(cur->left);
    if (!l) return -1;
    if (!l->leaf || l->root) return fail("leaf chain reaches an interior page");
    if (l->right != cur->off) return fail("leaf links disagree");
    if (l->n()) {
      if (n->n() && cmp(l->key(l->n() - 1), l->recs[l->n() - 1], n->key(0), n->recs[0]) >= 0)
        return fail("leaf keys out of order");
      *p = {l->off, l->n() - 1};
      return 0;
    }
    cur = l;
  }
  // and at the first leaf going back
  Node* end = nullptr;
  if (int rc = edge(false, &end); rc < 0) return rc;
  if (end->off != cur->off) return fail("leaf chain ends before the first leaf");
  return 1;
}

int Tree::fraction(const Pos& p, double* out) {
  if (broken_) return fail("tree found damaged before");
  // descend towards the entry at p, taking each level's share
  Node* leaf = fetch(p.leaf);
  if (!leaf || p.i >= leaf->n()) return -1;
  const uint8_t* key = leaf->key(p.i);
  uint32_t rec = leaf->recs[p.i];
  std::vector<std::pair<unsigned, unsigned>> shares;
  Node* n = rootPage();
  for (unsigned depth = 0; n && !n->leaf; ++depth) {
    if (depth > kMaxDepth || n->n() == 0) return fail("tree deeper than possible (loop)");
    unsigned i = firstWhere(n->n(), [&](unsigned j) { return cmp(n->key(j), n->recs[j], key, rec) >= 0; });
    if (i == n->n()) i = n->n() - 1;
    shares.push_back({i, n->n()});
    n = child(n, i);
  }
  if (!n) return -1;
  double f = n->n() > 1 ? static_cast<double>(p.i) / (n->n() - 1) : 0.0;
  if (n->off != p.leaf) f = 0.0;
  for (size_t k = shares.size(); k-- > 0;) f = (shares[k].first + f) / shares[k].second;
  *out = f;
  return 0;
}

int Tree::atFraction(double f, Pos* p) {
  if (broken_) return fail("tree found damaged before");
  if (f < 0) f = 0;
  if (f > 1) f = 1;
  Node* n = rootPage();
  for (unsigned depth = 0; n && !n->leaf; ++depth) {
    if (depth > kMaxDepth || n->n() == 0) return fail("tree deeper than possible (loop)");
    double x = f * n->n();
    unsigned i = static_cast<unsigned>(x);
    if (i >= n->n()) i = n->n() - 1;
    f = x - i;
    if (f > 1) f = 1;
    n = child(n, i);
  }
  if (!n) return -1;
  if (n->n() == 0) return first(p);
  unsigned i = static_cast<unsigned>(f * (n->n() - 1) + 0.5);
  *p = {n->off, i < n->n() ? i : n->n() - 1};
  return 0;
}

int Tree::walk(std::vector<uint8_t>* keys, std::vector<uint32_t>* recs) {
  keys->clear();
  recs->clear();
  Pos p;
  int rc = first(&p);
  while (rc == 0) {
    Node* n = fetch(p.leaf);
    if (!n) return -1;
    keys->insert(keys->end(), n->key(p.i), n->key(p.i) + sh_.keyLen);
    recs->push_back(n->recs[p.i]);
    if (recs->size() > static_cast<size_t>(st_->pageCount() + 1) * kPage)
      return fail("leaf chain loops");
    rc = next(&p);
  }
  return rc < 0 ? rc : 0;
}

void buildTree(const uint8_t* keys, const uint32_t* recs, size_t n, unsigned keyLen, uint8_t pad,
               uint32_t base, Built* out, const uint32_t* order) {
  auto at = [&](size_t i) { return order ? order[i] : i; };
  auto K = [&](size_t i) { return keys + static_cast<size_t>(at(i)) * keyLen; };
  auto R = [&](size_t i) { return recs[at(i)]; };
  out->pages.clear();
  struct Group {
    size_t from, count;
  };
  std::vector<Group> leaves;
  size_t i = 0;
  while (i < n || leaves.empty()) {
    size_t from = i;
    unsigned stored = 0;
    uint32_t maxRec = 0;
    while (i < n) {
      unsigned add = storedLen(i > from ? K(i - 1) : nullptr, K(i), keyLen, pad);
      uint32_t mr = R(i) > maxRec ? R(i) : maxRec;
      size_t cnt = i - from + 1;
      if (cnt > 1 && kLeafHead + cnt * entryBytes(keyLen, mr) + stored + add > kPage) break;
      stored += add;
      maxRec = mr;
      ++i;
    }
    leaves.push_back({from, i - from});
    if (n == 0) break;
  }
  // level by level: the pages of a level, and for each its greatest entry
  struct Ref {
    const uint8_t* key;
    uint32_t rec;
    uint32_t off;
  };
  std::vector<Ref> level;
  level.reserve(leaves.size());
  out->pages.reserve((leaves.size() + leaves.size() / 4 + 2) * kPage);
  uint32_t nextOff = base;
  auto emit = [&](Node& node) {
    size_t pos = out->pages.size();
    out->pages.resize(pos + kPage);
    encodeNode(node, pad, out->pages.data() + pos);
  };
  Node node;
  node.keyLen = keyLen;
  static const uint8_t zeroKey[kMaxKey] = {};
  for (size_t g = 0; g < leaves.size(); ++g) {
    node.leaf = true;
    node.root = leaves.size() == 1;
    node.off = nextOff;
    node.left = g ? nextOff - kPage : kNone;
    node.right = g + 1 < leaves.size() ? nextOff + kPage : kNone;
    node.clean = 0;  // a new page each time
    node.keys.resize(leaves[g].count * keyLen);
    node.recs.resize(leaves[g].count);
    for (size_t e = 0; e < leaves[g].count; ++e) {
      std::memcpy(node.keys.data() + e * keyLen, K(leaves[g].from + e), keyLen);
      node.recs[e] = R(leaves[g].from + e);
    }
    node.maxRec = 0;  // the encoder needs only the greatest record number
    for (uint32_t r : node.recs) node.maxRec = r > node.maxRec ? r : node.maxRec;
    emit(node);
    size_t lastE = leaves[g].from + (leaves[g].count ? leaves[g].count - 1 : 0);
    level.push_back({leaves[g].count ? K(lastE) : zeroKey, leaves[g].count ? R(lastE) : 0, nextOff});
    nextOff += kPage;
  }
  const unsigned cap = interiorCapacity(keyLen);
  while (level.size() > 1) {
    std::vector<Ref> up;
    size_t groups = (level.size() + cap - 1) / cap;
    for (size_t g = 0; g < groups; ++g) {
      size_t from = g * cap, to = from + cap < level.size() ? from + cap : level.size();
      node.leaf = false;
      node.root = groups == 1;
      node.off = nextOff;
      node.left = g ? nextOff - kPage : kNone;
      node.right = g + 1 < groups ? nextOff + kPage : kNone;
      node.keys.clear();
      node.recs.clear();
      node.kids.clear();
      for (size_t k = from; k < to; ++k) {
        node.keys.insert(node.keys.end(), level[k].key, level[k].key + keyLen);
        node.recs.push_back(level[k].rec);
        node.kids.push_back(level[k].off);
      }
      emit(node);
      up.push_back({level[to - 1].key, level[to - 1].rec, nextOff});
      nextOff += kPage;
    }
    level.swap(up);
  }
  out->root = level[0].off;
}

}  // namespace xb_cdx
