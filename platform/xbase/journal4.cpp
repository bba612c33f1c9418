// The rollback journal of a shared table's changes (J1..J5 in table4.h): the old images of what a
// change overwrites in place, written beside the table before the overwrite, and rolled back by
// whoever next meets the journal live (a process that died mid-change), or by the change itself
// when one of its writes fails.
//
// Layout of NAME.JNL: a header page, then slots of one image piece each.
//   header (at 0): "XBJOURN1", nonce (8), file count (4), per file: its size when the change
//                  began (8), name length (2), name; then a check (8) of all before it.
//                  The journal is live while its header is whole; the change ends by zeroing
//                  the first 8 bytes.
//   slot k (at kSlots + k * kSlotBytes): file (4), length (4), position (8), check (8) of the
//                  nonce, file, position, length and bytes; then up to kPiece bytes. A slot of
//                  another change (another nonce) or one not written whole fails its check.
// Slots are written before the bytes they cover are overwritten; a range saved twice in one change
// (a page written again) is restored from its first slot, as slots are put back from the last.
// A change writes its header with its first slots, in one call, right before its first overwrite
// (nothing before that needs undoing), and ends by zeroing it through the header's map.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/xbase/index4.h"
#include "platform/xbase/table4.h"

namespace xb4 {

namespace {

constexpr char kMagic[8] = {'X', 'B', 'J', 'O', 'U', 'R', 'N', '1'};
// the journal of a table held exclusively that has changed since it was opened (J5)
constexpr char kExclusiveMark[8] = {'X', 'B', 'E', 'X', 'C', 'L', '1', '\0'};
constexpr long long kSlots = 1024;
constexpr unsigned kPiece = 512;
constexpr unsigned kSlotHead = 24;
constexpr unsigned kSlotBytes = kSlotHead + kPiece;
constexpr long long kChangeByte = 0x80000000LL;  // past the open byte: no other program's lock

uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
  h *= 0xFF51AFD7ED558CCDULL;
  return h ^ (h >> 29);
}

// four independent sums over the words (no chain of multiplications per word), mixed at the end
uint64_t checkOf(uint64_t seed, const unsigned char* p, size_t n) {
  uint64_t a = seed, b = ~seed, c = seed * 3, d = seed ^ 0x5555555555555555ULL;
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    uint64_t v[4];
    std::memcpy(v, p + i, 32);
    a = (a ^ v[0]) * 0x100000001B3ULL;
    b = (b ^ v[1]) * 0x100000001B3ULL;
    c = (c ^ v[2]) * 0x100000001B3ULL;
    d = (d ^ v[3]) * 0x100000001B3ULL;
  }
  uint64_t h = mix(mix(mix(mix(seed, a), b), c), d);
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, p + i, 8);
    h = mix(h, v);
  }
  uint64_t tail = 0;
  std::memcpy(&tail, p + i, n - i);
  return mix(mix(h, tail), n);
}

void put64(unsigned char* p, uint64_t v) { std::memcpy(p, &v, 8); }
uint64_t get64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
void put32(unsigned char* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint32_t get32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

uint64_t slotCheck(uint64_t nonce, uint32_t file, uint32_t len, uint64_t pos, const unsigned char* data) {
  return checkOf(mix(mix(mix(nonce, file), len), pos), data, len);
}

}  // namespace

struct Journal4 {
  std::string path;
  int fd = -1;
  const char* head = nullptr;  // the header's first bytes, mapped (or none: pread)
  char* headWrite = nullptr;   // the same map, through which a change's end discards the header
  xb_os::Os* headOs = nullptr;
  // the change in progress
  bool active = false;
  uint64_t nonce = 0;
  struct File {
    int fd;
    long long size;  // when the change began: bytes at or past it are new
    std::string name;
  };
  std::vector<File> files;
  std::mutex mu;  // slots are saved by helper threads too (index lanes)
  std::atomic<uint32_t> nextSlot{0};
  struct Image {
    uint32_t file;
    long long pos;
    unsigned len;
    size_t at;  // its old bytes in out
  };
  std::vector<Image> images;  // what the slots hold, for a rollback by this process
  // The journal as this change writes it: its header page, then its slots, each at the offset
  // it has in the file (kept for the next change). The header waits for the change's first
  // save, which writes it along with the slots made at the start of the change in one call;
  // each save then writes the slots it added (from written on).
  std::vector<unsigned char> out;
  size_t written = 0;
  bool headWritten = false;   // the change's header is in the file: the journal is live
  bool failed = false;        // a slot could not be written: the change must not go on
  // What the last change of this process left, to spare asking the system for the files' sizes
  // at the next: its nonce (0: none, or the change failed), the table's count after it, and
  // whether the table was then as long as its count says (with its end-of-file mark). While
  // the journal's header still holds that nonce no other change was made since, and the
  // table's and indexes' lengths are the ones this process knows.
  uint64_t lastNonce = 0;
  uint32_t lastCount = 0;
  bool tableWhole = false;
  std::string imageOf(const Image& im) const { return std::string(reinterpret_cast<const char*>(out.data()) + im.at, im.len); }
};

namespace {
int makeSlots(Data4* d4, Journal4* j, int fd, const JournalRange* r, size_t n, std::vector<unsigned char>* out);
int syncJournal(Data4* d4, Journal4* j);
}  // namespace

void journalDestroy(Table4* t) {
  Journal4* j = t->journal;
  if (!j) return;
  if (j->head) j->headOs->unmap(j->head, kSlots);
  if (j->fd >= 0) xb_os::current().close(j->fd);
  delete j;
  t->journal = nullptr;
}

namespace {

}  // namespace

std::string journalPathOf(const std::string& dbf) {
  size_t slash = dbf.rfind('/');
  size_t dot = dbf.rfind('.');
  bool lower = false;
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    for (size_t i = dot + 1; i < dbf.size(); ++i) lower = lower || (dbf[i] >= 'a' && dbf[i] <= 'z');
  return replaceExtension(dbf, lower ? "jnl" : "JNL");
}

namespace {

bool magicAt(Journal4* j) {
  char buf[8];
  const char* p = j->head;
  if (!p) {
    if (xb_os::readExact(j->fd, buf, 8, 0) != 0) return false;
    p = buf;
  }
  return std::memcmp(p, kMagic, 8) == 0;
}

int restore(Code4* c4, int fd, const std::string& name, long long pos, const std::string& bytes) {
  // bytes a failed write never reached need no write (a full disk may refuse that one too)
  std::string now(bytes.size(), '\0');
  if (xb_os::readExact(fd, now.data(), now.size(), pos) == 0 && now == bytes) return 0;
  int rc = xb_os::writeAll(fd, bytes.data(), bytes.size(), pos);
  if (rc < 0)
    return error4describe(c4, e4write, rc, "cannot undo an unfinished change", name.c_str(),
                          xb_os::current().errorText(rc).c_str());
  return 0;
}

int cutTo(Code4* c4, int fd, const std::string& name, long long size) {
  xb_os::Os& os = xb_os::current();
  long long now = os.size(fd);
  if (now < 0 || now <= size) return 0;
  int rc = os.truncate(fd, size);
  if (rc < 0)
    return error4describe(c4, e4write, rc, "cannot undo an unfinished change", name.c_str(), os.errorText(rc).c_str());
  return 0;
}

int discard(Code4* c4, Journal4* j) {
  static const char zero[8] = {};
  if (j->headWrite) {  // no call of the system: the map's page is the file's (coherent with pwrite)
    std::memcpy(j->headWrite, zero, 8);
    return 0;
  }
  int rc = xb_os::writeAll(j->fd, zero, 8, 0);
  if (rc < 0)
    return error4describe(c4, e4write, rc, "cannot write journal", j->path.c_str(), xb_os::current().errorText(rc).c_str());
  return 0;
}

// A live journal found under the change lock: its change never ended, so its images go back and
// the files get their old lengths. The files are opened anew by the names the journal gives.
int rollBackFile(Code4* c4, Journal4* j, const std::string& table) {
  xb_os::Os& os = xb_os::current();
  long long jsize = os.size(j->fd);
  if (jsize < kSlots) return 0;
  std::vector<unsigned char> head(kSlots);
  if (xb_os::readExact(j->fd, head.data(), kSlots, 0) != 0 || std::memcmp(head.data(), kMagic, 8) != 0) return 0;
  // the header: whole, or the change had not begun to write anything
  uint64_t nonce = get64(&head[8]);
  uint32_t n = get32(&head[16]);
  size_t at = 20;
  struct File {
    long long size;
    std::string name;
  };
  std::vector<File> files;
  for (uint32_t k = 0; k < n && n <= 64; ++k) {
    if (at + 10 > head.size()) break;
    long long size = static_cast<long long>(get64(&head[at]));
    unsigned len = static_cast<unsigned>(head[at + 8]) | static_cast<unsigned>(head[at + 9]) << 8;
    at += 10;
    if (at + len + 8 > head.size()) break;
    std::string name(reinterpret_cast<const char*>(&head[at]), len);
    if (name.find('/') == std::string::npos) name = j->path.substr(0, j->path.rfind('/') + 1) + name;
    files.push_back({size, name});
    at += len;
  }
  if (files.size() != n || at + 8 > head.size() || get64(&head[at]) != checkOf(0x4A4E4CULL, head.data(), at))
    return discard(c4, j);  // never finished its header: nothing was overwritten yet
  std::vector<int> fds(files.size(), -1);
  int result = 0;
  for (size_t k = 0; k < files.size(); ++k) {
    fds[k] = os.open(files[k].name, xb_os::OpenMode::readWrite);
    if (fds[k] < 0 && fds[k] != -ENOENT && result == 0)
      result = error4describe(c4, e4open, fds[k], "cannot undo an unfinished change", files[k].name.c_str(), os.errorText(fds[k]).c_str());
  }
  // slots, put back from the last
  long long slots = (jsize - kSlots) / kSlotBytes;
  std::vector<unsigned char> buf(kSlotBytes);
  for (long long s = slots - 1; s >= 0 && result == 0; --s) {
    if (xb_os::readExact(j->fd, buf.data(), kSlotBytes, kSlots + s * kSlotBytes) != 0) continue;
    uint32_t file = get32(&buf[0]), len = get32(&buf[4]);
    uint64_t pos = get64(&buf[8]);
    if (file >= files.size() || len == 0 || len > kPiece) continue;
    if (get64(&buf[16]) != slotCheck(nonce, file, len, pos, &buf[kSlotHead])) continue;
    if (fds[file] < 0) continue;
    result = restore(c4, fds[file], files[file].name, static_cast<long long>(pos),
                     std::string(reinterpret_cast<const char*>(&buf[kSlotHead]), len));
  }
  for (size_t k = 0; k < files.size() && result == 0; ++k)
    if (fds[k] >= 0) result = cutTo(c4, fds[k], files[k].name, files[k].size);
  for (size_t k = 0; k < files.size() && result == 0; ++k)
    if (fds[k] >= 0) os.sync(fds[k]);
  for (int fd : fds)
    if (fd >= 0) os.close(fd);
  if (result < 0) return result;  // the journal stays live for the next one
  result = discard(c4, j);
  if (result == 0) {
    if (c4) {
      logNote(c4, "a change left unfinished by a process that stopped was undone", table.c_str());
    }
  }
  return result;
}

int takeChangeLock(Data4* d4) {
  xb_os::Os& os = xb_os::current();
  int rc = os.lockWait(T(d4)->fd, kChangeByte, 1, xb_os::LockKind::exclusive);
  if (rc < 0)
    return error4describe(d4->codeBase, e4lock, rc, "cannot lock", d4->path.c_str(), os.errorText(rc).c_str());
  return 0;
}

void dropChangeLock(Data4* d4) { xb_os::current().lock(T(d4)->fd, kChangeByte, 1, xb_os::LockKind::unlock); }

// this process's own change, undone from the images it saved
int rollBackOwn(Data4* d4, Journal4* j) {
  Code4* c4 = d4->codeBase;
  int result = 0;
  for (size_t k = j->images.size(); k-- > 0 && result == 0;) {
    const Journal4::Image& im = j->images[k];
    const Journal4::File& f = j->files[im.file];
    result = restore(c4, f.fd, f.name, im.pos, j->imageOf(im));
  }
  for (const Journal4::File& f : j->files)
    if (result == 0) result = cutTo(c4, f.fd, f.name, f.size);
  if (result == 0) result = discard(c4, j);
  return result;
}

int registerFile(Journal4* j, int fd, const std::string& name) {
  long long size = xb_os::current().size(fd);
  if (size < 0) return static_cast<int>(size);
  j->files.push_back({fd, size, name});
  return 0;
}

}  // namespace

int journalRecover(Code4* c4, int tableFd, const std::string& table, bool exclusive, bool* marked) {
  *marked = false;
  Journal4 j;
  j.path = journalPathOf(table);
  xb_os::Os& os = xb_os::current();
  j.fd = os.open(j.path, xb_os::OpenMode::readWrite);
  if (j.fd < 0) return 0;  // none (or not ours to write: a read-only folder has no changes)
  int rc = 0;
  char head[8];
  if (xb_os::readExact(j.fd, head, 8, 0) == 0 && std::memcmp(head, kExclusiveMark, 8) == 0) *marked = true;
  if (magicAt(&j)) {
    // shared: its writer may still be at work; the change lock waits for it
    if (!exclusive) rc = os.lockWait(tableFd, kChangeByte, 1, xb_os::LockKind::exclusive);
    if (rc == 0 && magicAt(&j)) rc = rollBackFile(c4, &j, table);
    if (!exclusive) os.lock(tableFd, kChangeByte, 1, xb_os::LockKind::unlock);
  }
  os.close(j.fd);
  j.fd = -1;
  return rc;
}

void journalClose(Data4* d4) {
  Table4* t = T(d4);
  Journal4* j = t->journal;
  if (!j || j->fd < 0) return;
  // the last user of the table removes its journal, holding the open byte alone meanwhile so
  // that nobody opens the journal about to go
  xb_os::Os& os = xb_os::current();
  if (!magicAt(j) && os.lock(t->fd, kOpenByte, 1, xb_os::LockKind::exclusive) == 0) os.remove(j->path);
  journalDestroy(t);
}

int journalOpen(Data4* d4) {
  Table4* t = T(d4);
  if (d4->exclusive || d4->readOnly || t->journal) return 0;
  auto* j = new Journal4;
  t->journal = j;
  j->path = journalPathOf(d4->path);
  xb_os::Os& os = xb_os::current();
  int fd = os.open(j->path, xb_os::OpenMode::readWrite);
  if (fd == -ENOENT) fd = os.open(j->path, xb_os::OpenMode::createExclusive);
  if (fd == -EEXIST) fd = os.open(j->path, xb_os::OpenMode::readWrite);
  if (fd < 0)
    return error4describe(d4->codeBase, e4open, fd, "cannot open journal", j->path.c_str(), os.errorText(fd).c_str());
  j->fd = fd;
  long long size = os.size(fd);
  if (size >= 0 && size < kSlots) os.truncate(fd, kSlots);  // room for the header's map
  if (os.size(fd) >= kSlots) {
    j->headWrite = os.mapWrite(fd, kSlots);
    j->head = j->headWrite;
    if (j->head) j->headOs = &os;
  }
  return journalCheck(d4);
}

int journalCheck(Data4* d4) {
  Table4* t = T(d4);
  Journal4* j = t->journal;
  if (!j || j->active || !magicAt(j)) return 0;
  // live: its writer is either still at work (it holds the change lock) or gone
  int rc = takeChangeLock(d4);
  if (rc < 0) return rc;
  rc = magicAt(j) ? rollBackFile(d4->codeBase, j, d4->path) : 0;
  dropChangeLock(d4);
  if (rc == 0) rc = reloadCount(d4);
  xb_index::forget(d4);
  return rc;
}

bool journalLive(Data4* d4) {
  Journal4* j = T(d4)->journal;
  return j && !j->active && magicAt(j);
}

bool journalStamp(Data4* d4, uint64_t* stamp) {
  Journal4* j = T(d4)->journal;
  if (!j || !j->head || j->active) return false;
  // a change writes its header (magic first, then its nonce) in one call before it overwrites
  // anything, and zeroes the magic after its last write: the nonce is read before the magic, so
  // that a quiet magic vouches for the nonce beside it
  const auto* w = reinterpret_cast<const uint64_t*>(j->head);
  const uint64_t nonce = __atomic_load_n(w + 1, __ATOMIC_ACQUIRE);
  if (__atomic_load_n(w, __ATOMIC_ACQUIRE) != 0) return false;
  *stamp = nonce;
  return true;
}

bool inChange(Data4* d4) {
  Journal4* j = T(d4)->journal;
  return j && j->active;
}

// The first change of a table held exclusively marks it (J5): should the process die before
// d4close, the next open finds the mark and rebuilds the indexes from the records.
int markExclusive(Data4* d4) {
  Table4* t = T(d4);
  if (t->exclusiveMarked || d4->readOnly) return 0;
  xb_os::Os& os = xb_os::current();
  const std::string path = journalPathOf(d4->path);
  int fd = os.open(path, xb_os::OpenMode::createReplace);
  int rc = fd < 0 ? fd : xb_os::writeAll(fd, kExclusiveMark, 8, 0);
  if (fd >= 0) os.close(fd);
  if (rc < 0) return error4describe(d4->codeBase, e4write, rc, "cannot mark the table in use", path.c_str(), os.errorText(rc).c_str());
  t->exclusiveMarked = true;
  return 0;
}

int exclusiveDone(Data4* d4) {
  Table4* t = T(d4);
  if (!t->exclusiveMarked) return 0;
  t->exclusiveMarked = false;
  xb_os::current().remove(journalPathOf(d4->path));
  return 0;
}

int changeBegin(Data4* d4, bool appending) {
  Table4* t = T(d4);
  if (d4->exclusive) return markExclusive(d4);
  Journal4* j = t->journal;
  if (!j || j->active) return 0;
  int rc = takeChangeLock(d4);
  if (rc < 0) return rc;
  if (magicAt(j)) {
    rc = rollBackFile(d4->codeBase, j, d4->path);
    if (rc == 0) rc = reloadCount(d4);
    xb_index::forget(d4);
    if (rc < 0) {
      dropChangeLock(d4);
      return rc;
    }
  }
  j->files.clear();
  j->images.clear();
  j->failed = false;
  j->nextSlot = 0;
  // each change's nonce follows from the last one's, which the discarded header keeps: changes
  // under the change lock never share one, whichever process made them
  unsigned char last[8] = {};
  if (j->head) std::memcpy(last, j->head + 8, 8);
  else xb_os::readExact(j->fd, last, 8, 8);
  static std::atomic<uint64_t> seq{1};
  // nobody changed the files since this process's last change (each change leaves its nonce)
  const bool ours = j->lastNonce != 0 && get64(last) == j->lastNonce;
  j->nonce = mix(mix(get64(last), seq++), static_cast<uint64_t>(reinterpret_cast<uintptr_t>(j)));
  if (j->nonce == 0) j->nonce = 1;
  // The files' lengths, asked of the system unless this process knows them: the table as long
  // as its count says when it was so after this process's last change and nothing was appended
  // since, an index as long as this process made it while its change counter is the one it
  // wrote (another program raises it when it writes the file)
  const long long whole = static_cast<long long>(t->hdr.headerLen) + static_cast<long long>(t->hdr.count) * t->hdr.recLen + 1;
  if (ours && j->tableWhole && t->hdr.count == j->lastCount) {
    j->files.push_back({t->fd, whole, d4->path});
  } else {
    rc = registerFile(j, t->fd, d4->path);
    j->tableWhole = rc == 0 && j->files[0].size == whole;
  }
  if (rc == 0 && t->memo.fd >= 0) rc = registerFile(j, t->memo.fd, t->memo.path);
  for (Index4* i4 : d4->indexes) {
    if (rc != 0 || i4->fd < 0 || i4->readOnly) continue;
    const uint8_t* counter = ours && !i4->stale && i4->fileLen > 0 ? xb_index::mapped(i4, 8, 4) : nullptr;
    if (counter && xb_cdx::getBE32(counter) == i4->counter)
      j->files.push_back({i4->fd, static_cast<long long>(i4->fileLen), i4->path});
    else
      rc = registerFile(j, i4->fd, i4->path);
  }
  std::vector<unsigned char> head(20);
  std::memcpy(head.data(), kMagic, 8);
  put64(&head[8], j->nonce);
  put32(&head[16], static_cast<uint32_t>(j->files.size()));
  const std::string folder = j->path.substr(0, j->path.rfind('/') + 1);
  for (const Journal4::File& f : j->files) {
    // a file beside the journal by its name alone (the folder may be reached by another path)
    const bool beside = f.name.compare(0, folder.size(), folder) == 0 && f.name.find('/', folder.size()) == std::string::npos;
    const std::string name = beside ? f.name.substr(folder.size()) : f.name;
    size_t at = head.size();
    head.resize(at + 10 + name.size());
    put64(&head[at], static_cast<uint64_t>(f.size));
    head[at + 8] = static_cast<unsigned char>(name.size() & 0xFF);
    head[at + 9] = static_cast<unsigned char>(name.size() >> 8);
    std::memcpy(&head[at + 10], name.data(), name.size());
  }
  size_t at = head.size();
  head.resize(at + 8);
  put64(&head[at], checkOf(0x4A4E4CULL, head.data(), at));
  if (rc == 0 && head.size() > kSlots) rc = -ENAMETOOLONG;
  // The header waits for the change's first save, which writes it along with its slots in one
  // call (nothing is overwritten before that save). An append overwrites the table's header and
  // its end-of-file mark: their slots go with the header.
  j->out.assign(kSlots, 0);
  j->written = 0;
  j->headWritten = false;
  if (rc == 0) std::memcpy(j->out.data(), head.data(), head.size());
  if (rc == 0 && appending && !j->files.empty()) {
    const long long end = j->files[0].size;
    static const char eof = static_cast<char>(xb_dbf::kEof);
    // a table as long as its count says ends with the mark this engine wrote there
    JournalRange r[2] = {{0, 32, t->head}, {end - 1, 1, ours && j->files[0].size == whole && j->tableWhole ? &eof : nullptr}};
    int s = makeSlots(d4, j, t->fd, r, end > 32 ? 2 : 1, &j->out);
    if (s < 0) rc = s;
    j->nextSlot = static_cast<uint32_t>(j->images.size());
  }
  if (rc < 0) {
    dropChangeLock(d4);
    j->images.clear();
    if (rc == error4code(d4->codeBase)) return rc;
    return error4describe(d4->codeBase, e4write, rc, "cannot write journal", j->path.c_str(), xb_os::current().errorText(rc).c_str());
  }
  j->active = true;
  return 0;
}

namespace {

// Slots for the ranges (their old bytes read where the caller has none), added to the images;
// ranges the change saved already are left out. Appended to out (at its slot offsets from
// first), or nothing when the change does not keep this file.
int makeSlots(Data4* d4, Journal4* j, int fd, const JournalRange* r, size_t n, std::vector<unsigned char>* out) {
  uint32_t file = 0;
  while (file < j->files.size() && j->files[file].fd != fd) ++file;
  if (file == j->files.size()) return 0;  // a file the change does not keep (read-only)
  const long long size = j->files[file].size;
  for (size_t k = 0; k < n; ++k) {
    long long pos = r[k].pos;
    const long long end = std::min(pos + static_cast<long long>(r[k].len), size);
    if (pos >= end) continue;  // new bytes only
    for (; pos < end; pos += kPiece) {
      const unsigned len = static_cast<unsigned>(std::min<long long>(kPiece, end - pos));
      // saved already, piece by piece (the table's header and end mark at the start of an
      // append, the pages and tag headers saved before the record was written)
      bool covered = false;
      for (size_t q = j->images.size(); q-- > 0 && !covered;) {
        const Journal4::Image& im = j->images[q];
        covered = im.file == file && im.pos <= pos && im.pos + static_cast<long long>(im.len) >= pos + len;
      }
      if (covered) continue;
      size_t at = out->size();
      out->resize(at + kSlotBytes);
      unsigned char* data = out->data() + at + kSlotHead;
      if (r[k].old) {
        std::memcpy(data, static_cast<const char*>(r[k].old) + (pos - r[k].pos), len);
      } else if (int rc = xb_os::readExact(fd, data, len, pos); rc < 0) {
        out->resize(at);
        j->failed = true;
        return error4describe(d4->codeBase, e4read, rc, "cannot read for journal", j->files[file].name.c_str(), nullptr);
      }
      std::memset(data + len, 0, kPiece - len);
      unsigned char* h = out->data() + at;
      put32(h, file);
      put32(h + 4, len);
      put64(h + 8, static_cast<uint64_t>(pos));
      put64(h + 16, slotCheck(j->nonce, file, len, static_cast<uint64_t>(pos), data));
      j->images.push_back({file, pos, len, at + kSlotHead});
    }
  }
  return 0;
}

int syncJournal(Data4* d4, Journal4* j) {
  if (!d4->codeBase->journalSync) return 0;
  int rc = xb_os::current().sync(j->fd);
  return rc == -EINVAL ? 0 : rc;
}

}  // namespace

int journalSaveMany(Data4* d4, int fd, const JournalRange* r, size_t n) {
  Journal4* j = T(d4)->journal;
  if (!j || !j->active) return 0;
  // the calling thread and one index lane may save at once (a new page while the tags change)
  std::lock_guard<std::mutex> g(j->mu);
  const size_t before = j->images.size();
  int rc = makeSlots(d4, j, fd, r, n, &j->out);
  if (rc < 0 || j->out.size() == j->written) return rc;
  j->nextSlot += static_cast<uint32_t>(j->images.size() - before);
  // the change's first save writes its header (and the slots made at its start) too
  const size_t from = j->written;
  rc = xb_os::writeAll(j->fd, j->out.data() + from, j->out.size() - from, static_cast<long long>(from));
  if (rc == 0) {
    j->written = j->out.size();
    j->headWritten = true;
    rc = syncJournal(d4, j);
  }
  if (rc < 0) {
    j->failed = true;
    return error4describe(d4->codeBase, e4write, rc, "cannot write journal", j->path.c_str(), xb_os::current().errorText(rc).c_str());
  }
  return 0;
}

int journalSave(Data4* d4, int fd, long long pos, unsigned long long len, const void* old) {
  JournalRange r{pos, len, old};
  return journalSaveMany(d4, fd, &r, 1);
}

int changeEnd(Data4* d4, int rc) {
  Table4* t = T(d4);
  Journal4* j = t->journal;
  if (!j || !j->active) return rc;
  if (rc == 0 && j->failed) rc = error4code(d4->codeBase) < 0 ? error4code(d4->codeBase) : e4write;
  // what is still only in memory goes to the file inside the change
  if (rc == 0) rc = flushStore(d4);
  // the change on the disk before its journal goes (a power cut then finds one or the other)
  for (size_t k = 0; rc == 0 && d4->codeBase->journalSync && k < j->files.size(); ++k) {
    int s = xb_os::current().sync(j->files[k].fd);
    if (s < 0 && s != -EINVAL)
      rc = error4describe(d4->codeBase, e4write, s, "cannot write to the disk", j->files[k].name.c_str(), xb_os::current().errorText(s).c_str());
  }
  int result = rc;
  if (rc == 0 && j->headWritten) {  // else nothing was saved, nor overwritten
    int r = discard(d4->codeBase, j);
    if (r < 0) {
      result = r;
      rc = r;
    }
  }
  if (rc != 0) {
    // nothing of a failed change stays: its images go back, the files get their old lengths
    int r = rollBackOwn(d4, j);
    (void)r;  // when this fails too, the journal stays live and the next user rolls it back
    t->dirtyFirst = 0;
    t->dirtyLast = -1;
    t->headerDirty = false;
    t->blockRecs = 0;
    reloadCount(d4);
    xb_index::forget(d4);
  }
  // what the next change may take as known (see Journal4::lastNonce)
  if (rc != 0) j->lastNonce = 0;
  else if (j->headWritten) j->lastNonce = j->nonce;
  j->lastCount = t->hdr.count;
  j->active = false;
  j->images.clear();
  xb_index::endChange(d4);
  dropChangeLock(d4);
  return result;
}

}  // namespace xb4
