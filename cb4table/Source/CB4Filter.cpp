// The filter (an xBase expression and the OnFilterRecord handler) and the searches by field
// values: locate moves to the first matching record, lookup reads it without moving.
//
// A search seeks with the current tag, or another tag over the same fields, and tests the search
// condition from there; when no tag fits it scans from the first record under a filter made of
// the condition (and the dataset's own filter, when in force).
#include <strings.h>

#include <cstring>

#include "cb4table/Source/CB4Tables.h"

namespace cb4 {

// Frees the old expression first, so after a failure there is none, while filterText_ keeps the
// text that did not parse.
void TCB4Table::parseFilter() {
  if (filterExpr_) expr4free(filterExpr_);
  filterExpr_ = nullptr;
  if (filterText_.empty()) return;
  filterExpr_ = expr4parseLow(d4_, filterText_.c_str(), nullptr);
  if (!filterExpr_) {
    // Reading the code also resets it, so the failed parse does not surface in a later engine
    // call.
    int rc = code4errorCode(cb_, 0);
    std::string engine = rc ? "\r" + format("CodeBase Error: %s (%d)", error4text(cb_, rc), rc) : std::string();
    if (rc) lastError_ = rc;
    throw EDatabaseError(format("Error in filter expression: %s", filterText_.c_str()) + engine);
  }
}

bool TCB4Table::filterAccepts() {
  // A negative result, an evaluation error, rejects the record just as false does. This test does
  // not look at filtered_, because locateCore puts its own expression here even when the filter is
  // off.
  if (filterExpr_ && expr4true(filterExpr_) <= 0) return false;
  if (!OnFilterRecord || !filtered_) return true;
  // The handler works on a copy of the engine's current record, which is the one being tested and
  // need not be the active one.
  std::string image(d4record(d4_), recWidth_);
  TDataSetState old = state_;
  std::string* oldImage = filterImage_;
  state_ = dsFilter;
  filterImage_ = &image;
  bool ok;
  try {
    ok = OnFilterRecord(*this);
  } catch (...) {
    state_ = old;
    filterImage_ = oldImage;
    throw;
  }
  // State and image are put back to what they were, not to fixed values, so a filter call nested
  // in another one ends correctly.
  state_ = old;
  filterImage_ = oldImage;
  return ok;
}

void TCB4Table::setFiltered(bool on) {
  // A closed table just remembers the setting; there is no record to move to yet.
  if (!d4_) {
    filtered_ = on;
    return;
  }
  checkBrowseMode();
  filtered_ = on;
  filterActive_ = on && (filterExpr_ || OnFilterRecord);
  First();
}

void TCB4Table::setFilter(const std::string& text) {
  if (!d4_) {
    filterText_ = text;
    return;
  }
  checkBrowseMode();
  if (text == filterText_) return;
  filterText_ = text;
  try {
    parseFilter();
  } catch (...) {
    // The new text stays although it did not parse. Until a valid one arrives only the handler can
    // filter, so the position is renewed before the error goes on.
    filterActive_ = filtered_ && OnFilterRecord;
    if (filtered_) First();
    throw;
  }
  filterActive_ = filtered_ && (filterExpr_ || OnFilterRecord);
  if (filtered_) First();
}

// Finds the first record where the fields hold the values; when found the engine stands on it
// and temp_ holds it, else the engine is back on the active record.
bool TCB4Table::locateCore(const std::string& keyFields, const std::vector<Value>& values, unsigned options,
                           bool moving) {
  // Tries three ways in turn: the current tag, another tag over the same fields, and a filtered
  // scan from the first record.
  checkBrowseMode();
  std::vector<TField*> kf = fieldList(keyFields);
  if (kf.empty()) return false;
  const bool ci = (options & loCaseInsensitive) != 0;
  bool hasText = false;
  for (TField* f : kf) {
    if (f->DataType() == ftWideString)
      throw EDatabaseError(format("Locating field %s of type widestring is not supported", f->FieldName().c_str()));
    hasText = hasText || f->DataType() == ftString;
  }
  const std::string cond = searchCondition(kf, values, options);

  // The current tag serves when its leading fields are the searched ones in the same order: a tag
  // over A;B;C serves A;B but not B. Its case handling matters only if a text field is among them.
  bool serves = tag_ && !exprIndex_ && (!hasText || ci == caseInsIndex_) && indexFields_.size() >= kf.size();
  for (size_t i = 0; serves && i < kf.size(); ++i) serves = indexFields_[i] == kf[i];
  Tag4* other = nullptr;
  if (!serves) {
    if (const TIndexDef* d = defForFields(kf, ci, hasText)) {
      Index4* idx = engineIndex(d->source);
      other = idx ? i4tag(idx, d->name.c_str()) : nullptr;
      if (!other) reportPending();
    }
  }

  bool found = false;
  if (serves || other) {
    std::string image;
    newRecordImage(image);
    // Fields without a matching value are searched as null.
    for (size_t i = 0; i < kf.size(); ++i) writeFieldImage(*kf[i], image, i < values.size() ? values[i] : Value{});
    Tag4* keepTag = tag_;
    bool keepExpr = exprIndex_;
    KeyExpr keepKey = partKey_;
    // The cached key expression belongs to the tag in use, so it is set aside, not freed, and a
    // fresh one is built for the search.
    partKey_ = KeyExpr{};
    if (other) {
      tag_ = other;
      exprIndex_ = false;
      d4tagSelect(d4_, other);
    }
    try {
      KeyBuf kb{true, static_cast<int>(kf.size()), image};
      int a = seekKey(kb);
      if (a == 0 || a == r4after) {
        Expr4* e = expr4parseLow(d4_, cond.c_str(), nullptr);
        code4errorCode(cb_, 0);
        if (e) {
          // The key seek may stop just after the wanted position, so the condition itself decides
          // whether the record matches.
          found = expr4true(e) > 0;
          // Matching records stand together in key order. Those that accept() refuses are skipped
          // until one passes or the condition stops holding.
          while (found && a == 0 && accept() != 0) {
            a = d4skip(d4_, 1);
            found = a == 0 && expr4true(e) > 0;
          }
          expr4free(e);
        }
      }
    } catch (...) {
      if (partKey_.expr) expr4free(partKey_.expr);
      partKey_ = keepKey;
      tag_ = keepTag;
      exprIndex_ = keepExpr;
      d4tagSelect(d4_, keepTag);
      throw;
    }
    if (partKey_.expr) expr4free(partKey_.expr);
    partKey_ = keepKey;
    tag_ = keepTag;
    exprIndex_ = keepExpr;
    // The record is read before the tag is switched back, while the engine still stands on it.
    if (found) loadFromEngine(temp_);
    if (other) {
      long at = d4recNo(d4_);
      d4tagSelect(d4_, keepTag);
      if (found) goRecord(at);  // the same record, now in the dataset's own order
    }
  } else if (!cond.empty()) {
    // With the filter STATE = 'NY' in force, the scan uses "(STATE = 'NY') .AND. (condition)".
    const std::string sf =
        filtered_ && !filterText_.empty() ? format("(%s) .AND. (%s)", filterText_.c_str(), cond.c_str()) : cond;
    Expr4* keepFilter = filterExpr_;
    bool keepActive = filterActive_;
    filterExpr_ = expr4parseLow(d4_, sf.c_str(), nullptr);
    code4errorCode(cb_, 0);
    if (filterExpr_) {
      filterActive_ = true;
      // The scan fills temp_ instead of the active record, so a search without a hit leaves the
      // user's record untouched.
      fetchInto_ = &temp_;
      pendingMove_ = 1;
      try {
        found = fetch(1, false) == grOK;
      } catch (...) {
        // An error during the scan counts as nothing found, and its code is cleared below.
        found = false;
      }
      fetchInto_ = &active_;
      expr4free(filterExpr_);
    }
    filterExpr_ = keepFilter;
    filterActive_ = keepActive;
  }
  if (!found) {
    // Clears leftovers of the failed search and returns the engine to the active record.
    code4errorCode(cb_, 0);
    if (!empty_) syncActive();
  }
  (void)moving;
  return found;
}

bool TCB4Table::Locate(const std::string& keyFields, const std::vector<Value>& values, unsigned options) {
  if (!locateCore(keyFields, values, options, true)) return false;
  // Only now does the dataset move: the found record becomes the active one.
  active_ = temp_;
  empty_ = bof_ = eof_ = false;
  afterScroll();
  return true;
}

std::vector<Value> TCB4Table::Lookup(const std::string& keyFields, const std::vector<Value>& values,
                                     const std::string& resultFields) {
  std::vector<TField*> rf = fieldList(resultFields);
  std::vector<Value> out(rf.size());
  // If nothing is found, the result holds one null for each requested field.
  if (!locateCore(keyFields, values, 0, false)) return out;
  for (size_t i = 0; i < rf.size(); ++i) {
    if (rf[i]->isBlob()) {
      // Memo contents are not part of temp_. They come from the engine, which still stands on the
      // found record until syncActive below.
      Field4* ef = d4fieldJ(d4_, rf[i]->FieldNo());
      unsigned n = f4memoLen(ef);
      if (n) out[i] = std::string(f4memoPtr(ef), n);
    } else {
      Value v;
      if (readField(*rf[i], temp_.image, nullptr, &v)) out[i] = v;
    }
  }
  if (!empty_) syncActive();
  return out;
}

}  // namespace cb4
