// Relations: a tree of Relate4 nodes, the top one holding the master table, each slave holding
// its table, the tag it is sought in and the master expression that gives the key. The tree
// owns its nodes and their expressions; the tables belong to the engine instance.
#include <vector>

#include "platform/xbase/engine.h"

struct Relate4 {
  Data4* data = nullptr;
  Tag4* tag = nullptr;
  Expr4* masterExpr = nullptr;
  Relate4* master = nullptr;
  std::vector<Relate4*> slaves;
};

namespace {

Relate4* top(Relate4* r) {
  while (r->master != nullptr) r = r->master;
  return r;
}

void collect(Relate4* r, std::vector<Relate4*>* out) {
  out->push_back(r);
  for (Relate4* s : r->slaves) collect(s, out);
}

}  // namespace

Relate4* relate4init(Data4* master) {
  if (master == nullptr) return nullptr;
  auto* r = new Relate4;
  r->data = master;
  return r;
}

Relate4* relate4createSlave(Relate4* master, Data4* slave, const char* masterExpr, Tag4* slaveTag) {
  if (master == nullptr || slave == nullptr || masterExpr == nullptr || slaveTag == nullptr) {
    if (master != nullptr && master->data != nullptr) error4(master->data->codeBase, e4parmNull, 0);
    return nullptr;
  }
  Expr4* e = expr4parse(master->data, masterExpr);
  if (e == nullptr) return nullptr;
  auto* r = new Relate4;
  r->data = slave;
  r->tag = slaveTag;
  r->masterExpr = e;
  r->master = master;
  master->slaves.push_back(r);
  return r;
}

int relate4doOne(Relate4* r) {
  if (r == nullptr || r->master == nullptr) return e4parm;
  Data4* m = r->master->data;
  Data4* s = r->data;
  d4tagSelect(s, r->tag);
  if (d4eof(m) || d4bof(m) || d4recNo(m) < 1) {
    int rc = d4goEof(s);
    return rc < 0 ? rc : r4eof;
  }
  int rc;
  int type = expr4type(r->masterExpr);
  if (type == r4num || type == r4date) {
    rc = d4seekDouble(s, expr4double(r->masterExpr));
  } else {
    char* key = nullptr;
    int len = expr4vary(r->masterExpr, &key);
    if (len < 0) return len;
    rc = d4seekN(s, key, len);
  }
  if (rc < 0) return rc;
  if (rc == r4success) return r4success;
  rc = d4goEof(s);
  return rc < 0 ? rc : r4eof;
}

int relate4doAll(Relate4* r) {
  if (r == nullptr) return e4parmNull;
  std::vector<Relate4*> walk;
  collect(r, &walk);
  for (Relate4* x : walk) {
    if (x->master == nullptr) continue;
    int rc = relate4doOne(x);
    if (rc < 0) return rc;
  }
  return 0;
}

Relate4* relate4next(Relate4* r) {
  if (r == nullptr) return nullptr;
  if (!r->slaves.empty()) return r->slaves.front();
  // the next sibling of r or of the nearest master that has one
  for (Relate4* child = r; child->master != nullptr; child = child->master) {
    std::vector<Relate4*>& sibs = child->master->slaves;
    for (size_t i = 0; i + 1 < sibs.size(); ++i)
      if (sibs[i] == child) return sibs[i + 1];
  }
  return nullptr;
}

Relate4* relate4master(Relate4* r) { return r == nullptr ? nullptr : r->master; }
Data4* relate4data(Relate4* r) { return r == nullptr ? nullptr : r->data; }
Tag4* relate4dataTag(Relate4* r) { return r == nullptr ? nullptr : r->tag; }
Expr4* relate4masterExpr(Relate4* r) { return r == nullptr ? nullptr : r->masterExpr; }

int relate4free(Relate4* r, int closeFiles) {
  if (r == nullptr) return 0;
  std::vector<Relate4*> walk;
  collect(top(r), &walk);
  std::vector<Data4*> tables;
  for (Relate4* x : walk) {
    expr4free(x->masterExpr);
    bool seen = false;
    for (Data4* t : tables) seen = seen || t == x->data;
    if (!seen && x->data != nullptr) tables.push_back(x->data);
  }
  for (Relate4* x : walk) delete x;
  int result = 0;
  if (closeFiles)  // after every expression that reads them is gone; a table in two places once
    for (Data4* t : tables) {
      int rc = d4close(t);
      if (rc < 0 && result == 0) result = rc;
    }
  return result;
}
