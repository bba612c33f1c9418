// Index files opened with a table, the index definitions made from their tags, the selection of
// the order, and the key expressions that key searches evaluate.
#include <strings.h>

#include <cstring>

#include "cb4table/Source/CB4Tables.h"

namespace cb4 {
namespace {

// Empty parts are kept: "A;;B" gives three, and an empty text gives one empty part, which is why
// fieldList tests for it beforehand.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t b = 0;
  for (;;) {
    size_t e = s.find(sep, b);
    out.push_back(s.substr(b, e == std::string::npos ? std::string::npos : e - b));
    if (e == std::string::npos) break;
    b = e + 1;
  }
  return out;
}

std::string join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : ";") + x;
  return s;
}

// The slash stays at the end, "/d/t.dbf" giving "/d/", so a file name can be appended directly. A
// bare name has no folder and gives an empty text.
std::string folderOf(const std::string& path) {
  size_t p = path.rfind('/');
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string fileOf(const std::string& path) {
  size_t p = path.rfind('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

}  // namespace

// ---- TIndexFiles ----------------------------------------------------------------------------

void TIndexFiles::Add(const std::string& name) { Insert(Count(), name); }

// An open table opens the file at once; for a closed one only the name is kept. Either way the
// definitions have to be read again.
void TIndexFiles::Insert(int pos, const std::string& name) {
  names_.insert(names_.begin() + pos, name);
  if (table_->d4_) table_->openIndexFile(name);
  table_->indexDefsValid_ = false;
}

void TIndexFiles::Delete(int pos) {
  // Must come before the erase, because the file to close is found by the name still in the list.
  if (table_->d4_) table_->closeIndexFile(names_.at(static_cast<size_t>(pos)));
  table_->indexDefsValid_ = false;
  names_.erase(names_.begin() + pos);
}

void TIndexFiles::Clear() {
  if (table_->d4_)
    for (const std::string& n : names_) table_->closeIndexFile(n);
  names_.clear();
  table_->indexDefsValid_ = false;
}

void TIndexFiles::assign(const std::vector<std::string>& names) {
  Clear();
  for (const std::string& n : names) Add(n);
}

// ---- index files ----------------------------------------------------------------------------

std::string TCB4Table::indexFilePath(const std::string& name) {
  // A file that is already open answers with the engine's own path. Otherwise a name containing a
  // slash is used as given, and a bare one is placed in the database's index folder or, without
  // that, beside the table.
  if (d4_ && !name.empty()) {
    if (Index4* i = d4index(d4_, name.c_str())) return i4fileName(i);
  }
  if (name.find('/') != std::string::npos) return name;
  std::string folder = GetDatabase()->indexFolder();
  if (!folder.empty()) folder += folder.back() == '/' ? "" : "/";
  else folder = folderOf(tablePath());
  // An empty name stands for the index named after the table itself.
  if (name.empty()) return folder + (d4_ ? d4alias(d4_) : fileOf(tablePath()));
  return folder + name;
}

// An empty name means the production index. A file not found under its full path is tried once
// more under the name as given.
Index4* TCB4Table::engineIndex(const std::string& name) {
  if (name.empty()) return d4index(d4_, nullptr);
  Index4* i = d4index(d4_, indexFilePath(name).c_str());
  return i ? i : d4index(d4_, name.c_str());
}

void TCB4Table::openIndexFile(const std::string& name) {
  if (name.empty()) return;
  if (!i4open(d4_, indexFilePath(name).c_str())) {
    reportPending();
    throw EDatabaseError(format("Cannot open index file %s", name.c_str()));
  }
}

void TCB4Table::closeIndexFile(const std::string& name) {
  if (!d4_) return;
  Index4* i = d4index(d4_, indexFilePath(name).c_str());
  if (!i) return;
  // The selected order is dropped first when it comes from this file, or tag_ would point into a
  // closed index.
  if (tag_ && t4index(tag_) == i) setIndexName("");
  check(i4close(i));
}

// ---- index definitions ----------------------------------------------------------------------

Data4* TCB4Table::openAlone(bool withIndexes) {
  // Opens the table for reading its index definitions while the dataset itself stays closed. The
  // caller hands the result to closeAlone.
  Code4* c4 = GetDatabase()->Handle();
  cb_ = c4;
  code4autoOpen(c4, withIndexes && (options_ & toUseProductionIndex) ? 1 : 0);
  code4readOnly(c4, readOnly_ ? 1 : 0);
  Data4* d = d4open(c4, tablePath().c_str());
  // Both settings belong to the engine handle of the whole database, so they go back before the
  // result is tested; otherwise a failed open would pass them on to the next table.
  code4autoOpen(c4, 1);
  code4readOnly(c4, 0);
  if (!d) {
    reportPending();
    throw EDatabaseError(format("Cannot open table %s", tablePath().c_str()));
  }
  return d;
}

// The handle and the fields built from it are cleared before closing, so the dataset looks closed
// again.
void TCB4Table::closeAlone(Data4* d) {
  d4_ = nullptr;
  fields_.clear();
  d4close(d);
}

const std::vector<TIndexDef>& TCB4Table::IndexDefs() {
  if (d4_) {
    updateIndexDefs();
    return indexDefs_;
  }
  Data4* d = openAlone(true);
  // The helpers below work through d4_, so it is lent to them for this while and taken back on
  // both ways out.
  d4_ = d;
  try {
    recWidth_ = d4recWidth(d);
    for (const std::string& f : indexFiles_.names()) openIndexFile(f);
    indexDefsValid_ = false;
    updateIndexDefs();
  } catch (...) {
    closeAlone(d);
    indexDefsValid_ = false;
    throw;
  }
  closeAlone(d);
  indexDefsValid_ = false;  // made for the table alone: made again once it is open
  return indexDefs_;
}

void TCB4Table::GetIndexNames(std::vector<std::string>& out) {
  out.clear();
  for (const TIndexDef& d : IndexDefs()) out.push_back(d.name);
}

void TCB4Table::updateIndexDefs() {
  if (indexDefsValid_) return;
  // analyseTag compares expressions with the table's fields, so these must exist first.
  if (fields_.empty()) buildFieldDefs();
  indexDefs_.clear();
  auto addFile = [&](Index4* idx, const std::string& source) {
    if (!idx) return;
    // The engine allocates the array and ends it with an entry without a name; it is released with
    // u4free once all tags are copied.
    TAG4INFO* info = i4tagInfo(idx);
    for (TAG4INFO* t = info; t && t->name; ++t) {
      TIndexDef d;
      d.name = t->name;
      d.source = source;
      analyseTag(t->expression, t->unique != 0, t->descending != 0, d);
      indexDefs_.push_back(d);
    }
    u4free(info);
  };
  if (options_ & toUseProductionIndex) {
    Index4* p = d4index(d4_, nullptr);
    // A production index is listed under its bare file name, a file from IndexFiles under the name
    // it was added with. engineIndex later finds the file again by this source.
    if (p) addFile(p, fileOf(i4fileName(p)));
  }
  for (const std::string& f : indexFiles_.names()) {
    Index4* i = d4index(d4_, indexFilePath(f).c_str());
    // The engine may know the file by its bare name only, so that is tried when the full path is
    // not found.
    if (!i) i = d4index(d4_, fileOf(indexFilePath(f)).c_str());
    addFile(i, f);
  }
  indexDefsValid_ = true;
}

// Takes a tag's expression apart into fields where it is built of recognised forms.
void TCB4Table::analyseTag(const std::string& expr, bool unique, bool descending, TIndexDef& def) {
  const bool recognise = (options_ & toRecognizeTagExpressions) != 0;
  std::vector<std::string> keys, ci, desc;
  bool isExpr = false;
  auto recognisePart = [&](std::string part, bool partMode) {
    // Blanks and control characters are dropped and letters raised, so "upper( name )" compares as
    // "UPPER(NAME)". The cast keeps bytes above 127, which would be negative in a signed char.
    std::string p;
    for (char c : part)
      if (static_cast<unsigned char>(c) > 32 || c == 0) p += c;
    p = upperAscii(p);
    for (auto& f : fields_) {
      const TFieldDef& d = f->def();
      const std::string n = upperAscii(d.name);
      auto is = [&](const std::string& form) { return p == form; };
      // A bare field name is accepted without toRecognizeTagExpressions, but only as the whole
      // expression. Within a '+' chain a bare name counts only for the text types handled below,
      // since adding two numbers yields their sum and not a compound key.
      if (!partMode && is(n)) return keys.push_back(d.name), true;
      if (!recognise) continue;
      if (is("ASCEND(" + n + ")")) return keys.push_back(d.name), true;
      if (is("DESCEND(" + n + ")")) return keys.push_back(d.name), desc.push_back(d.name), true;
      switch (d.xbType) {
        case 'C':
          if (is(n)) return keys.push_back(d.name), true;
          if (is("UPPER(" + n + ")")) return keys.push_back(d.name), ci.push_back(d.name), true;
          break;
        case 'D':
          if (is("DTOS(" + n + ")")) return keys.push_back(d.name), true;
          break;
        case 'F': case 'N':
          // Width and decimals must be the field's own: for AMT with width 8 and 2 decimals only
          // STR(AMT,8,2) counts as the field.
          if (is(format("STR(%s,%d,%d)", n.c_str(), d.width, d.decimals))) return keys.push_back(d.name), true;
          if (d.decimals == 0 && is(format("STR(%s,%d)", n.c_str(), d.width))) return keys.push_back(d.name), true;
          break;
        case 'L':
          if (is("IIF(" + n + ",'T','F')")) return keys.push_back(d.name), true;
          break;
        case 'W':
          if (is(n) || is("STR(" + n + ")")) return keys.push_back(d.name), true;
          if (is("UPPER(STR(" + n + "))")) return keys.push_back(d.name), ci.push_back(d.name), true;
          break;
        default: break;
      }
    }
    return false;
  };
  if (recognise && expr.find('+') != std::string::npos) {
    // Every part must be recognised. "UPPER(LAST)+DTOS(BORN)" gives the fields LAST;BORN with LAST
    // ignoring case; a single unknown part makes the whole tag an expression.
    for (const std::string& part : split(expr, '+'))
      if (!recognisePart(part, true)) {
        isExpr = true;
        break;
      }
  } else {
    isExpr = !recognisePart(expr, false);
  }
  def.options = 0;
  if (isExpr) {
    def.options = ixExpression;
    // An expression tag carries its source text in place of field names, and fields already
    // recognised are dropped.
    def.fields = expr;
    def.descFields.clear();
    def.caseInsFields.clear();
  } else {
    def.fields = join(keys);
    def.caseInsFields = join(ci);
    if (!ci.empty()) def.options |= ixCaseInsensitive;
  }
  if (unique) def.options |= ixUnique;
  if (descending) {
    def.options |= ixDescending;
    if (!isExpr) {
      std::vector<std::string> d;
      for (const std::string& k : keys)
        if (desc.empty() || std::find(desc.begin(), desc.end(), k) == desc.end()) d.push_back(k);
      def.descFields = join(d);
    }
  } else if (!isExpr) {
    def.descFields = join(desc);
  }
}

std::vector<TField*> TCB4Table::fieldList(const std::string& names) {
  std::vector<TField*> out;
  if (names.empty()) return out;
  for (const std::string& n : split(names, ';')) out.push_back(&FieldByName(n));
  return out;
}

// Finds the first tag whose leading fields are the given ones in order; further fields behind them
// do no harm. The pointer leads into indexDefs_ and is valid until the definitions are made again.
const TIndexDef* TCB4Table::defForFields(const std::vector<TField*>& fields, bool caseIns, bool exactCase) {
  updateIndexDefs();
  for (const TIndexDef& d : indexDefs_) {
    if (d.options & ixExpression) continue;
    bool ci = (d.options & ixCaseInsensitive) != 0;
    // With exactCase the tag must treat case just as asked. Without it, a tag that ignores case
    // also serves a search where case was not asked for.
    if (exactCase ? ci != caseIns : (caseIns && !ci)) continue;
    std::vector<std::string> keys = split(d.fields, ';');
    if (keys.size() < fields.size()) continue;
    bool match = true;
    for (size_t i = 0; i < fields.size() && match; ++i)
      match = !strcasecmp(keys[i].c_str(), fields[i]->FieldName().c_str());
    if (match) return &d;
  }
  return nullptr;
}

// ---- selecting the order --------------------------------------------------------------------

void TCB4Table::setIndexName(const std::string& name) { selectIndex(name, false); }
// Empty names switch byFields off, so this clears the order exactly as an empty index name does.
void TCB4Table::setIndexFieldNames(const std::string& names) { selectIndex(names, !names.empty()); }

void TCB4Table::selectIndex(const std::string& text, bool byFields) {
  // On a closed table the choice is only stored, without a check that such an index exists.
  if (!d4_ || state_ == dsInactive) {
    indexText_ = text;
    byFields_ = byFields;
    return;
  }
  checkBrowseMode();
  if (text == indexText_ && byFields == byFields_) return;
  std::string oldText = indexText_;
  bool oldBy = byFields_;
  // resolveIndex reads these members, so they change first and are put back if it throws.
  indexText_ = text;
  byFields_ = byFields;
  try {
    resolveIndex();
  } catch (...) {
    indexText_ = oldText;
    byFields_ = oldBy;
    throw;
  }
  applyMasterRange();
  if (!empty_) {
    // Stays on the same record, whose neighbours are different in the new order. An empty dataset
    // has none to keep and looks for a first record instead.
    goRecord(active_.recNo);
    resyncAfterChange();
    bof_ = eof_ = false;
  } else {
    First();
  }
}

// Finds the tag that indexText_ names and selects it; a failure leaves the order as it was.
void TCB4Table::resolveIndex() {
  Tag4* tag = nullptr;
  if (!indexText_.empty()) {
    updateIndexDefs();
    const TIndexDef* def = nullptr;
    if (byFields_) {
      def = defForFields(fieldList(indexText_), false, false);
      if (!def) throw EDatabaseError(format("No index for fields '%s'", indexText_.c_str()));
    } else {
      // The loop runs to the end, so among tags of the same name the last one is taken.
      for (const TIndexDef& d : indexDefs_)
        if (!strcasecmp(d.name.c_str(), indexText_.c_str())) def = &d;
      if (!def) throw EDatabaseError(format("Index does not exist. Index: %s", indexText_.c_str()));
    }
    Index4* idx = engineIndex(def->source);
    if (!idx) {
      reportPending();
      throw EDatabaseError(format("Index does not exist. Index: %s", indexText_.c_str()));
    }
    tag = i4tag(idx, def->name.c_str());
    if (!tag) {
      reportPending();
      throw EDatabaseError(format("Index does not exist. Index: %s", indexText_.c_str()));
    }
  }
  // The lookups that can refuse the index are done by now; from here on the old range and order
  // are given up.
  resetRange();
  if (!empty_ && state_ == dsBrowse && active_.recNo > 0) goRecord(active_.recNo);
  // A null tag selects the plain record order.
  d4tagSelect(d4_, tag);
  tag_ = tag;
  recWidth_ = d4recWidth(d4_);
  readSelectedTag();
}

// Derives everything that depends on the selected tag. The old key expressions are freed first,
// because they were parsed for the previous tag.
void TCB4Table::readSelectedTag() {
  indexFields_.clear();
  exprIndex_ = caseInsIndex_ = false;
  if (fullKey_) expr4free(fullKey_);
  fullKey_ = nullptr;
  fullKeyLen_ = 0;
  if (partKey_.expr) expr4free(partKey_.expr);
  partKey_ = KeyExpr{};
  if (!tag_) return;
  TIndexDef def;
  // Unique and descending are passed as false because only the fields and the case handling are
  // used here.
  analyseTag(t4exprSource(tag_), false, false, def);
  exprIndex_ = (def.options & ixExpression) != 0;
  if (!exprIndex_) {
    for (const std::string& n : split(def.fields, ';')) {
      TField* f = FindField(n);
      if (!f) {
        indexFields_.clear();
        // If one name cannot be resolved, the tag as a whole is treated as an expression and not
        // as a shorter key.
        exprIndex_ = true;
        break;
      }
      indexFields_.push_back(f);
    }
  }
  caseInsIndex_ = !exprIndex_ && (def.options & ixCaseInsensitive);
  fullKey_ = expr4parseLow(d4_, t4exprSource(tag_), tag_);
  // A full key that does not parse is tolerated: its length becomes 0 and the engine's error is
  // cleared.
  code4errorCode(cb_, 0);
  fullKeyLen_ = fullKey_ ? expr4lenCB(fullKey_) : 0;
}

// Gives the expression for the first n fields of the key, or the whole one when n is 0 or the tag
// is an expression. One result is cached, and a call with another n frees it, so the reference
// must not be kept across calls.
TCB4Table::KeyExpr& TCB4Table::keyExpression(int n) {
  if (!tag_) {
    if (partKey_.expr) expr4free(partKey_.expr);
    partKey_ = KeyExpr{};
    return partKey_;
  }
  std::string text = t4exprSource(tag_);
  if (!exprIndex_ && n > 0) {
    size_t pos = 0;
    int plus = 0;
    // Cuts before the n-th '+': for "A+B+C" and n = 2 this leaves "A+B". With fewer plus signs the
    // text stays whole.
    for (; pos < text.size(); ++pos)
      if (text[pos] == '+' && ++plus == n) break;
    if (pos < text.size()) text = text.substr(0, pos);
    size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
    text = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
  }
  if (partKey_.expr && partKey_.text == text) return partKey_;
  if (partKey_.expr) expr4free(partKey_.expr);
  partKey_ = KeyExpr{};
  partKey_.expr = expr4parseLow(d4_, text.c_str(), tag_);
  if (!partKey_.expr) {
    reportPending();
    throw EDatabaseError("Error in tag evaluation");
  }
  partKey_.text = text;
  partKey_.len = expr4lenCB(partKey_.expr);
  int t = expr4typeCB(partKey_.expr);
  partKey_.rawType = static_cast<char>(t);
  // Reduces the engine's type to the way a key is given: both character and date expressions count
  // as text, the three numeric forms as numbers. rawType keeps the distinction.
  partKey_.type = t == 'C' || t == 'D' ? 'C' : t == 'N' || t == 'd' || t == 'n' ? 'N' : static_cast<char>(t);
  return partKey_;
}

TField& TCB4Table::GetIndexField(int i) {
  if (i < 0 || i >= GetIndexFieldCount()) throw EDatabaseError("Field index out of range");
  return *indexFields_[static_cast<size_t>(i)];
}

bool TCB4Table::isIndexField(const TField& f) const {
  // An expression tag has no list of fields, so while a search key is being set every field may
  // contribute to it.
  if (state_ == dsSetKey && indexFields_.empty() && exprIndex_) return true;
  return std::find(indexFields_.begin(), indexFields_.end(), &f) != indexFields_.end();
}

}  // namespace cb4
