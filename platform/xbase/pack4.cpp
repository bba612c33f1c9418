// Maintenance of a whole table: pack (drop deleted records), zap (drop a range of records) and memo
// compression. Each needs the table to itself: exclusive, or its whole-table lock, which is taken
// here (and given back) when the caller holds neither.
#include <algorithm>
#include <cstring>

#include "platform/xbase/table4.h"

namespace xb4 {
int memoCopyTo(Data4* d4, int toFd, unsigned blockSize, uint32_t* nextFree, const std::string& data,
               uint32_t* block);
}

using namespace xb4;

namespace {

constexpr long kChunkRecords = 4096;

// Records move and the files shrink under every other user's record numbers and maps: only a
// table open to this process alone may be packed, zapped or have its memos compressed.
int ownTable(Data4* d4) {
  if (d4->readOnly) return error4describe(d4->codeBase, e4write, 0, "table is open read-only", d4->path.c_str(), nullptr);
  if (!d4->exclusive)
    return error4describe(d4->codeBase, e4access, 0, "the table must be open exclusively", d4->path.c_str(), nullptr);
  return 0;
}

int ioFail(Data4* d4, int rc, const char* what) {
  return error4describe(d4->codeBase, e4write, rc, what, d4->path.c_str(), xb_os::current().errorText(rc).c_str());
}

// The table now holds newCount records: header, end-of-file mark, file length, no current record.
int cutTo(Data4* d4, uint32_t newCount) {
  Table4* t = T(d4);
  t->hdr.count = newCount;
  long long end = static_cast<long long>(t->hdr.headerLen) + static_cast<long long>(newCount) * t->hdr.recLen;
  char eof = static_cast<char>(xb_dbf::kEof);
  resetStore(d4);  // no map may outlive the shortening (S5)
  int rc = xb_os::writeAll(t->fd, &eof, 1, end);
  if (rc == 0) rc = xb_os::current().truncate(t->fd, end + 1);
  if (rc < 0) return ioFail(d4, rc, "cannot shorten table");
  rc = writeHeader(d4);
  if (rc < 0) return rc;
  d4->recNum = 0;
  d4->atEof = d4->atBof = false;
  d4->record = t->blank;
  d4->recordOld = t->blank;
  d4->recordChanged = false;
  memoReset(d4);
  return 0;
}

// Moves records from..count down so that `from` lands on `to`, keeping only those `keep` accepts.
template <class Keep>
int compact(Data4* d4, long from, long to, Keep keep, long* kept) {
  Table4* t = T(d4);
  const unsigned len = t->hdr.recLen;
  const long total = static_cast<long>(t->hdr.count);
  std::vector<char> in(static_cast<size_t>(kChunkRecords) * len), out(in.size());
  long w = to;
  for (long r = from; r <= total; r += kChunkRecords) {
    long n = std::min(kChunkRecords, total - r + 1);
    long long pos = t->hdr.headerLen + static_cast<long long>(r - 1) * len;
    int rc = xb_os::readExact(t->fd, in.data(), static_cast<unsigned long long>(n) * len, pos);
    if (rc < 0) return error4describe(d4->codeBase, e4read, rc, "cannot read records", d4->path.c_str(), nullptr);
    long m = 0;
    for (long i = 0; i < n; ++i)
      if (keep(in.data() + static_cast<size_t>(i) * len))
        std::memcpy(out.data() + static_cast<size_t>(m++) * len, in.data() + static_cast<size_t>(i) * len, len);
    if (m > 0 && (w != r || m != n)) {  // writes stay at or before what was read: nothing unread is lost
      rc = xb_os::writeAll(t->fd, out.data(), static_cast<unsigned long long>(m) * len,
                           t->hdr.headerLen + static_cast<long long>(w - 1) * len);
      if (rc < 0) return ioFail(d4, rc, "cannot write records");
    }
    w += m;
  }
  *kept = w - to;
  return 0;
}

}  // namespace

int d4pack(Data4* d4) {
  if (!d4) return e4parmNull;
  int rc = ownTable(d4);
  if (rc == 0) rc = flushRecord(d4);
  if (rc < 0) return rc;
  rc = flushStore(d4);
  if (rc < 0) return rc;
  resetStore(d4);
  long kept = 0;
  rc = compact(d4, 1, 1, [](const char* rec) { return rec[0] != '*'; }, &kept);
  if (rc == 0) rc = cutTo(d4, static_cast<uint32_t>(kept));
  if (rc == 0) rc = xb_index::reindexAll(d4);
  return rc;
}

int d4zap(Data4* d4, long first, long count) {
  if (!d4) return e4parmNull;
  if (first < 1 || count < 0)
    return error4describe(d4->codeBase, e4parm, first, "record range out of range", d4->path.c_str(), nullptr);
  int rc = ownTable(d4);
  if (rc == 0) rc = flushRecord(d4);
  if (rc < 0) return rc;
  rc = flushStore(d4);
  if (rc < 0) return rc;
  resetStore(d4);
  const long total = static_cast<long>(T(d4)->hdr.count);
  if (first > total || count == 0) return 0;
  long last = count > total - first ? total : first + count - 1;
  long kept = 0;
  rc = compact(d4, last + 1, first, [](const char*) { return true; }, &kept);
  if (rc == 0) rc = cutTo(d4, static_cast<uint32_t>(first - 1 + kept));
  if (rc == 0) rc = xb_index::reindexAll(d4);
  return rc;
}

int d4memoCompress(Data4* d4) {
  if (!d4) return e4parmNull;
  Table4* t = T(d4);
  if (!t->hasMemo) return 0;
  if (t->memo.dbt)
    return error4describe(d4->codeBase, e4write, 0, "dBASE III memo files are read only", t->memo.path.c_str(), nullptr);
  int rc = ownTable(d4);
  if (rc == 0) rc = flushRecord(d4);
  if (rc < 0) return rc;
  rc = flushStore(d4);
  if (rc < 0) return rc;
  t->blockRecs = 0;
  xb_os::Os& os = xb_os::current();
  // 1. the live memos into a new file beside the old one, new block numbers kept in memory
  std::string tmp = t->memo.path + ".tmp";
  os.remove(tmp);
  int fd = os.open(tmp, xb_os::OpenMode::createExclusive);
  if (fd < 0) return error4describe(d4->codeBase, e4create, fd, "cannot create file", tmp.c_str(), nullptr);
  const unsigned bs = t->memo.blockSize;
  uint32_t next = (512 + bs - 1) / bs;
  std::vector<uint32_t> blocks;
  const long total = static_cast<long>(t->hdr.count);
  std::vector<Field4*> memos;
  for (Field4& f : d4->fields)
    if (f.type == 'M' || f.type == 'G') memos.push_back(&f);
  std::string data;
  for (long r = 1; r <= total && rc == 0; ++r) {
    rc = loadRecord(d4, r);
    for (Field4* f : memos) {
      if (rc != 0) break;
      uint32_t b = 0;
      rc = memoRead(d4, f, &data);
      if (rc == 0) rc = memoCopyTo(d4, fd, bs, &next, data, &b);
      blocks.push_back(b);
    }
  }
  std::string head(512, '\0');
  unsigned char* hp = reinterpret_cast<unsigned char*>(head.data());
  xb_dbf::put32be(hp, next);
  hp[6] = static_cast<unsigned char>(bs >> 8);
  hp[7] = static_cast<unsigned char>(bs & 0xFF);
  if (rc == 0) {
    int wrc = xb_os::writeAll(fd, head.data(), head.size(), 0);
    if (wrc == 0) wrc = os.sync(fd);
    if (wrc < 0) rc = ioFail(d4, wrc, "cannot write compressed memo file");
  }
  if (rc != 0) {
    os.close(fd);
    os.remove(tmp);
    return rc;
  }
  // 2. the new file replaces the old one, then the records point into it
  rc = os.rename(tmp, t->memo.path);
  if (rc < 0) {
    os.close(fd);
    os.remove(tmp);
    return error4describe(d4->codeBase, e4rename, rc, "cannot replace memo file", t->memo.path.c_str(), nullptr);
  }
  os.close(t->memo.fd);
  t->memo.fd = fd;
  t->memo.nextFree = next;
  size_t k = 0;
  for (long r = 1; r <= total && rc == 0; ++r) {
    rc = readRecord(d4, r, d4->record.data());
    for (Field4* f : memos) memoSetBlock(d4, f, blocks[k++]);
    if (rc == 0) rc = writeRecord(d4, r, d4->record.data());
  }
  int frc = flushStore(d4);
  if (rc == 0) rc = frc;
  d4->recNum = 0;
  d4->record = t->blank;
  d4->recordOld = t->blank;
  d4->recordChanged = false;
  memoReset(d4);
  return rc;
}
