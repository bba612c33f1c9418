// The current record: positioning in record order, append, write, delete, flush and refresh.
//
// A changed current record is written before the table moves away from it (flushRecord), so a
// caller that assigns fields and moves on loses nothing. At end of file the record buffer is
// blank, so every field of the table reads blank. Positioning while a tag is selected belongs to
// the index layer; d4go is always by record number.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/xbase/table4.h"

namespace xb4 {

void setBlank(Data4* d4) {
  char del = d4->record.empty() ? ' ' : d4->record[0];
  d4->record = T(d4)->blank;
  d4->record[0] = del;
  if (!T(d4)->hasMemo) return;
  for (Field4& f : d4->fields)
    if (f.type == 'M' || f.type == 'G') {
      f.memo.clear();
      f.memoLoaded = true;
      f.memoChanged = false;
    }
}

int loadRecord(Data4* d4, long rec) {
  int rc = readRecord(d4, rec, d4->record.data());
  if (rc < 0) return rc;
  d4->recordOld = d4->record;
  d4->recNum = rec;
  d4->atEof = d4->atBof = false;
  d4->recordChanged = false;
  memoReset(d4);
  return 0;
}

int flushRecord(Data4* d4) {
  if (!d4->recordChanged) return 0;
  if (d4->recNum >= 1 && d4->recNum <= static_cast<long>(T(d4)->hdr.count) && !d4->atEof)
    return d4write(d4, d4->recNum);
  d4->recordChanged = false;  // a record never appended, or end of file: nothing to keep
  return 0;
}

}  // namespace xb4

using namespace xb4;

namespace {

bool sharedUnlocked(Data4* d4) {
  Table4* t = T(d4);
  return !d4->exclusive && !t->fileLocked && !t->appendLocked;
}

long count(Data4* d4) { return static_cast<long>(T(d4)->hdr.count); }

// the count without a lock: a change another process left unfinished is rolled back first (J4),
// so that its count is never taken for one made (a change under way is waited for)
int sharedCount(Data4* d4) {
  int rc = journalLive(d4) ? journalCheck(d4) : 0;
  return rc < 0 ? rc : reloadCount(d4);
}

int toEof(Data4* d4) {
  d4->recNum = count(d4) + 1;
  d4->atEof = true;
  d4->atBof = count(d4) == 0;
  d4->record = T(d4)->blank;
  d4->recordOld = d4->record;
  d4->recordChanged = false;
  memoReset(d4);
  return r4eof;
}

}  // namespace

long d4recNo(Data4* d4) { return d4 ? d4->recNum : 0; }

long d4recCount(Data4* d4) {
  if (!d4) return e4parmNull;
  if (sharedUnlocked(d4)) {
    int rc = sharedCount(d4);
    if (rc < 0) return rc;
  }
  return count(d4);
}

int d4eof(Data4* d4) { return d4 && d4->atEof ? 1 : 0; }
int d4bof(Data4* d4) { return d4 && d4->atBof ? 1 : 0; }
int d4deleted(Data4* d4) { return d4 && !d4->record.empty() && d4->record[0] == '*' ? 1 : 0; }

int d4changed(Data4* d4, int flag) {
  if (!d4) return 0;
  int old = d4->recordChanged ? 1 : 0;
  if (flag >= 0) d4->recordChanged = flag != 0;
  return old;
}

int d4go(Data4* d4, long rec) {
  if (!d4) return e4parmNull;
  int rc = flushRecord(d4);
  if (rc < 0) return rc;
  if (rec > count(d4) && sharedUnlocked(d4)) {
    rc = sharedCount(d4);
    if (rc < 0) return rc;
  }
  if (rec < 1 || rec > count(d4)) {
    if (d4->codeBase->errGo)
      return error4describe(d4->codeBase, e4read, rec, "record number out of range", d4->path.c_str(), nullptr);
    return r4entry;
  }
  return loadRecord(d4, rec);
}

int d4goEof(Data4* d4) {
  if (!d4) return e4parmNull;
  int rc = flushRecord(d4);
  if (rc < 0) return rc;
  toEof(d4);
  return 0;
}

int d4goBof(Data4* d4) {
  if (!d4) return e4parmNull;
  int rc = flushRecord(d4);
  if (rc < 0) return rc;
  d4->recNum = 0;
  d4->atBof = true;
  d4->atEof = count(d4) == 0;
  d4->record = T(d4)->blank;
  d4->recordOld = d4->record;
  memoReset(d4);
  return 0;
}

int d4top(Data4* d4) {
  if (!d4) return e4parmNull;
  int rc = flushRecord(d4);
  if (rc < 0) return rc;
  if (d4->selected) return xb_index::top(d4);
  if (sharedUnlocked(d4) && (rc = sharedCount(d4)) < 0) return rc;
  if (count(d4) == 0) return toEof(d4);
  return loadRecord(d4, 1);
}

int d4bottom(Data4* d4) {
  if (!d4) return e4parmNull;
  int rc = flushRecord(d4);
  if (rc < 0) return rc;
  if (d4->selected) return xb_index::bottom(d4);
  if (sharedUnlocked(d4) && (rc = sharedCount(d4)) < 0) return rc;
  if (count(d4) == 0) return toEof(d4);
  return loadRecord(d4, count(d4));
}

int d4skip(Data4* d4, long n) {
  if (!d4) return e4parmNull;
  int rc = flushRecord(d4);
  if (rc < 0) return rc;
  if (d4->selected) return xb_index::skip(d4, n);
  if (n == 0) return 0;
  long cur = d4->atEof ? count(d4) + 1 : d4->recNum;
  long target = cur + n;
  if (target > count(d4) && sharedUnlocked(d4) && (rc = sharedCount(d4)) < 0) return rc;
  if (target > count(d4)) return toEof(d4);
  if (target < 1) {
    if (count(d4) == 0) {
      toEof(d4);
      d4->atBof = true;
      return r4bof;
    }
    rc = loadRecord(d4, 1);
    if (rc < 0) return rc;
    d4->atBof = true;
    return r4bof;
  }
  return loadRecord(d4, target);
}

double d4position(Data4* d4) {
  if (!d4) return 0.0;
  if (d4->selected) return xb_index::position(d4);
  long n = count(d4);
  if (n == 0 || d4->recNum < 1) return 0.0;
  if (d4->atEof || d4->recNum > n) return 1.0;
  return n == 1 ? 0.0 : static_cast<double>(d4->recNum - 1) / static_cast<double>(n - 1);
}

int d4positionSet(Data4* d4, double pos) {
  if (!d4) return e4parmNull;
  int rc = flushRecord(d4);
  if (rc < 0) return rc;
  if (d4->selected) return xb_index::positionSet(d4, pos);
  long n = count(d4);
  if (n == 0 || pos > 1.0) return toEof(d4);
  if (pos < 0.0) pos = 0.0;
  return loadRecord(d4, 1 + std::lround(pos * static_cast<double>(n - 1)));
}

int d4blank(Data4* d4) {
  if (!d4) return e4parmNull;
  setBlank(d4);
  d4->recordChanged = true;
  return 0;
}

int d4appendStart(Data4* d4, int useMemoEntries) {
  if (!d4) return e4parmNull;
  int rc = flushRecord(d4);
  if (rc < 0) {
    // the changed record that could not be written is given up (the failure said so): no
    // current record is left for the fields the caller assigns next, which would land on it
    toEof(d4);
    return rc;
  }
  Table4* t = T(d4);
  if (t->hasMemo) {
    // the new record gets its own copies, never a block shared with the record copied from; a
    // memo that cannot be read fails the start (reported), and as above no current record is
    // left, so that neither the fields assigned next nor a copy naming its blocks can follow
    std::vector<std::string> contents;
    for (Field4& f : d4->fields) {
      if (f.type != 'M' && f.type != 'G') continue;
      contents.emplace_back();
      if (useMemoEntries && d4->recNum >= 1 && !d4->atEof && (rc = memoRead(d4, &f, &contents.back())) < 0) {
        toEof(d4);
        return rc;
      }
    }
    size_t k = 0;
    for (Field4& f : d4->fields) {
      if (f.type != 'M' && f.type != 'G') continue;
      memoSetBlock(d4, &f, 0);
      f.memo = std::move(contents[k++]);
      f.memoLoaded = true;
      f.memoChanged = !f.memo.empty();
    }
  }
  // a new record starts live, whatever the record it was started from (d4delete before
  // d4append still appends a deleted one)
  d4->record[0] = ' ';
  t->appendStarted = true;
  d4->recNum = 0;
  d4->atEof = d4->atBof = false;
  return 0;
}

int d4append(Data4* d4) {
  if (!d4) return e4parmNull;
  Code4* c4 = d4->codeBase;
  if (d4->readOnly) return error4describe(c4, e4write, 0, "table is open read-only", d4->path.c_str(), nullptr);
  bool took = false;
  int rc = lockForAppend(d4, &took);
  if (rc != 0) {
    if (took) releaseAppend(d4);
    return rc;
  }
  Table4* t = T(d4);
  // shared: the whole append, or nothing of it, whatever happens to this process (J1..J4)
  rc = changeBegin(d4, true);
  if (rc != 0) {
    if (took) releaseAppend(d4);
    return rc;
  }
  if (t->hasMemo) rc = memoWritePending(d4);
  // a refused key leaves the table as it was; the index locks taken here keep others off the
  // new record until its keys are in the tags
  if (rc == 0) rc = xb_index::checkUnique(d4, true);
  bool written = false;
  if (rc == 0)
    rc = xb_index::appendWithKeys(d4, count(d4) + 1, [&] { return appendRecord(d4, d4->record.data()); }, &written);
  xb_index::endCheck(d4);
  rc = changeEnd(d4, rc);
  if (written && rc == 0) {
    d4->recNum = count(d4);
    d4->atEof = d4->atBof = false;
    d4->recordChanged = false;
    t->appendStarted = false;
    d4->recordOld = d4->record;
  } else if (written && !d4->exclusive) {
    // rolled back: the record is not in the table, and the memo blocks it named are gone
    for (Field4& f : d4->fields)
      if ((f.type == 'M' || f.type == 'G') && memoBlockOf(d4, &f) != 0) f.memoChanged = true;
  }
  if (took) releaseAppend(d4);
  return rc;
}

int d4appendBlank(Data4* d4) {
  int rc = d4appendStart(d4, 0);
  if (rc != 0) return rc;
  d4blank(d4);
  return d4append(d4);
}

void d4delete(Data4* d4) {
  if (!d4 || d4->record.empty() || d4->record[0] == '*') return;
  d4->record[0] = '*';
  d4->recordChanged = true;
}

void d4recall(Data4* d4) {
  if (!d4 || d4->record.empty() || d4->record[0] == ' ') return;
  d4->record[0] = ' ';
  d4->recordChanged = true;
}

int d4write(Data4* d4, long rec) {
  if (!d4) return e4parmNull;
  Code4* c4 = d4->codeBase;
  if (rec == -1) rec = d4->recNum;
  if (d4->readOnly) return error4describe(c4, e4write, rec, "table is open read-only", d4->path.c_str(), nullptr);
  if (rec < 1 || rec > count(d4))
    return error4describe(c4, e4write, rec, "record number out of range", d4->path.c_str(), nullptr);
  bool took = false;
  int rc = lockForWrite(d4, rec, &took);
  if (rc != 0) {
    if (took) releaseRecord(d4, rec);
    return rc;
  }
  if (rec != d4->recNum) {  // the buffer becomes record rec: the index layer needs its old image
    rc = readRecord(d4, rec, d4->recordOld.data());
    if (rc == 0) d4->recNum = rec;
  }
  // shared: the whole change, or nothing of it, whatever happens to this process (J1..J4)
  if (rc == 0) rc = changeBegin(d4, false);
  const bool begun = rc == 0;
  if (rc == 0 && T(d4)->hasMemo) rc = memoWritePending(d4);
  if (rc == 0) rc = xb_index::checkUnique(d4, false);
  if (rc == 0) rc = xb_index::recordChanging(d4);
  if (rc == 0) rc = writeRecord(d4, rec, d4->record.data());
  xb_index::endCheck(d4);
  if (begun) rc = changeEnd(d4, rc);
  if (rc == 0) {
    d4->recordOld = d4->record;
    d4->recordChanged = false;
  }
  if (took) releaseRecord(d4, rec);
  return rc;
}

int d4flush(Data4* d4) {
  if (!d4) return e4parmNull;
  int rc = flushRecord(d4);
  int r = flushStore(d4);
  if (r == 0 && d4->codeBase->journalSync) r = syncStore(d4);
  if (rc == 0) rc = r;
  r = xb_index::flush(d4);
  return rc == 0 ? r : rc;
}

int d4refresh(Data4* d4) {
  if (!d4) return e4parmNull;
  int rc = flushStore(d4);
  T(d4)->blockRecs = 0;
  int r = reloadCount(d4);
  if (rc == 0) rc = r;
  r = xb_index::refresh(d4);
  return rc == 0 ? r : rc;
}

int d4refreshRecord(Data4* d4) {
  if (!d4) return e4parmNull;
  if (d4->recNum < 1 || d4->recNum > count(d4) || d4->atEof) return 0;
  if (!cacheAllowed(d4)) T(d4)->blockRecs = 0;
  return loadRecord(d4, d4->recNum);
}
