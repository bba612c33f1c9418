// The dataset's binding to its database, opening and closing, fetching records through the
// acceptance test, bookmarks, record numbers and editing under the engine's locks.
//
// The dataset keeps one active record. Before every move and every write the engine is put back
// on that record (syncActive), so whatever else moved the engine meanwhile (a memo of another
// record, a lookup) needs no bookkeeping of its own.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "cb4table/Source/CB4Tables.h"

namespace cb4 {

// ---- TCB4DataSet ------------------------------------------------------------------------------

TCB4DataSet::~TCB4DataSet() {
  // The database keeps a plain pointer to this dataset, which must be gone from its list before
  // the object is.
  if (db_) {
    auto& v = db_->datasets_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}

const std::string& TCB4DataSet::DatabaseName() const { return db_ ? db_->DatabaseName() : dbName_; }

// A name that differs from the attached database's in case alone keeps the attachment and the open
// table. Another name detaches, which closes the dataset, and GetDatabase looks the new name up
// when it is next needed.
void TCB4DataSet::setDatabaseName(const std::string& name) {
  if (db_ && !strcasecmp(db_->DatabaseName().c_str(), name.c_str())) {
    dbName_ = name;
    return;
  }
  if (db_) DetachDatabase();
  dbName_ = name;
}

// Attaches on first use: an empty name means the default database, and an unknown one raises an
// error.
TCB4Database* TCB4DataSet::GetDatabase() {
  if (!db_) {
    TCB4Database* db = dbName_.empty() ? DefaultDatabase() : FindDatabase(dbName_);
    if (!db) throw EDatabaseError(format("Unknown database name %s", dbName_.c_str()));
    SetDatabase(db);
  }
  return db_;
}

// Keeps db_ and the database's dataset list in step, so the dataset is listed with one database at
// most.
void TCB4DataSet::SetDatabase(TCB4Database* db) {
  if (db == db_) return;
  if (db_) {
    auto& v = db_->datasets_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  db_ = db;
  if (db_) db_->datasets_.push_back(this);
}

void TCB4DataSet::DetachDatabase() {
  // Closing comes first because TCB4Table::SetDatabase refuses to change the database of an open
  // table.
  Close();
  SetDatabase(nullptr);
}

// Copies the text unchanged and returns its length without the terminator. The destination needs
// room for the terminator too, and may be the source itself.
int TCB4DataSet::DoTranslate(const char* src, char* dest, bool) {
  int n = static_cast<int>(std::strlen(src));
  if (dest != src) std::memcpy(dest, src, static_cast<size_t>(n) + 1);
  return n;
}

// ---- TCB4Table: properties -------------------------------------------------------------------

TCB4Table::TCB4Table() = default;

// An exception must not leave a destructor, so a failing close is swallowed. After it the table is
// unlinked on both sides: from its master's list, and from the details that still point to it.
TCB4Table::~TCB4Table() {
  try {
    Close();
  } catch (...) {
  }
  setMasterSource(nullptr);
  for (TCB4Table* d : details_) d->master_ = nullptr;
}

void TCB4Table::checkActive() const {
  if (!d4_) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TCB4Table::checkInactive() const {
  if (d4_) throw EDatabaseError("Cannot perform this operation on an open dataset");
}

void TCB4Table::setTableName(const std::string& name) {
  // Setting the same name again is accepted even on an open table.
  if (name == tableName_) return;
  checkInactive();
  // The listed index files belong to the former table.
  indexFiles_.Clear();
  tableName_ = name;
  indexDefsValid_ = false;
}

void TCB4Table::setExclusive(bool on) {
  checkInactive();
  exclusive_ = on;
}

void TCB4Table::setReadOnly(bool on) {
  checkInactive();
  readOnly_ = on;
}

void TCB4Table::setOptions(unsigned options) {
  checkInactive();
  options_ = options;
}

void TCB4Table::SetDatabase(TCB4Database* db) {
  if (db == db_) return;
  checkInactive();
  TCB4DataSet::SetDatabase(db);
  indexDefsValid_ = false;
}

// An open table gives the engine's own file name. Otherwise a name with a slash is used as it
// stands, and others are joined to the database folder: /data and cust.dbf give /data/cust.dbf.
std::string TCB4Table::tablePath() {
  if (d4_) return d4fileName(d4_);
  if (tableName_.find('/') != std::string::npos) return tableName_;
  std::string folder = GetDatabase()->tableFolder();
  if (folder.empty()) return tableName_;
  return folder + (folder.back() == '/' ? "" : "/") + tableName_;
}

// Raises any nonzero code, positional ones included, so callers must sort out r4eof and the like
// beforehand. The engine's error code is cleared first, as later calls would otherwise refuse to
// work.
void TCB4Table::check(int rc) {
  if (rc == 0) return;
  lastError_ = rc;
  if (cb_) code4errorCode(cb_, 0);
  throw EDatabaseError(format("CodeBase Error: %s (%d)", error4text(cb_, rc), rc));
}

void TCB4Table::reportPending() {
  // code4errorCode returns the former code while setting it to 0, so this both fetches and clears
  // the pending error.
  if (cb_) check(code4errorCode(cb_, 0));
}

// ---- opening and closing ---------------------------------------------------------------------

void TCB4Table::Open() {
  if (d4_) return;
  TCB4Database* db = GetDatabase();
  if (!db->Connected()) db->Open();
  cb_ = db->Handle();
  const std::string path = tablePath();
  // These settings live in the engine handle, which belongs to the database, and d4open reads
  // them. They are put back right after the call, whether it succeeded or not, so that they do not
  // affect the next table opened.
  code4accessMode(cb_, exclusive_ ? OPEN4DENY_WRITE : OPEN4DENY_NONE);
  code4autoOpen(cb_, (options_ & toUseProductionIndex) ? 1 : 0);
  code4readOnly(cb_, readOnly_ ? 1 : 0);
  d4_ = d4open(cb_, path.c_str());
  code4accessMode(cb_, OPEN4DENY_NONE);
  code4autoOpen(cb_, 1);
  code4readOnly(cb_, 0);
  if (!d4_) {
    reportPending();
    // Reached when the engine gave no table and no error code either.
    throw EDatabaseError(format("Cannot open table %s", path.c_str()));
  }
  try {
    recWidth_ = d4recWidth(d4_);
    // the file's own marks: no write permission for anyone makes the table read-only
    struct stat st;
    canModify_ = !d4readOnly(d4_) && ::stat(d4fileName(d4_), &st) == 0 && (st.st_mode & 0222) != 0;
    buildFieldDefs();
    // Key buffers from an earlier opening may have another record width, so each is made anew as
    // blanks.
    for (KeyBuf& k : keys_) k = KeyBuf{false, 0, std::string(recWidth_, ' ')};
    // The order matters from here: index files are opened before resolveIndex chooses among them,
    // the master range needs the index fields, and range and filter must stand before First
    // fetches through accept().
    for (const std::string& f : indexFiles_.names()) openIndexFile(f);
    indexDefsValid_ = false;
    state_ = dsBrowse;
    resolveIndex();
    applyMasterRange();
    parseFilter();
    filterActive_ = filtered_ && (filterExpr_ || OnFilterRecord);
    First();
  } catch (...) {
    // Close releases whatever had been set up before the failure, since d4_ is already set.
    Close();
    throw;
  }
}

void TCB4Table::Close() {
  if (!d4_) return;
  if (state_ == dsEdit || state_ == dsInsert || state_ == dsSetKey) {
    // A pending edit is dropped, not posted, and an error in doing so does not stop the closing.
    try {
      Cancel();
    } catch (...) {
    }
  }
  // Open details lose the range they had from this master, and one that fails does not hold up the
  // others.
  for (TCB4Table* d : details_) {
    try {
      if (d->Active()) d->CancelRange();
    } catch (...) {
    }
  }
  // The range buffers are blanked through the engine's record and the expressions belong to this
  // table, so all of this has to run while d4_ is still open.
  resetRange();
  if (partKey_.expr) expr4free(partKey_.expr);
  partKey_ = KeyExpr{};
  if (fullKey_) expr4free(fullKey_);
  fullKey_ = nullptr;
  if (filterExpr_) expr4free(filterExpr_);
  filterExpr_ = nullptr;
  filterActive_ = false;
  fields_.clear();
  indexFields_.clear();
  tag_ = nullptr;
  exprIndex_ = caseInsIndex_ = false;
  for (const std::string& f : indexFiles_.names()) {
    try {
      closeIndexFile(f);
    } catch (...) {
    }
  }
  Data4* d = d4_;
  // The dataset is marked closed before the engine is asked, so an error from d4close is raised on
  // an object that is already consistently closed.
  d4_ = nullptr;
  ownLock_ = 0;
  state_ = dsInactive;
  empty_ = bof_ = eof_ = true;
  active_ = Rec{};
  int rc = d4close(d);
  if (rc != 0) check(rc);
}

const std::vector<TFieldDef>& TCB4Table::FieldDefs() {
  if (d4_) return fieldDefs_;
  Data4* d = openAlone(false);  // the table alone, for its field list
  // buildFieldDefs takes no table argument and works on d4_, so the handle is set for the time of
  // the call. Both the normal and the failing path hand the table to closeAlone.
  d4_ = d;
  try {
    recWidth_ = d4recWidth(d);
    buildFieldDefs();
  } catch (...) {
    closeAlone(d);
    throw;
  }
  closeAlone(d);
  return fieldDefs_;
}

// Names are compared without regard to case. The result is null when there is no such field, where
// FieldByName raises an error.
TField* TCB4Table::FindField(const std::string& name) {
  for (auto& f : fields_)
    if (!strcasecmp(f->FieldName().c_str(), name.c_str())) return f.get();
  return nullptr;
}

TField& TCB4Table::FieldByName(const std::string& name) {
  TField* f = FindField(name);
  if (!f) throw EDatabaseError(format("Field '%s' not found", name.c_str()));
  return *f;
}

// ---- the record buffer -----------------------------------------------------------------------

std::string* TCB4Table::buffer() {
  // Chooses the image that field reads and writes work on, by dataset state: the active record,
  // the key being entered, or the record under the filter test. Null means there is no record, as
  // in an empty view.
  switch (state_) {
    case dsBrowse: return empty_ ? nullptr : &active_.image;
    case dsEdit: case dsInsert: return &active_.image;
    case dsSetKey: return editingKey_ >= 0 ? &keys_[editingKey_].image : nullptr;
    case dsFilter: return filterImage_;
    default: return nullptr;
  }
}

void TCB4Table::initBuffer(Rec& r) {
  newRecordImage(r.image);
  r.blobs.assign(static_cast<size_t>(blobCount_), Blob{});
  // The value -1 marks a record that is not in the file yet; syncActive ignores it.
  r.recNo = -1;
  r.bmFlag = 3;
}

// Takes a copy, so later moves of the engine do not change it. The memo entries are emptied so
// that none of the former record's is carried over.
void TCB4Table::loadFromEngine(Rec& r) {
  r.image.assign(d4record(d4_), recWidth_);
  r.blobs.assign(static_cast<size_t>(blobCount_), Blob{});
  r.recNo = d4recNo(d4_);
  r.bmFlag = 0;
}

void TCB4Table::goRecord(long rec) {
  // Without this d4go would write a changed engine buffer to the file before moving.
  d4changed(d4_, 0);
  int rc = d4go(d4_, rec);
  if (rc != 0) check(rc);
}

void TCB4Table::syncActive() {
  if (!empty_ && active_.recNo > 0) goRecord(active_.recNo);
}

// ---- fetching ------------------------------------------------------------------------------

// 0 accept, -1 skip (deleted or filtered out), 3 beyond the end of the range, 4 before its start
int TCB4Table::accept() {
  // Cheapest test first: the filter, which may call a handler, is not run for records that are
  // deleted or outside the range.
  if (!(options_ & toShowDeletedRecords) && d4deleted(d4_)) return -1;
  int r = range_.inForce ? rangeTest() : 0;
  if (r == 0 && filterActive_ && !filterAccepts()) r = -1;
  return r;
}

// Passes over records that are rejected or still before the range. The 3 returned beyond the range
// end equals r4eof, so callers treat it like the end of the file; likewise the 4 in moveBackward
// equals r4bof.
int TCB4Table::moveForward() {
  for (;;) {
    int rc = d4skip(d4_, 1);
    if (rc != 0) return rc;
    int a = accept();
    if (a == 0 || a == 3) return a;
  }
}

int TCB4Table::moveBackward() {
  for (;;) {
    int rc = d4skip(d4_, -1);
    if (rc != 0) return rc;
    int a = accept();
    if (a == 0 || a == 4) return a;
  }
}

// Moves to the next record in view and copies it to *fetchInto_. A pending move of 1 (first) or 2
// (last) overrides the direction, which else means forward, backward or, at 0, a test of the
// present position. The target record is left alone unless the result is grOK.
int TCB4Table::fetch(int direction, bool report) {
  int rc;
  d4changed(d4_, 0);
  if (pendingMove_ == 1) {
    if (range_.inForce && range_.hasLower) {
      rc = range_.numeric ? d4seekDouble(d4_, range_.lowerNum)
                          : d4seekN(d4_, range_.lowerText.data(), static_cast<int>(range_.lowerText.size()));
      // No key equals the bound, but the engine stands on the next greater one, where the range
      // starts.
      if (rc == r4after) rc = 0;
    } else {
      rc = d4top(d4_);
    }
    if (rc == 0 && accept() != 0) rc = moveForward();
  } else if (pendingMove_ == 2) {
    if (range_.inForce && !range_.hasUpper) {
      rc = r4eof;  // a range without an upper end has no last record
    } else if (range_.inForce) {
      // The seek finds the first record of the upper key, so equal keys are run through until one
      // lies beyond, then one step back is taken. With keys L, M, M, N and upper bound M the loop
      // ends at N and moveBackward returns the second M.
      rc = range_.numeric ? d4seekDouble(d4_, range_.upperNum)
                          : d4seekN(d4_, range_.upperText.data(), static_cast<int>(range_.upperText.size()));
      while (rc == 0) rc = moveForward();
      if (rc == r4after || rc == r4eof) rc = moveBackward();
    } else {
      rc = d4bottom(d4_);
      if (rc == 0 && accept() != 0) rc = moveBackward();
    }
  } else if (direction > 0) {
    rc = moveForward();
  } else if (direction < 0) {
    rc = moveBackward();
  } else {
    rc = d4eof(d4_) ? r4eof : d4bof(d4_) ? r4bof : accept() != 0 ? r4after : 0;
  }
  // Cleared on failure as well, so that the next fetch follows its direction again.
  pendingMove_ = 0;
  if (rc == r4eof) return grEOF;
  if (rc == r4bof) return grBOF;
  if (rc == r4after) return grError;
  if (rc != 0) {
    if (report) check(rc);
    return grError;
  }
  loadFromEngine(*fetchInto_);
  return grOK;
}

void TCB4Table::afterScroll() {
  // Details follow before the event is raised, so a handler already sees the matching detail
  // records.
  for (TCB4Table* d : details_)
    if (d->Active()) d->MasterChanged();
  if (AfterScroll) AfterScroll(*this);
}

void TCB4Table::checkBrowseMode() {
  checkActive();
  // Post raises an error when the write fails, and the caller's operation then does not begin.
  if (state_ == dsEdit || state_ == dsInsert) Post();
  else if (state_ == dsSetKey) endKeyEdit(true);
}

// ---- navigation -------------------------------------------------------------------------------

// Goes to the first (move 1) or the last (move 2) record in view; an empty view stands at both ends.
void TCB4Table::toEnd(int move) {
  checkBrowseMode();
  // Set after checkBrowseMode, because a Post in there resets the pending move to 0.
  pendingMove_ = move;
  if (fetch(move == 1 ? 1 : -1, true) == grOK) {
    empty_ = false;
    bof_ = move == 1;
    eof_ = move == 2;
  } else {
    empty_ = bof_ = eof_ = true;
    active_ = Rec{};
  }
  afterScroll();
}

void TCB4Table::First() { toEnd(1); }
void TCB4Table::Last() { toEnd(2); }

void TCB4Table::Next() {
  checkBrowseMode();
  if (empty_ || eof_) return;
  // The engine may have been moved since the last fetch, and the step has to start from the active
  // record.
  syncActive();
  // At the end the active record stays as it was and just the flag changes.
  if (fetch(1, true) == grOK) bof_ = false;
  else eof_ = true;
  afterScroll();
}

void TCB4Table::Prior() {
  checkBrowseMode();
  if (empty_ || bof_) return;
  syncActive();
  if (fetch(-1, true) == grOK) eof_ = false;
  else bof_ = true;
  afterScroll();
}

// Returns the steps really made, negative when going back. From record 4 of 5, MoveBy(3) reaches
// 5, then fails with the record number unchanged, so the result is 1.
int TCB4Table::MoveBy(int n) {
  int moved = 0;
  for (; n > 0 && !eof_; --n) {
    long before = active_.recNo;
    Next();
    if (!eof_ || active_.recNo != before) ++moved;
  }
  for (; n < 0 && !bof_; ++n) {
    long before = active_.recNo;
    Prior();
    if (!bof_ || active_.recNo != before) --moved;
  }
  return moved;
}

// The engine stands on the active record after a write: keep it when it still belongs to the
// view, else take its neighbour as a deleted record's place is taken.
void TCB4Table::resyncAfterChange() {
  fetchInto_ = &active_;
  loadFromEngine(active_);
  if (accept() == 0) {
    empty_ = false;
    return;
  }
  // The next record in view is tried first, then the previous one. Taking the previous one means
  // nothing follows, hence eof_; with neither the view is empty.
  if (fetch(1, true) == grOK) {
    bof_ = false;
    eof_ = false;
    empty_ = false;
    return;
  }
  if (fetch(-1, true) == grOK) {
    eof_ = true;
    empty_ = false;
    return;
  }
  empty_ = bof_ = eof_ = true;
  active_ = Rec{};
}

long TCB4Table::RecordCount() {
  checkActive();
  // Counts the records in the file, whatever the range, the filter or the deletion marks.
  return d4recCount(d4_);
}

bool TCB4Table::IsSequenced() { return (options_ & toSequenceIndex) || (!tag_ && !filterActive_); }

long TCB4Table::RecNo() {
  checkActive();
  long n;
  const long count = d4recCount(d4_);
  if ((options_ & toSequenceIndex) && tag_) {
    if (empty_) return 0;
    syncActive();
    // The position within the range is scaled to the record count. With 200 records, start 0.25
    // and length 0.5, position 0.5 gives 0.25 * 200 / 0.5 = 100. A length of 0 cannot be divided
    // by, so the middle is reported.
    if (range_.length == 0) {
      n = count / 2;
    } else {
      n = std::lrint((d4position(d4_) - range_.start) * static_cast<double>(count) / range_.length);
    }
    n = std::max(0L, std::min(n, count));
  } else {
    n = empty_ && state_ == dsBrowse ? 0 : active_.recNo;
  }
  return n;
}

void TCB4Table::setRecNo(long n) {
  checkBrowseMode();
  // A number below 1, the present one, or a view without sequence numbers is ignored without an
  // error.
  if (!IsSequenced() || n < 1 || n == RecNo() || (tag_ && !(options_ & toSequenceIndex))) return;
  if (tag_) {
    long count = d4recCount(d4_);
    if (count < 1) n = 0;
    else {
      d4changed(d4_, 0);
      // The reverse of RecNo's scaling: 100 of 200 with start 0.25 and length 0.5 gives position
      // 0.5. The record found there replaces n, which from here on is a record number.
      int rc = d4positionSet(d4_, range_.length == 0 ? range_.start : range_.start + range_.length * n / count);
      if (rc == r4eof) n = count;
      else {
        check(rc);
        n = d4recNo(d4_);
      }
    }
  }
  if (n > 0) {
    if (n > d4recCount(d4_)) n = d4recCount(d4_);
    goRecord(n);
    resyncAfterChange();
    bof_ = eof_ = false;
  }
  afterScroll();
}

// A bookmark is a record number. If its record is out of view, resyncAfterChange settles on a
// neighbour.
void TCB4Table::GotoBookmark(TBookmark b) {
  checkBrowseMode();
  if (b < 1 || b > d4recCount(d4_)) throw EDatabaseError("Record not found");
  goRecord(b);
  resyncAfterChange();
  bof_ = eof_ = false;
  afterScroll();
}

bool TCB4Table::BookmarkValid(TBookmark b) {
  if (!d4_ || b < 1 || b > d4recCount(d4_)) return false;
  // This moves the engine and leaves it there; the next step of the dataset returns to the active
  // record through syncActive.
  d4changed(d4_, 0);
  if (d4go(d4_, b) != 0) return false;
  return accept() == 0;
}

int TCB4Table::CompareBookmarks(TBookmark a, TBookmark b) {
  if (a == b) return 0;
  // Orders by record number, not by the current tag. If either bookmark is invalid the result is
  // 1.
  if (BookmarkValid(a) && BookmarkValid(b)) return a < b ? -1 : 1;
  return 1;
}

void TCB4Table::GotoCurrent(TCB4Table& other) {
  // Both tables finish pending edits first, so the bookmark taken is that of a stored record.
  checkBrowseMode();
  other.checkBrowseMode();
  if (strcasecmp(DatabaseName().c_str(), other.DatabaseName().c_str()) != 0 ||
      strcasecmp(TableName().c_str(), other.TableName().c_str()) != 0)
    throw EDatabaseError("Source and destination tables are incompatible");
  GotoBookmark(other.GetBookmark());
}

void TCB4Table::GoTop() { First(); }

void TCB4Table::Refresh() {
  checkBrowseMode();
  check(d4refresh(d4_));
  // Records may have come into an empty view since it was last read, so the search starts anew.
  if (empty_) return First();
  goRecord(active_.recNo);
  check(d4refreshRecord(d4_));
  resyncAfterChange();
  afterScroll();
}

// ---- editing ----------------------------------------------------------------------------------

bool TCB4Table::CanModify() const { return d4_ && canModify_ && !readOnly_; }

// The record's lock, unless something of this table holds it already (the caller's record or
// whole-table lock): only a lock the dataset took is released by it.
void TCB4Table::takeOwnLock(long rec) {
  if (d4lockTest(d4_, rec)) return;
  int rc = db_->lockWaiting([&] { return d4lock(d4_, rec); });
  check(rc);
  // Set after check, so a lock that was not obtained is not released later.
  ownLock_ = rec;
}

void TCB4Table::releaseOwnLock() {
  if (!ownLock_) return;
  // Cleared before the call, so a failing unlock is not tried again on the next release.
  ownLock_ = 0;
  check(d4unlock(d4_));
}

void TCB4Table::Edit() {
  checkActive();
  if (state_ == dsEdit || state_ == dsInsert) return;
  if (state_ == dsSetKey) endKeyEdit(true);
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  if (empty_) return Append();
  syncActive();
  // With toLockOnPost no lock is taken here, and the record is first locked by the write in Post.
  if (!(options_ & toLockOnPost)) takeOwnLock(active_.recNo);
  loadFromEngine(active_);  // the record as it stands now, read under the lock
  // Cancel restores this copy.
  saved_ = active_;
  state_ = dsEdit;
  modified_ = false;
}

void TCB4Table::Insert() {
  checkBrowseMode();
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  // The record and its position flags are kept for Cancel, since the new record takes over
  // active_.
  saved_ = active_;
  savedEmpty_ = empty_;
  savedBof_ = bof_;
  savedEof_ = eof_;
  initBuffer(active_);
  // The state has to be set before the field assignments below, as buffer() chooses the image by
  // it.
  state_ = dsInsert;
  empty_ = false;
  if (master_ && master_->Active() && !master_->IsEmpty()) {
    std::vector<TField*> mf = masterFieldList();
    // The master's key values go into the leading index fields, so the new record falls within the
    // detail's range.
    for (size_t i = 0; i < mf.size() && i < indexFields_.size(); ++i) indexFields_[i]->setValue(mf[i]->AsValue());
  }
  if (OnNewRecord) OnNewRecord(*this);
  // Values set by the link or by OnNewRecord do not count as changes of the user.
  modified_ = false;
}

void TCB4Table::Append() { Insert(); }

void TCB4Table::writeBlobs(Rec& r) {
  for (int i = 0; i < FieldCount(); ++i) {
    int b = blobIndex_[static_cast<size_t>(i)];
    if (b < 0) continue;
    Blob& e = r.blobs[static_cast<size_t>(b)];
    // State 2 alone is written, so other memos stay as they are in the file. Field numbers in the
    // engine start at 1, hence i + 1.
    if (e.state == 2) {
      int rc = f4memoAssignN(d4fieldJ(d4_, i + 1), e.data.data(), static_cast<unsigned>(e.data.size()));
      if (rc != 0) check(rc);
    }
  }
}

void TCB4Table::Post() {
  checkActive();
  if (state_ == dsSetKey) return endKeyEdit(true);
  if (state_ != dsEdit && state_ != dsInsert) return;
  int rc;
  if (state_ == dsEdit) {
    // Has to come before the copy, since d4go fills the engine's record buffer and would overwrite
    // the new image.
    goRecord(active_.recNo);
    std::memcpy(d4record(d4_), active_.image.data(), recWidth_);
    writeBlobs(active_);
    // The image was copied in behind the engine's back, so it has to be told that there is
    // something to write.
    d4changed(d4_, 1);
    const long rec = active_.recNo;
    rc = db_->lockWaiting([&] { return d4write(d4_, rec); });
  } else {
    check(d4appendStart(d4_, 0));
    std::memcpy(d4record(d4_), active_.image.data(), recWidth_);
    writeBlobs(active_);
    rc = db_->lockWaiting([&] { return d4append(d4_); });
  }
  if (rc != 0) {
    // nothing is lost: the dataset stays in its edit state with the changes kept
    d4changed(d4_, 0);
    // An error in unlocking is swallowed, so that the caller gets the code of the failed write.
    try {
      releaseOwnLock();
    } catch (...) {
    }
    if (state_ == dsEdit) d4go(d4_, active_.recNo);
    check(rc);
  }
  releaseOwnLock();
  state_ = dsBrowse;
  modified_ = false;
  // resyncAfterChange may fetch a neighbour by direction, which a pending first or last move would
  // override.
  pendingMove_ = 0;
  resyncAfterChange();
  bof_ = eof_ = false;
  // Details are linked again because the posted record may have new key values or be another
  // record; AfterScroll is not raised here.
  for (TCB4Table* d : details_)
    if (d->Active()) d->MasterChanged();
}

void TCB4Table::Cancel() {
  checkActive();
  if (state_ == dsSetKey) return endKeyEdit(false);
  if (state_ == dsEdit) {
    state_ = dsBrowse;
    // Drops the engine's changed mark, so that no later move writes an abandoned record.
    d4changed(d4_, 0);
    active_ = saved_;
    releaseOwnLock();
  } else if (state_ == dsInsert) {
    state_ = dsBrowse;
    d4changed(d4_, 0);
    active_ = saved_;
    empty_ = savedEmpty_;
    bof_ = savedBof_;
    eof_ = savedEof_;
    // Inserting may have moved the engine, so it returns to the record that was active before.
    if (!empty_) syncActive();
  }
  modified_ = false;
}

void TCB4Table::Delete() {
  checkActive();
  // A record being inserted is not in the file yet, so deleting it just drops it.
  if (state_ == dsInsert) return Cancel();
  if (state_ == dsSetKey) endKeyEdit(true);
  if (empty_) throw EDatabaseError("Cannot perform this operation on an empty dataset");
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  const long rec = active_.recNo;
  goRecord(rec);
  // Sets the deletion mark in the buffer; the write below stores it, and the record keeps its
  // place and number.
  d4delete(d4_);
  int rc = db_->lockWaiting([&] { return d4write(d4_, rec); });
  if (rc != 0) {
    d4changed(d4_, 0);
    d4go(d4_, rec);
  }
  state_ = dsBrowse;
  // Released before the code is checked, so a failed write does not leave the lock behind.
  releaseOwnLock();
  check(rc);
  // Unless deleted records are shown, accept() now rejects this one and its neighbour becomes the
  // active record.
  resyncAfterChange();
  afterScroll();
}

}  // namespace cb4
