// The record store: records in and out of the .DBF, with the block cache and the write-behind of
// invariants S1-S4 (table4.h).
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/xbase/table4.h"

namespace xb4 {
namespace {

constexpr long kBlockBytes = 256 * 1024;
// A run of appends to a table it holds (S1) gathers up to this much in the block before it is
// written: fewer writes, and the system's page cache keeps the file in large pages, which later
// reads at random reach faster.
constexpr long kRunBytes = 8L << 20;

long long recPos(const Table4* t, long rec) {
  return static_cast<long long>(t->hdr.headerLen) + static_cast<long long>(rec - 1) * t->hdr.recLen;
}

int ioError(Data4* d4, int code, int rc, const char* what) {
  return error4describe(d4->codeBase, code, 0, what, d4->path.c_str(),
                        xb_os::current().errorText(rc).c_str());
}

// Loads the block that holds rec; moving backwards, the block ends at rec.
int loadBlock(Data4* d4, long rec) {
  Table4* t = T(d4);
  int rc = flushStore(d4);
  if (rc < 0) return rc;
  if (t->blockCap * static_cast<long>(t->hdr.recLen) > kBlockBytes) setCacheSize(d4);  // reads after a run of appends
  long start = rec;
  if (t->blockRecs > 0 && rec == t->blockFirst - 1) start = std::max(1L, rec - t->blockCap + 1);
  long n = std::min<long>(t->blockCap, static_cast<long>(t->hdr.count) - start + 1);
  if (n < 1) n = 1;
  long long got = xb_os::current().pread(t->fd, t->block.data(), static_cast<unsigned long long>(n) * t->hdr.recLen,
                                         recPos(t, start));
  if (got < 0) {
    t->blockRecs = 0;
    return ioError(d4, e4read, static_cast<int>(got), "cannot read records");
  }
  long whole = static_cast<long>(got / t->hdr.recLen);
  t->blockFirst = start;
  t->blockRecs = whole;
  if (rec - start >= whole)
    return error4describe(d4->codeBase, e4read, rec, "record past end of file", d4->path.c_str(), nullptr);
  return 0;
}

void dropMap(Table4* t) {
  if (t->map) t->mapOs->unmap(t->map, t->mapLen);
  t->map = nullptr;
  t->mapLen = 0;
}

// The map covers the file's first `end` bytes, made again (to the file's length) when it is
// shorter: false when the file is shorter than that or cannot be mapped.
bool mapCovers(Data4* d4, long long end) {
  Table4* t = T(d4);
  if (end <= t->mapLen) return true;
  if (t->mapFailed) return false;
  xb_os::Os& os = xb_os::current();
  long long size = os.size(t->fd);
  if (size < end) return false;  // not in the file (yet): pread tells what is there
  dropMap(t);
  t->map = os.mapRead(t->fd, size);
  if (!t->map) {
    t->mapFailed = true;
    return false;
  }
  t->mapOs = &os;
  t->mapLen = size;
  return true;
}

int preadRecord(Data4* d4, long rec, char* out) {
  Table4* t = T(d4);
  int rc = xb_os::readExact(t->fd, out, t->hdr.recLen, recPos(t, rec));
  if (rc < 0) {
    if (rc == -EIO)
      return error4describe(d4->codeBase, e4read, rec, "record past end of file", d4->path.c_str(), nullptr);
    return ioError(d4, e4read, rc, "cannot read record");
  }
  return 0;
}

// S6: a committed record copied from the map while no change runs (copied); a change ran or runs
// meanwhile (moved: try again); or the map cannot give it (none: read it by pread)
enum class Copy { copied, moved, none };
Copy copyCommitted(Data4* d4, long rec, char* out) {
  Table4* t = T(d4);
  if (t->local < 0) t->local = xb_os::current().localFile(t->fd) ? 1 : 0;
  uint64_t before = 0, now = 0;
  if (!t->local || !t->head || rec < 1) return Copy::none;
  if (!journalStamp(d4, &before)) return journalLive(d4) ? Copy::moved : Copy::none;  // else no map, or our change
  const uint32_t word = __atomic_load_n(reinterpret_cast<const uint32_t*>(t->head + 4), __ATOMIC_ACQUIRE);
  unsigned char bytes[4];
  std::memcpy(bytes, &word, 4);
  const uint32_t count = xb_dbf::get32(bytes);
  if (!journalStamp(d4, &now) || now != before) return Copy::moved;
  const long long pos = recPos(t, rec);
  if (static_cast<unsigned long>(rec) > count || !mapCovers(d4, pos + t->hdr.recLen)) return Copy::none;
  std::memcpy(out, t->map + pos, t->hdr.recLen);
  std::atomic_thread_fence(std::memory_order_acquire);  // the copy before the second look
  return journalStamp(d4, &now) && now == before ? Copy::copied : Copy::moved;
}

}  // namespace

void setCacheSize(Data4* d4) {
  Table4* t = T(d4);
  t->blockCap = std::max(1L, kBlockBytes / static_cast<long>(t->hdr.recLen));
  std::vector<char>(static_cast<size_t>(t->blockCap) * t->hdr.recLen + 1, '\0').swap(t->block);
  t->blockRecs = 0;
  t->dirtyFirst = 0;
  t->dirtyLast = -1;
}

void prefetchRecord(Data4* d4, long rec) {
  const Table4* t = T(d4);
  if (!t->map || rec < 1) return;
  const long long pos = recPos(t, rec);
  if (pos + t->hdr.recLen > t->mapLen) return;
  for (long long at = pos; at < pos + t->hdr.recLen; at += 64) __builtin_prefetch(t->map + at);
}

int readRecord(Data4* d4, long rec, char* out) {
  Table4* t = T(d4);
  const unsigned len = t->hdr.recLen;
  if (!cacheAllowed(d4)) {
    // a record another process's unfinished change wrote is never taken for one made: its
    // journal is rolled back, or the change it belongs to waited for, first (J4)
    for (int tries = 0; tries < 64; ++tries) {
      const Copy c = copyCommitted(d4, rec, out);
      if (c == Copy::copied) return 0;
      if (journalLive(d4))
        if (int rc = journalCheck(d4); rc < 0) return rc;
      if (c == Copy::none) break;
    }
    return preadRecord(d4, rec, out);
  }
  if (rec < t->blockFirst || rec >= t->blockFirst + t->blockRecs) {
    bool next = t->blockRecs == 0 || rec == t->blockFirst + t->blockRecs || rec == t->blockFirst - 1;
    if (!next) {  // S5: the block stays as it is
      long long pos = recPos(t, rec);
      if (!d4->exclusive || !mapCovers(d4, pos + len)) return preadRecord(d4, rec, out);
      std::memcpy(out, t->map + pos, len);
      return 0;
    }
    int rc = loadBlock(d4, rec);
    if (rc < 0) return rc;
  }
  std::memcpy(out, t->block.data() + static_cast<size_t>(rec - t->blockFirst) * len, len);
  return 0;
}

int writeRecord(Data4* d4, long rec, const char* img) {
  Table4* t = T(d4);
  const unsigned len = t->hdr.recLen;
  if (cacheAllowed(d4)) {
    bool inBlock = rec >= t->blockFirst && rec < t->blockFirst + t->blockRecs;
    bool extends = t->blockRecs > 0 && rec == t->blockFirst + t->blockRecs && t->blockRecs < t->blockCap;
    const bool runGrows = !inBlock && t->blockRecs == t->blockCap && rec == t->blockFirst + t->blockRecs &&
                          rec == static_cast<long>(t->hdr.count) + 1 && t->dirtyFirst == t->blockFirst &&
                          t->dirtyLast == rec - 1 && 2 * t->blockCap * static_cast<long>(len) <= kRunBytes;
    if (runGrows) {
      t->blockCap *= 2;
      t->block.resize(static_cast<size_t>(t->blockCap) * len + 1);
      extends = true;
    }
    if (!inBlock && !extends) {
      int rc = flushStore(d4);
      if (rc < 0) return rc;
      t->blockFirst = rec;
      t->blockRecs = 0;
      extends = true;
    }
    if (extends) ++t->blockRecs;
    std::memcpy(t->block.data() + static_cast<size_t>(rec - t->blockFirst) * len, img, len);
    if (t->dirtyLast < t->dirtyFirst) {
      t->dirtyFirst = t->dirtyLast = rec;
    } else {
      t->dirtyFirst = std::min(t->dirtyFirst, rec);
      t->dirtyLast = std::max(t->dirtyLast, rec);
    }
    t->headerDirty = true;  // the date of last update
    return 0;
  }
  int rc = journalSave(d4, t->fd, recPos(t, rec), len, rec == d4->recNum ? d4->recordOld.data() : nullptr);
  if (rc < 0) return rc;
  rc = xb_os::writeAll(t->fd, img, len, recPos(t, rec));
  if (rc < 0) return ioError(d4, e4write, rc, "cannot write record");
  return 0;
}

int appendRecord(Data4* d4, const char* img) {
  Table4* t = T(d4);
  long rec = static_cast<long>(t->hdr.count) + 1;
  if (cacheAllowed(d4)) {
    int rc = writeRecord(d4, rec, img);
    if (rc < 0) return rc;
    ++t->hdr.count;
    t->headerDirty = true;
    return 0;
  }
  // record and end-of-file mark first, then the count (S4)
  const unsigned len = t->hdr.recLen;
  std::memcpy(t->block.data(), img, len);
  t->block[len] = static_cast<char>(xb_dbf::kEof);
  t->blockRecs = 0;
  int rc = journalSave(d4, t->fd, recPos(t, rec), len + 1);  // the end-of-file mark it replaces
  if (rc < 0) return rc;
  rc = xb_os::writeAll(t->fd, t->block.data(), len + 1, recPos(t, rec));
  if (rc < 0) return ioError(d4, e4write, rc, "cannot append record");
  ++t->hdr.count;
  rc = writeHeader(d4);
  if (rc < 0) {
    --t->hdr.count;
    return rc;
  }
  return 0;
}

void mapHead(Table4* t, bool readOnly) {
  xb_os::Os& os = xb_os::current();
  if (readOnly) {
    t->head = os.mapRead(t->fd, Table4::kHeadBytes);
  } else {
    t->headWrite = os.mapWrite(t->fd, Table4::kHeadBytes);
    t->head = t->headWrite;
  }
  if (t->head) t->headOs = &os;
}

int writeHeader(Data4* d4) {
  Table4* t = T(d4);
  unsigned char buf[7];
  xb_dbf::encodeDateCount(t->hdr, buf);
  int jrc = journalSave(d4, t->fd, 1, sizeof buf, t->head ? t->head + 1 : nullptr);
  if (jrc < 0) return jrc;
  if (t->headWrite) {
    std::memcpy(t->headWrite + 1, buf, sizeof buf);
  } else {
    int rc = xb_os::writeAll(t->fd, buf, sizeof buf, 1);
    if (rc < 0) return ioError(d4, e4write, rc, "cannot write table header");
  }
  t->diskCount = t->hdr.count;
  t->headerDirty = false;
  return 0;
}

int flushStore(Data4* d4) {
  Table4* t = T(d4);
  if (t->dirtyLast >= t->dirtyFirst) {
    const unsigned len = t->hdr.recLen;
    size_t from = static_cast<size_t>(t->dirtyFirst - t->blockFirst) * len;
    size_t bytes = static_cast<size_t>(t->dirtyLast - t->dirtyFirst + 1) * len;
    bool last = t->dirtyLast == static_cast<long>(t->hdr.count);
    char saved = 0;
    if (last) {  // the end-of-file mark rides along behind the last record
      saved = t->block[from + bytes];
      t->block[from + bytes] = static_cast<char>(xb_dbf::kEof);
    }
    int rc = journalSave(d4, t->fd, recPos(t, t->dirtyFirst), bytes + (last ? 1 : 0));
    if (rc < 0) return rc;
    rc = xb_os::writeAll(t->fd, t->block.data() + from, bytes + (last ? 1 : 0), recPos(t, t->dirtyFirst));
    if (last) t->block[from + bytes] = saved;
    if (rc < 0) return ioError(d4, e4write, rc, "cannot write records");
    t->dirtyFirst = 0;
    t->dirtyLast = -1;
  }
  if (t->headerDirty && !d4->readOnly) {
    int rc = writeHeader(d4);
    if (rc < 0) return rc;
  }
  return memoFlush(d4);
}

int syncStore(Data4* d4) {
  Table4* t = T(d4);
  if (d4->readOnly) return 0;
  xb_os::Os& os = xb_os::current();
  for (int fd : {t->fd, t->memo.fd}) {
    if (fd < 0) continue;
    int rc = os.sync(fd);
    if (rc < 0 && rc != -EINVAL) return ioError(d4, e4write, rc, "cannot write table to the disk");
  }
  return 0;
}

void dropCache(Data4* d4) {
  flushStore(d4);
  T(d4)->blockRecs = 0;
}

void resetStore(Data4* d4) {
  Table4* t = T(d4);
  t->blockRecs = 0;
  dropMap(t);
}

int reloadCount(Data4* d4) {
  Table4* t = T(d4);
  if (d4->exclusive) return 0;
  unsigned char buf[4];
  if (t->head) {
    std::memcpy(buf, t->head + 4, 4);
  } else {
    int rc = xb_os::readExact(t->fd, buf, 4, 4);
    if (rc < 0) return ioError(d4, e4read, rc, "cannot read table header");
  }
  t->hdr.count = xb_dbf::get32(buf);
  t->diskCount = t->hdr.count;
  return 0;
}

}  // namespace xb4
