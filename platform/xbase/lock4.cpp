// Locks between processes at the FoxPro positions (table4.h): record n, the append byte, the whole
// table, each an open-file-description lock of the table's own open of the file. An exclusive open
// needs none of them: nobody else has the table open.
#include <algorithm>

#include "platform/xbase/table4.h"

namespace xb4 {
namespace {

xb_os::LockKind writeKind(Data4* d4) {
  // a read-only open cannot take write locks; its shared locks still keep writers out
  return d4->readOnly ? xb_os::LockKind::shared : xb_os::LockKind::exclusive;
}

bool holdsRecord(Table4* t, long rec) {
  return std::find(t->recLocks.begin(), t->recLocks.end(), rec) != t->recLocks.end();
}

int takeRecord(Data4* d4, long rec) {
  Table4* t = T(d4);
  int rc = lockRange(d4->codeBase, t->fd, recordByte(rec), 1, writeKind(d4), d4->path);
  if (rc != 0) return rc;
  t->recLocks.push_back(rec);
  return afterLock(d4);
}

int takeAppend(Data4* d4) {
  Table4* t = T(d4);
  int rc = lockRange(d4->codeBase, t->fd, kAppendByte, 1, writeKind(d4), d4->path);
  if (rc != 0) return rc;
  t->appendLocked = true;
  return afterLock(d4);
}

}  // namespace

int lockRange(Code4* c4, int fd, long long pos, long long len, xb_os::LockKind kind,
              const std::string& what) {
  xb_os::Os& os = xb_os::current();
  const int attempts = c4 ? c4->lockAttempts : 1;
  const int delay = c4 ? c4->lockDelay : 100;
  if (attempts == WAIT4EVER) {
    // waiting without limit: the system queues the waiters and wakes each in turn, where tries a
    // delay apart would let whoever happens to look first win, and keep the others waiting
    int rc = os.lockWait(fd, pos, len, kind);
    if (rc < 0) return error4describe(c4, e4lock, rc, "cannot lock", what.c_str(), os.errorText(rc).c_str());
    return 0;
  }
  for (long tried = 1;; ++tried) {
    int rc = os.lock(fd, pos, len, kind);
    if (rc == 0) return 0;
    if (rc < 0)
      return error4describe(c4, e4lock, rc, "cannot lock", what.c_str(), os.errorText(rc).c_str());
    if (attempts != WAIT4EVER && tried >= std::max(attempts, 1)) return r4locked;
    os.sleepHundredths(delay);
  }
}

int afterLock(Data4* d4) {
  // a change another process left unfinished goes first (J4); then another process may have
  // appended or written while we held nothing (S3)
  int rc = journalCheck(d4);
  if (rc == 0) rc = reloadCount(d4);
  if (rc < 0) return rc;
  dropCache(d4);
  return xb_index::refresh(d4);
}

int lockForWrite(Data4* d4, long rec, bool* took) {
  Table4* t = T(d4);
  *took = false;
  if (d4->exclusive || t->fileLocked || holdsRecord(t, rec)) return 0;
  int rc = lockRange(d4->codeBase, t->fd, recordByte(rec), 1, writeKind(d4), d4->path);
  if (rc != 0) return rc;
  t->recLocks.push_back(rec);
  *took = true;
  return afterLock(d4);
}

int lockForAppend(Data4* d4, bool* took) {
  Table4* t = T(d4);
  *took = false;
  // held already: the count was read when the lock was taken, and nobody else can append
  if (d4->exclusive || t->fileLocked || t->appendLocked) return 0;
  int rc = takeAppend(d4);
  *took = t->appendLocked;
  return rc;
}

void releaseRecord(Data4* d4, long rec) {
  Table4* t = T(d4);
  auto it = std::find(t->recLocks.begin(), t->recLocks.end(), rec);
  if (it == t->recLocks.end()) return;
  t->recLocks.erase(it);
  if (!t->fileLocked) xb_os::current().lock(t->fd, recordByte(rec), 1, xb_os::LockKind::unlock);
}

void releaseAppend(Data4* d4) {
  Table4* t = T(d4);
  if (!t->appendLocked) return;
  t->appendLocked = false;
  if (!t->fileLocked) xb_os::current().lock(t->fd, kAppendByte, 1, xb_os::LockKind::unlock);
}

}  // namespace xb4

using namespace xb4;

int d4lock(Data4* d4, long rec) {
  if (!d4) return e4parmNull;
  Table4* t = T(d4);
  if (rec < 1) return error4describe(d4->codeBase, e4parm, rec, "record lock of no record", d4->path.c_str(), nullptr);
  if (d4->exclusive || t->fileLocked || holdsRecord(t, rec)) return 0;
  int rc = takeRecord(d4, rec);
  if (rc != 0) return rc;
  // a current record left unchanged is read again: it may have been written while unlocked
  if (rec == d4->recNum && !d4->recordChanged && rec <= static_cast<long>(t->hdr.count))
    return loadRecord(d4, rec);
  return 0;
}

int d4lockAppend(Data4* d4) {
  if (!d4) return e4parmNull;
  Table4* t = T(d4);
  if (d4->exclusive || t->fileLocked || t->appendLocked) return 0;
  return takeAppend(d4);
}

int d4lockFile(Data4* d4) {
  if (!d4) return e4parmNull;
  Table4* t = T(d4);
  if (d4->exclusive || t->fileLocked) return 0;
  int rc = lockRange(d4->codeBase, t->fd, kAllStart, kAllLen, writeKind(d4), d4->path);
  if (rc != 0) return rc;
  t->fileLocked = true;
  return afterLock(d4);
}

int d4lockAll(Data4* d4) { return d4lockFile(d4); }

int d4lockTest(Data4* d4, long rec) {
  if (!d4) return 0;
  Table4* t = T(d4);
  return d4->exclusive || t->fileLocked || holdsRecord(t, rec) ? 1 : 0;
}

int d4unlock(Data4* d4) {
  if (!d4) return e4parmNull;
  Table4* t = T(d4);
  int rc = flushRecord(d4);
  int frc = flushStore(d4);  // S2: nothing of ours stays behind once others may write
  if (rc == 0) rc = frc;
  bool held = t->fileLocked || t->appendLocked || !t->recLocks.empty();
  if (held && !d4->exclusive) {
    int urc = xb_os::current().lock(t->fd, kAllStart, kAllLen, xb_os::LockKind::unlock);
    if (urc < 0 && rc == 0)
      rc = error4describe(d4->codeBase, e4unlock, urc, "cannot unlock", d4->path.c_str(), nullptr);
    t->blockRecs = 0;  // S1 ends with the whole-table lock
  }
  t->fileLocked = false;
  t->appendLocked = false;
  t->recLocks.clear();
  return rc;
}
