// Decoding and encoding of index pages and tag headers (layout in cdx_page.h). The decoder
// trusts nothing on the page: every count, mask and length is checked against the page bounds
// and the key length before a byte is read, and keys must come in order.
#include "platform/xbase/cdx_page.h"

#include <cstring>

namespace xb_cdx {
namespace {

unsigned bitsFor(uint32_t v) {
  unsigned b = 1;
  while (b < 32 && (v >> b) != 0) ++b;
  return b;
}

unsigned common(const uint8_t* a, const uint8_t* b, unsigned len) {
  unsigned i = 0;
  for (; i + 8 <= len; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return i + static_cast<unsigned>(__builtin_ctzll(x ^ y) / 8);  // little-endian
  }
  while (i < len && a[i] == b[i]) ++i;
  return i;
}

}  // namespace

unsigned trailingPad(const uint8_t* k, unsigned len, uint8_t pad) {
  const uint64_t fill = 0x0101010101010101ull * pad;
  unsigned t = 0;
  while (t + 8 <= len) {
    uint64_t x;
    std::memcpy(&x, k + len - t - 8, 8);
    if (x != fill) break;
    t += 8;
  }
  while (t < len && k[len - 1 - t] == pad) ++t;
  return t;
}

unsigned storedLen(const uint8_t* prev, const uint8_t* cur, unsigned keyLen, uint8_t pad) {
  unsigned trail = trailingPad(cur, keyLen, pad);
  unsigned rest = keyLen - trail;
  if (!prev) return rest;
  unsigned dup = common(prev, cur, rest);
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

bool decodeNode(const uint8_t* page, unsigned keyLen, uint8_t pad, Node* out, const char** why) {
  auto fail = [&](const char* w) {
    *why = w;
    return false;
  };
  if (keyLen == 0 || keyLen > kMaxKey) return fail("key length out of range");
  unsigned attr = getLE16(page);
  unsigned count = getLE16(page + 2);
  if (attr > 3) return fail("page attribute unknown");
  out->leaf = (attr & 2) != 0;
  out->root = (attr & 1) != 0;
  out->left = getLE32(page + 4);
  out->right = getLE32(page + 8);
  out->keyLen = keyLen;
  out->keys.assign(static_cast<size_t>(count) * keyLen, 0);
  out->recs.assign(count, 0);
  out->kids.clear();
  out->dirty = false;
  if (!out->leaf) {
    if (count > interiorCapacity(keyLen)) return fail("interior key count beyond the page");
    out->kids.assign(count, 0);
    const uint8_t* e = page + kNodeHead;
    for (unsigned i = 0; i < count; ++i, e += keyLen + 8) {
      std::memcpy(out->key(i), e, keyLen);
      out->recs[i] = getBE32(e + keyLen);
      out->kids[i] = getBE32(e + keyLen + 4);
      if (i && std::memcmp(out->key(i - 1), out->key(i), keyLen) > 0)
        return fail("interior keys out of order");
    }
    out->stored = 0;
    out->maxRec = 0;
    return true;
  }
  uint32_t recMask = getLE32(page + 14);
  unsigned dupMask = page[18], trailMask = page[19];
  unsigned recBits = page[20], dupBits = page[21], trailBits = page[22], eb = page[23];
  if (count) {
    if (eb < 1 || eb > 8) return fail("leaf entry size out of range");
    if (recBits > 32 || dupBits > 8 || trailBits > 8 || recBits + dupBits + trailBits > eb * 8)
      return fail("leaf bit counts out of range");
    if (kLeafHead + count * eb > kPage) return fail("leaf key count beyond the page");
  }
  unsigned pos = kPage;
  const unsigned floor = kLeafHead + count * eb;
  for (unsigned i = 0; i < count; ++i) {
    const uint8_t* e = page + kLeafHead + i * eb;
    uint64_t v = 0;
    for (unsigned b = 0; b < eb; ++b) v |= static_cast<uint64_t>(e[b]) << (8 * b);
    unsigned shift = eb * 8 - trailBits - dupBits;
    unsigned dup = static_cast<unsigned>(v >> shift) & dupMask;
    unsigned trail = static_cast<unsigned>(v >> (shift + dupBits)) & trailMask;
    out->recs[i] = static_cast<uint32_t>(v) & recMask;
    if (dup + trail > keyLen) return fail("leaf key counts beyond the key length");
    if (i == 0 && dup) return fail("first leaf key refers to a previous key");
    unsigned len = keyLen - dup - trail;
    if (pos < floor + len) return fail("leaf key bytes overlap the entries");
    pos -= len;
    uint8_t* k = out->key(i);
    if (dup) std::memcpy(k, out->key(i - 1), dup);
    std::memcpy(k + dup, page + pos, len);
    std::memset(k + dup + len, pad, trail);
    if (i && std::memcmp(out->key(i - 1), k, keyLen) > 0) return fail("leaf keys out of order");
  }
  leafRecount(out, pad);
  return true;
}

void encodeNode(const Node& n, uint8_t pad, uint8_t* page) {
  std::memset(page, 0, kPage);
  putLE16(page, (n.leaf ? 2 : 0) | (n.root ? 1 : 0));
  putLE16(page + 2, n.n());
  putLE32(page + 4, n.left);
  putLE32(page + 8, n.right);
  const unsigned kl = n.keyLen;
  if (!n.leaf) {
    uint8_t* e = page + kNodeHead;
    for (unsigned i = 0; i < n.n(); ++i, e += kl + 8) {
      std::memcpy(e, n.key(i), kl);
      putBE32(e + kl, n.recs[i]);
      putBE32(e + kl + 4, n.kids[i]);
    }
    return;
  }
  unsigned kb = 1;
  while (kb < 32 && (kl >> kb) != 0) ++kb;
  unsigned eb = entryBytes(kl, n.maxRec);
  unsigned recBits = eb * 8 - 2 * kb;
  if (recBits > 32) recBits = 32;
  uint32_t recMask = recBits >= 32 ? 0xFFFFFFFFu : ((1u << recBits) - 1);
  putLE32(page + 14, recMask);
  page[18] = static_cast<uint8_t>((1u << kb) - 1);
  page[19] = static_cast<uint8_t>((1u << kb) - 1);
  page[20] = static_cast<uint8_t>(recBits);
  page[21] = static_cast<uint8_t>(kb);
  page[22] = static_cast<uint8_t>(kb);
  page[23] = static_cast<uint8_t>(eb);
  unsigned shift = eb * 8 - 2 * kb;
  unsigned pos = kPage;
  for (unsigned i = 0; i < n.n(); ++i) {
    const uint8_t* k = n.key(i);
    unsigned trail = trailingPad(k, kl, pad);
    unsigned dup = i ? common(n.key(i - 1), k, kl - trail) : 0;
    unsigned len = kl - dup - trail;
    pos -= len;
    std::memcpy(page + pos, k + dup, len);
    uint64_t v = n.recs[i] | (static_cast<uint64_t>(dup) << shift) |
                 (static_cast<uint64_t>(trail) << (shift + kb));
    uint8_t* e = page + kLeafHead + i * eb;
    for (unsigned b = 0; b < eb; ++b) e[b] = static_cast<uint8_t>(v >> (8 * b));
  }
  putLE16(page + 12, pos - (kLeafHead + n.n() * eb));
}

bool decodeHeader(const uint8_t* p, TagHeader* h, const char** why) {
  h->root = getLE32(p);
  h->freeList = getLE32(p + 4);
  h->counter = getBE32(p + 8);
  h->keyLen = getLE16(p + 12);
  h->options = p[14];
  h->signature = p[15];
  h->companion = std::memcmp(p + 16, "XBUC", 4) == 0 ? getLE32(p + 20) : 0;
  h->descending = getLE16(p + 502) != 0;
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
