// One B-tree of a compact index: a tag, the tag directory, or the companion tree of a unique
// tag. Pages come from a Store (the index file's page cache, or a test's memory file).
//
// Invariants of a tree that this code keeps (and checks while it reads):
//   T1  Entries are in storage order: key bytes unsigned, then record number ascending (for a
//       descending tree: descending). No entry occurs twice.
//   T2  An interior entry holds the greatest entry of its child's subtree.
//   T3  Leaves are linked left and right in storage order; only the root may be empty.
//   T4  The root page has the root bit; no other page has it.
// insert() and remove() keep T1..T4, splitting a full page (a page that grows at its end
// splits there, so that entries added in order fill their pages) and unlinking pages that
// become empty. Damage found on the way (a page that does not decode, a loop, a page claimed
// by two trees, keys out of order within a page or across the leaves a walk crosses, an interior
// entry that is not its child's last, sibling links that do not agree, a walk that ends before
// the tree's last leaf, a record number beyond the table's count) is reported through
// Store::damaged and ends the call with its negative result; nothing loops or reads outside a
// page. From then on the tree is broken() until it is bound again (a re-index): its owner
// refuses every change through it, so nothing is written over the damage.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/xbase/cdx_page.h"

namespace xb_cdx {

struct Shape {
  unsigned keyLen = 0;
  uint8_t pad = ' ';
  bool desc = false;  // equal keys stored with record numbers descending
  int owner = 0;      // distinct for each tree of one file
};

class Store {
 public:
  virtual ~Store() = default;
  // the decoded page at off for a tree of this shape; nullptr when damaged (reported)
  virtual Node* load(uint32_t off, const Shape& s) = 0;
  virtual Node* create(const Shape& s, bool leaf) = 0;
  virtual void touch(Node* n) = 0;  // the page changed
  virtual void drop(Node* n) = 0;   // the page is no longer part of the tree
  virtual int damaged(const char* why) = 0;  // reports, gives the negative result
  // A read that runs on what the store holds alone (no lock): a page it cannot give, or what
  // looks like damage, only ends that read, which runs again where it is checked for real.
  virtual bool tentative() const { return false; }
  virtual unsigned pageCount() = 0;          // pages the file can hold (bounds every walk)
  // The greatest record number an entry of a tree of this shape may hold (the table's record
  // count, where the store knows it and nothing can add records unseen); 0: not known.
  virtual uint32_t records(const Shape&) { return 0; }
  // Changes whenever a page object may have been freed; while it stays the same a tree may keep
  // its root's object between calls. 0 (the default): keep nothing.
  virtual unsigned long long generation() { return 0; }
  // The stored bytes of the page at off while no object of it is held, so that they are the
  // page as it stands; nullptr otherwise (the page is then loaded). The bytes stay valid until
  // the store next changes. nullptr (the default): every page is loaded.
  virtual const uint8_t* image(uint32_t) { return nullptr; }
};

struct Pos {
  uint32_t leaf = 0;  // 0: no position
  unsigned i = 0;
};

class Tree {
 public:
  void bind(Store* st, const Shape& sh, uint32_t* root, bool* rootChanged) {
    st_ = st;
    sh_ = sh;
    root_ = root;
    rootChanged_ = rootChanged;
    rootNode_ = leafNode_ = nullptr;
    dir_.valid = false;
    ++version_;
    broken_ = false;
  }
  const Shape& shape() const { return sh_; }
  // damage was found in it since it was bound: no change may go through it
  bool broken() const { return broken_; }

  int insert(const uint8_t* key, uint32_t rec);  // 0 added, 1 already there, < 0 error
  int remove(const uint8_t* key, uint32_t rec);  // 0 removed, 1 not there, < 0 error

  // Storage-order positions. Each gives 0 with *p set, 1 when there is no such entry, < 0 error.
  // lowerBound: the first entry not below (key[0..len), rec); the record number counts only when
  // withRec and len is the key length. upperBound: the first entry whose first len key bytes
  // are above key.
  int lowerBound(const uint8_t* key, unsigned len, uint32_t rec, bool withRec, Pos* p);
  int upperBound(const uint8_t* key, unsigned len, Pos* p);
  // lowerBound(key, len, 0, false, p), with the entry's record number and whether its first len
  // bytes are key's. A leaf not yet loaded is read in its stored form, without loading it.
  int seek(const uint8_t* key, unsigned len, Pos* p, uint32_t* rec, bool* equal);
  // the record number of the entry at p, and whether its first len bytes are key's: 0, or -1
  int entryAt(const Pos& p, const uint8_t* key, unsigned len, uint32_t* rec, bool* equal);
  int first(Pos* p);
  int last(Pos* p);
  int next(Pos* p);  // 0 moved, 1 no further entry (p unchanged), < 0 error
  int prev(Pos* p);
  Node* leafAt(const Pos& p) { return page(p.leaf); }

  // 1-based rank fraction helpers for position: the path fractions of p, and the entry at a
  // fraction (0..1) of the tree
  int fraction(const Pos& p, double* out);
  int atFraction(double f, Pos* p);

  // every entry in storage order (tests and re-index checks)
  int walk(std::vector<uint8_t>* keys, std::vector<uint32_t>* recs);

  // A look ahead along the pages that insert(key, rec) or remove(key, rec) is about to reach,
  // reading only and asking memory for each page before it is read. Each step does one thing
  // that then waits for memory (a page's object, or its arrays), so that a caller taking turns
  // over the ahead of several trees waits for all their pages at once instead of one after
  // another. What an insert or remove does never depends on it.
  struct Ahead {
    Node* n = nullptr;       // nullptr: done
    Node* parent = nullptr;  // n is its child i, not yet checked
    unsigned i = 0;
    unsigned depth = 0;
    const uint8_t* key = nullptr;
    uint32_t rec = 0;
  };
  void aheadStart(Ahead* a, const uint8_t* key, uint32_t rec);
  bool aheadStep(Ahead* a);  // false: done (a->n the leaf reached, or nullptr)

 private:
  struct Step {
    Node* node;
    unsigned child;
  };
  Node* child(Node* n, unsigned i);
  Node* rootPage();
  Node* page(uint32_t off);  // a leaf by offset: the last one reached is kept (as the root is)
  Node* fetch(uint32_t off);  // the store's page, checked once against the record count
  int fail(const char* why);  // reports damage: the tree is broken from now on
  // n reached through entry i of parent: not empty, its last entry that entry (T2), its first
  // above the entry before (0, or fail's result)
  int checkChild(const Node* parent, unsigned i, const Node* n);
  int checkRightLink(const Node* n);  // n's right sibling names n as its left
  // the leaf at the left or right end of the tree, down its first or last children
  int edge(bool right, Node** leaf);
  int cmp(const uint8_t* ka, uint32_t ra, const uint8_t* kb, uint32_t rb) const;
  // whether entry (k, r) comes at or after the place descend looks for (upper: after every key
  // whose first len bytes are key's; useRec: the record number counts)
  bool after(const uint8_t* k, uint32_t r, const uint8_t* key, unsigned len, uint32_t rec, bool useRec,
             bool upper) const;
  int descend(const uint8_t* key, unsigned len, uint32_t rec, bool withRec, bool upper,
              std::vector<Step>* path, Node** leaf);
  void fixMax(std::vector<Step>& path, Node* n);
  int splitInto(std::vector<Step>& path, Node* l, Node* r);
  int unlink(std::vector<Step>& path, Node* n);
  int collapseRoot(Node* root);
  void setRoot(Node* n);

  Store* st_ = nullptr;
  Shape sh_;
  bool broken_ = false;
  uint32_t* root_ = nullptr;
  bool* rootChanged_ = nullptr;
  std::vector<Step> path_;  // insert and remove: the descent, kept to spare an allocation per call
  Node* rootNode_ = nullptr;  // the root's object while the store's generation is rootGen_
  unsigned long long rootGen_ = 0;
  Node* leafNode_ = nullptr;
  unsigned long long leafGen_ = 0;

  // Lookup directory: the entries of the lowest interior level (the greatest entry of every leaf,
  // in order, with the leaf), made once a tree has served enough lookups without a change, so
  // that a lookup searches one array instead of walking every interior level. Valid while the
  // tree is unchanged (version_) and the store keeps its pages (generation).
  struct Directory {
    std::vector<uint8_t> keys;
    std::vector<uint64_t> heads;  // each key's first 8 bytes as one big-endian number
    std::vector<uint32_t> recs;
    std::vector<uint32_t> leaves;
    std::vector<Node*> nodes;  // the leaf objects once reached, with their keys
    std::vector<const uint8_t*> leafKeys;
    std::vector<size_t> leafKeyBytes;
    unsigned long long gen = 0, version = 0;
    uint32_t root = 0;
    bool valid = false;
  };
  bool directoryValid() const;
  bool useDirectory();
  void buildDirectory();
  // the directory entry whose leaf holds the first entry not below the key, as descend compares
  unsigned directoryFind(const uint8_t* key, unsigned len, uint32_t rec, bool useRec, bool upper) const;
  Directory dir_;
  unsigned long long version_ = 1;  // raised by every change of the tree
  unsigned long long lookups_ = 0;  // lookups since the last change
  size_t dirCost_ = 0;              // interior pages read by the last build
};

// Bulk build of a tree from entries already in storage order: full leaves, then full interior
// levels, as pages numbered from base. Gives the pages and the root's offset. With order, entry
// i is keys/recs element order[i].
struct Built {
  std::vector<uint8_t> pages;
  uint32_t root = 0;
};
void buildTree(const uint8_t* keys, const uint32_t* recs, size_t n, unsigned keyLen, uint8_t pad,
               uint32_t base, Built* out, const uint32_t* order = nullptr);

}  // namespace xb_cdx
