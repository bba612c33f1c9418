// The index layer's objects: an open index file (Index4: a .CDX with its tag directory, or a
// single-tag .IDX) and its tags (Tag4).
//
// Page cache and locks. An Index4 keeps decoded pages in memory (cache) between calls.
//   C1  Shared table: every call that reads the file takes the index lock (byte 0x7FFFFFFE of
//       the index file) shared (a read of cached pages alone may go without it: C7), every
//       call that changes it takes it exclusively (sync/finish).
//       Right after taking it, the change counter (file header, bytes 8..11 BE) is compared with
//       the one last seen; when another writer raised it, every cached page and tag header is
//       dropped (epoch + 1). A writer writes its changed pages and then the raised counter
//       before it releases the lock, so a reader never meets a half-written page.
//   C2  Exclusive table: no locks and no counter reads; changed pages stay in memory (up to C4)
//       and are written by flush (d4flush, d4close), which raises the counter once.
//   C3  A page belongs to one tree (Node::owner); a page reached from two trees, outside the
//       file, or inside a tag header is damage, reported once and answered with e4index.
//   C4  The cache holds at most cacheLimit pages between calls: at the start of a call (no page
//       pointer is held then) beyond the limit, changed pages are written (exclusive use; a
//       shared writer has none left then) and clean leaves are dropped until a quarter of the
//       limit is free; interior pages stay. The objects that go (or all, when the cache is
//       dropped) keep their memory for the pages loaded or made next (spare).
//   C5  Where the file system allows it the file is mapped shared (writable unless read-only),
//       with room beyond its end to grow into. Pages are decoded from the map and changed pages
//       are encoded straight into it (the page there still holds the last image of the node, so
//       only the entries after the first change are encoded again), as are the tag headers and
//       the counter: a writer under the index lock then makes no call per page. Only the bytes the
//       file is known to hold (fileLen) are touched through the map; pages beyond it (new pages)
//       are written with pwrite, which extends the file. A re-index, which shortens the file,
//       unmaps it first. Without a map every page goes through pread and pwrite. A seek that
//       reaches a leaf with no object in the cache reads the leaf's bytes in the map up to the
//       entry it looks for (image), without decoding the page or keeping an object of it: no
//       object means no change the file does not hold yet.
//   C6  The tags of one file are separate trees: a change of a record (of 4 tags or more) of a
//       table held exclusively brings them up to date side by side in lanes on helper threads
//       (work4.h); a shared change, which waits for locks and the journal, runs them in turn on the
//       calling thread, a few at a time walked towards side by side as a lane does, and writes
//       its record once the old images of the pages they changed are in the journal. Each tag has a lane of
//       its own (by its number), so that it stays in one core's caches. A lane takes its tags a
//       few at a time and first walks towards their pages side by side (Tree::Ahead), so that it
//       waits for memory once per level rather than once per level of each tree; a lane done
//       early takes, from the back, the tags another lane has not taken yet. A tag is claimed
//       once, so one thread changes it. Meanwhile (sideBySide) loading and creating pages and
//       reporting damage take storeMu (a page loaded is decoded under it: a page that two trees
//       name may meanwhile be encoded into the map by the other tree's lane), and each lane
//       lists the pages it changes by itself; everything else a tree touches is its own.
//       A tag of a shared file whose key is its fields side by side, with at most the deleted
//       flag as filter and no refusal of a second record, gets its keys from the lane that
//       changes it (keysLate): they read only the record's images, and the tag's data is in that
//       lane's core already.
//   C7  Shared table on a local file system (Os::localFile): a read of the tree (seek, skip, top,
//       bottom, position) first runs without the index lock (beginPeek) when the journal shows
//       no change under way or left unfinished (journalStamp, table4.h) and the counter in the
//       map is still the one last seen: the cached pages are then the file's committed state.
//       Such a read uses cached page objects only; a page to load, or anything that looks like
//       damage, ends it (missed) and it runs again under the lock as C1 says, which rolls back a
//       dead writer's journal (J4), drops pages another writer made stale and reports damage.
//       So that later reads find them, a seek there loads the leaves it reaches (no image). On a
//       network file system the map and a read without the lock are not coherent across hosts
//       (the lock is what makes the client read the file again): every read takes the lock.
// Unique tags keep a companion tree (every key of the records that pass the filter, with its
// record number) beside the visible tree, so that when the record holding a key leaves, the
// next live record with that key (the lowest record number) takes its place; the companion holds
// only the records that have a key without holding it. Only this engine knows it: beside the
// change counter it writes its own copy of it (TagHeader::ownCounter), and a file whose counter
// another program raised since has its companions built again from the records when needed.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/xbase/cdx_tree.h"
#include "platform/xbase/engine.h"
#include "platform/xbase/file4.h"
#include "platform/xbase/work4.h"

struct Tag4 {
  Index4* index = nullptr;
  std::string name;  // upper case
  std::string exprSource, filterSource;
  uint32_t headerOff = 0;
  xb_cdx::TagHeader hdr;
  bool hdrDirty = false;
  bool bad = false;  // damaged: every use fails until a re-index

  Expr4* expr = nullptr;
  Expr4* filter = nullptr;
  int unique = 0;          // 0, r4unique, r4uniqueContinue, e4unique
  char exprType = 'C';     // the expression's type
  bool numeric = false;    // key is a sortable double
  unsigned keyLen = 0;
  std::vector<std::pair<unsigned, unsigned>> plan;  // fields concatenated: (offset, length)
  int filterKind = 0;      // 0 none, 1 record not deleted, 2 expression

  xb_cdx::Tree tree;       // the visible entries
  xb_cdx::Tree all;        // unique tags: the companion
  uint32_t mods = 0;       // changes made through this open (cursor validity)

  // the position of the table's current record in this tag
  xb_cdx::Pos pos;
  long posRec = 0;
  uint32_t posMods = 0, posEpoch = 0;

  // exclusive use: appended entries not yet in the tree, put in sorted at the next use of the
  // index (applyPending), so that a run of appends fills each tree in key order
  std::vector<uint8_t> pendKeys;
  std::vector<uint32_t> pendRecs;
  // entries put aside before, sorted and written to the file's spill (Index4::spillFd) when the
  // file's put-aside entries reached their budget, in the order they were put aside
  struct Run {
    unsigned long long at = 0, bytes = 0;
    size_t count = 0;
  };
  std::vector<Run> runs;
  std::vector<uint8_t> spillKeys;  // the entries being written as the next run, meanwhile
  std::vector<uint32_t> spillRecs;

  std::string keyOld, keyNew, scratch;
  bool inOld = false, inNew = false;
  bool keysLate = false;  // keyOld, keyNew, inOld and inNew are made by the lane that changes it
  unsigned number = 0;  // its place among the file's tags, which gives its lane (C6)
};

struct Index4 : xb_cdx::Store {
  Data4* data = nullptr;
  std::string path;
  int fd = -1;
  bool single = false;      // .IDX
  bool production = false;
  bool readOnly = false;
  xb_cdx::TagHeader head;   // the header at offset 0 (directory, or the .IDX tag)
  std::vector<std::unique_ptr<Tag4>> tags;  // in order of creation

  std::unordered_map<uint32_t, std::unique_ptr<xb_cdx::Node>> cache;
  std::vector<xb_cdx::Node*> dirtyPages;
  size_t journaled = 0;  // dirtyPages[0, journaled) have their old images in the change's journal
  std::vector<uint32_t> headerPages;  // offsets of tag headers (never tree pages)
  bool headerPage(uint32_t off) const;  // off is one of a tag header's two pages
  bool pageInFile(uint32_t off) const;  // off is a page's place within fileEnd
  uint32_t counter = 0;
  uint32_t epoch = 1;
  std::atomic<unsigned long long> fileEnd{0};  // read by trees changed side by side (C6)
  bool changed = false;     // pages changed since the counter was last raised
  bool pending = false;     // a tag may hold keys put aside (Tag4::pendKeys)
  // the put-aside entries of all tags in memory (keys and record numbers) are kept under
  // pendBudget bytes: beyond it they go to runs in an unlinked spill file, merged when applied
  size_t pendBytes = 0;
  size_t pendBudget = 40u << 20;
  int spillFd = -1;
  unsigned long long spillEnd = 0;
  std::thread spiller;  // sorts and writes the runs beside the appends that follow
  int spillErr = 0;     // -errno of the last run's write (the spiller's, read once it ended)
  bool spillFailed = false;  // a run's write failed: the next one is waited for
  int lockHeld = 0;         // 0 none, 1 shared, 2 exclusive
  bool held = false;        // write lock kept by checkUnique for the change that follows
  bool changeHeld = false;  // write lock kept to the end of a shared change (J3, table4.h)
  bool stale = false;       // what is cached may not be what the file holds: read it again
  bool reported = false;    // damage already logged in this call
  bool peeking = false;     // C7: a read without the index lock is under way
  bool missed = false;      // it needed a page not in the cache: run it again under the lock
  signed char local = -1;   // C7: the file system is local (1), not (0), not asked yet (-1)
  size_t cacheLimit = 65536;  // pages kept between calls (C4)
  std::vector<uint8_t> writeBuf;  // encoded runs of changed pages, kept for the next release

  // C5
  uint8_t* map = nullptr;
  unsigned long long mapLen = 0;   // bytes the map spans (past the file's end)
  unsigned long long fileLen = 0;  // bytes the file is known to hold
  bool mapFailed = false;          // the file system gives no map: pread and pwrite only
  xb_os::Os* mapOs = nullptr;      // the Os that gave the map

  // xb_cdx::Store
  xb_cdx::Node* load(uint32_t off, const xb_cdx::Shape& s) override;
  xb_cdx::Node* create(const xb_cdx::Shape& s, bool leaf) override;
  void touch(xb_cdx::Node* n) override;
  void drop(xb_cdx::Node* n) override;
  int damaged(const char* why) override;
  bool tentative() const override { return peeking; }
  const uint8_t* image(uint32_t off) override;
  unsigned pageCount() override { return static_cast<unsigned>(fileEnd / xb_cdx::kPage); }
  uint32_t records(const xb_cdx::Shape& s) override;
  unsigned long long generation() override { return pageGen.load(std::memory_order_relaxed); }
  std::atomic<unsigned long long> pageGen{1};  // raised whenever cached pages are freed or replaced

  // C6
  bool sideBySide = false;    // trees of this file are being changed in lanes on several threads
  alignas(64) xb_work::SpinLock storeMu;  // then guards the cache and the damage report (a line
                                          // of its own: the fields beside it are read all along)
  struct alignas(64) Lane {   // what a lane's trees changed meanwhile
    std::vector<xb_cdx::Node*> dirty;
    bool changed = false;
  };
  Lane lane[xb_work::kMaxLanes];
  std::vector<std::unique_ptr<xb_cdx::Node>> retired;  // objects replaced at their offset
  // objects no page needs any more (a trim's, or a dropped cache's), at most cacheLimit, used
  // again before new ones are made: no child pointer names them, and the pointers trees keep
  // between calls are void by the generation
  std::vector<std::unique_ptr<xb_cdx::Node>> spare;
  std::unique_ptr<xb_cdx::Node> takeObject();  // with storeMu held in lanes (C6)
  void keepObject(std::unique_ptr<xb_cdx::Node> n);

 private:
  void roomInCache();
  int report(const char* why);
};

namespace xb_index {
// key and filter of a record image for a tag: 1 in the tag (its key in *key), 0 not, < 0 error
int evaluate(Tag4* t, const char* record, std::string* key, bool useFilter = true);
void planKeys(Tag4* t, Data4* d4);
// parses the tag's expressions on its table and sets its key type and length
int setupTag(Tag4* t, Data4* d4);

// the index lock and the change counter (C1, C2)
int beginRead(Index4* i4);
int beginWrite(Index4* i4);
void endRead(Index4* i4);
// C7: 1 when the read may run without the lock (end it with endPeek), else as beginRead (the
// lock taken: 0, end it with endRead; or an error)
int beginPeek(Index4* i4);
// false: the read met a page it had not cached, and runs again after beginRead
bool endPeek(Index4* i4);
int endWrite(Index4* i4);
void endLocks(Index4* i4);  // the lock kept to the end of a shared change
int writeDirty(Index4* i4);
int applyPending(Index4* i4);
// the storage order of n keys gathered in rising record order (equal keys: by position)
std::vector<uint32_t> storageOrder(const uint8_t* keys, size_t n, unsigned kl, bool desc);
void dropPages(Index4* i4);
// C5: the bytes [off, off + len) of the file in the map, or nullptr (no map, or not in the file)
uint8_t* mapped(Index4* i4, unsigned long long off, unsigned len);
void unmapFile(Index4* i4);
// C4: keeps the cache within its limit; only where no page pointer is held
int trimCache(Index4* i4);

// writes the whole file anew from the table's records: every tag bulk-built (idx4build.cpp)
// fresh: the file is new (no other process can have it open)
int buildFile(Index4* i4, bool fresh = false);
// the entries of one tag from the table (a companion built for a unique tag opened without one)
int collectTag(Tag4* t, std::vector<uint8_t>* keys, std::vector<uint32_t>* recs);
// exclusive use: the tags whose trees are still empty are built bottom-up from their pending
// entries and written at the end of the file (idx4build.cpp)
int buildPending(Index4* i4);
// exclusive use: every tag's put-aside entries are sorted and written to the spill file as one
// run each, by a thread of their own beside the appends that follow (the runs before it done
// first). Entries whose run could not be written are put aside again (nothing is lost), and the
// next spill is then waited for: its failure is the result, so that no append is taken while the
// spill cannot be written.
int spillPending(Index4* i4);
// waits for the runs being written; their error, as spillPending (reported unless told not to)
int finishSpill(Index4* i4, bool report = true);
// the put-aside entries of a tag, spilled or not
size_t pendingCount(const Tag4* t);
// a tag's put-aside entries in storage order (key, then rising record), runs and memory merged,
// handed to add until it returns nonzero; the tag's entries are then dropped (the spill emptied
// once no tag has a run in it); < 0 when a run could not be read
int drainPending(Index4* i4, Tag4* t, const std::function<int(const uint8_t* key, uint32_t rec)>& add);
// forgets every put-aside entry and the spill's runs (the trees are built from the table)
void dropPending(Index4* i4);
void closeSpill(Index4* i4);

void bindTrees(Tag4* t, int number);
bool exclusiveUse(const Index4* i4);
}  // namespace xb_index
