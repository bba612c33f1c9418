// Index files: the page cache, the index lock and change counter (C1..C3 in index4.h), opening,
// creating and closing .CDX and .IDX files, and keeping every tag right when a record is
// appended or written (the table layer's side of engine.h calls in here).
#include "platform/xbase/index4.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstring>
#include <functional>
#include <mutex>

#include "platform/xbase/file4.h"
#include "platform/xbase/table4.h"
#include "platform/xbase/work4.h"

using xb_cdx::kHeader;
using xb_cdx::kNone;
using xb_cdx::kPage;
using xb_cdx::Node;

namespace {

constexpr long long kIndexLockByte = 0x7FFFFFFE;

Code4* codeOf(const Index4* i4) { return i4->data->codeBase; }

}  // namespace

// ---- page store -------------------------------------------------------------------------------

namespace {

// the lock of the page cache while trees change side by side (C6)
std::unique_lock<xb_work::SpinLock> guard(Index4* i4) {
  return i4->sideBySide ? std::unique_lock<xb_work::SpinLock>(i4->storeMu) : std::unique_lock<xb_work::SpinLock>();
}

thread_local unsigned laneHere = 0;  // the lane this thread runs (C6)

// the file already holds the page's bytes (the map reaches them); a new page lies beyond
bool inFile(const Index4* i4, const Node* n) { return n->off + static_cast<unsigned long long>(kPage) <= i4->fileLen; }

}  // namespace

Node* Index4::load(uint32_t off, const xb_cdx::Shape& s) {
  if (peeking) {  // C7: cached objects only
    auto it = cache.find(off);
    if (it != cache.end() && it->second->owner == s.owner) return it->second.get();
    missed = true;
    return nullptr;
  }
  auto g = guard(this);
  if (!pageInFile(off)) {
    report("page offset outside the file");
    return nullptr;
  }
  auto it = cache.find(off);
  if (it != cache.end()) {
    Node* n = it->second.get();
    if (n->owner != s.owner) {
      report(n->owner == -2 ? "tree refers to a page it gave up" : "page reached from two trees");
      return nullptr;
    }
    return n;
  }
  if (headerPage(off)) {
    report("tree refers to a tag header");
    return nullptr;
  }
  uint8_t buf[kPage];
  const uint8_t* page = xb_index::mapped(this, off, kPage);
  if (!page) {
    if (xb_os::readExact(fd, buf, kPage, off) != 0) {
      report("page cannot be read");
      return nullptr;
    }
    page = buf;
  }
  std::unique_ptr<Node> n = takeObject();
  const char* why = nullptr;
  if (!xb_cdx::decodeNode(page, s.keyLen, s.pad, n.get(), &why)) {
    keepObject(std::move(n));
    report(why);
    return nullptr;
  }
  n->off = off;
  n->owner = s.owner;
  n->pad = s.pad;
  Node* raw = n.get();
  roomInCache();
  cache.emplace(off, std::move(n));
  return raw;
}

// Buckets for as many pages as the cache keeps, once it holds a few thousand: one rehash then,
// instead of one at each doubling, each of them a stall of the change that meets it.
void Index4::roomInCache() {
  if (cache.size() >= 4096 && cache.bucket_count() < cacheLimit) cache.reserve(cacheLimit + cacheLimit / 4);
}

const uint8_t* Index4::image(uint32_t off) {
  if (peeking || local == 1) return nullptr;  // C7: the leaf is loaded, for the reads to come
  auto g = guard(this);
  // an object may hold changes the file has not yet
  if (!pageInFile(off) || cache.count(off) || headerPage(off)) return nullptr;
  return xb_index::mapped(this, off, kPage);
}

bool Index4::pageInFile(uint32_t off) const {
  return off >= kHeader && off % kPage == 0 && off + static_cast<unsigned long long>(kPage) <= fileEnd;
}

// A table held exclusively bounds the record numbers of its tags' entries (a shared one may have
// grown since its count was read); the tag directory's entries name tag headers.
uint32_t Index4::records(const xb_cdx::Shape& s) {
  return s.owner > 0 && data && data->exclusive ? xb4::T(data)->hdr.count : 0;
}

bool Index4::headerPage(uint32_t off) const {
  for (uint32_t h : headerPages)
    if (off == h || off == h + kPage) return true;
  return false;
}

std::unique_ptr<Node> Index4::takeObject() {
  if (spare.empty()) return std::make_unique<Node>();
  std::unique_ptr<Node> n = std::move(spare.back());
  spare.pop_back();
  // a fresh object that keeps the memory of its arrays
  Node kept;
  kept.keys.swap(n->keys);
  kept.recs.swap(n->recs);
  kept.kids.swap(n->kids);
  kept.kidNodes.swap(n->kidNodes);
  kept.keys.clear();
  kept.recs.clear();
  kept.kids.clear();
  kept.kidNodes.clear();
  *n = std::move(kept);
  return n;
}

void Index4::keepObject(std::unique_ptr<Node> n) {
  if (spare.size() < cacheLimit) spare.push_back(std::move(n));
}

Node* Index4::create(const xb_cdx::Shape& s, bool leaf) {
  auto g = guard(this);
  std::unique_ptr<Node> n = takeObject();
  n->leaf = leaf;
  n->keyLen = s.keyLen;
  n->owner = s.owner;
  n->pad = s.pad;
  Node* raw = n.get();
  n->off = static_cast<uint32_t>(fileEnd);
  fileEnd += kPage;
  roomInCache();
  auto& slot = cache[raw->off];
  if (slot) {
    // an object left at that place is kept until the cache is next emptied or trimmed (another
    // tree may still hold it), but belongs to no tree any more and is never written
    slot->owner = -3;
    slot->dirty = false;
    retired.push_back(std::move(slot));
    ++pageGen;
  }
  slot = std::move(n);
  g = {};
  touch(raw);
  return raw;
}

void Index4::touch(Node* n) {
  if (n->dirty) return;
  n->dirty = true;
  if (sideBySide) {
    Lane& l = lane[laneHere];  // a tag is changed by one lane, whose thread lists its pages
    l.dirty.push_back(n);
    l.changed = true;
    return;
  }
  dirtyPages.push_back(n);
  changed = true;
}

void Index4::drop(Node* n) {
  // The page stays allocated (a re-index gives the space back); it may no longer be reached.
  n->owner = -2;
  n->dirty = false;
  n->keys.clear();
  n->recs.clear();
  n->kids.clear();
}

int Index4::damaged(const char* why) {
  if (peeking) {  // told under the lock, where it is checked again
    missed = true;
    return -1;
  }
  auto g = guard(this);
  return report(why);
}

int Index4::report(const char* why) {
  if (!reported) error4describe(codeOf(this), e4index, 0, "index file damaged (re-index rebuilds it)", path.c_str(), why);
  reported = true;
  return e4index;
}

namespace xb_index {

bool exclusiveUse(const Index4* i4) { return i4->data->exclusive; }

void dropPages(Index4* i4) {
  ++i4->pageGen;
  for (auto& [off, n] : i4->cache) i4->keepObject(std::move(n));
  for (auto& n : i4->retired) i4->keepObject(std::move(n));
  i4->cache.clear();
  i4->retired.clear();
  i4->dirtyPages.clear();
  i4->journaled = 0;
  ++i4->epoch;
}

namespace {

// a set of node addresses, open addressing in a power-of-two table at most a quarter full
class GoneSet {
 public:
  explicit GoneSet(size_t n) {
    size_t cap = 16;
    while (cap < 4 * n) cap <<= 1;
    slots_.assign(cap, nullptr);
  }
  void add(const Node* p) {
    size_t i = slot(p);
    while (slots_[i] && slots_[i] != p) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = p;
  }
  bool has(const Node* p) const {
    for (size_t i = slot(p); slots_[i]; i = (i + 1) & (slots_.size() - 1))
      if (slots_[i] == p) return true;
    return false;
  }

 private:
  size_t slot(const Node* p) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> 20) & (slots_.size() - 1);
  }
  std::vector<const Node*> slots_;
};

}  // namespace

int trimCache(Index4* i4) {
  if (i4->cache.size() <= i4->cacheLimit) return 0;
  if (!i4->dirtyPages.empty()) {
    if (!exclusiveUse(i4)) return 0;  // a shared writer writes its pages before it releases
    int rc = writeDirty(i4);          // the counter is raised at the flush as before (changed)
    if (rc < 0) return rc;
  }
  // Clean leaves go (in no particular order: a working set larger than the cache is met at
  // random anyway) until a quarter of the limit is free, so that the hot pages mostly stay.
  // The pages that go are marked first, and only the interior entries that name them (or an
  // object replaced in place) forget their child: the others keep theirs, so that the next
  // descents find their pages without a lookup.
  // The objects that go are kept for the pages loaded or made next (takeObject): their arrays
  // keep their memory, which then needs no new memory from the system.
  // The objects that go are found by their address in a small table of their own, not by a look
  // at each child an interior page names: those lie all over memory, and a large index has
  // hundreds of thousands of them.
  constexpr int kGoing = -4;
  const size_t target = i4->cacheLimit - i4->cacheLimit / 4;
  const size_t need = i4->cache.size() - target;
  std::vector<uint32_t> going;
  std::vector<Node*> interior;
  going.reserve(need);
  GoneSet gone(need + i4->retired.size());
  for (auto& [off, n] : i4->cache) {
    if (!n->leaf) interior.push_back(n.get());
    if (going.size() < need && !n->dirty && (n->leaf || n->owner == -2)) {
      n->owner = kGoing;
      going.push_back(off);
      gone.add(n.get());
    }
  }
  // a cache held mostly by interior pages (the trees of a large index) frees next to nothing
  // that way, and each load would pay a whole pass: it is emptied, the pages come back as needed
  if (going.size() * 2 < need && i4->dirtyPages.empty()) {
    dropPages(i4);
    return 0;
  }
  for (auto& n : i4->retired) gone.add(n.get());  // replaced in place (owner -3)
  ++i4->pageGen;
  for (Node* n : interior)
    for (Node*& c : n->kidNodes)
      if (c && gone.has(c)) c = nullptr;
  for (auto& n : i4->retired) i4->keepObject(std::move(n));
  i4->retired.clear();
  for (uint32_t off : going) {
    auto it = i4->cache.find(off);
    i4->keepObject(std::move(it->second));
    i4->cache.erase(it);
  }
  if (i4->cache.size() > i4->cacheLimit && i4->dirtyPages.empty()) dropPages(i4);
  return 0;
}

uint8_t* mapped(Index4* i4, unsigned long long off, unsigned len) {
  if (off + len > i4->fileLen) return nullptr;
  if (i4->map && off + len <= i4->mapLen) return i4->map + off;
  if (i4->mapFailed || i4->fd < 0) return nullptr;
  // (re)map with room to grow: the file is only ever touched below fileLen
  unmapFile(i4);
  xb_os::Os& os = xb_os::current();
  unsigned long long want = std::max(i4->fileLen * 2, i4->fileLen + (64ull << 20));
  want = (want + (1ull << 20) - 1) & ~((1ull << 20) - 1);
  char* m = i4->readOnly ? const_cast<char*>(os.mapRead(i4->fd, static_cast<long long>(want)))
                         : os.mapWrite(i4->fd, static_cast<long long>(want));
  if (!m) {
    i4->mapFailed = true;
    return nullptr;
  }
  i4->map = reinterpret_cast<uint8_t*>(m);
  i4->mapLen = want;
  i4->mapOs = &os;
  return i4->map + off;
}

void unmapFile(Index4* i4) {
  if (i4->map) i4->mapOs->unmap(reinterpret_cast<const char*>(i4->map), static_cast<long long>(i4->mapLen));
  i4->map = nullptr;
  i4->mapLen = 0;
}

void bindTrees(Tag4* t, int number) {
  xb_cdx::Shape sh;
  sh.keyLen = t->keyLen;
  sh.pad = t->numeric ? 0 : ' ';
  // a descending tag is stored as other engines store it: keys ascending, equal keys by rising
  // record number (read from the end)
  sh.desc = false;
  sh.owner = 1 + 2 * number;
  if (number >= 0) t->number = static_cast<unsigned>(number);
  t->tree.bind(t->index, sh, &t->hdr.root, &t->hdrDirty);
  sh.desc = false;
  sh.owner = 2 + 2 * number;
  t->all.bind(t->index, sh, &t->hdr.companion, &t->hdrDirty);
}

// ---- index lock and change counter --------------------------------------------------------------

namespace {

int takeLock(Index4* i4, xb_os::LockKind kind) {
  xb_os::Os& os = xb_os::current();
  // Held only for the length of one index read or write: wait for it whatever the table's
  // lock-attempt setting, so that a record already written is never left out of its tags.
  for (long tried = 0;; ++tried) {
    int rc = os.lock(i4->fd, kIndexLockByte, 1, kind);
    if (rc == 0) return 0;
    if (rc < 0) return error4describe(codeOf(i4), e4lock, rc, "cannot lock index", i4->path.c_str(), os.errorText(rc).c_str());
    if (tried > 200000) return error4describe(codeOf(i4), e4lock, 0, "index held too long by another user", i4->path.c_str(), nullptr);
    os.sleepHundredths(tried < 200 ? 0 : 1);
  }
}

int readTagHeader(Index4* i4, Tag4* t) {
  uint8_t buf[kHeader];
  const uint8_t* p = mapped(i4, t->headerOff, kHeader);
  if (!p) {
    if (xb_os::readExact(i4->fd, buf, kHeader, t->headerOff) != 0)
      return error4describe(codeOf(i4), e4read, 0, "cannot read tag header", i4->path.c_str(), t->name.c_str());
    p = buf;
  }
  const char* why = nullptr;
  xb_cdx::TagHeader h;
  if (!xb_cdx::decodeHeader(p, &h, &why)) {
    t->bad = true;
    return i4->damaged(why);
  }
  t->hdr.root = h.root;
  t->hdr.companion = h.companion;
  return 0;
}

// after the lock: drop what another writer made stale
int sync(Index4* i4) {
  uint8_t buf[32];
  const uint8_t* head = mapped(i4, 0, sizeof buf);
  if (!head) {
    if (xb_os::readExact(i4->fd, buf, sizeof buf, 0) != 0)
      return error4describe(codeOf(i4), e4read, 0, "cannot read index header", i4->path.c_str(), nullptr);
    head = buf;
  }
  uint32_t c = xb_cdx::getBE32(head + 8);
  if (c == i4->counter && !i4->stale) return 0;
  i4->stale = false;
  dropPages(i4);
  i4->counter = c;
  long long size = xb_os::current().size(i4->fd);
  i4->fileLen = size > 0 ? static_cast<unsigned long long>(size) : 0;
  i4->fileEnd = i4->fileLen / kPage * kPage;
  const bool ours = std::memcmp(head + 24, "XBCN", 4) == 0 && xb_cdx::getBE32(head + 28) == c;
  for (auto& t : i4->tags) {
    int rc = readTagHeader(i4, t.get());
    if (rc < 0) return rc;
    if (!ours) t->hdr.companion = 0;  // another program changed the file: built again when needed
  }
  return 0;
}

// The index lock, taken where no change of another process was left unfinished (J4): a live
// journal is rolled back first, without this lock (its roll-back takes the change lock).
int lockFresh(Index4* i4, xb_os::LockKind kind) {
  int rc = takeLock(i4, kind);
  if (rc < 0 || !xb4::journalLive(i4->data)) return rc;
  xb_os::current().lock(i4->fd, kIndexLockByte, 1, xb_os::LockKind::unlock);
  rc = xb4::journalCheck(i4->data);
  return rc < 0 ? rc : takeLock(i4, kind);
}

// the old images of every page, tag header and counter the release below overwrites (J2); the
// pages saved before in this change (journaled) are left out
int journalPages(Index4* i4) {
  if (!xb4::inChange(i4->data)) return 0;
  std::vector<xb4::JournalRange> r;
  for (size_t k = std::min(i4->journaled, i4->dirtyPages.size()); k < i4->dirtyPages.size(); ++k)
    if (const Node* n = i4->dirtyPages[k]; n->dirty) r.push_back({n->off, kPage, mapped(i4, n->off, kPage)});
  for (auto& t : i4->tags)
    if (t->hdrDirty) r.push_back({t->headerOff, kHeader, mapped(i4, t->headerOff, kHeader)});
  if (i4->changed) r.push_back({8, 24, mapped(i4, 8, 24)});
  // the images are asked for all at once: the copies then wait for memory once, not page by page
  for (const xb4::JournalRange& x : r)
    for (unsigned o = 0; x.old && o < x.len; o += 64) __builtin_prefetch(static_cast<const char*>(x.old) + o);
  int rc = r.empty() ? 0 : xb4::journalSaveMany(i4->data, i4->fd, r.data(), r.size());
  if (rc == 0) i4->journaled = i4->dirtyPages.size();
  return rc;
}

}  // namespace

int beginRead(Index4* i4) {
  i4->reported = false;
  if (exclusiveUse(i4)) {
    int rc = applyPending(i4);
    return rc < 0 ? rc : trimCache(i4);
  }
  if (i4->changeHeld) return trimCache(i4);  // held for writing to the end of this change
  int rc = lockFresh(i4, xb_os::LockKind::shared);
  if (rc < 0) return rc;
  i4->lockHeld = 1;
  rc = sync(i4);
  if (rc == 0) rc = trimCache(i4);
  if (rc < 0) endRead(i4);
  return rc;
}

int beginPeek(Index4* i4) {
  if (exclusiveUse(i4) || i4->changeHeld || i4->held || i4->lockHeld || i4->stale || !i4->map || i4->fileLen < 32)
    return beginRead(i4);
  if (i4->local < 0) i4->local = xb_os::current().localFile(i4->fd) ? 1 : 0;
  uint64_t stamp;
  if (!i4->local || !xb4::journalStamp(i4->data, &stamp)) return beginRead(i4);
  const uint32_t word = __atomic_load_n(reinterpret_cast<const uint32_t*>(i4->map + 8), __ATOMIC_ACQUIRE);
  uint8_t counter[4];
  std::memcpy(counter, &word, 4);
  if (xb_cdx::getBE32(counter) != i4->counter) return beginRead(i4);  // another writer's pages
  i4->reported = false;
  i4->peeking = true;
  i4->missed = false;
  trimCache(i4);  // shared: clean pages only, which may go at any time
  return 1;
}

bool endPeek(Index4* i4) {
  i4->peeking = false;
  return !i4->missed;
}

void endRead(Index4* i4) {
  i4->held = false;
  if (i4->changeHeld) return;  // released by endChange
  if (i4->lockHeld) xb_os::current().lock(i4->fd, kIndexLockByte, 1, xb_os::LockKind::unlock);
  i4->lockHeld = 0;
}

int beginWrite(Index4* i4) {
  i4->reported = false;
  if (i4->readOnly)
    return error4describe(codeOf(i4), e4write, 0, "index is open read-only", i4->path.c_str(), nullptr);
  if (exclusiveUse(i4)) return trimCache(i4);
  if (i4->held || i4->changeHeld) {  // taken and brought up to date earlier in this change
    i4->held = false;
    return i4->changeHeld ? trimCache(i4) : 0;
  }
  int rc = lockFresh(i4, xb_os::LockKind::exclusive);
  if (rc < 0) return rc;
  i4->lockHeld = 2;
  i4->changeHeld = xb4::inChange(i4->data);
  rc = sync(i4);
  if (rc == 0) rc = trimCache(i4);
  if (rc < 0) endRead(i4);
  return rc;
}

int writeDirty(Index4* i4) {
  xb_os::Os& os = xb_os::current();
  int result = 0;
  auto& pages = i4->dirtyPages;
  std::sort(pages.begin(), pages.end(), [](const Node* a, const Node* b) { return a->off < b->off; });
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  // runs of adjacent pages go out in one call; the buffer lives on for the next release
  std::vector<uint8_t>& run = i4->writeBuf;
  size_t used = 0;
  uint32_t runStart = 0;
  auto put = [&]() {
    if (used == 0) return;
    long long w = os.pwrite(i4->fd, run.data(), used, runStart);
    if (w != static_cast<long long>(used) && result == 0)
      result = error4describe(codeOf(i4), e4write, 0, "cannot write index", i4->path.c_str(), os.errorText(w < 0 ? static_cast<int>(w) : -5).c_str());
    if (w > 0 && runStart + static_cast<unsigned long long>(w) > i4->fileLen) i4->fileLen = runStart + static_cast<unsigned long long>(w);
    used = 0;
  };
  for (Node* n : pages) {
    if (!n->dirty) continue;
    if (uint8_t* at = mapped(i4, n->off, kPage)) {
      // the page there holds what the node was read from or last written as (C5)
      xb_cdx::encodeNode(*n, n->pad, at, true);
      n->dirty = false;
      continue;
    }
    if (used && runStart + used != n->off) put();
    if (used == 0) runStart = n->off;
    if (run.size() < used + kPage) run.resize(used + kPage);
    xb_cdx::encodeNode(*n, n->pad, run.data() + used);
    used += kPage;
    n->dirty = false;
    if (used >= (1u << 22)) put();
  }
  put();
  if (run.size() > (1u << 16)) std::vector<uint8_t>().swap(run);  // a bulk write's buffer is not kept
  pages.clear();
  i4->journaled = 0;
  // after a failed write the cache no longer matches the file: what follows reads the file again
  if (result < 0) dropPages(i4);
  for (auto& t : i4->tags) {
    if (!t->hdrDirty) continue;
    uint8_t buf[kHeader];
    if (t->headerOff == 0) t->hdr.counter = i4->counter;
    xb_cdx::encodeHeader(t->hdr, buf);
    if (uint8_t* at = mapped(i4, t->headerOff, kHeader)) std::memcpy(at, buf, kHeader);
    else if (xb_os::writeAll(i4->fd, buf, kHeader, t->headerOff) != 0 && result == 0)
      result = error4describe(codeOf(i4), e4write, 0, "cannot write tag header", i4->path.c_str(), t->name.c_str());
    t->hdrDirty = false;
  }
  return result;
}

namespace {

// the counter (bytes 8..11) and this engine's copy of it (bytes 24..31, TagHeader::ownCounter)
int raiseCounter(Index4* i4) {
  if (!i4->changed) return 0;
  ++i4->counter;
  uint8_t b[4], copy[8];
  xb_cdx::putBE32(b, i4->counter);
  std::memcpy(copy, "XBCN", 4);
  xb_cdx::putBE32(copy + 4, i4->counter);
  i4->changed = false;
  if (uint8_t* at = mapped(i4, 8, 24)) {
    std::memcpy(at, b, 4);
    std::memcpy(at + 16, copy, 8);
    return 0;
  }
  if (xb_os::writeAll(i4->fd, b, 4, 8) != 0 || xb_os::writeAll(i4->fd, copy, 8, 24) != 0)
    return error4describe(codeOf(i4), e4write, 0, "cannot write index header", i4->path.c_str(), nullptr);
  return 0;
}

}  // namespace

int endWrite(Index4* i4) {
  if (exclusiveUse(i4)) return 0;
  int rc = journalPages(i4);
  int r = 0;
  if (rc == 0) {
    rc = writeDirty(i4);
    r = raiseCounter(i4);
  } else {
    dropPages(i4);  // not written: nothing of the change may reach the file
    i4->stale = true;
  }
  endRead(i4);
  return rc < 0 ? rc : r;
}

void endLocks(Index4* i4) {
  if (!i4->changeHeld) return;
  i4->changeHeld = false;
  endRead(i4);
}

// ---- tags -----------------------------------------------------------------------------------------

int setupTag(Tag4* t, Data4* d4) {
  Code4* c4 = d4->codeBase;
  if (t->expr) expr4free(t->expr);
  if (t->filter) expr4free(t->filter);
  t->expr = t->filter = nullptr;
  t->expr = expr4parse(d4, t->exprSource.c_str());
  if (!t->expr) return error4describe(c4, e4tagExpr, 0, "key expression does not parse", t->name.c_str(), t->exprSource.c_str());
  t->exprType = static_cast<char>(expr4type(t->expr));
  switch (t->exprType) {
    case 'N': case 'F': case 'D': case 'T': case 'I': case 'B': case 'Y':
      t->numeric = true;
      t->keyLen = 8;
      break;
    case 'L':
      t->numeric = false;
      t->keyLen = 1;
      break;
    default:
      t->numeric = false;
      t->keyLen = expr4len(t->expr) > 0 ? static_cast<unsigned>(expr4len(t->expr)) : 0;
  }
  if (t->keyLen == 0 || t->keyLen > xb_cdx::kMaxKey)
    return error4describe(c4, e4tagInfo, t->keyLen, "key length must be 1 to 240", t->name.c_str(), t->exprSource.c_str());
  if (!t->filterSource.empty()) {
    t->filter = expr4parse(d4, t->filterSource.c_str());
    if (!t->filter) return error4describe(c4, e4tagExpr, 0, "filter does not parse", t->name.c_str(), t->filterSource.c_str());
  }
  planKeys(t, d4);
  return 0;
}

}  // namespace xb_index

using namespace xb_index;

namespace {

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string trimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

void freeIndex(Index4* i4) {
  for (auto& t : i4->tags) {
    if (t->expr) expr4free(t->expr);
    if (t->filter) expr4free(t->filter);
    if (i4->data && i4->data->selected == t.get()) i4->data->selected = nullptr;
  }
  unmapFile(i4);
  closeSpill(i4);
  if (i4->fd >= 0) xb_os::current().close(i4->fd);
  delete i4;
}

int flushIndex(Index4* i4, bool toDisk = true) {
  if (i4->readOnly) return 0;
  int rc = 0, r = 0;
  if (exclusiveUse(i4)) {
    rc = applyPending(i4);
    if (rc < 0) return rc;
    rc = writeDirty(i4);
    r = raiseCounter(i4);
  }
  if (rc < 0 || r < 0) return rc < 0 ? rc : r;
  if (!toDisk) return 0;
  // on the disk, not only in the system's cache (a power cut keeps it)
  int s = xb_os::current().sync(i4->fd);
  if (s < 0 && s != -EINVAL)
    return error4describe(codeOf(i4), e4write, 0, "cannot write index to the disk", i4->path.c_str(), xb_os::current().errorText(s).c_str());
  return 0;
}

// reads the header, the directory and the tag headers of an open file (under the index lock
// when shared)
int readStructure(Index4* i4) {
  Code4* c4 = codeOf(i4);
  uint8_t buf[kHeader];
  long long size = xb_os::current().size(i4->fd);
  if (size < static_cast<long long>(kHeader) || xb_os::readExact(i4->fd, buf, kHeader, 0) != 0)
    return error4describe(c4, e4index, 0, "index file too short", i4->path.c_str(), nullptr);
  i4->fileLen = static_cast<unsigned long long>(size);
  i4->fileEnd = i4->fileLen / kPage * kPage;
  const char* why = nullptr;
  if (!xb_cdx::decodeHeader(buf, &i4->head, &why))
    return error4describe(c4, e4index, 0, "index header damaged", i4->path.c_str(), why);
  i4->counter = i4->head.counter;
  i4->single = !(i4->head.options & xb_cdx::optCompound);
  i4->headerPages.assign(1, 0);
  struct Found {
    std::string name;
    uint32_t off;
  };
  std::vector<Found> found;
  if (i4->single) {
    char base[300];
    u4namePiece(base, sizeof base, i4->path.c_str(), 0, 0);
    found.push_back({upper(base), 0});
  } else {
    if (i4->head.keyLen != 10) return error4describe(c4, e4index, 0, "tag directory damaged", i4->path.c_str(), "key length");
    // the directory is a tree of its own: tag name -> header offset
    Tag4 dir;
    dir.index = i4;
    dir.keyLen = 10;
    dir.hdr.root = i4->head.root;
    bindTrees(&dir, -1);
    std::vector<uint8_t> keys;
    std::vector<uint32_t> recs;
    i4->reported = true;  // the message below says it
    int rc = dir.tree.walk(&keys, &recs);
    dropPages(i4);
    if (rc < 0) return error4describe(c4, e4index, 0, "tag directory damaged", i4->path.c_str(), nullptr);
    for (size_t k = 0; k < recs.size(); ++k) {
      uint32_t off = recs[k];
      if (off < kHeader || off % kPage || off + static_cast<unsigned long long>(kHeader) > i4->fileEnd)
        return error4describe(c4, e4index, 0, "tag directory damaged", i4->path.c_str(), "tag header outside the file");
      found.push_back({trimRight(std::string(reinterpret_cast<char*>(keys.data()) + k * 10, 10)), off});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.off < b.off; });
  }
  int number = 0;
  for (const Found& f : found) {
    auto t = std::make_unique<Tag4>();
    t->index = i4;
    t->name = f.name;
    t->headerOff = f.off;
    i4->headerPages.push_back(f.off);
    if (xb_os::readExact(i4->fd, buf, kHeader, f.off) != 0 || !xb_cdx::decodeHeader(buf, &t->hdr, &why))
      return error4describe(c4, e4index, 0, "tag header damaged", i4->path.c_str(), f.name.c_str());
    t->exprSource = t->hdr.keyText;
    t->filterSource = t->hdr.forText;
    t->unique = (t->hdr.options & xb_cdx::optUnique) ? c4->errDefaultUnique : 0;
    int rc = setupTag(t.get(), i4->data);
    if (rc < 0) return rc;
    if (t->keyLen != t->hdr.keyLen) {
      t->bad = true;
      error4describe(c4, e4index, t->hdr.keyLen, "index file damaged (re-index rebuilds it)", i4->path.c_str(), "wrong key length");
      t->keyLen = t->hdr.keyLen;  // reads stay inside the stored pages until the re-index
    }
    // companions only this engine keeps are stale once another program changed the file
    if (!i4->head.ownCounter || i4->head.counterCopy != i4->head.counter) t->hdr.companion = 0;
    bindTrees(t.get(), number++);
    i4->tags.push_back(std::move(t));
  }
  return 0;
}

Index4* openFile(Data4* d4, const std::string& path, bool production) {
  Code4* c4 = d4->codeBase;
  xb_os::current().adviseHeap();
  auto i4 = new Index4;
  i4->data = d4;
  i4->path = path;
  i4->production = production;
  i4->readOnly = d4->readOnly;
  int fd = xb_os::current().open(path, i4->readOnly ? xb_os::OpenMode::read : xb_os::OpenMode::readWrite);
  if (fd < 0) {
    error4describe(c4, e4open, fd, "cannot open index", path.c_str(), xb_os::current().errorText(fd).c_str());
    delete i4;
    return nullptr;
  }
  i4->fd = fd;
  int rc = 0;
  if (!exclusiveUse(i4)) rc = takeLock(i4, xb_os::LockKind::shared);
  if (rc == 0) {
    i4->lockHeld = 1;
    rc = readStructure(i4);
    endRead(i4);
  }
  if (rc < 0) {
    freeIndex(i4);
    return nullptr;
  }
  return i4;
}

// the production index beside the table: the table's name with ".cdx", found in any case;
// made in upper case when the table's name is
std::string productionPath(Data4* d4, bool existing) {
  std::string base = d4->path;
  size_t slash = base.rfind('/');
  size_t dot = base.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
  if (existing) return xb_os::findCaseless(base + ".cdx");
  std::string name = base.substr(slash == std::string::npos ? 0 : slash + 1);
  bool hasLower = std::any_of(name.begin(), name.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
  return base + (hasLower ? ".cdx" : ".CDX");
}

bool sameFile(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

Index4* createFile(Data4* d4, const std::string& path, const TAG4INFO* info, bool production, bool single) {
  Code4* c4 = d4->codeBase;
  xb_os::current().adviseHeap();
  auto fail = [&](int code, const char* what, const char* detail) -> Index4* {
    error4describe(c4, code, 0, what, path.c_str(), detail);
    return nullptr;
  };
  if (d4->readOnly) return fail(e4create, "table is open read-only", nullptr);
  if (!info || !info->name || !*info->name) return fail(e4tagInfo, "no tag given", nullptr);
  std::string existing = xb_os::findCaseless(path);
  if (!existing.empty()) {
    if (c4->safety) return fail(e4create, "file exists", existing.c_str());
    if (!d4->exclusive) return fail(e4create, "index file can be replaced only with the table held exclusively", existing.c_str());
  }
  auto i4 = std::make_unique<Index4>();
  i4->data = d4;
  i4->path = existing.empty() ? path : existing;
  i4->production = production;
  i4->single = single;
  int number = 0;
  for (const TAG4INFO* ti = info; ti->name && *ti->name; ++ti) {
    auto t = std::make_unique<Tag4>();
    t->index = i4.get();
    t->name = upper(ti->name);
    if (t->name.size() > 10) return fail(e4tagName, "tag name longer than 10 characters", ti->name);
    for (auto& o : i4->tags)
      if (o->name == t->name) return fail(e4tagName, "tag name given twice", ti->name);
    t->exprSource = ti->expression ? ti->expression : "";
    t->filterSource = ti->filter ? ti->filter : "";
    if (ti->unique != 0 && ti->unique != r4unique && ti->unique != r4uniqueContinue && ti->unique != e4unique)
      return fail(e4tagInfo, "unique code unknown", ti->name);
    t->unique = ti->unique == r4unique ? c4->errDefaultUnique : ti->unique;
    if (ti->descending != 0 && ti->descending != r4descending) return fail(e4tagInfo, "descending code unknown", ti->name);
    t->hdr.descending = ti->descending != 0;
    t->index = i4.get();
    if (setupTag(t.get(), d4) < 0) {
      if (t->expr) expr4free(t->expr);
      if (t->filter) expr4free(t->filter);
      for (auto& o : i4->tags) {
        if (o->expr) expr4free(o->expr);
        if (o->filter) expr4free(o->filter);
      }
      return nullptr;
    }
    if (t->filter && expr4type(t->filter) != 'L') {
      expr4free(t->expr);
      expr4free(t->filter);
      for (auto& o : i4->tags) {
        if (o->expr) expr4free(o->expr);
        if (o->filter) expr4free(o->filter);
      }
      return fail(e4tagExpr, "filter is not a logical expression", ti->name);
    }
    t->hdr.keyLen = t->keyLen;
    t->hdr.keyText = t->exprSource;
    t->hdr.forText = t->filterSource;
    t->hdr.options = static_cast<uint8_t>((single ? 0 : xb_cdx::optCompound) | xb_cdx::optCompact |
                                          (t->unique ? xb_cdx::optUnique : 0) |
                                          (t->filterSource.empty() ? 0 : xb_cdx::optFor));
    // companions only this engine keeps are stale once another program changed the file
    if (!i4->head.ownCounter || i4->head.counterCopy != i4->head.counter) t->hdr.companion = 0;
    bindTrees(t.get(), number++);
    i4->tags.push_back(std::move(t));
    if (single) break;
  }
  int fd = xb_os::current().open(i4->path, existing.empty() ? xb_os::OpenMode::createExclusive : xb_os::OpenMode::createReplace);
  if (fd < 0) {
    Index4* raw = i4.release();
    raw->data = nullptr;
    freeIndex(raw);
    return fail(e4create, "cannot create index", xb_os::current().errorText(fd).c_str());
  }
  i4->fd = fd;
  Index4* raw = i4.release();
  if (buildFile(raw, true) < 0) {
    raw->data = nullptr;
    std::string p = raw->path;
    freeIndex(raw);
    xb_os::current().remove(p);
    return nullptr;
  }
  return raw;
}

void detachIndex(Data4* d4, Index4* i4) {
  auto& v = d4->indexes;
  v.erase(std::remove(v.begin(), v.end(), i4), v.end());
}

// ---- keeping the tags right -------------------------------------------------------------------------

int holderOf(Tag4* t, const std::string& key, uint32_t* rec) {
  xb_cdx::Pos p;
  const uint8_t* k = reinterpret_cast<const uint8_t*>(key.data());
  int rc = t->tree.lowerBound(k, t->keyLen, 0, false, &p);
  if (rc) return rc < 0 ? rc : 1;
  Node* n = t->tree.leafAt(p);
  if (!n) return -1;
  if (std::memcmp(n->key(p.i), k, t->keyLen) != 0) return 1;
  *rec = n->recs[p.i];
  return 0;
}

int lowestWith(xb_cdx::Tree& tree, const std::string& key, uint32_t* rec) {
  xb_cdx::Pos p;
  const uint8_t* k = reinterpret_cast<const uint8_t*>(key.data());
  int rc = tree.lowerBound(k, static_cast<unsigned>(key.size()), 0, false, &p);
  if (rc) return rc < 0 ? rc : 1;
  Node* n = tree.leafAt(p);
  if (!n) return -1;
  if (std::memcmp(n->key(p.i), k, key.size()) != 0) return 1;
  *rec = n->recs[p.i];
  return 0;
}

// A unique tag's companion holds the records that have a key but do not hold it (the holder is
// the lowest record number with that key). A unique tag opened without a companion (made by
// another program) gets one built from the table the first time it changes.
int ensureCompanion(Tag4* t) {
  if (t->hdr.companion) return 0;
  std::vector<uint8_t> keys;
  std::vector<uint32_t> recs;
  int rc = collectTag(t, &keys, &recs);
  if (rc < 0) return rc;
  Index4* i4 = t->index;
  xb_cdx::Node* root = i4->create(t->all.shape(), true);
  root->root = true;
  t->hdr.companion = root->off;
  t->hdrDirty = true;
  // every record of a key but the one the visible tree holds (the lowest, unless another
  // program chose another)
  const unsigned kl = t->keyLen;
  for (size_t k = 0; k < recs.size();) {
    size_t j = k + 1;
    while (j < recs.size() && std::memcmp(keys.data() + j * kl, keys.data() + k * kl, kl) == 0) ++j;
    uint32_t holder = recs[k];
    if (j - k > 1) {
      rc = holderOf(t, std::string(reinterpret_cast<const char*>(keys.data() + k * kl), kl), &holder);
      if (rc < 0) return rc;
      if (rc == 1) holder = recs[k];
    }
    for (size_t e = k; e < j; ++e)
      if (recs[e] != holder && (rc = t->all.insert(keys.data() + e * kl, recs[e])) < 0) return rc;
    k = j;
  }
  return 0;
}

int removeEntry(Tag4* t, const std::string& key, uint32_t rec) {
  const uint8_t* k = reinterpret_cast<const uint8_t*>(key.data());
  int rc;
  if (!t->unique) return (rc = t->tree.remove(k, rec)) < 0 ? rc : 0;
  if ((rc = ensureCompanion(t)) < 0) return rc;
  uint32_t h = 0;
  rc = holderOf(t, key, &h);
  if (rc < 0) return rc;
  if (rc == 1 || h != rec) return (rc = t->all.remove(k, rec)) < 0 ? rc : 0;
  // the holder leaves: the next record with the key (if any) takes it
  if ((rc = t->tree.remove(k, rec)) < 0) return rc;
  uint32_t next = 0;
  rc = lowestWith(t->all, key, &next);
  if (rc < 0) return rc;
  if (rc == 1) return 0;
  if ((rc = t->all.remove(k, next)) < 0) return rc;
  return (rc = t->tree.insert(k, next)) < 0 ? rc : 0;
}

int addEntry(Tag4* t, const std::string& key, uint32_t rec) {
  const uint8_t* k = reinterpret_cast<const uint8_t*>(key.data());
  int rc;
  if (!t->unique) return (rc = t->tree.insert(k, rec)) < 0 ? rc : 0;
  if ((rc = ensureCompanion(t)) < 0) return rc;
  uint32_t h = 0;
  rc = holderOf(t, key, &h);
  if (rc < 0) return rc;
  if (rc == 1) return (rc = t->tree.insert(k, rec)) < 0 ? rc : 0;
  if (rec > h) return (rc = t->all.insert(k, rec)) < 0 ? rc : 0;
  // a lower record number takes the key over, as a re-index would choose
  if ((rc = t->tree.remove(k, h)) < 0) return rc;
  if ((rc = t->tree.insert(k, rec)) < 0) return rc;
  return (rc = t->all.insert(k, h)) < 0 ? rc : 0;
}

bool refuses(const Tag4* t) { return t->unique == r4unique || t->unique == e4unique; }

// whether the tag's entries differ between its old and new keys (inOld, keyOld, inNew, keyNew)
bool entriesChange(const Tag4* t) { return t->inOld != t->inNew || (t->inOld && t->keyOld != t->keyNew); }

// The record's images: now, and before the change (nullptr: a new record).
struct Images {
  const char* now = nullptr;
  const char* old = nullptr;
};

// the tag's keys of both images (inOld, keyOld, inNew, keyNew): 1 when its entries change
int makeKeys(Tag4* t, const Images& im) {
  t->inOld = false;
  if (im.old) {
    int rc = evaluate(t, im.old, &t->keyOld);
    if (rc < 0) return rc;
    t->inOld = rc == 1;
  }
  int rc = evaluate(t, im.now, &t->keyNew);
  if (rc < 0) return rc;
  t->inNew = rc == 1;
  return entriesChange(t) ? 1 : 0;
}

// A key of fields side by side, with at most the deleted flag as filter, reads nothing but the
// images and cannot fail: such a tag of a shared file that refuses no key gets its keys from the
// lane that changes it (keysLate), where the tag's data already is (C6), instead of from the
// caller before the locks.
bool keysInLane(const Tag4* t) {
  return !t->plan.empty() && t->filterKind <= 1 && !refuses(t) && !exclusiveUse(t->index);
}

// a tag whose keys were left to its lane gets them; false when its entries stay as they are
// (its change is then nothing: neither inOld nor inNew)
bool settleKeys(Tag4* t, const Images& im) {
  if (!t->keysLate) return true;
  t->keysLate = false;
  if (makeKeys(t, im) == 1) {
    ++t->mods;
    return true;
  }
  t->inOld = t->inNew = false;
  return false;
}

// the entries of one tag from its old key to its new one
int changeTag(Tag4* t, uint32_t rec) {
  int rc = 0;
  if (t->inOld && (rc = removeEntry(t, t->keyOld, rec)) < 0) return rc;
  if (t->inNew && (rc = addEntry(t, t->keyNew, rec)) < 0) return rc;
  return 0;
}

// Tags of one file changed side by side (C6), when there are enough of them to share: the first
// error of a tag (in tag order) is the result. In shared use each lane also encodes the pages it
// changed into the map while they are still in its core's caches (the index write lock is held:
// no reader sees them before the release); the release then has only new pages left to write.
constexpr size_t kSideBySide = 4;

// A lane's share of a change's tags: its slice of the order, taken a few at a time from the front
// by the lane itself and one by one from the back by a lane done with its own, in one word
// (front | back << 16). Each share has a line of its own, so that a lane's claims cost the
// others no cache miss.
struct alignas(64) Share {
  std::atomic<uint32_t> ends{0};
  unsigned first = 0;  // where the slice starts in the order
};

// A lane takes its own tags a few at a time, walked towards together (lookAhead): a lane that is
// done early, or the caller done with its record, takes the tags left from the back.
constexpr unsigned kChunk = 2;

// the next few tags of the slice that is left, [*from, *to) of the order
bool claimFirst(Share& s, unsigned most, unsigned* from, unsigned* to) {
  uint32_t e = s.ends.load(std::memory_order_relaxed);
  for (;;) {
    const unsigned f = e & 0xFFFF, b = e >> 16, n = std::min(most, b - f);
    if (f >= b) return false;
    if (s.ends.compare_exchange_weak(e, (f + n) | b << 16, std::memory_order_relaxed)) {
      *from = s.first + f;
      *to = s.first + f + n;
      return true;
    }
  }
}

// the last tag of the slice that is left
bool claimLast(Share& s, unsigned* at) {
  uint32_t e = s.ends.load(std::memory_order_relaxed);
  for (;;) {
    const unsigned f = e & 0xFFFF, b = e >> 16;
    if (f >= b) return false;
    if (s.ends.compare_exchange_weak(e, f | (b - 1) << 16, std::memory_order_relaxed)) {
      *at = s.first + b - 1;
      return true;
    }
  }
}

// The pages a lane's trees are about to change, walked towards side by side (Tree::Ahead) so
// that the lane waits for memory once per level rather than once per level of every tree; then
// the map's images of the leaves reached, which the lane's encoding will overwrite.
constexpr unsigned kAhead = 16;

void lookAhead(Index4* i4, Tag4* const* tags, const unsigned* order, unsigned from, unsigned to,
               uint32_t rec, bool encode) {
  xb_cdx::Tree::Ahead a[kAhead];
  xb_cdx::Tree* tree[kAhead];
  unsigned n = 0;
  auto start = [&](Tag4* t, const std::string& key) {
    // a unique tag's entry may go to its companion instead: the visible tree is the likelier
    t->tree.aheadStart(&a[n], reinterpret_cast<const uint8_t*>(key.data()), rec);
    tree[n++] = &t->tree;
  };
  for (unsigned at = from; at < to && n + 2 <= kAhead; ++at) {
    Tag4* t = tags[order[at]];
    if (t->inOld) start(t, t->keyOld);
    if (t->inNew) start(t, t->keyNew);
  }
  for (bool more = true; more;) {
    more = false;
    for (unsigned j = 0; j < n; ++j) more = tree[j]->aheadStep(&a[j]) || more;
  }
  if (!encode) return;
  for (unsigned j = 0; j < n; ++j) {
    const Node* leaf = a[j].n;
    if (leaf && leaf->leaf && inFile(i4, leaf))
      for (unsigned o = 0; o < kPage; o += 64) __builtin_prefetch(i4->map + leaf->off + o, 1);
  }
}

// what changeTag did, undone (a record that was not written after all)
int undoTag(Tag4* t, uint32_t rec) {
  int rc = 0;
  if (t->inNew && (rc = removeEntry(t, t->keyNew, rec)) < 0) return rc;
  if (t->inOld && (rc = addEntry(t, t->keyOld, rec)) < 0) return rc;
  return 0;
}

// The record's own write to the table, when the tags change before it is known to have worked:
// run once (by the first file that changes tags, or after them all), its result kept.
struct RecordWrite {
  const std::function<int()>* write = nullptr;  // nullptr: none, or already run
  int rc = 0;
  bool ran = false;
  int run() {
    if (write) {
      rc = (*write)();
      ran = true;
      write = nullptr;
    }
    return rc;
  }
};

// The tags of a change: in the helpers' lanes for a table held exclusively (its record written
// before), else on this thread, which then writes the record (w->write) once the old images of
// the pages changed are in the journal; should that write fail, each tag changed is undone.
int changeSideBySide(Index4* i4, const std::vector<Tag4*>& tags, const Images& im, uint32_t rec, RecordWrite* w) {
  // Lanes pay where changes follow each other at once (a table held exclusively); a shared
  // change waits for locks and the journal between two, long enough for the helpers to fall
  // asleep, and waking them costs more than the lanes save: its tags change on this thread.
  const unsigned lanes = exclusiveUse(i4) ? xb_work::lanes() : 1;
  if (tags.size() < kSideBySide || lanes == 1 || tags.size() > 0xFFFF) {
    // Shared, the record is written once the tags have changed and the old images of the pages
    // they changed are in the journal: the journal's header, the table's slots and the pages'
    // then go out in one call. Should the write fail, each tag changed is undone.
    const bool late = w->write && !exclusiveUse(i4);
    if (!late && w->run() != 0) return 0;
    // a few tags at a time, their pages walked towards side by side first (lookAhead): one tree's
    // cache misses then overlap the others' instead of following them, and in shared use the
    // map's images of the leaves, which the journal copies and the release encodes over, are on
    // their way too
    const bool encode = !exclusiveUse(i4) && i4->fileLen >= kPage && mapped(i4, i4->fileLen - kPage, kPage);
    constexpr unsigned kTogether = kAhead / 2;  // each tag may walk twice (its old and new key)
    unsigned order[kTogether];
    // in groups of even size (17 tags: 6, 6 and 5, not 8, 8 and 1 walked alone)
    const size_t groups = (tags.size() + kTogether - 1) / kTogether;
    const size_t each = groups ? (tags.size() + groups - 1) / groups : 0;
    for (size_t from = 0; from < tags.size(); from += each) {
      const unsigned n = static_cast<unsigned>(std::min<size_t>(each, tags.size() - from));
      bool change[kTogether];
      for (unsigned q = 0; q < n; ++q) {
        change[q] = settleKeys(tags[from + q], im);
        order[q] = q;
      }
      if (n > 1) lookAhead(i4, tags.data() + from, order, 0, n, rec, encode);
      for (unsigned q = 0; q < n; ++q)
        if (change[q])
          if (int rc = changeTag(tags[from + q], rec); rc < 0) return rc;
    }
    if (!late) return 0;
    if (int rc = journalPages(i4); rc < 0) return rc;
    if (w->run() == 0) return 0;
    // the record is not there: its keys leave the tags again (a tag whose entries stayed has
    // neither inOld nor inNew); the pages changed twice are written at the release
    for (Tag4* t : tags)
      if (int rc = undoTag(t, rec); rc < 0) return rc;
    return 0;
  }
  // only a table held exclusively comes here, its record already written (changeTags)
  // each tag in the lane of its number (its number is read here, beside the keys just made,
  // not in the tree another lane has just changed)
  auto laneOf = [&](const Tag4* t) { return t->number % lanes; };
  Share share[xb_work::kMaxLanes];
  unsigned count[xb_work::kMaxLanes] = {};
  for (Tag4* t : tags) ++count[laneOf(t)];
  for (unsigned k = 0, at = 0; k < lanes; ++k) {
    share[k].first = at;
    share[k].ends.store(count[k] << 16, std::memory_order_relaxed);
    at += count[k];
    count[k] = share[k].first;  // from here: where the next tag of lane k goes
  }
  std::vector<unsigned> order(tags.size());
  for (unsigned j = 0; j < tags.size(); ++j) order[count[laneOf(tags[j])]++] = j;
  std::vector<int> results(tags.size(), 0);  // written only on an error
  auto lane = [&](size_t k) {
    laneHere = static_cast<unsigned>(k);
    auto run = [&](unsigned at) {
      const unsigned j = order[at];
      settleKeys(tags[j], im);
      if (int rc = changeTag(tags[j], rec); rc < 0) results[j] = rc;
    };
    // its own tags a few at a time, then, from the last one back, those another lane has not
    // taken yet
    unsigned at, to;
    while (claimFirst(share[k], kChunk, &at, &to)) {
      for (unsigned q = at; q < to; ++q) settleKeys(tags[order[q]], im);
      lookAhead(i4, tags.data(), order.data(), at, to, rec, false);
      for (; at < to; ++at) run(at);
    }
    for (unsigned v = 1; v < lanes; ++v)
      while (claimLast(share[(k + v) % lanes], &at)) run(at);
  };
  i4->sideBySide = true;
  xb_work::forLanes(lane);
  i4->sideBySide = false;
  for (unsigned k = 0; k < lanes; ++k) {
    Index4::Lane& l = i4->lane[k];
    if (l.changed) i4->changed = true;
    i4->dirtyPages.insert(i4->dirtyPages.end(), l.dirty.begin(), l.dirty.end());
    l.dirty.clear();
    l.changed = false;
  }
  for (int rc : results)
    if (rc < 0) return rc;
  return 0;
}

// the keys of d4->record and of oldImage (nullptr: a new record) in every tag; with late, those
// a lane can make are left to it (keysLate)
int evaluateKeys(Data4* d4, const char* oldImage, bool late = false) {
  const Images im{d4->record.data(), oldImage};
  for (Index4* i4 : d4->indexes)
    for (auto& tp : i4->tags) {
      Tag4* t = tp.get();
      t->keysLate = late && keysInLane(t);
      if (t->keysLate) continue;
      if (int rc = makeKeys(t, im); rc < 0) return rc;
    }
  return 0;
}

// takes every index lock for writing (*locked: how many were taken)
int lockAll(Data4* d4, bool pendingFirst, size_t* locked) {
  int rc = 0;
  for (*locked = 0; *locked < d4->indexes.size(); ++*locked) {
    rc = beginWrite(d4->indexes[*locked]);
    if (rc == 0 && pendingFirst) rc = applyPending(d4->indexes[*locked]);
    if (rc < 0) break;
  }
  return rc;
}

int unlockAll(Data4* d4, size_t locked, int rc) {
  for (size_t k = 0; k < locked; ++k) {
    int r = endWrite(d4->indexes[k]);
    if (rc == 0 && r < 0) rc = r;
  }
  return rc;
}

// a damaged tag, or a tag that refuses a second record of the new key (rec: the record that
// would hold it, 0 a record not yet in the table)
int refusal(Data4* d4, size_t locked, uint32_t rec) {
  Code4* c4 = d4->codeBase;
  for (size_t k = 0; k < locked; ++k)
    for (auto& tp : d4->indexes[k]->tags) {
      Tag4* t = tp.get();
      if (t->bad)
        return error4describe(c4, e4index, 0, "index file damaged (re-index rebuilds it)", t->index->path.c_str(), t->name.c_str());
      if (!t->inNew || !refuses(t) || !entriesChange(t)) continue;
      uint32_t h = 0;
      int r = holderOf(t, t->keyNew, &h);
      if (r < 0) return r;
      if (r == 0 && h != rec)
        return t->unique == e4unique ? error4describe(c4, e4unique, rec, "key already in unique tag", t->name.c_str(), d4->path.c_str())
                                     : r4unique;
    }
  return 0;
}

const char* oldImageOf(Data4* d4) { return d4->recordOld.size() >= d4->recWidth ? d4->recordOld.data() : nullptr; }

// a tag found damaged: nothing may be written through it (nor the record it would hold) until a
// re-index rebuilds it
int damagedTag(Data4* d4) {
  for (Index4* i4 : d4->indexes)
    for (auto& tp : i4->tags)
      if (tp->bad || tp->tree.broken() || tp->all.broken())
        return error4describe(d4->codeBase, e4index, 0, "index file damaged (re-index rebuilds it)", i4->path.c_str(),
                              tp->name.c_str());
  return 0;
}

// The record (d4->record as record rec) replaces oldImage (nullptr: a new record). With a
// write (a new record not yet in the table), the write runs as below and *written says whether
// it did; each failure before it leaves the record unwritten.
int changeTags(Data4* d4, const char* oldImage, uint32_t rec, const std::function<int()>* write = nullptr,
               bool* written = nullptr) {
  RecordWrite w;
  w.write = write;
  struct Report {
    RecordWrite& w;
    bool* written;
    ~Report() {
      if (written) *written = w.ran && w.rc == 0;
    }
  } report{w, written};
  if (int bad = damagedTag(d4); bad < 0) return bad;
  // put-aside keys at their budget go to the spill before the record is written: when that
  // fails, the append is refused with nothing changed
  if (d4->exclusive && !oldImage)
    for (Index4* i4 : d4->indexes)
      if (exclusiveUse(i4) && i4->pendBytes >= i4->pendBudget)
        if (int rc = spillPending(i4); rc < 0) return rc;
  // an exclusive table's tags may only put the keys aside (pendKeys): the record goes first
  if (d4->exclusive && w.run() != 0) return w.rc;
  // 1. keys before and after, per tag (or left to the lanes)
  int rc = evaluateKeys(d4, oldImage, true);
  if (rc < 0) return rc;
  // 2. the index locks, and the unique tags that refuse a second record of a key
  size_t locked = 0;
  rc = lockAll(d4, oldImage != nullptr, &locked);
  if (rc == 0) rc = refusal(d4, locked, rec);
  // 3. every tag at once
  std::vector<Tag4*> work;
  for (size_t k = 0; rc == 0 && k < locked; ++k) {
    work.clear();
    for (auto& tp : d4->indexes[k]->tags) {
      Tag4* t = tp.get();
      if (t->keysLate) {
        // its keys are not known yet: it goes to the lanes, which leave it as it is if they match
        if (t->unique && (rc = ensureCompanion(t)) < 0) break;
        work.push_back(t);
        continue;
      }
      if (!entriesChange(t)) continue;
      ++t->mods;
      if (!oldImage && exclusiveUse(t->index) && !refuses(t)) {
        t->pendKeys.insert(t->pendKeys.end(), t->keyNew.begin(), t->keyNew.end());
        t->pendRecs.push_back(rec);
        t->index->pending = true;
        t->index->pendBytes += t->keyLen + 4u;
        continue;
      }
      // a missing companion is built from the table here, before the trees change side by side
      if (t->unique && (rc = ensureCompanion(t)) < 0) break;
      work.push_back(t);
    }
    if (rc == 0) rc = changeSideBySide(d4->indexes[k], work, Images{d4->record.data(), oldImage}, rec, &w);
    if (w.ran && w.rc != 0) break;
  }
  if (rc == 0) w.run();  // no file had tags to change: the record goes now
  if (w.ran && w.rc != 0) rc = w.rc;
  if (rc == -1) rc = e4index;  // damage the trees met (reported where they met it)
  return unlockAll(d4, locked, rc);
}

}  // namespace

namespace xb_index {

int applyPending(Index4* i4) {
  if (!i4->pending) return 0;
  i4->pending = false;  // every tag's keys go in below, or are given up with an error
  finishSpill(i4, false);  // what it could not write is in memory again, and goes in from there
  int result = buildPending(i4);
  for (auto& tp : i4->tags) {
    Tag4* t = tp.get();
    if (!pendingCount(t)) continue;
    const unsigned kl = t->keyLen;
    std::string key(kl, ' ');
    // in storage order, from the spill's runs and memory merged
    int rc = drainPending(i4, t, [&](const uint8_t* k, uint32_t rec) {
      if (result < 0 || t->bad) return 1;
      key.assign(reinterpret_cast<const char*>(k), kl);
      int r = addEntry(t, key, rec);
      if (r == 0 && i4->cache.size() > i4->cacheLimit) r = trimCache(i4);  // between entries: no page held
      if (r < 0) result = r;
      return r;
    });
    if (rc < 0 && result == 0) result = rc;
    ++t->mods;
  }
  dropPending(i4);
  return result;
}

// ---- the table layer's calls ------------------------------------------------------------------------

int openProduction(Data4* d4) {
  std::string path = productionPath(d4, true);
  if (path.empty()) return 0;
  Index4* i4 = openFile(d4, path, true);
  if (!i4) return e4index;
  d4->indexes.insert(d4->indexes.begin(), i4);
  return 0;
}

int createProduction(Data4* d4, const TAG4INFO* tags) {
  Index4* i4 = createFile(d4, productionPath(d4, false), tags, true, false);
  if (!i4) return error4code(d4->codeBase) < 0 ? error4code(d4->codeBase) : e4create;
  d4->indexes.insert(d4->indexes.begin(), i4);
  return 0;
}

int closeAll(Data4* d4) {
  int result = 0;
  for (Index4* i4 : d4->indexes) {
    int rc = flushIndex(i4);
    if (result == 0 && rc < 0) result = rc;
    freeIndex(i4);
  }
  d4->indexes.clear();
  d4->selected = nullptr;
  return result;
}

int appendWithKeys(Data4* d4, long rec, const std::function<int()>& write, bool* written) {
  if (d4->indexes.empty()) {
    int rc = write();
    *written = rc == 0;
    return rc;
  }
  return changeTags(d4, nullptr, static_cast<uint32_t>(rec), &write, written);
}

int recordChanging(Data4* d4) {
  if (d4->indexes.empty()) return 0;
  return changeTags(d4, oldImageOf(d4), static_cast<uint32_t>(d4->recNum));
}

int checkUnique(Data4* d4, bool appending) {
  bool any = false;
  for (Index4* i4 : d4->indexes)
    for (auto& t : i4->tags) any = any || refuses(t.get());
  // A shared append takes the index locks before the new record is counted: no other process
  // can then change that record (its tags wait for these locks) before its keys are in.
  const bool hold = any || (appending && !d4->exclusive && !d4->indexes.empty());
  if (int bad = damagedTag(d4); bad < 0) return bad;
  if (!hold) return 0;
  int rc = any ? evaluateKeys(d4, appending ? nullptr : oldImageOf(d4)) : 0;
  if (rc < 0) return rc;
  size_t locked = 0;
  rc = lockAll(d4, !appending, &locked);
  if (rc == 0 && any) rc = refusal(d4, locked, appending ? 0 : static_cast<uint32_t>(d4->recNum));
  if (rc == -1) rc = e4index;
  if (rc != 0) return unlockAll(d4, locked, rc);
  // no other writer may take the key before the record is written and its tags follow
  for (Index4* i4 : d4->indexes) i4->held = i4->lockHeld == 2;
  return 0;
}

void endCheck(Data4* d4) {
  for (Index4* i4 : d4->indexes)
    if (i4->held) endWrite(i4);
}

// Nothing to do ahead: every call that reads or writes an index takes its lock and compares the
// change counter first (C1), so pages another process made stale are dropped right there. An
// extra lock, read and unlock per table lock would only repeat that.
int refresh(Data4*) { return 0; }

void forget(Data4* d4) {
  for (Index4* i4 : d4->indexes) {
    if (exclusiveUse(i4)) continue;
    dropPages(i4);
    i4->changed = false;
    i4->stale = true;
    for (auto& t : i4->tags) t->hdrDirty = false;
  }
}

void endChange(Data4* d4) {
  for (Index4* i4 : d4->indexes) endLocks(i4);
}

int flush(Data4* d4) {
  int result = 0;
  for (Index4* i4 : d4->indexes) {
    int rc = flushIndex(i4, d4->codeBase->journalSync != 0);
    if (result == 0) result = rc;
  }
  return result;
}

int reindexAll(Data4* d4) {
  int result = 0;
  for (Index4* i4 : d4->indexes) {
    int rc = buildFile(i4);
    if (result == 0) result = rc;
  }
  return result;
}

}  // namespace xb_index

// ---- index files and tags (d4all.h) ---------------------------------------------------------------

Index4* i4open(Data4* d4, const char* name) {
  if (!d4 || !name || !*name) {
    if (d4) error4describe(d4->codeBase, e4parmNull, 0, "i4open", "no file name", nullptr);
    return nullptr;
  }
  std::string path = name;
  size_t slash = path.rfind('/');
  if (path.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) path += ".cdx";
  if (path.find('/') == std::string::npos) {
    // beside the table first
    size_t ts = d4->path.rfind('/');
    std::string beside = ts == std::string::npos ? path : d4->path.substr(0, ts + 1) + path;
    std::string f = xb_os::findCaseless(beside);
    path = f.empty() ? path : f;
  }
  std::string found = xb_os::findCaseless(path);
  if (found.empty()) {
    if (d4->codeBase->errOpen) error4describe(d4->codeBase, e4open, 0, "index file not found", path.c_str(), nullptr);
    return nullptr;
  }
  for (Index4* i4 : d4->indexes)
    if (sameFile(i4->path, found)) return i4;
  Index4* i4 = openFile(d4, found, sameFile(found, productionPath(d4, true)));
  if (i4) d4->indexes.push_back(i4);
  return i4;
}

Index4* i4create(Data4* d4, const char* name, const TAG4INFO* tags) {
  if (!d4) return nullptr;
  std::string path;
  bool single = false, production = false;
  if (!name || !*name) {
    path = productionPath(d4, false);
    production = true;
  } else {
    path = name;
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += ".cdx";
    std::string ext = upper(path.substr(path.rfind('.')));
    single = ext == ".IDX";
    if (path.find('/') == std::string::npos) {
      size_t ts = d4->path.rfind('/');
      if (ts != std::string::npos) path = d4->path.substr(0, ts + 1) + path;
    }
    production = !single && sameFile(path, productionPath(d4, false));
  }
  // an existing file is replaced only with safety off and the table held exclusively; an open
  // index of that name is closed first
  std::string existing = xb_os::findCaseless(path);
  if (!existing.empty()) {
    if (d4->codeBase->safety) {
      error4describe(d4->codeBase, e4create, 0, "file exists", existing.c_str(), nullptr);
      return nullptr;
    }
    if (!d4->exclusive) {
      error4describe(d4->codeBase, e4create, 0, "index file can be replaced only with the table held exclusively",
                     existing.c_str(), nullptr);
      return nullptr;
    }
  }
  for (Index4* i4 : d4->indexes)
    if (!existing.empty() && sameFile(i4->path, existing)) {
      detachIndex(d4, i4);
      freeIndex(i4);
      break;
    }
  Index4* i4 = createFile(d4, path, tags, production, single);
  if (!i4) return nullptr;
  if (production) {
    d4->indexes.insert(d4->indexes.begin(), i4);
    // other xBase programs open a production index only when the table's header says it has one
    xb4::Table4* t = xb4::T(d4);
    if (!(t->hdr.flags & 0x01)) {
      unsigned char flag = static_cast<unsigned char>(t->hdr.flags | 0x01);
      t->hdr.flags = flag;
      if (xb_os::writeAll(t->fd, &flag, 1, 28) != 0)
        error4describe(d4->codeBase, e4write, 0, "cannot mark the table as having its index", d4->path.c_str(), nullptr);
    }
  } else {
    d4->indexes.push_back(i4);
  }
  return i4;
}

int i4close(Index4* i4) {
  if (!i4) return e4parmNull;
  Data4* d4 = i4->data;
  int rc = flushIndex(i4);
  detachIndex(d4, i4);
  freeIndex(i4);
  return rc;
}

int i4reindex(Index4* i4) { return i4 ? buildFile(i4) : e4parmNull; }

int d4reindex(Data4* d4) { return d4 ? xb_index::reindexAll(d4) : e4parmNull; }

Tag4* i4tag(Index4* i4, const char* name) {
  if (!i4 || !name) return nullptr;
  std::string n = upper(trimRight(name));
  for (auto& t : i4->tags)
    if (t->name == n) return t.get();
  if (i4->data->codeBase->errTagName) error4describe(i4->data->codeBase, e4tagName, 0, "tag not found", name, i4->path.c_str());
  return nullptr;
}

const char* i4fileName(Index4* i4) { return i4 ? i4->path.c_str() : ""; }

TAG4INFO* i4tagInfo(Index4* i4) {
  if (!i4) return nullptr;
  auto* out = static_cast<TAG4INFO*>(u4alloc(static_cast<long long>(sizeof(TAG4INFO) * (i4->tags.size() + 1))));
  if (!out) return nullptr;
  for (size_t k = 0; k < i4->tags.size(); ++k) {
    Tag4* t = i4->tags[k].get();
    out[k].name = t->name.c_str();
    out[k].expression = t->exprSource.c_str();
    out[k].filter = t->filterSource.c_str();
    out[k].unique = t->unique;
    out[k].descending = t->hdr.descending ? r4descending : 0;
  }
  return out;
}

Index4* d4index(Data4* d4, const char* name) {
  if (!d4) return nullptr;
  if (!name || !*name) {
    for (Index4* i4 : d4->indexes)
      if (i4->production) return i4;
    return nullptr;
  }
  std::string want = upper(name);
  for (Index4* i4 : d4->indexes) {
    std::string p = upper(i4->path);
    char piece[300];
    u4namePiece(piece, sizeof piece, i4->path.c_str(), 0, 0);
    std::string base = upper(piece);
    u4namePiece(piece, sizeof piece, i4->path.c_str(), 0, 1);
    if (p == want || base == want || upper(piece) == want) return i4;
    if (p.size() >= want.size() && p.compare(p.size() - want.size(), want.size(), want) == 0 &&
        (p.size() == want.size() || p[p.size() - want.size() - 1] == '/'))
      return i4;
  }
  return nullptr;
}
