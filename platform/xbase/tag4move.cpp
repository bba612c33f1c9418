// Positioning in the order of the selected tag: seek, top, bottom, skip, position; tag
// selection and the tag descriptors.
//
// Order of a tag (one sentence): keys as unsigned bytes, ascending with equal keys in the order
// the records were added (record number ascending); a descending tag the same read from the end
// (keys descending, equal keys by falling record number), as other engines store and read it.
// So "logical next" is the tree's previous entry there.
//
// The tag remembers where the current record stands in it (Tag4::pos). That place is used only
// while nothing moved under it: the same record, no change through this tag (mods) and no
// dropped cache (epoch). Otherwise the current record's key is sought again; a record that is
// not in the tag (filtered out, or just changed) stands between the entries around its key.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/xbase/index4.h"
#include "platform/xbase/table4.h"

using namespace xb_index;
using xb_cdx::Node;
using xb_cdx::Pos;

namespace {

Code4* codeOf(Data4* d4) { return d4->codeBase; }

int badTag(Tag4* t) {
  return error4describe(t->index->data->codeBase, e4index, 0, "index file damaged (re-index rebuilds it)",
                        t->index->path.c_str(), t->name.c_str());
}

// storage steps in the tag's logical direction
int stepLogical(Tag4* t, Pos* p, bool forward) {
  return forward != t->hdr.descending ? t->tree.next(p) : t->tree.prev(p);
}
int endLogical(Tag4* t, Pos* p, bool first) {
  return first != t->hdr.descending ? t->tree.first(p) : t->tree.last(p);
}

uint32_t recAt(Tag4* t, const Pos& p) {
  Node* n = t->tree.leafAt(p);
  return n && p.i < n->n() ? n->recs[p.i] : 0;
}

// makes rec current and remembers it as the tag's place
int land(Data4* d4, Tag4* t, const Pos& p, uint32_t rec) {
  int rc = d4go(d4, static_cast<long>(rec));
  if (rc != 0) return rc < 0 ? rc : error4describe(codeOf(d4), e4index, rec, "index refers to a record the table lacks",
                                                     t->index->path.c_str(), t->name.c_str());
  t->pos = p;
  t->posRec = static_cast<long>(rec);
  t->posMods = t->mods;
  t->posEpoch = t->index->epoch;
  return 0;
}

int toEof(Data4* d4) {
  int rc = d4goEof(d4);
  return rc < 0 ? rc : r4eof;
}

// The place of the current record: *exact when its entry is there; otherwise p is the first
// entry after it in storage order (rc 1: none after it).
int placeCurrent(Data4* d4, Tag4* t, Pos* p, bool* exact) {
  if (t->posRec == d4->recNum && t->posMods == t->mods && t->posEpoch == t->index->epoch && t->pos.leaf) {
    Node* n = t->tree.leafAt(t->pos);
    if (n && t->pos.i < n->n() && n->recs[t->pos.i] == static_cast<uint32_t>(d4->recNum)) {
      *p = t->pos;
      *exact = true;
      return 0;
    }
  }
  std::string key;
  int in = evaluate(t, d4->record.data(), &key);
  if (in < 0) return in;
  if (in == 0) {
    // not in the tag: place it by its key as if it were
    int r = evaluate(t, d4->record.data(), &key, false);
    if (r < 0) return r;
  }
  uint32_t rec = static_cast<uint32_t>(d4->recNum);
  int rc = t->tree.lowerBound(reinterpret_cast<const uint8_t*>(key.data()), t->keyLen, rec, true, p);
  if (rc < 0) return rc;
  *exact = rc == 0 && recAt(t, *p) == rec &&
           std::memcmp(t->tree.leafAt(*p)->key(p->i), key.data(), t->keyLen) == 0;
  return rc;
}

Tag4* seekTag(Data4* d4) {
  if (d4->selected) return d4->selected;
  return d4tagDefault(d4);
}

int flushCurrent(Data4* d4) { return xb4::flushRecord(d4); }

// Runs read (the tree's part of a move: it reads the tree and sets what it found, afresh on each
// run) without the index lock where the cached pages allow it (C7 in index4.h), else, or when it
// needed a page not cached, under the lock. Gives read's result, or the lock's error.
template <class Read>
int readTree(Index4* i4, Read read) {
  int rc = beginPeek(i4);
  if (rc == 1) {
    rc = read();
    if (endPeek(i4)) return rc;
    rc = beginRead(i4);
  }
  if (rc < 0) return rc;
  rc = read();
  endRead(i4);
  return rc;
}

// seeks the first entry (in tag order) whose first len key bytes are not before key
int seekBytes(Data4* d4, Tag4* t, const uint8_t* key, unsigned len) {
  int rc = flushCurrent(d4);
  if (rc < 0) return rc;
  if (t->bad) return badTag(t);
  if (len > t->keyLen) len = t->keyLen;
  Pos p;
  uint32_t rec = 0;
  bool match = false;
  rc = readTree(t->index, [&] {
    p = Pos();
    rec = 0;
    match = false;
    int r;
    if (!t->hdr.descending) {
      r = t->tree.seek(key, len, &p, &rec, &match);
    } else {
      // descending: the last stored entry whose prefix is not above the key
      r = t->tree.upperBound(key, len, &p);
      if (r == 0) r = t->tree.prev(&p);
      else if (r == 1) r = t->tree.last(&p);
      if (r == 0) r = t->tree.entryAt(p, key, len, &rec, &match);
    }
    if (r == 0) xb4::prefetchRecord(d4, rec);  // on its way while the rest of the seek runs
    return r;
  });
  if (rc < 0) return rc < -1 ? rc : e4index;
  if (rc == 1) return toEof(d4);
  rc = land(d4, t, p, rec);
  if (rc < 0) return rc;
  return match ? r4success : r4after;
}

int seekText(Data4* d4, const char* key, unsigned len) {
  Tag4* t = seekTag(d4);
  if (!t) return error4describe(codeOf(d4), e4index, 0, "seek without a tag", d4->path.c_str(), nullptr);
  if (!t->numeric) return seekBytes(d4, t, reinterpret_cast<const uint8_t*>(key), len);
  std::string text(key, len);
  double v;
  if (t->exprType == 'D') {
    while (text.size() < 8) text += ' ';
    v = static_cast<double>(date4long(text.c_str()));
  } else {
    v = std::strtod(text.c_str(), nullptr);
  }
  uint8_t k[8];
  xb_cdx::encodeDouble(v, k);
  return seekBytes(d4, t, k, 8);
}

}  // namespace

int d4seek(Data4* d4, const char* key) {
  if (!d4 || !key) return e4parmNull;
  return seekText(d4, key, static_cast<unsigned>(std::strlen(key)));
}

int d4seekN(Data4* d4, const char* key, int len) {
  if (!d4 || !key || len < 0) return e4parmNull;
  return seekText(d4, key, static_cast<unsigned>(len));
}

int d4seekDouble(Data4* d4, double key) {
  if (!d4) return e4parmNull;
  Tag4* t = seekTag(d4);
  if (!t) return error4describe(codeOf(d4), e4index, 0, "seek without a tag", d4->path.c_str(), nullptr);
  if (!t->numeric) return error4describe(codeOf(d4), e4seek, 0, "number sought in a character tag", t->name.c_str(), nullptr);
  uint8_t k[8];
  xb_cdx::encodeDouble(key, k);
  return seekBytes(d4, t, k, 8);
}

int d4seekNext(Data4* d4, const char* key) {
  if (!d4 || !key) return e4parmNull;
  Tag4* t = seekTag(d4);
  if (!t) return error4describe(codeOf(d4), e4index, 0, "seek without a tag", d4->path.c_str(), nullptr);
  unsigned len = static_cast<unsigned>(std::strlen(key));
  if (t->numeric || d4->atEof || d4->recNum < 1) return d4seek(d4, key);
  std::string cur;
  int in = evaluate(t, d4->record.data(), &cur);
  if (in < 0) return in;
  if (len > t->keyLen) len = t->keyLen;
  if (in == 0 || std::memcmp(cur.data(), key, len) != 0) return d4seek(d4, key);
  int rc = d4skip(d4, 1);
  if (rc < 0) return rc;
  if (rc == r4eof || d4->atEof) return r4eof;
  in = evaluate(t, d4->record.data(), &cur);
  if (in < 0) return in;
  return std::memcmp(cur.data(), key, len) == 0 ? r4success : r4after;
}

namespace xb_index {

namespace {
// the first (first true) or last entry of the selected tag in its own order
int toEnd(Data4* d4, bool first) {
  Tag4* t = d4->selected;
  if (t->bad) return badTag(t);
  Pos p;
  uint32_t rec = 0;
  int rc = readTree(t->index, [&] {
    int r = endLogical(t, &p, first);
    rec = r == 0 ? recAt(t, p) : 0;
    return r;
  });
  if (rc < 0) return rc < -1 ? rc : e4index;
  if (rc == 1) {
    toEof(d4);
    d4->atBof = true;
    return r4eof;
  }
  return land(d4, t, p, rec);
}
}  // namespace

int top(Data4* d4) { return toEnd(d4, true); }
int bottom(Data4* d4) { return toEnd(d4, false); }

int skip(Data4* d4, long n) {
  Tag4* t = d4->selected;
  if (n == 0) return 0;
  if (t->bad) return badTag(t);
  const bool forward = n > 0;
  const bool eof = d4->atEof || d4->recNum < 1 || d4->recNum > static_cast<long>(xb4::T(d4)->hdr.count);
  if (eof && forward) return toEof(d4);
  Pos p;
  bool atEnd = false;  // ran off the tag in the direction of the move
  uint32_t rec = 0;
  int rc = readTree(t->index, [&] {
    unsigned long steps = static_cast<unsigned long>(forward ? n : -n);
    p = Pos();
    atEnd = false;
    rec = 0;
    int r;
    if (eof) {
      r = endLogical(t, &p, false);
      if (r == 1) atEnd = true;
      --steps;
    } else {
      bool exact = false;
      r = placeCurrent(d4, t, &p, &exact);
      if (r == 0 && !exact) {
        // p is the first entry after the record in storage order
        const bool storageForward = forward != t->hdr.descending;
        if (storageForward) --steps;  // p itself is the first step
      } else if (r == 1) {
        // nothing after it in storage: stepping backwards in storage starts from the last entry
        const bool storageForward = forward != t->hdr.descending;
        if (storageForward) atEnd = true;
        else {
          r = t->tree.last(&p);
          if (r == 1) atEnd = true;
          --steps;
        }
      }
    }
    while (r == 0 && !atEnd && steps > 0) {
      r = stepLogical(t, &p, forward);
      if (r == 1) atEnd = true;
      --steps;
    }
    rec = r == 0 && !atEnd ? recAt(t, p) : 0;
    if (rec) {
      // a walk reads the records of the entries ahead next: start fetching one of them now
      constexpr unsigned kAhead = 6;
      const Node* leaf = t->tree.leafAt(p);
      const bool storageForward = forward != t->hdr.descending;
      if (leaf && storageForward && p.i + kAhead < leaf->n()) xb4::prefetchRecord(d4, leaf->recs[p.i + kAhead]);
      if (leaf && !storageForward && p.i >= kAhead) xb4::prefetchRecord(d4, leaf->recs[p.i - kAhead]);
    }
    if (atEnd && !forward) {
      // before the first entry: the first record, with the beginning-of-file mark
      r = endLogical(t, &p, true);
      rec = r == 0 ? recAt(t, p) : 0;
    }
    return r;
  });
  if (rc < 0) return rc < -1 ? rc : e4index;
  if (atEnd && forward) return toEof(d4);
  if (rc == 1) {
    toEof(d4);
    d4->atBof = true;
    return r4bof;
  }
  rc = land(d4, t, p, rec);
  if (rc < 0) return rc;
  if (atEnd) {
    d4->atBof = true;
    return r4bof;
  }
  return 0;
}

double position(Data4* d4) {
  Tag4* t = d4->selected;
  if (t->bad) return 0.0;
  if (d4->atEof) return 1.0;
  if (d4->recNum < 1) return 0.0;
  double f = 1.0;
  int rc = readTree(t->index, [&] {
    Pos p;
    bool exact = false;
    f = 1.0;
    int r = placeCurrent(d4, t, &p, &exact);
    if (r == 0 && t->tree.fraction(p, &f) < 0) {
      f = 0.0;
      return -1;
    }
    return r < 0 ? -1 : r;  // only a lock that failed gives 0 below
  });
  if (rc < -1) return 0.0;
  return t->hdr.descending ? 1.0 - f : f;
}

int positionSet(Data4* d4, double pos) {
  Tag4* t = d4->selected;
  if (t->bad) return badTag(t);
  if (pos > 1.0) return toEof(d4);
  Pos p;
  uint32_t rec = 0;
  int rc = readTree(t->index, [&] {
    int r = t->tree.atFraction(t->hdr.descending ? 1.0 - pos : pos, &p);
    rec = r == 0 ? recAt(t, p) : 0;
    return r;
  });
  if (rc < 0) return rc < -1 ? rc : e4index;
  if (rc == 1) return toEof(d4);
  return land(d4, t, p, rec);
}

}  // namespace xb_index

// ---- tags ---------------------------------------------------------------------------------------

Tag4* d4tag(Data4* d4, const char* name) {
  if (!d4 || !name) return nullptr;
  std::string n = name;
  while (!n.empty() && n.back() == ' ') n.pop_back();
  for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (Index4* i4 : d4->indexes)
    for (auto& t : i4->tags)
      if (t->name == n) return t.get();
  if (codeOf(d4)->errTagName) error4describe(codeOf(d4), e4tagName, 0, "tag not found", name, d4->path.c_str());
  return nullptr;
}

Tag4* d4tagDefault(Data4* d4) {
  if (!d4) return nullptr;
  if (d4->selected) return d4->selected;
  for (Index4* i4 : d4->indexes)
    if (i4->production && !i4->tags.empty()) return i4->tags.front().get();
  for (Index4* i4 : d4->indexes)
    if (!i4->tags.empty()) return i4->tags.front().get();
  return nullptr;
}

Tag4* d4tagNext(Data4* d4, Tag4* tag) {
  if (!d4) return nullptr;
  bool take = tag == nullptr;
  for (Index4* i4 : d4->indexes)
    for (auto& t : i4->tags) {
      if (take) return t.get();
      if (t.get() == tag) take = true;
    }
  return nullptr;
}

Tag4* d4tagPrev(Data4* d4, Tag4* tag) {
  if (!d4) return nullptr;
  Tag4* prev = nullptr;
  for (Index4* i4 : d4->indexes)
    for (auto& t : i4->tags) {
      if (t.get() == tag) return prev;
      prev = t.get();
    }
  return tag ? nullptr : prev;
}

void d4tagSelect(Data4* d4, Tag4* tag) {
  if (d4) d4->selected = tag;
}

Tag4* d4tagSelected(Data4* d4) { return d4 ? d4->selected : nullptr; }

int d4numTags(Data4* d4) {
  int n = 0;
  if (d4)
    for (Index4* i4 : d4->indexes) n += static_cast<int>(i4->tags.size());
  return n;
}

const char* t4alias(Tag4* t4) { return t4 ? t4->name.c_str() : ""; }
Expr4* t4expr(Tag4* t4) { return t4 ? t4->expr : nullptr; }
Expr4* t4filterExpr(Tag4* t4) { return t4 ? t4->filter : nullptr; }
const char* t4exprSource(Tag4* t4) { return t4 ? t4->exprSource.c_str() : ""; }
const char* t4filterSource(Tag4* t4) { return t4 ? t4->filterSource.c_str() : ""; }
int t4unique(Tag4* t4) { return t4 ? t4->unique : 0; }
int t4descending(Tag4* t4) { return t4 && t4->hdr.descending ? r4descending : 0; }
int t4keyLen(Tag4* t4) { return t4 ? static_cast<int>(t4->keyLen) : 0; }
Index4* t4index(Tag4* t4) { return t4 ? t4->index : nullptr; }

const char* t4keyCurrent(Tag4* t4) {
  if (!t4) return "";
  Data4* d4 = t4->index->data;
  int rc = evaluate(t4, d4->record.data(), &t4->scratch, false);  // whatever the filter says
  if (rc < 0) t4->scratch.assign(t4->keyLen, ' ');
  return t4->scratch.c_str();
}
