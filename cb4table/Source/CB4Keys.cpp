// Key buffers, key searches, key ranges, master-detail links and the search condition that turns
// key values into an xBase expression.
//
// A key buffer is a record image whose key fields were assigned in the set-key state; the
// current tag's key expression, evaluated on that image, gives the key to seek. Range bounds are
// evaluated once when the range is applied and compared with the full key of each record as
// unsigned bytes (numeric keys as numbers); equal keys lie inside the range.
#include <strings.h>

#include <cmath>
#include <cstring>

#include "cb4table/Source/CB4Tables.h"
#include "platform/codepage/codepage.h"

namespace cb4 {
namespace {

// Encloses the text in quote characters it does not contain, in pieces joined with "+".
std::string quote(const std::string& text) {
  // An empty text still has to be a literal, or the comparison built around it would lack an
  // operand.
  if (text.empty()) return "''";
  std::string out, rest = text;
  while (rest.find('\'') != std::string::npos) {
    size_t sq = rest.find('\''), dq = rest.find('"');
    std::string piece;
    // Whichever quote comes first decides the enclosing one, and the piece ends before the first
    // quote of the other kind. For it's "x" the single quote is at 2 and the double at 5, so the
    // pieces are "it's " and '"x"'. A piece is at least one character long, so the loop ends.
    if (dq == std::string::npos || sq < dq) {
      piece = rest.substr(0, dq);
      rest = dq == std::string::npos ? std::string() : rest.substr(dq);
      piece = "\"" + piece + "\"";
    } else {
      piece = "'" + rest.substr(0, sq) + "'";
      rest = rest.substr(sq);
    }
    out += (out.empty() ? "" : "+") + piece;
  }
  if (!rest.empty()) out += (out.empty() ? "" : "+") + ("'" + rest + "'");
  return out;
}

// Gives the plain text used in seeks and conditions; a value of none of these types, null
// included, gives an empty string.
std::string text(const Value& v) {
  if (auto p = std::get_if<std::string>(&v)) return *p;
  if (auto p = std::get_if<std::int64_t>(&v)) return std::to_string(*p);
  if (auto p = std::get_if<double>(&v)) return format("%.15g", *p);
  if (auto p = std::get_if<bool>(&v)) return *p ? "T" : "F";
  return "";
}

// Turns a day count from 1899-12-30, with the time of day as its fraction, into the arguments of
// DATETIME(). For 1.5 the result is 1899,12,31,12,0,0. Using floor keeps the fraction non-negative
// for dates before the base day, and rounding to milliseconds first keeps a tiny floating error
// from costing a whole second in the divisions.
std::string dateTimeArgs(double ole) {
  long base = date4long("18991230");
  double whole = std::floor(ole);
  char d8[9] = {};
  date4assign(d8, static_cast<long>(whole) + base);
  long ms = std::lround((ole - whole) * 86400000.0);
  return format("%d,%d,%d,%ld,%ld,%ld", date4year(d8), date4month(d8), date4day(d8), ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60);
}

}  // namespace

// Needs an open table. The buffer ends up blank, so key fields that are not assigned later enter
// the key expression as blanks. The flag is true here, where the callback alters the record, and
// false in the calls that just evaluate an expression.
void TCB4Table::initKey(KeyBuf& k) {
  k.modified = false;
  k.count = 0;
  k.image.assign(d4record(d4_), recWidth_);
  withEngineImage(k.image, true, [&] { d4blank(d4_); });
}

// ---- key entry ----------------------------------------------------------------------------

void TCB4Table::SetKey() {
  checkBrowseMode();
  editingKey_ = kLookup;
  // Kept so that Cancel, through endKeyEdit(false), can bring the former search key back; it must
  // be copied before initKey blanks the buffer.
  keys_[kSaved] = keys_[kLookup];
  initKey(keys_[kLookup]);
  state_ = dsSetKey;
  modified_ = keys_[kLookup].modified;
}

// The field values went straight into the key image through buffer(), so keeping them takes no
// more than storing the modified flag. Without keep the whole buffer returns from kSaved, which
// SetKey filled.
void TCB4Table::endKeyEdit(bool keep) {
  if (editingKey_ >= 0) {
    if (keep) keys_[editingKey_].modified = modified_;
    else keys_[editingKey_] = keys_[kSaved];
  }
  state_ = dsBrowse;
  editingKey_ = -1;
  modified_ = false;
}

void TCB4Table::setKeyValues(KeyKind k, const std::vector<Value>& values) {
  if (exprIndex_) throw EDatabaseError("Cannot use array of Field values with Expression Indices");
  if (indexFields_.empty()) throw EDatabaseError("No index currently active");
  keyExpression(static_cast<int>(values.size()));
  assignKey(k, values);
  // An empty array leaves the key unmodified, which setCursorRange reads as no bound: SetRange({},
  // {"M"}) is open at its start.
  keys_[k].modified = !values.empty();
}

// Fills key buffer k from the values, one per leading index field, in a passing set-key state.
void TCB4Table::assignKey(KeyKind k, const std::vector<Value>& values) {
  // Checked before the state or the key buffer is touched. Fewer values than index fields are
  // allowed and make a partial key.
  if (values.size() > indexFields_.size()) throw EDatabaseError("Field index out of range");
  // The destructor puts state, edited key and modified flag back even when a setValue throws, so
  // the dataset cannot be left in the set-key state.
  struct Restore {
    TCB4Table& t;
    TDataSetState state;
    int key;
    bool modified;
    ~Restore() {
      t.state_ = state;
      t.editingKey_ = key;
      t.modified_ = modified;
    }
  } restore{*this, state_, editingKey_, modified_};
  // In this state buffer() hands out keys_[editingKey_].image, so setValue below writes to the key
  // image and not to the active record.
  state_ = dsSetKey;
  editingKey_ = k;
  initKey(keys_[k]);
  for (size_t i = 0; i < values.size(); ++i) indexFields_[i]->setValue(values[i]);
  keys_[k].count = static_cast<int>(values.size());
}

// Reads the values back out of the key image, with null for a field that cannot be read. The
// result is shorter than n when the index has fewer fields.
std::vector<Value> TCB4Table::keyValues(KeyBuf& kb, size_t n) {
  std::vector<Value> out;
  for (size_t i = 0; i < n && i < indexFields_.size(); ++i) {
    Value v;
    out.push_back(readField(*indexFields_[i], kb.image, nullptr, &v) ? v : Value{});
  }
  return out;
}

// ---- seeking ------------------------------------------------------------------------------

int TCB4Table::seekKey(KeyBuf& kb) {
  // The number of assigned fields selects the key expression, so that a partial key is sought with
  // its leading part.
  KeyExpr& ke = keyExpression(kb.count);
  if (ke.type != 'C' && ke.type != 'N') throw EDatabaseError("Error in tag evaluation");
  std::string key;
  double num = 0;
  // The expression sees the key image in place of the current record. The text is copied out
  // within the callback because the pointer refers to the engine's own memory.
  withEngineImage(kb.image, false, [&] {
    if (ke.type == 'C') {
      char* r = nullptr;
      int n = expr4vary(ke.expr, &r);
      if (n > 0) key.assign(r, static_cast<size_t>(std::min(n, ke.len)));
    } else {
      int err = 0;
      num = expr4double2(ke.expr, &err);
    }
  });
  // Clears the engine's changed mark, since a seek would otherwise write the record buffer to the
  // file first.
  d4changed(d4_, 0);
  return ke.type == 'C' ? d4seekN(d4_, key.data(), static_cast<int>(key.size())) : d4seekDouble(d4_, num);
}

bool TCB4Table::GotoKey() {
  checkBrowseMode();
  KeyBuf& kb = keys_[kLookup];
  KeyExpr& ke = keyExpression(kb.count);
  bool found;
  int rc;
  const char raw = ke.rawType;
  // Keys of these raw types go to d4seek as text, one field at a time; the others are evaluated on
  // the key image by seekKey.
  if (raw == 'I' || raw == 'L' || raw == 'T' || raw == 'W' || raw == 'Y') {
    if (indexFields_.size() != 1) throw EDatabaseError("Only searching on a single value with this key is supported");
    Value v = keyValues(kb, 1)[0];
    std::string t;
    // A null or non-logical value is sought as F, and in the next branch a value that is not a
    // double as day 0.
    if (raw == 'L') t = std::get_if<bool>(&v) && std::get<bool>(v) ? "T" : "F";
    else if (raw == 'T') t = format("DATETIME(%s)", dateTimeArgs(std::holds_alternative<double>(v) ? std::get<double>(v) : 0).c_str());
    else t = text(v);
    d4changed(d4_, 0);
    rc = d4seek(d4_, t.c_str());
    found = rc == 0;
  } else {
    rc = seekKey(kb);
    found = rc == 0;
  }
  if (found && accept() != 0) {
    // the key's first record is out of view: look on among the records of the same key
    size_t n = kb.count ? static_cast<size_t>(kb.count) : indexFields_.size();
    std::vector<TField*> f(indexFields_.begin(), indexFields_.begin() + static_cast<long>(std::min(n, indexFields_.size())));
    Expr4* e = expr4parseLow(d4_, searchCondition(f, keyValues(kb, f.size()), 0).c_str(), nullptr);
    // A failed parse leaves an error code that would make later engine calls refuse to work. With
    // no expression the search simply ends as not found.
    code4errorCode(cb_, 0);
    found = false;
    if (e) {
      // Stops at the end of the file, at the first record with another key, or at the first one in
      // view. If records 5, 8 and 12 share the key and 5 is deleted, the skip lands on 8, which is
      // accepted.
      do rc = d4skip(d4_, 1);
      while (rc == 0 && expr4true(e) > 0 && accept() != 0);
      found = rc == 0 && expr4true(e) > 0;
      expr4free(e);
    }
  }
  if (found) {
    fetchInto_ = &active_;
    loadFromEngine(active_);
    empty_ = bof_ = eof_ = false;
    afterScroll();
  } else if (!empty_) {
    // The seek has moved the engine, so it is put back on the unchanged active record.
    syncActive();
  }
  return found;
}

bool TCB4Table::FindKey(const std::vector<Value>& values) {
  checkBrowseMode();
  setKeyValues(kLookup, values);
  return GotoKey();
}

void TCB4Table::GotoNearest() {
  checkBrowseMode();
  int rc = seekKey(keys_[kLookup]);
  // With r4after the engine stands on the next greater key, which is a valid nearest record if it
  // is in view. One beyond the range counts as the end; one before the range, deleted or filtered
  // out is passed by moving forward.
  if (rc == 0 || rc == r4after) {
    int a = accept();
    if (a == 0) rc = 0;
    else if (a == 3) rc = r4eof;
    else rc = moveForward();
  }
  if (rc == 0) {
    fetchInto_ = &active_;
    loadFromEngine(active_);
    empty_ = bof_ = eof_ = false;
    afterScroll();
    return;
  }
  // The two remaining positional codes mean that no such record exists; other codes are raised as
  // errors.
  if (rc != r4eof && rc != r4after) check(rc);
  Last();  // beyond the last key: at the end
  eof_ = true;
}

void TCB4Table::FindNearest(const std::vector<Value>& values) {
  checkBrowseMode();
  setKeyValues(kLookup, values);
  GotoNearest();
}

// ---- ranges -------------------------------------------------------------------------------

int TCB4Table::rangeTest() {
  // Without a full key expression there is nothing to compare, and each record counts as inside.
  if (!fullKey_) return 0;
  if (range_.numeric) {
    double x = expr4double(fullKey_);
    if (range_.hasLower && x < range_.lowerNum) return 4;
    if (range_.hasUpper && x > range_.upperNum) return 3;
    return 0;
  }
  char* k = nullptr;
  int n = expr4vary(fullKey_, &k);
  std::string key(k ? k : "", static_cast<size_t>(std::max(n, 0)));
  // Compares as many bytes as the bound has, so a partial bound covers all keys that begin with
  // it: the upper bound SM keeps SMITH. A shorter key is filled with zero bytes, which puts S
  // before SM.
  auto cmp = [&](const std::string& bound) {
    std::string head = key.substr(0, bound.size());
    head.resize(bound.size(), '\0');
    return std::memcmp(head.data(), bound.data(), bound.size());
  };
  if (range_.hasLower && cmp(range_.lowerText) < 0) return 4;
  if (range_.hasUpper && cmp(range_.upperText) > 0) return 3;
  return 0;
}

bool TCB4Table::setCursorRange() {
  // Unchanged bounds return false, and ApplyRange then leaves the dataset on its record.
  if (keys_[kRangeStart] == keys_[kCurStart] && keys_[kRangeEnd] == keys_[kCurEnd]) return false;
  Range r;
  auto bound = [&](KeyBuf& kb, bool* has, double* num, std::string* txt) {
    KeyExpr& ke = keyExpression(kb.count);
    r.numeric = ke.type == 'N';
    *has = kb.modified;
    if (!kb.modified) return;
    withEngineImage(kb.image, false, [&] {
      if (r.numeric) {
        int err = 0;
        *num = expr4double2(ke.expr, &err);
      } else {
        char* v = nullptr;
        int n = expr4vary(ke.expr, &v);
        txt->assign(v ? v : "", static_cast<size_t>(std::max(0, std::min(n, ke.len))));
      }
    });
  };
  bound(keys_[kRangeStart], &r.hasLower, &r.lowerNum, &r.lowerText);
  // The second call sets r.numeric again, so the type found for the start key is kept and
  // restored.
  bool numeric = r.numeric;
  bound(keys_[kRangeEnd], &r.hasUpper, &r.upperNum, &r.upperText);
  r.numeric = numeric;
  r.inForce = true;
  range_ = r;
  keys_[kCurStart] = keys_[kRangeStart];
  keys_[kCurEnd] = keys_[kRangeEnd];
  // Measures where the range lies in the tag as fractions for RecNo and setRecNo. First at 0.25
  // and last at 0.75 give start 0.25 and length 0.5. The fetches load into temp_ so the active
  // record stays as it is, and they need range_ in place already because accept() tests against
  // it.
  if (options_ & toSequenceIndex) {
    struct Into {
      TCB4Table& t;
      Rec* keep;
      ~Into() { t.fetchInto_ = keep; }
    } into{*this, fetchInto_};
    fetchInto_ = &temp_;
    pendingMove_ = 1;
    range_.start = fetch(1, false) == grOK ? d4position(d4_) : 0;
    pendingMove_ = 2;
    range_.length = fetch(-1, false) == grOK ? d4position(d4_) - range_.start : 1;
  }
  return true;
}

// Returns whether a bound was in force, so that CancelRange moves nothing when there was none. The
// kRangeStart and kRangeEnd buffers are kept for a later ApplyRange.
bool TCB4Table::resetRange() {
  if (!keys_[kCurStart].modified && !keys_[kCurEnd].modified) {
    range_.inForce = false;
    return false;
  }
  range_ = Range{};
  initKey(keys_[kCurStart]);
  initKey(keys_[kCurEnd]);
  return true;
}

void TCB4Table::ApplyRange() {
  checkBrowseMode();
  if (setCursorRange()) First();
}

void TCB4Table::CancelRange() {
  checkBrowseMode();
  if (!resetRange()) return;
  if (!empty_) {
    // The active record stays current if it is still in view; resyncAfterChange looks for a
    // neighbour otherwise.
    goRecord(active_.recNo);
    resyncAfterChange();
    bof_ = eof_ = false;
    afterScroll();
  } else {
    First();
  }
}

void TCB4Table::SetRange(const std::vector<Value>& lower, const std::vector<Value>& upper) {
  checkBrowseMode();
  setKeyValues(kRangeStart, lower);
  setKeyValues(kRangeEnd, upper);
  ApplyRange();
}

// ---- master-detail ------------------------------------------------------------------------

void TCB4Table::setMasterSource(TCB4Table* master) {
  // Walks up the chain before any link is changed. A table named as its own master is caught in
  // the first step.
  for (TCB4Table* m = master; m; m = m->master_)
    if (m == this) throw EDatabaseError("Circular datalinks are not allowed");
  if (master_) {
    auto& v = master_->details_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  master_ = master;
  if (master_) master_->details_.push_back(this);
  // On a closed table just the link changes; Open applies the range later through
  // applyMasterRange.
  if (d4_ && state_ != dsInactive) {
    if (master_) MasterChanged();
    else CancelRange();
  }
}

void TCB4Table::setMasterFields(const std::string& names) {
  masterFields_ = names;
  if (d4_ && master_ && master_->Active()) MasterChanged();
}

// Needs a master; the callers test master_ first.
std::vector<TField*> TCB4Table::masterFieldList() { return master_->fieldList(masterFields_); }

void TCB4Table::linkRange() {
  std::vector<Value> values;
  for (TField* f : masterFieldList()) values.push_back(f->AsValue());
  assignKey(kRangeStart, values);
  // assignKey leaves the flag false, and setCursorRange would then ignore the bound.
  keys_[kRangeStart].modified = true;
  keys_[kRangeEnd] = keys_[kRangeStart];  // the range is exactly the master's key
}

// Sets the range without moving, for Open, which goes to the first record itself once the filter
// is ready.
void TCB4Table::applyMasterRange() {
  if (master_ && master_->Active() && !masterFields_.empty()) {
    linkRange();
    setCursorRange();
  }
}

void TCB4Table::MasterChanged() {
  if (masterFields_.empty() || !master_ || !master_->Active()) return;
  // A pending edit or key entry of the detail is finished first, so a master's scroll can post a
  // detail record.
  checkBrowseMode();
  linkRange();
  ApplyRange();
}

// ---- the search condition -----------------------------------------------------------------

std::string TCB4Table::searchCondition(const std::vector<TField*>& fields, const std::vector<Value>& values,
                                       unsigned options) {
  std::string cond;
  for (size_t i = 0; i < fields.size(); ++i) {
    TField& f = *fields[i];
    // Fields without a value are compared as null.
    const Value v = i < values.size() ? values[i] : Value{};
    const TFieldType t = f.DataType();
    if (t == ftWideString)
      throw EDatabaseError(format("Locating field %s of type widestring is not supported", f.FieldName().c_str()));
    std::string fe = f.FieldName();
    std::string vt = text(v);
    const bool isText = t == ftString;
    if ((options & loCaseInsensitive) && isText) {
      vt = cp::upper(vt);  // trail bytes of double-byte characters stay as they are
      fe = "UPPER(" + fe + ")";
    }
    std::string term;
    // A partial match is possible on the last field alone: for SM it gives LEFT(NAME,2)='SM'.
    if (i + 1 == fields.size() && (options & loPartialKey) && isText) {
      term = format("LEFT(%s,%d)=%s", fe.c_str(), static_cast<int>(vt.size()), quote(vt).c_str());
    } else {
      switch (t) {
        case ftString: {
          // The == comparison needs equal lengths, so the text is cut or padded to the field
          // width. Smith in a field of width 10 gives NAME==PADR('Smith',10).
          const size_t w = static_cast<size_t>(f.def().width);
          if (vt.size() > w) vt.resize(cp::cutPos(vt, w));
          std::string q = quote(vt);
          if (vt.size() < w) q = format("PADR(%s,%d)", q.c_str(), static_cast<int>(w));
          term = fe + "==" + q;
          break;
        }
        case ftSmallint: case ftInteger: case ftFloat: case ftCurrency:
          term = fe + "=" + (isNull(v) ? std::string("0") : vt);
          break;
        case ftBoolean: {
          // Text counts as true when it starts with T or Y in either case; null has empty text and
          // gives .F.
          bool b = std::holds_alternative<bool>(v) ? std::get<bool>(v) : (!vt.empty() && std::strchr("TtYy", vt[0]));
          term = fe + "=" + (b ? ".T." : ".F.");
          break;
        }
        case ftDate: term = "DTOS(" + fe + ")=\"" + (isNull(v) ? std::string(" ") : vt.substr(0, 8)) + "\""; break;
        case ftDateTime: {
          if (isNull(v)) {
            term = fe + "<DATETIME(0,1,1)";
          } else {
            double x = std::holds_alternative<double>(v) ? std::get<double>(v) : std::strtod(vt.c_str(), nullptr);
            // dateTimeArgs drops the milliseconds, so the match is a window of one second: for 1.5
            // it runs from 12:00:00 up to but not including 12:00:01.
            term = format("%s>=DATETIME(%s) .and. %s<DATETIME(%s)", fe.c_str(), dateTimeArgs(x).c_str(), fe.c_str(),
                          dateTimeArgs(x + 1.0 / 86400.0).c_str());
          }
          break;
        }
        default: term = fe + "=" + vt;
      }
    }
    cond = cond.empty() ? term : format("%s .AND. %s", cond.c_str(), term.c_str());
  }
  return cond;
}

}  // namespace cb4
