// Building a whole index file from its table: create and re-index.
//
// One pass reads the table file sequentially in large blocks and gathers, for every tag, the
// (key, record number) pairs of the records its filter lets in. Each tag is then sorted and
// bulk-built (full leaves, then the interior levels bottom-up) on a thread of its own, and the
// file is written in one sweep:
//   0      the file header (the tag directory's header in a .CDX, the tag header in an .IDX)
//   then   per tag: its 1024-byte header (.CDX), its tree, and a unique tag's companion tree
//   last   the tag directory's tree (.CDX)
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/xbase/file4.h"
#include "platform/xbase/index4.h"
#include "platform/xbase/table4.h"

using xb_cdx::kHeader;
using xb_cdx::kNone;
using xb_cdx::kPage;

namespace {

struct Gathered {
  std::vector<uint8_t> keys;
  std::vector<uint32_t> recs;
};

// every tag's entries, in record order
// A changed current record goes to the table as it stands before a re-index reads the table:
// its tags are what is being made (through the tags, a damaged index would refuse the record,
// and so its own repair).
int storeCurrent(Data4* d4) {
  if (!d4->recordChanged || d4->recNum < 1 || d4->recNum > static_cast<long>(xb4::T(d4)->hdr.count) || d4->atEof)
    return 0;
  int rc = xb4::T(d4)->hasMemo ? xb4::memoWritePending(d4) : 0;
  if (rc == 0) rc = xb4::writeRecord(d4, d4->recNum, d4->record.data());
  if (rc == 0) {
    d4->recordOld = d4->record;
    d4->recordChanged = false;
  }
  return rc;
}

// the entries of tags from the records in the file; with current, a changed current record is
// written first (a re-index), without (a companion built in the middle of that record's own
// write) the file's image of it counts
int scanTable(Data4* d4, const std::vector<Tag4*>& tags, std::vector<Gathered>* out, bool current = true) {
  Code4* c4 = d4->codeBase;
  out->assign(tags.size(), Gathered());
  int rc = current ? storeCurrent(d4) : 0;
  if (rc < 0) return rc;
  if ((rc = xb4::flushStore(d4)) < 0) return rc;
  const long count = static_cast<long>(xb4::T(d4)->hdr.count);
  if (count <= 0) return 0;
  xb_os::Os& os = xb_os::current();
  int fd = os.open(d4->path, xb_os::OpenMode::read);
  if (fd < 0) return error4describe(c4, e4open, fd, "cannot read table for the index", d4->path.c_str(), os.errorText(fd).c_str());
  const unsigned width = d4->recWidth;
  const long perBlock = std::max<long>(1, (4L << 20) / width);
  std::vector<char> block(static_cast<size_t>(perBlock) * width);
  for (size_t k = 0; k < tags.size(); ++k) {
    (*out)[k].keys.reserve(static_cast<size_t>(count) * tags[k]->keyLen);
    (*out)[k].recs.reserve(static_cast<size_t>(count));
  }
  std::string key;
  for (long first = 1; first <= count && rc == 0; first += perBlock) {
    long n = std::min(perBlock, count - first + 1);
    long long pos = static_cast<long long>(d4->headerLen) + static_cast<long long>(first - 1) * width;
    if (xb_os::readExact(fd, block.data(), static_cast<unsigned long long>(n) * width, pos) != 0) {
      rc = error4describe(c4, e4read, first, "cannot read table for the index", d4->path.c_str(), nullptr);
      break;
    }
    for (long r = 0; r < n && rc == 0; ++r) {
      const char* rec = block.data() + static_cast<size_t>(r) * width;
      for (size_t k = 0; k < tags.size(); ++k) {
        int in = xb_index::evaluate(tags[k], rec, &key);
        if (in < 0) {
          rc = in;
          break;
        }
        if (!in) continue;
        Gathered& g = (*out)[k];
        g.keys.insert(g.keys.end(), key.begin(), key.end());
        g.recs.push_back(static_cast<uint32_t>(first + r));
      }
    }
  }
  os.close(fd);
  return rc;
}

std::vector<uint32_t> sortEntries(const Gathered& g, unsigned kl, bool desc) {
  return xb_index::storageOrder(g.keys.data(), g.recs.size(), kl, desc);
}

// moves built pages from offset 0 to base
void relocate(xb_cdx::Built* b, uint32_t base) {
  for (size_t at = 0; at < b->pages.size(); at += kPage) {
    uint8_t* p = b->pages.data() + at;
    for (unsigned f : {4u, 8u}) {
      uint32_t v = xb_cdx::getLE32(p + f);
      if (v != kNone) xb_cdx::putLE32(p + f, v + base);
    }
  }
  b->root += base;
}

void relocateInterior(xb_cdx::Built* b, uint32_t base, unsigned kl) {
  relocate(b, base);
  for (size_t at = 0; at < b->pages.size(); at += kPage) {
    uint8_t* p = b->pages.data() + at;
    if (xb_cdx::getLE16(p) & 2) continue;
    unsigned n = xb_cdx::getLE16(p + 2);
    for (unsigned i = 0; i < n; ++i) {
      uint8_t* e = p + xb_cdx::kNodeHead + i * (kl + 8) + kl + 4;
      xb_cdx::putBE32(e, xb_cdx::getBE32(e) + base);
    }
  }
}

struct TagBuild {
  xb_cdx::Built tree, all;
};

void buildOne(Tag4* t, Gathered* g, TagBuild* out) {
  const unsigned kl = t->keyLen;
  const uint8_t pad = t->numeric ? 0 : ' ';
  // sort, then lay the entries out in that order once, so that building reads them in sequence
  Gathered sorted;
  {
    std::vector<uint32_t> order = sortEntries(*g, kl, false);  // descending tags too (bindTrees)
    sorted.keys.resize(order.size() * kl);
    sorted.recs.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
      std::memcpy(sorted.keys.data() + i * kl, g->keys.data() + static_cast<size_t>(order[i]) * kl, kl);
      sorted.recs[i] = g->recs[order[i]];
    }
  }
  Gathered().keys.swap(g->keys);
  Gathered().recs.swap(g->recs);
  const size_t n = sorted.recs.size();
  if (!t->unique) {
    xb_cdx::buildTree(sorted.keys.data(), sorted.recs.data(), n, kl, pad, 0, &out->tree);
    return;
  }
  // the visible tree: each key once, on its lowest record; the companion: the other records
  // of each key, by ascending record number
  auto K = [&](size_t i) { return sorted.keys.data() + i * kl; };
  std::vector<uint32_t> holders, others;
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && std::memcmp(K(j), K(i), kl) == 0) ++j;
    // records of one key by rising number, in every tree
    holders.push_back(static_cast<uint32_t>(i));
    for (size_t k = i + 1; k < j; ++k) others.push_back(static_cast<uint32_t>(k));
    i = j;
  }
  xb_cdx::buildTree(sorted.keys.data(), sorted.recs.data(), holders.size(), kl, pad, 0, &out->tree, holders.data());
  xb_cdx::buildTree(sorted.keys.data(), sorted.recs.data(), others.size(), kl, pad, 0, &out->all, others.data());
}

}  // namespace

namespace xb_index {

std::vector<uint32_t> storageOrder(const uint8_t* keys, size_t n, unsigned kl, bool desc) {
  // sorted on the first 16 key bytes held in the item, the rest compared only on a tie
  struct Item {
    uint64_t hi, lo;
    uint32_t i;
  };
  std::vector<Item> items(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* k = keys + i * kl;
    items[i] = {xb_cdx::keyWord(k, 0, kl), xb_cdx::keyWord(k, 8, kl), static_cast<uint32_t>(i)};
  }
  std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    if (a.hi != b.hi) return a.hi < b.hi;
    if (a.lo != b.lo) return a.lo < b.lo;
    if (kl > 16) {
      int c = std::memcmp(keys + static_cast<size_t>(a.i) * kl + 16, keys + static_cast<size_t>(b.i) * kl + 16, kl - 16);
      if (c) return c < 0;
    }
    return desc ? a.i > b.i : a.i < b.i;
  });
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = items[i].i;
  return order;
}

int collectTag(Tag4* t, std::vector<uint8_t>* keys, std::vector<uint32_t>* recs) {
  std::vector<Gathered> g;
  int rc = scanTable(t->index->data, {t}, &g, false);
  if (rc < 0) return rc;
  std::vector<uint32_t> order = sortEntries(g[0], t->keyLen, false);
  const unsigned kl = t->keyLen;
  keys->resize(order.size() * kl);
  recs->resize(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    std::memcpy(keys->data() + i * kl, g[0].keys.data() + static_cast<size_t>(order[i]) * kl, kl);
    (*recs)[i] = g[0].recs[order[i]];
  }
  return 0;
}

int buildPending(Index4* i4) {
  constexpr size_t kBulkFrom = 1024;  // fewer entries go in one by one, into the page there
  // the tags whose trees are still empty: their pending entries are all their entries
  std::vector<Tag4*> tags;
  for (auto& tp : i4->tags) {
    Tag4* t = tp.get();
    if (t->bad || t->pendRecs.size() < kBulkFrom) continue;
    xb_cdx::Node* r = i4->load(t->hdr.root, t->tree.shape());
    if (!r) return e4index;
    if (!r->leaf || r->n()) continue;
    xb_cdx::Node* c = nullptr;
    if (t->hdr.companion) {
      if (!(c = i4->load(t->hdr.companion, t->all.shape()))) return e4index;
      if (!c->leaf || c->n()) continue;
    }
    i4->drop(r);  // the empty roots give way to the built trees
    if (c) i4->drop(c);
    tags.push_back(t);
  }
  if (tags.empty()) return 0;
  std::vector<TagBuild> built(tags.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k; (k = next++) < tags.size();) {
      Gathered g;
      g.keys.swap(tags[k]->pendKeys);
      g.recs.swap(tags[k]->pendRecs);
      buildOne(tags[k], &g, &built[k]);
    }
  };
  const unsigned workers = std::max(1u, std::min<unsigned>({std::thread::hardware_concurrency(), 8u, static_cast<unsigned>(tags.size())}));
  std::vector<std::thread> pool;
  for (unsigned w = 1; w < workers; ++w) pool.emplace_back(work);
  work();
  for (auto& th : pool) th.join();
  // each tree goes at the end of the file, as built
  int rc = 0;
  for (size_t k = 0; k < tags.size(); ++k) {
    Tag4* t = tags[k];
    for (xb_cdx::Built* b : {&built[k].tree, &built[k].all}) {
      if (b == &built[k].all && !t->unique) break;
      const uint32_t base = static_cast<uint32_t>(i4->fileEnd);
      relocateInterior(b, base, t->keyLen);
      if (rc == 0 && xb_os::writeAll(i4->fd, b->pages.data(), b->pages.size(), base) != 0)
        rc = error4describe(i4->data->codeBase, e4write, 0, "cannot write index", i4->path.c_str(), t->name.c_str());
      i4->fileEnd += b->pages.size();
      if (rc == 0) i4->fileLen = std::max(i4->fileLen, i4->fileEnd.load());
      (b == &built[k].tree ? t->hdr.root : t->hdr.companion) = b->root;
    }
    if (rc < 0) t->bad = true;
    t->hdrDirty = true;
    ++t->mods;
    i4->changed = true;
  }
  return rc;
}

int buildFile(Index4* i4, bool fresh) {
  Data4* d4 = i4->data;
  Code4* c4 = d4->codeBase;
  if (i4->readOnly) return error4describe(c4, e4write, 0, "index is open read-only", i4->path.c_str(), nullptr);
  if (!fresh && !d4->exclusive)
    return error4describe(c4, e4lock, r4locked, "re-index needs the table held exclusively", d4->path.c_str(), nullptr);
  std::vector<Tag4*> tags;
  for (auto& t : i4->tags) {
    std::vector<uint8_t>().swap(t->pendKeys);  // the build takes every record from the table
    std::vector<uint32_t>().swap(t->pendRecs);
    if (t->bad || t->keyLen != t->hdr.keyLen) {  // a tag damaged at open gets its true shape back
      int rc = setupTag(t.get(), d4);
      if (rc < 0) return rc;
      t->hdr.keyLen = t->keyLen;
    }
    tags.push_back(t.get());
  }
  int rc = storeCurrent(d4);
  if (rc < 0) return rc;
  unmapFile(i4);  // the file is written anew and may end up shorter
  // Tags are gathered in groups of about kGroupBytes of keys (one pass over the table each), built
  // on worker threads, and written in tag order as soon as each is ready, so that memory holds
  // one group's keys and a few built trees at a time.
  constexpr double kGroupBytes = 320.0 * 1024 * 1024;
  const double rows = static_cast<double>(xb4::T(d4)->hdr.count);
  std::vector<TagBuild> built(tags.size());
  std::vector<char> ready(tags.size(), 0);
  std::mutex mu;
  size_t nextWrite = 0;
  uint32_t next = kHeader;
  auto put = [&](const uint8_t* p, size_t n, uint32_t at) {
    if (rc == 0 && n && xb_os::writeAll(i4->fd, p, n, at) != 0)
      rc = error4describe(c4, e4write, 0, "cannot write index", i4->path.c_str(), nullptr);
  };
  // writes every ready tag from nextWrite on (caller holds mu)
  auto writeReady = [&] {
    for (; nextWrite < tags.size() && ready[nextWrite]; ++nextWrite) {
      Tag4* t = tags[nextWrite];
      TagBuild& b = built[nextWrite];
      uint32_t headerAt = next;
      if (!i4->single) next += kHeader;
      t->headerOff = i4->single ? 0 : headerAt;
      relocateInterior(&b.tree, next, t->keyLen);
      t->hdr.root = b.tree.root;
      put(b.tree.pages.data(), b.tree.pages.size(), next);
      next += static_cast<uint32_t>(b.tree.pages.size());
      t->hdr.companion = 0;
      if (t->unique) {
        relocateInterior(&b.all, next, t->keyLen);
        t->hdr.companion = b.all.root;
        put(b.all.pages.data(), b.all.pages.size(), next);
        next += static_cast<uint32_t>(b.all.pages.size());
      }
      t->hdr.counter = i4->counter + 1;
      if (!i4->single) {
        uint8_t head[kHeader];
        xb_cdx::encodeHeader(t->hdr, head);
        put(head, kHeader, t->headerOff);
      }
      b = TagBuild();
    }
  };
  for (size_t from = 0; from < tags.size() && rc == 0;) {
    std::vector<Tag4*> group;
    double bytes = 0;
    size_t to = from;
    while (to < tags.size() && (group.empty() || bytes + rows * (tags[to]->keyLen + 4) <= kGroupBytes)) {
      bytes += rows * (tags[to]->keyLen + 4);
      group.push_back(tags[to++]);
    }
    std::vector<Gathered> gathered;
    if ((rc = scanTable(d4, group, &gathered)) < 0) break;
    std::atomic<size_t> nextTag{0};
    unsigned workers = std::max(1u, std::min<unsigned>({std::thread::hardware_concurrency(), 8u, static_cast<unsigned>(group.size())}));
    auto work = [&] {
      for (size_t k; (k = nextTag++) < group.size();) {
        buildOne(group[k], &gathered[k], &built[from + k]);
        std::lock_guard<std::mutex> lock(mu);
        ready[from + k] = 1;
        writeReady();
      }
    };
    std::vector<std::thread> pool;
    for (unsigned w = 1; w < workers; ++w) pool.emplace_back(work);
    work();
    for (auto& th : pool) th.join();
    from = to;
  }
  if (rc < 0) {
    for (Tag4* t : tags) t->bad = true;
    dropPages(i4);
    return rc;
  }
  const uint32_t counter = i4->counter + 1;
  xb_cdx::Built dir;
  if (!i4->single) {
    std::vector<std::pair<std::string, uint32_t>> names;
    for (Tag4* t : tags) names.push_back({(t->name + "          ").substr(0, 10), t->headerOff});
    std::sort(names.begin(), names.end());
    std::vector<uint8_t> keys;
    std::vector<uint32_t> recs;
    for (auto& [nm, off] : names) {
      keys.insert(keys.end(), nm.begin(), nm.end());
      recs.push_back(off);
    }
    xb_cdx::buildTree(keys.data(), recs.data(), recs.size(), 10, ' ', 0, &dir);
    relocateInterior(&dir, next, 10);
    i4->head = xb_cdx::TagHeader();
    i4->head.root = dir.root;
    i4->head.keyLen = 10;
    i4->head.options = static_cast<uint8_t>(xb_cdx::optCompact | xb_cdx::optCompound | (i4->production ? xb_cdx::optStructural : 0));
    i4->head.counter = counter;
    put(dir.pages.data(), dir.pages.size(), next);
  } else {
    i4->head = tags[0]->hdr;
  }
  uint8_t head[kHeader];
  xb_cdx::encodeHeader(i4->head, head);
  put(head, kHeader, 0);
  const unsigned long long end = i4->single ? next : next + dir.pages.size();
  if (rc == 0 && xb_os::current().truncate(i4->fd, static_cast<long long>(end)) != 0)
    rc = error4describe(c4, e4write, 0, "cannot set index length", i4->path.c_str(), nullptr);
  // the file as written is what this open now knows
  dropPages(i4);
  i4->counter = counter;
  i4->changed = false;
  i4->fileEnd = end;
  i4->fileLen = end;
  i4->headerPages.assign(1, 0);
  int number = 0;
  for (Tag4* t : tags) {
    if (!i4->single) i4->headerPages.push_back(t->headerOff);
    t->bad = rc < 0;
    t->hdrDirty = false;
    ++t->mods;
    bindTrees(t, number++);
  }
  return rc;
}

}  // namespace xb_index
