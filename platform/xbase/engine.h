// Internal to the table engine: the objects behind d4all.h and the seam between the table layer
// (data4, field4, memo4, lock4, file4) and the index layer (index4, tag4, cdx pages).
//
// The table layer owns Code4Impl, Data4 and Field4 and may add members. The index layer owns
// Index4 and Tag4 (index4.h) and everything in namespace xb_index; the table layer calls those
// functions at the points named below and nowhere else touches index files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/xbase/d4all.h"

struct Field4 {
  Data4* data = nullptr;
  std::string name;       // upper case, at most 10 characters
  char type = 'C';
  unsigned len = 0;
  unsigned dec = 0;
  unsigned offset = 0;    // in the record buffer (the deleted flag is byte 0)
  unsigned flags = 0;     // descriptor byte 18: 0x02 nullable, 0x04 binary
  int nullBit = -1;       // bit in the _NullFlags field, -1 none
  std::string text;       // f4str / memo scratch
  // memo contents of the current record: loaded on first read, written with the record
  std::string memo;
  bool memoLoaded = false;
  bool memoChanged = false;
};

struct Index4;
struct Tag4;

// The instance's own state: the open tables in order of opening (owned here, freed by d4close).
struct Code4Impl {
  std::vector<Data4*> open;
  std::string lastErrorText;  // the line last written for an error, for error4text of the pending code
};

struct Data4 {
  Code4* codeBase = nullptr;
  std::string alias;
  std::string path;              // full path of the .dbf as opened
  std::vector<Field4> fields;
  std::string record;            // current record buffer, recWidth bytes
  std::string recordOld;         // the record as last read or written (index layer compares)
  unsigned recWidth = 0;
  unsigned headerLen = 0;
  long recNum = 0;               // 0 none, count + 1 at end of file
  bool atEof = false;
  bool atBof = false;
  bool recordChanged = false;
  bool readOnly = false;
  bool exclusive = false;
  std::vector<Index4*> indexes;  // open index files, the production index first
  Tag4* selected = nullptr;      // nullptr: record order
  void* tableState = nullptr;    // the table layer's own state (file, memo file, locks, cache)
};

namespace xb_index {
// The table layer calls these; the index layer implements them (index4.cpp).
int openProduction(Data4* d4);                        // in d4open, when autoOpen; 0 when none
int createProduction(Data4* d4, const TAG4INFO* tags);  // in d4create, when tags are given
int closeAll(Data4* d4);  // in d4close: 0, or the error of a write that failed
// Appends d4->record as record rec: write() puts it in the table, and the tags take its keys
// (in a shared table while it writes: the index locks keep every other process off them). When
// the write fails, its result is given and no tag keeps the keys; *written says whether the
// record is in the table (a failure of the tags after it wrote is given as well).
int appendWithKeys(Data4* d4, long rec, const std::function<int()>& write, bool* written);
// before d4->record replaces d4->recordOld as record d4->recNum on disk
int recordChanging(Data4* d4);
// Just before the table writes d4->record as a new record (appending) or as record d4->recNum:
// r4unique or e4unique when a tag of that code already holds the record's key (then nothing may
// be written). When such a tag exists and it gives 0, and for every append to a shared table
// with index files, the index locks stay held until the following appendWithKeys/recordChanging;
// endCheck releases them when the record was not written after all (harmless otherwise).
int checkUnique(Data4* d4, bool appending);
void endCheck(Data4* d4);
int refresh(Data4* d4);  // after a lock was taken (stale pages are dropped at each index use)
int flush(Data4* d4);
int reindexAll(Data4* d4);  // after pack and zap
// the pages and tag headers kept in memory no longer tell what the files hold (a change rolled
// back): each index reads them again at its next use
void forget(Data4* d4);
// the end of a shared change (journal4.cpp): the index locks it kept are released
void endChange(Data4* d4);
// positioning while d4->selected is set
int top(Data4* d4);
int bottom(Data4* d4);
int skip(Data4* d4, long n);
double position(Data4* d4);
int positionSet(Data4* d4, double pos);
}  // namespace xb_index
