// Pages of the FoxPro compact index (.CDX compound files and .IDX single-tag files): decoding
// and encoding of one 512-byte page, of a 1024-byte tag header, and of sortable number keys.
//
// Every page is addressed by its byte offset in the file. Integers are little-endian unless
// marked BE.
//
// Tag header (1024 bytes):
//   0   4  root page offset             12  2  key length (1..240)
//   4   4  free-page list (0: none)     14  1  options: 0x01 unique, 0x08 FOR filter,
//   8   4  change counter (BE)                  0x20 compact, 0x40 compound, 0x80 structural
//   15  1  signature                    16  4  "XBUC" when bytes 20..23 hold a companion
//   20  4  root of the companion tree of a unique tag (every key of the filtered records)
//   502 2  descending (1)               504 2  position, 506 2 length of the FOR text
//   508 2  position, 510 2 length of the key text (positions relative to byte 512; the key
//          text comes first, each text NUL-terminated, lengths include the NUL)
//
// Interior page: 0 attribute (2: 0 index, 1 root, 2 leaf, 3 root and leaf), 2 key count (2),
//   4 left sibling (4), 8 right sibling (4, kNone: none); from 12 entries of key (key length
//   bytes), record number (4, BE) and child offset (4, BE). An entry holds the greatest key
//   (and its record number) of the subtree below its child.
// Leaf page: the same 12 bytes, then free space (2), record-number mask (4), duplicate mask (1),
//   trailing mask (1), record-number bits (1), duplicate bits (1), trailing bits (1), bytes per
//   entry (1). Entries follow from byte 24; key texts are packed backwards from the page end.
//   Entry value v (bytes per entry, LE): record = v & mask; the duplicate and trailing counts
//   sit in the top bits (duplicate below trailing). Key = duplicate-count bytes of the previous
//   key, then (key length - duplicate - trailing) stored bytes, then trailing pad bytes (blank
//   for character keys, 0 for number and date keys). The first key of a page has no duplicate.
//
// Ordering inside one tree: keys as unsigned bytes, then record number (ascending; a
// descending tag stores its equal keys with the record numbers descending, so that read
// backwards they come in the order the records were added).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xb_cdx {

constexpr unsigned kPage = 512;
constexpr unsigned kHeader = 1024;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr unsigned kMaxKey = 240;
constexpr unsigned kLeafHead = 24;
constexpr unsigned kNodeHead = 12;

enum : uint8_t {
  optUnique = 0x01,
  optFor = 0x08,
  optCompact = 0x20,
  optCompound = 0x40,
  optStructural = 0x80,
};

struct TagHeader {
  uint32_t root = 0;
  uint32_t freeList = 0;
  uint32_t counter = 0;
  unsigned keyLen = 0;
  uint8_t options = 0;
  uint8_t signature = 1;
  bool descending = false;
  uint32_t companion = 0;  // 0: none
  // the counter as this engine last wrote it (bytes 24..31: "XBCN" and the counter): when it
  // differs from counter, another program changed the file since, and the companions (which
  // only this engine keeps) are stale; none: no mark there
  bool ownCounter = false;
  uint32_t counterCopy = 0;
  std::string keyText;
  std::string forText;
};

// A decoded page. keys holds n keys of keyLen bytes back to back.
struct Node {
  uint32_t off = 0;
  bool leaf = true;
  bool root = false;
  uint32_t left = kNone;
  uint32_t right = kNone;
  unsigned keyLen = 0;
  std::vector<uint8_t> keys;
  std::vector<uint32_t> recs;
  std::vector<uint32_t> kids;  // interior pages only
  std::vector<Node*> kidNodes; // the children once loaded (checked against kids before use)
  unsigned stored = 0;         // leaf: key bytes the encoded page stores
  uint32_t maxRec = 0;         // leaf: greatest record number
  int owner = -1;              // the tree the page belongs to
  uint8_t pad = ' ';           // trailing pad byte of its keys
  bool dirty = false;
  // Leading entries whose encoded form (entry and key bytes) is unchanged since the node was
  // last decoded from or encoded into its page: decodeNode and encodeNode set it to n(), and
  // every change lowers it (an insert or erase at i to at most i; a new node has 0). Mutable:
  // encoding a node is not a change of it.
  mutable unsigned clean = 0;
  // the tree that reached it has checked it against what it knows beyond the page (the table's
  // record count); decodeNode clears it
  bool checked = false;

  unsigned n() const { return static_cast<unsigned>(recs.size()); }
  const uint8_t* key(unsigned i) const { return keys.data() + static_cast<size_t>(i) * keyLen; }
  uint8_t* key(unsigned i) { return keys.data() + static_cast<size_t>(i) * keyLen; }
};

// how many leading bytes the len bytes at a and at b have in common
unsigned commonPrefix(const uint8_t* a, const uint8_t* b, unsigned len);
unsigned trailingPad(const uint8_t* k, unsigned len, uint8_t pad);
// key bytes stored for cur after prev (prev nullptr: the first of a page)
unsigned storedLen(const uint8_t* prev, const uint8_t* cur, unsigned keyLen, uint8_t pad);
unsigned entryBytes(unsigned keyLen, uint32_t maxRec);
// recomputes stored and maxRec of a leaf
void leafRecount(Node* n, uint8_t pad);
inline unsigned leafBytes(const Node& n) {
  return kLeafHead + n.n() * entryBytes(n.keyLen, n.maxRec) + n.stored;
}
inline unsigned interiorCapacity(unsigned keyLen) { return (kPage - kNodeHead) / (keyLen + 8); }

// false (with why) when the page does not hold a valid node for this key length: counts, masks
// and lengths beyond the page or the key, keys out of order (equal keys by rising record
// number, falling with desc), a record number 0, a leaf whose key bytes do not end where its free
// space says. Sets stored, maxRec (interior pages too) and clean (= n())
// on the way.
bool decodeNode(const uint8_t* page, unsigned keyLen, uint8_t pad, Node* out, const char** why, bool desc = false);
// Writes the whole page (every byte of it). pageHoldsImage: page holds this node's last image
// (the bytes it was decoded from or last encoded into), so a leaf keeps its first n.clean
// entries and their key bytes in place and encodes only the rest, when the image's entry
// layout is the one this encode chooses and its kept entries are in bounds and carry the same
// record numbers; otherwise (or when false) a full encode. Either way the bytes are the ones a
// full encode gives. A leaf must fit (leafBytes(n) <= kPage); one that does not gives a zeroed
// page. Sets n.clean = n.n().
void encodeNode(const Node& n, uint8_t pad, uint8_t* page, bool pageHoldsImage = false);

// The first entry of a plain leaf page (neither interior nor root) whose first len key bytes are
// not below key[0..len), found by reading the page's entries up to it and the one after it,
// without decoding the page into a node. 0: found (hit set; equal when those bytes are key's); 1:
// every entry is below it (hit->at the count); -1: the page is not such a leaf for this key
// length, or not valid as far as it was read (why, as decodeNode says it: counts and masks, an
// entry compared with key that sorts before the last one compared, the entry after the hit
// sorting before it, a hit without a record number). Entries it passes over unread are checked
// when the page is loaded.
struct LeafHit {
  unsigned at = 0;
  uint32_t rec = 0;
  bool equal = false;
};
int scanLeaf(const uint8_t* page, unsigned keyLen, uint8_t pad, const uint8_t* key, unsigned len,
             LeafHit* hit, const char** why);

// false (with why) for a key length out of range, a root page outside the file's pages, a
// descending flag other than 0 or 1
bool decodeHeader(const uint8_t* p, TagHeader* h, const char** why);
void encodeHeader(const TagHeader& h, uint8_t* p);

// FoxPro's sortable form of a double: big-endian, sign bit flipped for values >= 0, every bit
// inverted for negative values.
void encodeDouble(double v, uint8_t out[8]);
double decodeDouble(const uint8_t in[8]);

inline uint32_t getLE32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void putLE32(uint8_t* p, uint32_t v) {
  p[0] = v; p[1] = v >> 8; p[2] = v >> 16; p[3] = v >> 24;
}
inline uint32_t getBE32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
inline void putBE32(uint8_t* p, uint32_t v) {
  p[0] = v >> 24; p[1] = v >> 16; p[2] = v >> 8; p[3] = v;
}
inline unsigned getLE16(const uint8_t* p) { return p[0] | (p[1] << 8); }
// bytes [from, from + 8) of a key of len bytes as one big-endian number, zero past its end:
// numbers compare as the bytes do
inline uint64_t keyWord(const uint8_t* k, unsigned from, unsigned len) {
  uint64_t v = 0;
  for (unsigned b = from; b < from + 8; ++b) v = (v << 8) | (b < len ? k[b] : 0);
  return v;
}
inline void putLE16(uint8_t* p, unsigned v) { p[0] = v; p[1] = v >> 8; }

}  // namespace xb_cdx
