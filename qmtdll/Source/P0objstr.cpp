// Saved table states (see P0objstr.h).
#include "P0objstr.h"

#include <cstring>

#include "P0glob.h"
#include "P0mov.h"
#include "P0msg.h"
#include "P0order.h"

namespace {
// Records the open tables in entries_ and later treats each open table missing from that list as
// new and closes it. The caller's two variables are held by address and written back after
// closing, so they must outlive the object: the destructor also writes to them while a snapshot is
// pending.
constexpr const char* kSelf = "Source/P0objstr";
}

ObjStru::~ObjStru() { freeOrder(); }

// Compares pointers without following them, so it may be asked about a table that has since been
// closed.
bool ObjStru::isOpen(Data4* d) const {
  for (Data4* o = code4dataFirst(cb_); o; o = code4dataNext(cb_, o))
    if (o == d) return true;
  return false;
}

bool ObjStru::saved(Data4* d) const {
  for (const Entry& e : entries_)
    if (e.data == d) return true;
  return false;
}

void ObjStru::writeBack() {
  if (cur_var_) *cur_var_ = cur_data_;
  if (tag_var_) *tag_var_ = cur_tag_;
}

void ObjStru::saveData(Code4* cb, Data4** current, Tag4** tag) {
  if (!cb || !current || !tag) return;
  cb_ = cb;
  cur_var_ = current;
  tag_var_ = tag;
  cur_data_ = *current;
  cur_tag_ = *tag;
  for (Data4* d = code4dataFirst(cb); d; d = code4dataNext(cb, d))
    entries_.push_back({d, d4tagSelected(d), d4eof(d) ? -2L : d4recNo(d)});
  has_save_ = 1;
}

void ObjStru::closeNew(const char* alias) {
  if (!cb_) return;
  // The handles are gathered first because closing a table changes the engine's list that the loop
  // walks.
  std::vector<Data4*> open;
  for (Data4* d = code4dataFirst(cb_); d; d = code4dataNext(cb_, d)) open.push_back(d);
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (saved(*it)) continue;
    if (!alias) {
      d4close(*it);
    } else if (std::strcmp(d4alias(*it), alias) == 0) {
      d4close(*it);
      break;
    }
  }
  writeBack();
}

void ObjStru::restoreData(int reposition) {
  closeNew(nullptr);
  for (const Entry& e : entries_) {
    if (!isOpen(e.data)) continue;  // closed by someone else meanwhile
    if (e.tag) d4tagSelect(e.data, e.tag);
    if (reposition != 1) continue;
    // -2 marks end of file. A record beyond the present count is skipped: saved 50 with 40 records
    // now leaves the position alone.
    if (e.rec == -2)
      d4goEof(e.data);
    else if (e.rec > 0 && e.rec <= d4recCount(e.data))
      d4go(e.data, e.rec);
  }
  entries_.clear();
  writeBack();
  has_save_ = 0;
}

void ObjStru::resOrder() {
  if (has_save_ != 1) {
    cur_file = kSelf;
    cur_line = 118;
    u0error(-999, "has_save != 1");
    return;
  }
  Data4* current = cur_var_ ? *cur_var_ : cur_data_;
  for (const Entry& e : entries_)
    if (e.data == current) {
      if (e.tag) d4tagSelect(e.data, e.tag);
      return;
    }
}

void ObjStru::freeOrder() {
  // Needed after restoreData: with entries_ empty, closeNew would take every open table for a new
  // one and close it.
  if (!has_save_) return;
  closeNew(nullptr);
  entries_.clear();
  has_save_ = 0;
}

void ObjStru::openNew(const char* alias) {
  if (!cb_ || !cur_var_ || !tag_var_ || !alias) return;
  if (code4data(cb_, alias)) {
    select1(cb_, *cur_var_, *tag_var_, alias, kSelf, 160);
    return;
  }
  Data4* d = nullptr;
  Tag4* t = nullptr;
  // When opening fails, the caller's variables keep their former table and tag.
  if (net_use1(cb_, d, t, alias, kSelf, 165) != 0) return;
  *cur_var_ = d;
  *tag_var_ = order1(d, alias);
}

void ObjStru::selectCur() {
  if (cur_var_ && *cur_var_) d4tagSelect(*cur_var_, tag_var_ ? *tag_var_ : nullptr);
}
