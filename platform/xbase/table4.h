// The table layer's own state behind Data4::tableState, and the calls its files share.
//
// Record store (store4.cpp). Records live in the file; a table may keep one block of consecutive
// records in memory (256 KB; a run of appends grows it up to 8 MB, and it stays so until the
// next read of a record outside it).
// Invariants:
//   S1  The block is used only while no other process can change the records: the table is open
//       exclusively or holds its whole-table lock (cacheAllowed). Shared without that lock, every
//       read goes to the file.
//   S2  Dirty bytes of the block and a dirty header exist only under S1; flushStore writes them. It
//       runs on d4flush, d4close, before a whole-table lock is released and before any read of
//       the file that could miss them.
//   S3  hdr.count is the count this table knows. Shared, it is re-read from the header after every
//       lock (reloadCount) and whenever a read asks past it, through a shared map of the header's
//       page where the file gives one (the page cache is one for pread, pwrite and the map).
//   S4  An append writes the record (and the end-of-file mark) before the header's count, under the
//       append lock, so a reader never counts a record that is not there.
//   S5  The block is loaded only for a record next to it (sequential access) or when it is empty.
//       Any other read leaves the block as it is, dirty records and all (they are read from it):
//       exclusive, it copies from a read-only shared map of the file (Linux keeps pwrite and the
//       map coherent); under the whole-table lock (maybe over NFS) it preads that one record. The
//       map never covers more than the file's length when it was made and is made again when a
//       record lies past it; it is dropped before the file is shortened (pack, zap: resetStore)
//       and when the table closes. Nothing else shortens a table that is open exclusively.
//   S6  Shared without the whole-table lock, on a local file system (Os::localFile), a record is
//       copied from the same read-only map instead of pread when its journal (J1) shows no change
//       under way or left unfinished before and after the copy (journalStamp) and the record lies
//       within the count read meanwhile: such a record is committed, and a roll-back only ever
//       shortens the file to a length it had when a change began, so the map never meets the
//       end of the file there (pack, zap and memo compression, which shorten files too, refuse
//       a table not open exclusively: e4access). Otherwise, and on
//       a network file system, the record is read by pread as before. The map grows with the
//       file as S5 says.
//
// Lock states (lock4.cpp): none -> record n / append / whole table (d4lock, d4lockAppend,
// d4lockFile), back to none by d4unlock or code4unlock. A lock the table takes for its own write
// or append is released right after, unless the caller held it already. Every open holds the
// open byte (kOpenByte) shared; an exclusive open holds it exclusively, so the two exclude each
// other across processes and across engine instances.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/xbase/dbf_format.h"
#include "platform/xbase/engine.h"
#include "platform/xbase/file4.h"

namespace xb4 {

constexpr long long kAppendByte = 0x7FFFFFFE;
constexpr long long kOpenByte = 0x7FFFFFFF;  // just past the record and append bytes
// the whole table: every record byte (0x7FFFFFFE - n for n >= 1) and the append byte
constexpr long long kAllStart = 1;
constexpr long long kAllLen = kAppendByte;
inline long long recordByte(long rec) { return kAppendByte - rec; }

struct Memo4 {
  int fd = -1;
  std::string path;
  bool dbt = false;        // dBASE III .DBT: read only
  unsigned blockSize = 64;
  uint32_t nextFree = 0;   // in blocks
  bool headerDirty = false;
  bool damaged = false;    // a read found the file damaged: no memo is written into it
};

struct Journal4;
struct Table4;
void journalDestroy(Table4* t);

struct Table4 {
  int fd = -1;
  xb_dbf::Header hdr;
  uint32_t diskCount = 0;   // the count as the file's header holds it
  bool headerDirty = false;

  std::vector<char> block;  // cached records (S1)
  long blockFirst = 0;      // record number of the block's first record
  long blockRecs = 0;       // records held
  long blockCap = 0;
  long dirtyFirst = 0, dirtyLast = -1;  // dirty records of the block (record numbers)

  // the read-only map of the file (S5): mapLen bytes from mapOs, or none
  xb_os::Os* mapOs = nullptr;
  const char* map = nullptr;
  long long mapLen = 0;
  bool mapFailed = false;   // the file cannot be mapped: reads use pread
  signed char local = -1;   // S6: the file system is local (1), not (0), not asked yet (-1)

  // shared: the file's first page mapped (writable unless read-only), through which the count
  // is read after each lock and the date and count written after each append, each without a
  // call of the OS (S3, S4); nullptr where the file gives no map (pread and pwrite then)
  xb_os::Os* headOs = nullptr;
  const char* head = nullptr;
  char* headWrite = nullptr;

  bool fileLocked = false;
  bool appendLocked = false;
  std::vector<long> recLocks;

  int nullOffset = -1;      // _NullFlags in the record, -1 none
  unsigned nullLen = 0;
  bool binaryMemo = false;  // memo block numbers as 4-byte integers
  bool hasMemo = false;
  Memo4 memo;

  std::unordered_map<std::string, int> byName;  // upper-case name -> index in Data4::fields
  std::string blank;        // a blank record
  bool appendStarted = false;
  Journal4* journal = nullptr;  // shared and writable: the rollback journal (J1)
  bool exclusiveMarked = false;  // J5

  Table4() = default;
  Table4(const Table4&) = delete;
  Table4& operator=(const Table4&) = delete;
  ~Table4() {
    journalDestroy(this);
    if (map) mapOs->unmap(map, mapLen);
    if (head) headOs->unmap(head, kHeadBytes);
  }
  static constexpr long long kHeadBytes = 32;  // the map spans the page that holds them
};

inline Table4* T(Data4* d4) { return static_cast<Table4*>(d4->tableState); }
void mapHead(Table4* t, bool readOnly);  // shared opens
inline bool cacheAllowed(Data4* d4) { return d4->exclusive || T(d4)->fileLocked; }

// ---- names and files (path4.cpp)
std::string withExtension(const char* name);  // ".dbf" rule
std::string absolutePath(const std::string& path);
std::string replaceExtension(const std::string& path, const char* ext);
// an exclusive create, never over a file of any case unless safety is 0; fd or negative error
int createFile(Code4* c4, const std::string& path);

// ---- record store (store4.cpp)
int readRecord(Data4* d4, long rec, char* out);
int writeRecord(Data4* d4, long rec, const char* img);
int appendRecord(Data4* d4, const char* img);  // at hdr.count + 1; caller holds the append lock
int flushStore(Data4* d4);
int syncStore(Data4* d4);  // the table and memo file on the disk (d4flush, d4close)
void dropCache(Data4* d4);
// a hint that rec will be read soon: its bytes are fetched from the map ahead (S5); no effect else
void prefetchRecord(Data4* d4, long rec);
void resetStore(Data4* d4);  // forget the block (flushed before) and drop the map (S5)
int reloadCount(Data4* d4);  // shared: re-read the header's count
int writeHeader(Data4* d4);  // date and count
void setCacheSize(Data4* d4);

// ---- locks (lock4.cpp)
int lockRange(Code4* c4, int fd, long long pos, long long len, xb_os::LockKind kind,
              const std::string& what);
// the lock that a write of rec needs; *took tells whether it was taken for this write
int lockForWrite(Data4* d4, long rec, bool* took);
int lockForAppend(Data4* d4, bool* took);
void releaseRecord(Data4* d4, long rec);
void releaseAppend(Data4* d4);
int afterLock(Data4* d4);

// ---- memo (memo4.cpp)
int memoOpen(Data4* d4, const std::string& dbfPath, bool create);
void memoClose(Data4* d4);
int memoRead(Data4* d4, Field4* f, std::string* out);
int memoWritePending(Data4* d4);  // write changed memo contents and their block numbers
void memoReset(Data4* d4);        // forget loaded contents (a new current record)
uint32_t memoBlockOf(Data4* d4, Field4* f);
void memoSetBlock(Data4* d4, Field4* f, uint32_t block);
int memoFlush(Data4* d4);

// ---- records (data4.cpp)
int flushRecord(Data4* d4);  // write the current record when changed
void setBlank(Data4* d4);    // current record all blank, null flags clear
int loadRecord(Data4* d4, long rec);

// ---- the rollback journal of shared changes (journal4.cpp)
//   J1  A table open shared and writable has its journal NAME.JNL beside it. Every change of
//       its files (append, record write, delete, recall: records, header, memo blocks, index
//       pages and headers) runs between changeBegin and changeEnd, under the change lock (a byte
//       past the open byte, taken after the record or append lock and before the index locks).
//   J2  Before any byte a file held when the change began is overwritten, its old image is in
//       the journal (journalSave); bytes past that length are new and go back by shortening.
//   J3  changeEnd discards the journal when every write worked, and only then releases the index
//       locks and the change lock; when one failed, it puts the images back itself: a failure
//       reported is a change not made.
//   J4  A journal found live (its writer died in the change) is rolled back by whoever meets it
//       first under the change lock: at open, after each lock (afterLock) and after each index
//       lock (beginRead / beginWrite), before anything is read; the event goes to the error file.
//   J5  An exclusive open has no journal: nobody sees its changes until it closes. Its first
//       change leaves a mark in NAME.JNL, removed by a close whose writes all worked; an open
//       that finds the mark rebuilds the indexes from the records (its holder died, or its close
//       failed) and says so in the error file.
struct JournalRange {
  long long pos;
  unsigned long long len;
  const void* old;  // the bytes there now, when the caller has them (nullptr: read them)
};
// at an open, before the header is read: a live journal is rolled back
// *marked: a process that held the table exclusively died with it changed (J5)
int journalRecover(Code4* c4, int tableFd, const std::string& table, bool exclusive, bool* marked);
int markExclusive(Data4* d4);  // the first change of an exclusive open
int exclusiveDone(Data4* d4);  // its close, every write done: the mark goes
int journalOpen(Data4* d4);   // a shared open's journal, made when missing
std::string journalPathOf(const std::string& table);  // NAME.JNL, in the table's case
void journalClose(Data4* d4);  // at d4close: the last user removes the journal
int journalCheck(Data4* d4);  // a live journal of a process that stopped is rolled back
bool journalLive(Data4* d4);  // a journal of another's change is live
bool inChange(Data4* d4);
// Lock-free readers (S6): true when no change of the table is under way or left unfinished, with
// *stamp naming the last change; the same stamp read again after a read means no change began
// meanwhile. False also where the journal's header has no map (or this open has no journal).
bool journalStamp(Data4* d4, uint64_t* stamp);
int changeBegin(Data4* d4, bool appending);  // no effect for an exclusive table
int changeEnd(Data4* d4, int rc);    // rc: the change's result so far; gives the final one
int journalSave(Data4* d4, int fd, long long pos, unsigned long long len, const void* old = nullptr);
int journalSaveMany(Data4* d4, int fd, const JournalRange* r, size_t n);

// ---- errors (error4.cpp)
int fieldOverflow(Field4* f);  // the "*"-filled field's report
// a line in the error file for an event that is no error (the pending code stays as it is)
void logNote(Code4* c4, const char* what, const char* detail);

}  // namespace xb4
