/*
 * Forwards record operations to the utility library, supplying the engine, table and tag the
 * object currently holds. Opening, selecting and ordering change that current state, and the
 * moving, seeking and locking members then act on it. Most members first check that the object is
 * bound, and ready() also asks for a table; e0eval and the rep_ members skip that check. The
 * field-by-field copy with exclusions is the one routine worked out here.
 */
#include "CodGeni.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "P0expr.h"
#include "P0mov.h"
#include "P0order.h"

CodGeni::CodGeni() = default;
CodGeni::~CodGeni() = default;

// saved is left out on purpose of the copied members: saveData gives it the addresses of this
// object's own cur_data and cur_tag, so a copied snapshot would restore into the other object.
// Assignment likewise leaves the target's snapshot as it is.
CodGeni::CodGeni(const CodGeni& other)
    : cb(other.cb), cur_data(other.cur_data), cur_tag(other.cur_tag) {
  std::memcpy(range_key, other.range_key, sizeof range_key);
}

CodGeni& CodGeni::operator=(const CodGeni& other) {
  if (this != &other) {
    cb = other.cb;
    cur_data = other.cur_data;
    cur_tag = other.cur_tag;
    std::memcpy(range_key, other.range_key, sizeof range_key);
  }
  return *this;
}

void CodGeni::w4clear() {}
void CodGeni::w4(const char*) {}

int CodGeni::chkOvr(int mode) {
  if (cb == nullptr) return -1;
  if (mode != 1) return 0;
  // Without a table the list mode reports the end, so a fill stops instead of reading records.
  if (cur_data == nullptr) return 1;
  return d4eof(cur_data) || d4bof(cur_data) ? 1 : 0;
}

int CodGeni::net_use2(const char* name, const char* source, unsigned line) {
  if (cb == nullptr) return -1;
  return net_use1(cb, cur_data, cur_tag, name, source, line);
}

void CodGeni::select2(int area, const char* source, unsigned line) {
  if (cb != nullptr) select1(cb, cur_data, cur_tag, area, source, line);
}

void CodGeni::select2(const char* alias, const char* source, unsigned line) {
  if (cb != nullptr) select1(cb, cur_data, cur_tag, alias, source, line);
}

void CodGeni::order(int n) {
  if (ready()) cur_tag = order1(cur_data, n);
}

void CodGeni::order(const char* tagName) {
  if (ready()) cur_tag = order1(cur_data, tagName);
}

void CodGeni::top2(const char* source, unsigned line) {
  if (ready()) top1(cur_data, source, line);
}

void CodGeni::bottom2(const char* source, unsigned line) {
  if (ready()) bottom1(cur_data, source, line);
}

void CodGeni::go2(long rec, const char* source, unsigned line) {
  if (ready()) go1(cur_data, rec, source, line);
}

void CodGeni::skip2(long n, const char* source, unsigned line) {
  if (ready()) skip1(cb, cur_data, n, source, line);
}

int CodGeni::seek2(const char* key, const char* source, unsigned line) {
  return ready() ? seek1(cur_data, key, source, line) : -1;
}

int CodGeni::rel_seek2(const char* key, const char* source, unsigned line) {
  return ready() ? rel_seek1(cur_data, key, source, line) : -1;
}

int CodGeni::rel_skip(const char* key) {
  return ready() ? rel_skip2(cb, cur_data, key) : -1;
}

int CodGeni::add_rec2(const char* source, unsigned line) {
  return ready() ? add_rec1(cb, cur_data, source, line) : -1;
}

int CodGeni::rec_lock2(long rec, const char* source, unsigned line) {
  return ready() ? rec_lock1(cb, cur_data, rec, source, line) : -1;
}

int CodGeni::fil_lock2(const char* source, unsigned line) {
  return ready() ? fil_lock1(cb, cur_data, source, line) : -1;
}

void CodGeni::unlock_all() {
  if (cb != nullptr) unlock_all2(cb);
}

void CodGeni::e0parse(const char* expression) {
  if (ready()) e0parse2(cur_data, expression);
}

void CodGeni::saveData() {
  // Passes addresses, not values, because restoreData gets no table or tag and still has to put
  // both back into these members.
  if (cb != nullptr) saved.saveData(cb, &cur_data, &cur_tag);
}

void CodGeni::restoreData(int reposition) {
  if (cb != nullptr) saved.restoreData(reposition);
}

void CodGeni::resOrder() {
  if (cb != nullptr) saved.resOrder();
}

void CodGeni::freeOrder() {
  if (cb != nullptr) saved.freeOrder();
}

const char* CodGeni::e0eval(const char* expression) { return e0eval2(cur_data, expression); }

void CodGeni::d0select(Data4* data) {
  cur_data = data;
  // The tag must follow the table, as a tag left from the previous table would not belong to the
  // new one; a null table clears both.
  cur_tag = data != nullptr ? d4tagSelected(data) : nullptr;
}

void CodGeni::rep_rec(Data4* source) { rep_rec2(cb, cur_data, source); }

void CodGeni::rep_fid(Data4* source, const char* sourceField, const char* destField) {
  rep_fid2(cur_data, source, sourceField, destField);
}

void CodGeni::rep_rec(Data4* source, const char* name, ...) {
  std::vector<const char*> keep;
  va_list args;
  va_start(args, name);
  // The list must end with a null pointer, or va_arg reads beyond the arguments. Only the pointers
  // are collected, so the names need to live just until the call returns.
  for (const char* n = name; n != nullptr; n = va_arg(args, const char*)) keep.push_back(n);
  va_end(args);
  // Switches off the engine's error for unknown field names, since a source field missing from the
  // current table is expected and simply skipped. The old setting is put back after the loop, so
  // no return may be added in between.
  const int oldReport = code4errFieldName(cb, 0);
  // Field numbers run from 1 to d4numFields, not from 0.
  for (int j = d4numFields(source); j >= 1; --j) {
    Field4* from = d4fieldJ(source, j);
    Field4* to = d4field(cur_data, f4name(from));
    if (to == nullptr) continue;
    bool left = false;
    for (const char* n : keep) left = left || std::strcmp(n, f4name(from)) == 0;
    if (left) continue;
    const int type = f4type(from);
    // Memo contents lie outside the record, so they are copied by pointer and length. An r4double
    // field of length 10 takes this way too; one of another length is assigned as a plain field.
    if (type == r4memo || type == r4gen || (type == r4double && f4len(from) == 10))
      f4memoAssignN(to, f4memoPtr(from), f4memoLen(from));
    else
      f4assignField(to, from);
  }
  code4errFieldName(cb, oldReport);
}
