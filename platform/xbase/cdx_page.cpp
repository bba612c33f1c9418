// Decoding and encoding of index pages and tag headers (layout in cdx_page.h). The decoder
// trusts nothing on the page: every count, mask and length is checked against the page bounds
// and the key length before a byte is read, and keys must come in order.
#include "platform/xbase/cdx_page.h"

#include <algorithm>
#include <cstring>

namespace xb_cdx {
namespace {

unsigned bitsFor(uint32_t v) {
  unsigned b = 1;
  while (b < 32 && (v >> b) != 0) ++b;
  return b;
}



// the per-page layout of a leaf's entries, fixed by the key length and the greatest record number
struct LeafShape {
  unsigned kb;     // bits of each of the duplicate and trailing counts
  unsigned eb;     // bytes per entry
  unsigned shift;  // where the duplicate count starts in an entry value
  uint32_t recMask;
  uint8_t head[10];  // bytes 14..23 of the page: masks, bit counts and entry size
};

LeafShape leafShape(unsigned kl, uint32_t maxRec) {
  LeafShape s;
  s.kb = bitsFor(kl);
  s.eb = entryBytes(kl, maxRec);
  unsigned recBits = s.eb * 8 - 2 * s.kb;
  if (recBits > 32) recBits = 32;
  s.recMask = recBits >= 32 ? 0xFFFFFFFFu : ((1u << recBits) - 1);
  s.shift = s.eb * 8 - 2 * s.kb;
  putLE32(s.head, s.recMask);
  s.head[4] = s.head[5] = static_cast<uint8_t>((1u << s.kb) - 1);
  s.head[6] = static_cast<uint8_t>(recBits);
  s.head[7] = s.head[8] = static_cast<uint8_t>(s.kb);
  s.head[9] = static_cast<uint8_t>(s.eb);
  return s;
}

// entry value of eb bytes at e; end is the page end (one 8-byte load when it stays inside)
inline uint64_t loadEntry(const uint8_t* e, unsigned eb, const uint8_t* end) {
  uint64_t v = 0;
  if (end - e >= 8) {
    std::memcpy(&v, e, 8);  // little-endian
    return eb == 8 ? v : v & ((1ull << (8 * eb)) - 1);
  }
  for (unsigned b = 0; b < eb; ++b) v |= static_cast<uint64_t>(e[b]) << (8 * b);
  return v;
}

// copies len bytes from src (which ends no later than srcEnd) to dst, which has 16 bytes of room
// beyond len: whole 16-byte blocks while they stay inside the source
inline void copyShort(uint8_t* dst, const uint8_t* src, unsigned len, const uint8_t* srcEnd) {
  if (static_cast<size_t>(srcEnd - src) < ((len + 15) & ~15u)) {
    std::memcpy(dst, src, len);
    return;
  }
  for (unsigned i = 0; i < len; i += 16) std::memcpy(dst + i, src + i, 16);
}

// Writes entries [from, n) of a leaf whose key bytes so far start at pos, then the header and
// the zeroed free space. false (page partly written) when the entries and keys do not fit.
bool encodeLeafFrom(const Node& n, uint8_t pad, uint8_t* page, const LeafShape& s, unsigned from,
                    unsigned pos) {
  const unsigned kl = n.keyLen, count = n.n(), eb = s.eb;
  const unsigned floor = kLeafHead + count * eb;
  if (pos < floor || pos > kPage) return false;
  uint8_t* e = page + kLeafHead + from * eb;
  for (unsigned i = from; i < count; ++i, e += eb) {
    const uint8_t* k = n.key(i);
    unsigned trail = trailingPad(k, kl, pad);
    unsigned dup = i ? commonPrefix(n.key(i - 1), k, kl - trail) : 0;
    unsigned len = kl - dup - trail;
    if (pos < floor + len) return false;
    pos -= len;
    const unsigned to = pos + len;  // key bytes go in below the ones written so far
    if (len <= 16 && to >= floor + 16 && static_cast<size_t>(i) * kl + dup + len >= 16) {
      // one block ending at the stored bytes' end: what it takes before them is free space
      // (or later keys' room) on the page and earlier key bytes in the node
      std::memcpy(page + to - 16, k + dup + len - 16, 16);
    } else {
      std::memcpy(page + pos, k + dup, len);
    }
    uint64_t v = n.recs[i] | (static_cast<uint64_t>(dup) << s.shift) |
                 (static_cast<uint64_t>(trail) << (s.shift + s.kb));
    // one store when the bytes beyond the entry are free space or later entries (both are
    // written after)
    if (static_cast<unsigned>(e - page) + 8 <= pos) std::memcpy(e, &v, 8);
    else for (unsigned b = 0; b < eb; ++b) e[b] = static_cast<uint8_t>(v >> (8 * b));
  }
  putLE16(page, (n.leaf ? 2 : 0) | (n.root ? 1 : 0));
  putLE16(page + 2, count);
  putLE32(page + 4, n.left);
  putLE32(page + 8, n.right);
  putLE16(page + 12, pos - floor);
  std::memcpy(page + 14, s.head, sizeof s.head);
  std::memset(page + floor, 0, pos - floor);
  return true;
}

// Where the key bytes of the first keep entries of the image on page start, when the image can
// hold them for this node; 0 when it cannot. The whole image must be consistent: the entry layout
// this encode chooses, every entry's counts inside the key length and its unused bits clear, the
// key bytes of all its entries ending where its free space says, and the kept entries carrying
// this node's record numbers. (Damage inside the kept key bytes themselves is not seen.)
unsigned keptKeysStart(const Node& n, const uint8_t* page, const LeafShape& s, unsigned keep) {
  const unsigned attr = getLE16(page), old = getLE16(page + 2);
  if ((attr & ~1u) != 2 || old < keep) return 0;
  if (std::memcmp(page + 14, s.head, sizeof s.head) != 0) return 0;
  const unsigned kl = n.keyLen, eb = s.eb;
  const unsigned oldFloor = kLeafHead + old * eb;
  if (oldFloor > kPage) return 0;
  const unsigned mask = (1u << s.kb) - 1;
  const uint8_t* e = page + kLeafHead;
  unsigned pos = kPage, kept = 0;
  for (unsigned i = 0; i < old; ++i, e += eb) {
    if (i == keep) kept = pos;
    const uint64_t v = loadEntry(e, eb, page + kPage);
    const uint32_t rec = static_cast<uint32_t>(v) & s.recMask;
    const unsigned dup = static_cast<unsigned>(v >> s.shift) & mask;
    const unsigned trail = static_cast<unsigned>(v >> (s.shift + s.kb)) & mask;
    if (v != (rec | (static_cast<uint64_t>(dup) << s.shift) | (static_cast<uint64_t>(trail) << (s.shift + s.kb))))
      return 0;
    if (i < keep && rec != n.recs[i]) return 0;
    if (dup + trail > kl || (i == 0 && dup)) return 0;
    const unsigned len = kl - dup - trail;
    if (pos < oldFloor + len) return 0;
    pos -= len;
  }
  if (keep == old) kept = pos;
  if (getLE16(page + 12) != pos - oldFloor) return 0;
  return kept;
}

}  // namespace

unsigned commonPrefix(const uint8_t* a, const uint8_t* b, unsigned len) {
  unsigned i = 0;
  for (; i + 8 <= len; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return i + static_cast<unsigned>(__builtin_ctzll(x ^ y) / 8);  // little-endian
  }
  if (i < len && len >= 8) {
    // the last 8 bytes at once: those before i are already known equal
    uint64_t x, y;
    std::memcpy(&x, a + len - 8, 8);
    std::memcpy(&y, b + len - 8, 8);
    return x == y ? len : len - 8 + static_cast<unsigned>(__builtin_ctzll(x ^ y) / 8);
  }
  while (i < len && a[i] == b[i]) ++i;
  return i;
}

unsigned trailingPad(const uint8_t* k, unsigned len, uint8_t pad) {
  const uint64_t fill = 0x0101010101010101ull * pad;
  unsigned t = 0;
  while (t + 8 <= len) {
    uint64_t x;
    std::memcpy(&x, k + len - t - 8, 8);
    if (x != fill) return t + static_cast<unsigned>(__builtin_clzll(x ^ fill) / 8);  // little-endian
    t += 8;
  }
  while (t < len && k[len - 1 - t] == pad) ++t;
  return t;
}

unsigned storedLen(const uint8_t* prev, const uint8_t* cur, unsigned keyLen, uint8_t pad) {
  unsigned trail = trailingPad(cur, keyLen, pad);
  unsigned rest = keyLen - trail;
  if (!prev) return rest;
  unsigned dup = commonPrefix(prev, cur, rest);
  return rest - dup;
}

unsigned entryBytes(unsigned keyLen, uint32_t maxRec) {
  unsigned bits = 2 * bitsFor(keyLen) + bitsFor(maxRec);
  unsigned bytes = (bits + 7) / 8;
  return bytes < 3 ? 3 : bytes;
}

void leafRecount(Node* n, uint8_t pad) {
  n->stored = 0;
  n->maxRec = 0;
  for (unsigned i = 0; i < n->n(); ++i) {
    n->stored += storedLen(i ? n->key(i - 1) : nullptr, n->key(i), n->keyLen, pad);
    if (n->recs[i] > n->maxRec) n->maxRec = n->recs[i];
  }
}

namespace {

struct LeafEntry {
  uint32_t rec;
  unsigned dup;     // bytes shared with the previous key
  unsigned stored;  // bytes stored for it, from *pos on
};

// the entry layout of a leaf page, checked against the page bounds
struct LeafLayout {
  unsigned count, eb, floor, shift, dupBits, dupMask, trailMask;
  uint32_t recMask;

  // Entry i: its counts checked against the key length, and its key bytes (which end at *pos)
  // against the entries; *pos moves to where they start. nullptr, or what is wrong.
  const char* read(const uint8_t* page, unsigned i, unsigned keyLen, unsigned* pos, LeafEntry* out) const {
    const uint64_t v = loadEntry(page + kLeafHead + i * eb, eb, page + kPage);
    const unsigned dup = static_cast<unsigned>(v >> shift) & dupMask;
    const unsigned trail = static_cast<unsigned>(v >> (shift + dupBits)) & trailMask;
    if (dup + trail > keyLen) return "leaf key counts beyond the key length";
    if (i == 0 && dup) return "first leaf key refers to a previous key";
    const unsigned stored = keyLen - dup - trail;
    if (*pos < floor + stored) return "leaf key bytes overlap the entries";
    *pos -= stored;
    *out = {static_cast<uint32_t>(v) & recMask, dup, stored};
    return nullptr;
  }
};

// An entry whose first dup bytes are key's (its stored bytes at s), against the first len bytes of
// key: the bytes it shares with key (from dup on the stored bytes first, then the pad), and when
// that is below len its byte there (*b).
inline unsigned shareWithKey(const uint8_t* s, unsigned dup, unsigned stored, const uint8_t* key, unsigned len,
                             uint8_t pad, uint8_t* b) {
  unsigned at = dup;
  if (at < len) {
    const unsigned n = std::min(stored, len - at);
    at += commonPrefix(s, key + at, n);
    if (at == dup + n)
      while (at < len && key[at] == pad) ++at;
  }
  if (at < len) *b = at < dup + stored ? s[at - dup] : pad;
  return at;
}

__attribute__((always_inline)) inline bool leafLayout(const uint8_t* page, LeafLayout* l, const char** why) {
  auto fail = [&](const char* w) {
    *why = w;
    return false;
  };
  l->count = getLE16(page + 2);
  l->recMask = getLE32(page + 14);
  l->dupMask = page[18];
  l->trailMask = page[19];
  const unsigned recBits = page[20], dupBits = page[21], trailBits = page[22], eb = page[23];
  if (l->count) {
    if (eb < 1 || eb > 8) return fail("leaf entry size out of range");
    if (recBits > 32 || dupBits > 8 || trailBits > 8 || recBits + dupBits + trailBits > eb * 8)
      return fail("leaf bit counts out of range");
    // each mask is the low bits its count gives: one that is not was damaged, and would
    // read other record numbers or key lengths than were written
    auto maskOf = [](unsigned bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; };
    if (l->recMask != maskOf(recBits) || l->dupMask != maskOf(dupBits) || l->trailMask != maskOf(trailBits))
      return fail("leaf masks disagree with their bit counts");
    if (kLeafHead + l->count * eb > kPage) return fail("leaf key count beyond the page");
  }
  l->eb = eb;
  l->dupBits = dupBits;
  l->floor = kLeafHead + l->count * eb;
  l->shift = eb * 8 - trailBits - dupBits;
  return true;
}

}  // namespace

int scanLeaf(const uint8_t* page, unsigned keyLen, uint8_t pad, const uint8_t* key, unsigned len,
             LeafHit* hit, const char** why) {
  for (unsigned o = 0; o < kPage; o += 64) __builtin_prefetch(page + o);
  if (keyLen == 0 || keyLen > kMaxKey) {
    *why = "key length out of range";
    return -1;
  }
  if (getLE16(page) != 2) {
    *why = "leaf level holds an interior page";
    return -1;
  }
  LeafLayout lay;
  if (!leafLayout(page, &lay, why)) return -1;
  if (len > keyLen) len = keyLen;
  const auto outOfOrder = [&](bool sameKey) {
    *why = sameKey ? "leaf entries of one key out of record order" : "leaf keys out of order";
    return -1;
  };
  // the byte at j (not below its dup) of an entry whose stored bytes are at p
  const auto byteAt = [&](unsigned p, const LeafEntry& e, unsigned j) {
    return j < e.dup + e.stored ? page[p + j - e.dup] : pad;
  };
  // The order of the entries is checked on the bytes the search reads anyway: each entry it
  // compares with key against the last one it compared, and the entry found against the next.
  // Entries passed over unread (below key at the byte where the previous one is) are the
  // decoder's to check when the page is loaded.
  unsigned pos = kPage;
  unsigned m = 0;   // the bytes the last compared entry shares with key (it is below key)
  uint8_t mb = 0;   // and its byte there
  LeafEntry last{};  // that entry, its stored bytes at lastPos
  unsigned lastPos = 0;
  for (unsigned i = 0; i < lay.count; ++i) {
    LeafEntry en;
    if ((*why = lay.read(page, i, keyLen, &pos, &en))) return -1;
    // Sharing more with the previous key than that one shares with key, this key is below key
    // as well, at the same byte. Otherwise its first dup bytes are key's: compare from there.
    if (i && en.dup > m) continue;
    uint8_t b = 0;
    const unsigned at = shareWithKey(page + pos, en.dup, en.stored, key, len, pad, &b);
    if (at < len && b < key[at]) {
      // below key too: sharing fewer bytes with key than the last compared entry, or as many
      // with a lower byte there, it sorts before that entry; as many with the same byte (a page
      // that shares fewer bytes than it could), their bytes beyond tell
      if (i && (at < m || (at == m && b < mb))) return outOfOrder(false);
      if (i && at == m && b == mb) {
        int c = 0;
        for (unsigned j = m + 1; j < keyLen && c == 0; ++j) c = static_cast<int>(byteAt(pos, en, j)) - byteAt(lastPos, last, j);
        if (c < 0 || (c == 0 && en.rec <= last.rec)) return outOfOrder(c == 0);
      }
      m = at;
      mb = b;
      last = en;
      lastPos = pos;
      continue;
    }
    if (en.rec == 0) {
      *why = "leaf entry without a record number";
      return -1;
    }
    // The entry after it must not sort below it: a key damaged upwards would be found in place of
    // the ones it passed. Sharing at least as much with it as it with the one before, the two
    // compare by their stored bytes; sharing less (so at most `at` bytes), the next compares
    // with key where it does.
    if (i + 1 < lay.count) {
      LeafEntry nx;
      unsigned npos = pos;
      if ((*why = lay.read(page, i + 1, keyLen, &npos, &nx))) return -1;
      if (nx.dup >= en.dup) {
        int c = 0;
        for (unsigned j = nx.dup; j < keyLen && c == 0; ++j) c = static_cast<int>(byteAt(npos, nx, j)) - byteAt(pos, en, j);
        if (c < 0 || (c == 0 && nx.rec <= en.rec)) return outOfOrder(c == 0);
      } else {
        uint8_t nb = 0;
        const unsigned an = shareWithKey(page + npos, nx.dup, nx.stored, key, len, pad, &nb);
        if (an < at ? nb < key[an] : an > at || (at < len && nb < b)) return outOfOrder(false);
      }
    }
    hit->at = i;
    hit->rec = en.rec;
    hit->equal = at >= len;
    return 0;
  }
  hit->at = lay.count;
  return 1;
}

bool decodeNode(const uint8_t* page, unsigned keyLen, uint8_t pad, Node* out, const char** why, bool desc) {
  auto fail = [&](const char* w) {
    *why = w;
    return false;
  };
  if (keyLen == 0 || keyLen > kMaxKey) return fail("key length out of range");
  const unsigned attr = getLE16(page);
  const unsigned count = getLE16(page + 2);
  if (attr > 3) return fail("page attribute unknown");
  out->leaf = (attr & 2) != 0;
  out->root = (attr & 1) != 0;
  out->left = getLE32(page + 4);
  out->right = getLE32(page + 8);
  out->keyLen = keyLen;
  out->keys.clear();
  out->recs.clear();
  out->kids.clear();
  out->dirty = false;
  out->clean = 0;
  out->stored = 0;
  out->maxRec = 0;
  out->checked = false;
  // equal keys: record numbers rising (falling for desc), each once
  auto recsInOrder = [desc](uint32_t before, uint32_t rec) { return desc ? rec < before : rec > before; };
  if (!out->leaf) {
    if (count > interiorCapacity(keyLen)) return fail("interior key count beyond the page");
    out->keys.reserve(static_cast<size_t>(count) * keyLen);
    out->recs.reserve(count);
    out->kids.reserve(count);
    const uint8_t* e = page + kNodeHead;
    uint32_t maxRec = 0;
    for (unsigned i = 0; i < count; ++i, e += keyLen + 8) {
      const uint32_t rec = getBE32(e + keyLen);
      if (rec == 0) return fail("interior entry without a record number");
      if (i) {
        const int c = std::memcmp(e - 8 - keyLen, e, keyLen);
        if (c > 0 || (c == 0 && !recsInOrder(out->recs.back(), rec))) return fail("interior keys out of order");
      }
      out->keys.insert(out->keys.end(), e, e + keyLen);
      out->recs.push_back(rec);
      out->kids.push_back(getBE32(e + keyLen + 4));
      if (rec > maxRec) maxRec = rec;
    }
    out->maxRec = maxRec;
    out->clean = count;
    return true;
  }
  LeafLayout lay;
  if (!leafLayout(page, &lay, why)) return false;
  // room for the last key's whole-block stores; cut back at the end (no reallocation)
  out->keys.resize(static_cast<size_t>(count) * keyLen + 16);
  out->recs.reserve(count);
  const uint8_t* const end = page + kPage;
  const uint64_t fill = 0x0101010101010101ull * pad;
  unsigned pos = kPage, stored = 0;
  unsigned loose = count;  // the first entry not in this encoder's form: no image to keep from it
  uint32_t maxRec = 0;
  for (unsigned i = 0; i < count; ++i) {
    LeafEntry en;
    if (const char* w = lay.read(page, i, keyLen, &pos, &en)) return fail(w);
    const unsigned dup = en.dup, len = en.stored;
    const uint32_t rec = en.rec;
    const uint8_t* s = page + pos;
    // Built in place in whole blocks (a block's spill goes into the next key's room, or the
    // room at the end): the shared head from the previous key, the stored bytes, the pad.
    uint8_t* cur = out->key(i);
    const uint8_t* prev = i ? cur - keyLen : nullptr;
    for (unsigned b = 0; b < dup; b += 16) {
      uint8_t block[16];  // a short key's block reaches into its own room: read, then write
      std::memcpy(block, prev + b, 16);
      std::memcpy(cur + b, block, 16);
    }
    copyShort(cur + dup, s, len, end);
    for (unsigned t = dup + len; t < keyLen; t += 8) std::memcpy(cur + t, &fill, 8);
    if (rec == 0) return fail("leaf entry without a record number");
    if (i) {
      // keys sharing dup bytes differ at dup when the page compresses fully; equal keys (every
      // byte shared, or the rest alike) go by record number
      int c = 0;
      if (dup < keyLen) {
        if (prev[dup] > cur[dup]) return fail("leaf keys out of order");
        if (prev[dup] < cur[dup]) c = -1;
        else if ((c = std::memcmp(prev + dup, cur + dup, keyLen - dup)) > 0) return fail("leaf keys out of order");
      }
      if (c == 0 && !recsInOrder(out->recs.back(), rec)) return fail("leaf entries of one key out of record order");
    }
    // the bytes the encoder would store: the page's own count unless the page compresses
    // less than it could (a stored pad at the end, or a first stored byte equal to the
    // previous key's)
    const bool canonical = len ? s[len - 1] != pad && (i == 0 || s[0] != prev[dup])
                               : dup == 0 || cur[dup - 1] != pad;
    if (canonical) {
      stored += len;
    } else {
      stored += storedLen(prev, cur, keyLen, pad);
      if (loose == count) loose = i;
    }
    out->recs.push_back(rec);
    if (rec > maxRec) maxRec = rec;
  }
  // the key bytes end where the page's free space says (a damaged count or length moves them)
  if (count && getLE16(page + 12) != pos - lay.floor) return fail("leaf free space disagrees with its keys");
  out->keys.resize(static_cast<size_t>(count) * keyLen);
  out->stored = stored;
  out->maxRec = maxRec;
  out->clean = loose;
  return true;
}

void encodeNode(const Node& n, uint8_t pad, uint8_t* page, bool pageHoldsImage) {
  if (!n.leaf) {
    const unsigned kl = n.keyLen;
    putLE16(page, n.root ? 1 : 0);
    putLE16(page + 2, n.n());
    putLE32(page + 4, n.left);
    putLE32(page + 8, n.right);
    uint8_t* e = page + kNodeHead;
    for (unsigned i = 0; i < n.n(); ++i, e += kl + 8) {
      std::memcpy(e, n.key(i), kl);
      putBE32(e + kl, n.recs[i]);
      putBE32(e + kl + 4, n.kids[i]);
    }
    std::memset(e, 0, static_cast<size_t>(page + kPage - e));
    n.clean = n.n();
    return;
  }
  const LeafShape s = leafShape(n.keyLen, n.maxRec);
  const unsigned keep = n.clean < n.n() ? n.clean : n.n();
  if (pageHoldsImage && keep) {
    unsigned pos = keptKeysStart(n, page, s, keep);
    if (pos && encodeLeafFrom(n, pad, page, s, keep, pos)) {
      n.clean = n.n();
      return;
    }
  }
  if (!encodeLeafFrom(n, pad, page, s, 0, kPage)) std::memset(page, 0, kPage);  // does not fit: never written past
  n.clean = n.n();
}

bool decodeHeader(const uint8_t* p, TagHeader* h, const char** why) {
  h->root = getLE32(p);
  h->freeList = getLE32(p + 4);
  h->counter = getBE32(p + 8);
  h->keyLen = getLE16(p + 12);
  h->options = p[14];
  h->signature = p[15];
  h->companion = std::memcmp(p + 16, "XBUC", 4) == 0 ? getLE32(p + 20) : 0;
  h->ownCounter = std::memcmp(p + 24, "XBCN", 4) == 0;
  h->counterCopy = h->ownCounter ? getBE32(p + 28) : 0;
  const unsigned desc = getLE16(p + 502);
  h->descending = desc != 0;
  if (desc > 1) {
    // 0 or 1: any other value was damaged, and reading the tag the other way would be a guess
    *why = "descending flag out of range";
    return false;
  }
  if (h->keyLen == 0 || h->keyLen > kMaxKey) {
    *why = "key length out of range";
    return false;
  }
  if (h->root < kHeader || h->root % kPage) {
    *why = "root page offset out of range";
    return false;
  }
  // the texts: NUL-terminated, key text first; the stored positions are only a hint
  const char* t = reinterpret_cast<const char*>(p + 512);
  size_t k = strnlen(t, 512);
  h->keyText.assign(t, k);
  if (k < 511) {
    size_t f = strnlen(t + k + 1, 511 - k);
    h->forText.assign(t + k + 1, f);
  } else {
    h->forText.clear();
  }
  if (!(h->options & optFor)) h->forText.clear();
  return true;
}

void encodeHeader(const TagHeader& h, uint8_t* p) {
  std::memset(p, 0, kHeader);
  putLE32(p, h.root);
  putLE32(p + 4, h.freeList);
  putBE32(p + 8, h.counter);
  putLE16(p + 12, h.keyLen);
  p[14] = h.options;
  p[15] = h.signature;
  if (h.companion) {
    std::memcpy(p + 16, "XBUC", 4);
    putLE32(p + 20, h.companion);
  }
  std::memcpy(p + 24, "XBCN", 4);
  putBE32(p + 28, h.counter);
  putLE16(p + 502, h.descending ? 1 : 0);
  size_t k = h.keyText.size() > 400 ? 400 : h.keyText.size();
  size_t f = h.forText.size() > 509 - k ? 509 - k : h.forText.size();
  std::memcpy(p + 512, h.keyText.data(), k);
  std::memcpy(p + 512 + k + 1, h.forText.data(), f);
  putLE16(p + 504, static_cast<unsigned>(k + 1));
  putLE16(p + 506, f ? static_cast<unsigned>(f + 1) : 0);
  putLE16(p + 508, 0);
  putLE16(p + 510, static_cast<unsigned>(k + 1));
}

void encodeDouble(double v, uint8_t out[8]) {
  if (v == 0) v = 0;  // -0 sorts as 0
  uint64_t b;
  std::memcpy(&b, &v, 8);
  if (b >> 63) b = ~b;
  else b |= 1ull << 63;
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(b >> (56 - 8 * i));
}

double decodeDouble(const uint8_t in[8]) {
  uint64_t b = 0;
  for (int i = 0; i < 8; ++i) b = (b << 8) | in[i];
  if (b >> 63) b &= ~(1ull << 63);
  else b = ~b;
  double v;
  std::memcpy(&v, &b, 8);
  return v;
}

}  // namespace xb_cdx
