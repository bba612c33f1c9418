// Building a whole index file from its table: create and re-index.
//
// One pass reads the table file sequentially in large blocks and gathers, for every tag, the
// (key, record number) pairs of the records its filter lets in. Each tag is then sorted and
// bulk-built (full leaves, then the interior levels bottom-up) on a thread of its own, and the
// file is written in one sweep:
//   0      the file header (the tag directory's header in a .CDX, the tag header in an .IDX)
//   then   per tag: its 1024-byte header (.CDX), its tree, and a unique tag's companion tree
//   last   the tag directory's tree (.CDX)
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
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

// the trees of a tag from its entries in storage order
void buildSorted(Tag4* t, const Gathered& sorted, TagBuild* out) {
  const unsigned kl = t->keyLen;
  const uint8_t pad = t->numeric ? 0 : ' ';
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

void buildOne(Tag4* t, Gathered* g, TagBuild* out) {
  const unsigned kl = t->keyLen;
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
  buildSorted(t, sorted, out);
}

// work() run on up to count threads at once, the caller's among them
template <class F>
void onWorkers(size_t count, F&& work) {
  const unsigned workers = std::max(1u, std::min<unsigned>({std::thread::hardware_concurrency(), 8u, static_cast<unsigned>(count)}));
  std::vector<std::thread> pool;
  for (unsigned w = 1; w < workers; ++w) pool.emplace_back(work);
  work();
  for (auto& th : pool) th.join();
}

// ---- put-aside entries beyond their budget: sorted runs in a spill file -------------------------
// A run holds one tag's entries in storage order, each as the length of the key prefix it shares
// with the entry before (1 byte), the rest of its key, and its record number (4 bytes LE).

constexpr size_t kRunBuffer = 256u << 10;

// the entries of one run, read back a piece at a time
class RunReader {
 public:
  RunReader(int fd, const Tag4::Run& r, unsigned kl) : fd_(fd), at_(r.at), end_(r.at + r.bytes), left_(r.count), kl_(kl), key_(kl, 0) {}
  // 1 an entry (key(), rec()), 0 the run's end, < 0 -errno
  int next() {
    if (!left_) return 0;
    if (have_ - used_ < 1 + kl_ + 4 && at_ < end_) {
      int rc = fill();
      if (rc < 0) return rc;
    }
    if (have_ - used_ < 1) return -EIO;
    const uint8_t* p = buf_.data() + used_;
    const unsigned shared = p[0], rest = kl_ - (shared <= kl_ ? shared : kl_);
    if (shared > kl_ || have_ - used_ < 1 + rest + 4) return -EIO;  // not what was written
    std::memcpy(key_.data() + shared, p + 1, rest);
    rec_ = xb_cdx::getLE32(p + 1 + rest);
    used_ += 1 + rest + 4;
    --left_;
    return 1;
  }
  const uint8_t* key() const { return key_.data(); }
  uint32_t rec() const { return rec_; }

 private:
  int fill() {
    const size_t rest = have_ - used_;
    if (buf_.empty()) buf_.resize(kRunBuffer);
    std::memmove(buf_.data(), buf_.data() + used_, rest);
    used_ = 0;
    const unsigned long long want = std::min<unsigned long long>(buf_.size() - rest, end_ - at_);
    int rc = xb_os::readExact(fd_, buf_.data() + rest, want, static_cast<long long>(at_));
    if (rc < 0) return rc;
    at_ += want;
    have_ = rest + want;
    return 0;
  }
  int fd_;
  unsigned long long at_, end_;
  size_t left_;
  unsigned kl_;
  std::vector<uint8_t> key_, buf_;
  size_t used_ = 0, have_ = 0;
  uint32_t rec_ = 0;
};

// A tag's put-aside entries in storage order: its runs and the entries still in memory (sorted
// here) merged, equal keys by rising record number (the order they were appended in).
class Merged {
 public:
  explicit Merged(Tag4* t) : t_(t), kl_(t->keyLen) {
    for (const Tag4::Run& r : t->runs) runs_.emplace_back(t->index->spillFd, r, kl_);
    order_ = xb_index::storageOrder(t->pendKeys.data(), t->pendRecs.size(), kl_, false);
    head_.resize(runs_.size() + 1);
  }
  // 1 an entry (key(), rec()), 0 the end, < 0 -errno
  int next() {
    auto later = [this](size_t a, size_t b) { return this->later(a, b); };
    if (!started_) {
      started_ = true;
      for (size_t s = 0; s <= runs_.size(); ++s) {
        int rc = advance(s);
        if (rc < 0) return rc;
        if (rc) heap_.push_back(s);
      }
      std::make_heap(heap_.begin(), heap_.end(), later);
    } else if (!heap_.empty()) {
      std::pop_heap(heap_.begin(), heap_.end(), later);
      const size_t s = heap_.back();
      heap_.pop_back();
      int rc = advance(s);
      if (rc < 0) return rc;
      if (rc) {
        heap_.push_back(s);
        std::push_heap(heap_.begin(), heap_.end(), later);
      }
    }
    return heap_.empty() ? 0 : 1;
  }
  const uint8_t* key() const { return keyOf(heap_.front()); }
  uint32_t rec() const { return recOf(heap_.front()); }

 private:
  // the memory's entries are source runs_.size()
  int advance(size_t s) {
    int rc;
    if (s < runs_.size()) {
      rc = runs_[s].next();
    } else {
      if (memStarted_) ++memAt_;
      memStarted_ = true;
      rc = memAt_ < order_.size() ? 1 : 0;
    }
    if (rc > 0) head_[s] = xb_cdx::keyWord(keyOf(s), 0, kl_);  // the first bytes, compared as one word
    return rc;
  }
  const uint8_t* keyOf(size_t s) const {
    return s < runs_.size() ? runs_[s].key() : t_->pendKeys.data() + static_cast<size_t>(order_[memAt_]) * kl_;
  }
  uint32_t recOf(size_t s) const { return s < runs_.size() ? runs_[s].rec() : t_->pendRecs[order_[memAt_]]; }
  // the heap's order: its top is the least (key, record)
  bool later(size_t a, size_t b) const {
    if (head_[a] != head_[b]) return head_[a] > head_[b];
    int c = kl_ > 8 ? std::memcmp(keyOf(a) + 8, keyOf(b) + 8, kl_ - 8) : 0;
    return c ? c > 0 : recOf(a) > recOf(b);
  }
  Tag4* t_;
  unsigned kl_;
  std::vector<RunReader> runs_;
  std::vector<uint32_t> order_;
  size_t memAt_ = 0;
  bool memStarted_ = false, started_ = false;
  std::vector<size_t> heap_;
  std::vector<uint64_t> head_;
};

int spillError(Index4* i4, int code, int err, const char* what) {
  return error4describe(i4->data->codeBase, code, 0, what, i4->path.c_str(), xb_os::current().errorText(err).c_str());
}

// what the put-aside entries of a tag take in memory
size_t memoryOf(const Tag4* t) { return t->pendRecs.size() * (t->keyLen + 4u); }

void forgetPending(Index4* i4, Tag4* t) {
  i4->pendBytes -= std::min(i4->pendBytes, memoryOf(t));
  std::vector<uint8_t>().swap(t->pendKeys);
  std::vector<uint32_t>().swap(t->pendRecs);
  t->runs.clear();
}

// the spill holds nothing once no tag has a run in it
void emptySpill(Index4* i4) {
  for (auto& t : i4->tags)
    if (!t->runs.empty()) return;
  if (i4->spillFd >= 0 && i4->spillEnd) xb_os::current().truncate(i4->spillFd, 0);
  i4->spillEnd = 0;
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
    if (t->bad || pendingCount(t) < kBulkFrom) continue;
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
  // Each tag needs its entries laid out sorted and then its pages: as many tags are built at once
  // as kBuildBytes of that allow (one at least), and each tree goes to the end of the file as soon
  // as it is built.
  constexpr size_t kBuildBytes = 160u << 20;
  auto cost = [](const Tag4* t) { return pendingCount(t) * (t->keyLen + 4u) * 3 / 2; };
  std::mutex mu;
  std::condition_variable freed;
  size_t next = 0, inUse = 0;
  int rc = 0, readErr = 0;
  auto put = [&](Tag4* t, TagBuild& b) {  // with mu held
    for (xb_cdx::Built* tree : {&b.tree, &b.all}) {
      if (tree == &b.all && !t->unique) break;
      const uint32_t base = static_cast<uint32_t>(i4->fileEnd);
      relocateInterior(tree, base, t->keyLen);
      if (rc == 0 && xb_os::writeAll(i4->fd, tree->pages.data(), tree->pages.size(), base) != 0)
        rc = error4describe(i4->data->codeBase, e4write, 0, "cannot write index", i4->path.c_str(), t->name.c_str());
      i4->fileEnd += tree->pages.size();
      if (rc == 0) i4->fileLen = std::max(i4->fileLen, i4->fileEnd.load());
      (tree == &b.tree ? t->hdr.root : t->hdr.companion) = tree->root;
    }
  };
  auto work = [&] {
    std::unique_lock<std::mutex> lock(mu);
    while (next < tags.size()) {
      Tag4* t = tags[next];
      const size_t need = cost(t);
      if (inUse && inUse + need > kBuildBytes) {
        freed.wait(lock);
        continue;
      }
      ++next;
      inUse += need;
      lock.unlock();
      Gathered sorted;
      int err = 0;
      {
        Merged m(t);
        const unsigned kl = t->keyLen;
        sorted.keys.reserve(pendingCount(t) * kl);
        sorted.recs.reserve(pendingCount(t));
        for (int more; (more = m.next()) != 0;) {
          if (more < 0) {
            err = more;
            break;
          }
          sorted.keys.insert(sorted.keys.end(), m.key(), m.key() + kl);
          sorted.recs.push_back(m.rec());
        }
      }
      std::vector<uint8_t>().swap(t->pendKeys);
      std::vector<uint32_t>().swap(t->pendRecs);
      TagBuild built;
      if (!err) buildSorted(t, sorted, &built);
      Gathered().keys.swap(sorted.keys);
      Gathered().recs.swap(sorted.recs);
      lock.lock();
      if (err) {
        if (!readErr) readErr = err;
        t->bad = true;
      } else {
        put(t, built);
      }
      t->runs.clear();
      if (rc < 0) t->bad = true;
      t->hdrDirty = true;
      ++t->mods;
      inUse -= need;
      freed.notify_all();
    }
  };
  onWorkers(tags.size(), work);
  i4->changed = true;
  if (readErr && rc == 0) rc = spillError(i4, e4read, readErr, "cannot read the index's put-aside keys");
  return rc;
}

size_t pendingCount(const Tag4* t) {
  size_t n = t->pendRecs.size();
  for (const Tag4::Run& r : t->runs) n += r.count;
  return n;
}

// waits for the runs being written: -errno when one failed, whose entries are put aside again
int joinSpill(Index4* i4) {
  if (!i4->spiller.joinable()) return 0;
  i4->spiller.join();
  // the entries of a run not written go back before those put aside since (record order)
  for (auto& tp : i4->tags) {
    Tag4* t = tp.get();
    if (t->spillRecs.empty()) continue;
    t->pendKeys.insert(t->pendKeys.begin(), t->spillKeys.begin(), t->spillKeys.end());
    t->pendRecs.insert(t->pendRecs.begin(), t->spillRecs.begin(), t->spillRecs.end());
    i4->pendBytes += t->spillRecs.size() * (t->keyLen + 4u);
    std::vector<uint8_t>().swap(t->spillKeys);
    std::vector<uint32_t>().swap(t->spillRecs);
  }
  const int err = i4->spillErr;
  i4->spillErr = 0;
  if (err) i4->spillFailed = true;
  return err;
}

int spillPending(Index4* i4) {
  joinSpill(i4);
  xb_os::Os& os = xb_os::current();
  if (i4->spillFd < 0) {
    // beside the index (where this user writes), else in the system's folder for temporary
    // files; gone at once from the folder: the file lives as long as the descriptor
    int fd = -1;
    std::string name;
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = i4->path.substr(i4->path.find_last_of('/') + 1);
    for (const std::string& at : {i4->path, std::string(tmp && *tmp ? tmp : "/tmp") + "/" + base}) {
      for (int k = 0; k < 100; ++k) {
        name = at + "." + std::to_string(getpid()) + "-" + std::to_string(k) + ".tmp";
        fd = os.open(name, xb_os::OpenMode::createExclusive);
        if (fd != -EEXIST) break;
      }
      if (fd >= 0) break;
    }
    if (fd < 0) return spillError(i4, e4create, fd, "cannot make the index's file of put-aside keys");
    os.remove(name);
    i4->spillFd = fd;
    i4->spillEnd = 0;
  }
  std::vector<Tag4*> tags;
  for (auto& tp : i4->tags) {
    Tag4* t = tp.get();
    if (t->pendRecs.empty()) continue;
    t->spillKeys.swap(t->pendKeys);
    t->spillRecs.swap(t->pendRecs);
    // as many as this run holds come next: room for them at once, and no more
    t->pendKeys.reserve(t->spillKeys.size());
    t->pendRecs.reserve(t->spillRecs.size());
    tags.push_back(t);
  }
  i4->pendBytes = 0;
  // sorted and encoded side by side; written one at a time, each run whole or not at all
  i4->spiller = std::thread([i4, tags = std::move(tags)] {
    std::mutex mu;
    std::atomic<size_t> next{0};
    int err = 0;
    auto work = [&] {
      std::vector<uint8_t> out;
      for (size_t k; (k = next++) < tags.size();) {
        Tag4* t = tags[k];
        const unsigned kl = t->keyLen;
        const size_t n = t->spillRecs.size();
        std::vector<uint32_t> order = xb_index::storageOrder(t->spillKeys.data(), n, kl, false);
        out.resize(n * (kl + 5));
        uint8_t* p = out.data();
        const uint8_t* prev = nullptr;
        for (uint32_t i : order) {
          const uint8_t* key = t->spillKeys.data() + static_cast<size_t>(i) * kl;
          const unsigned shared = prev ? xb_cdx::commonPrefix(prev, key, kl) : 0;
          *p++ = static_cast<uint8_t>(shared);
          std::memcpy(p, key + shared, kl - shared);
          p += kl - shared;
          xb_cdx::putLE32(p, t->spillRecs[i]);
          p += 4;
          prev = key;
        }
        const size_t bytes = static_cast<size_t>(p - out.data());
        std::lock_guard<std::mutex> lock(mu);
        if (err) continue;
        int rc = xb_os::writeAll(i4->spillFd, out.data(), bytes, static_cast<long long>(i4->spillEnd));
        if (rc < 0) {
          err = rc;  // this tag's entries are put aside again (finishSpill)
          continue;
        }
        t->runs.push_back({i4->spillEnd, bytes, n});
        i4->spillEnd += bytes;
        std::vector<uint8_t>().swap(t->spillKeys);
        std::vector<uint32_t>().swap(t->spillRecs);
      }
    };
    onWorkers(tags.size(), work);
    i4->spillErr = err;
  });
  if (i4->spillFailed) {
    // the write before failed: this one is waited for, and while it fails no append is taken
    if (int rc = finishSpill(i4); rc < 0) return rc;
    i4->spillFailed = false;
  }
  return 0;
}

int finishSpill(Index4* i4, bool report) {
  const int err = joinSpill(i4);
  return err && report ? spillError(i4, e4write, err, "cannot write the index's put-aside keys") : 0;
}

int drainPending(Index4* i4, Tag4* t, const std::function<int(const uint8_t* key, uint32_t rec)>& add) {
  int err = 0;
  {
    Merged m(t);
    for (int more; (more = m.next()) != 0;) {
      if (more < 0) {
        err = more;
        break;
      }
      if (add(m.key(), m.rec()) != 0) break;
    }
  }
  forgetPending(i4, t);
  emptySpill(i4);
  return err ? spillError(i4, e4read, err, "cannot read the index's put-aside keys") : 0;
}

void dropPending(Index4* i4) {
  finishSpill(i4, false);
  for (auto& t : i4->tags) forgetPending(i4, t.get());
  i4->pendBytes = 0;
  emptySpill(i4);
}

void closeSpill(Index4* i4) {
  if (i4->spiller.joinable()) i4->spiller.join();
  if (i4->spillFd >= 0) xb_os::current().close(i4->spillFd);
  i4->spillFd = -1;
  i4->spillEnd = 0;
}

int buildFile(Index4* i4, bool fresh) {
  Data4* d4 = i4->data;
  Code4* c4 = d4->codeBase;
  if (i4->readOnly) return error4describe(c4, e4write, 0, "index is open read-only", i4->path.c_str(), nullptr);
  if (!fresh && !d4->exclusive)
    return error4describe(c4, e4lock, r4locked, "re-index needs the table held exclusively", d4->path.c_str(), nullptr);
  std::vector<Tag4*> tags;
  dropPending(i4);  // the build takes every record from the table
  for (auto& t : i4->tags) {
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
    auto work = [&] {
      for (size_t k; (k = nextTag++) < group.size();) {
        buildOne(group[k], &gathered[k], &built[from + k]);
        std::lock_guard<std::mutex> lock(mu);
        ready[from + k] = 1;
        writeReady();
      }
    };
    onWorkers(group.size(), work);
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
