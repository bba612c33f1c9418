// Engine lists: a circular chain of LINK4 nodes embedded at the start of the caller's records.
// Invariants: lastNode is nullptr exactly when nLink is 0; otherwise lastNode->n is the first
// node and following n from it visits every node once; p is the reverse of n.
#include "platform/xbase/d4all.h"

namespace {
void linkBetween(LINK4* item, LINK4* before, LINK4* after) {
  item->p = before;
  item->n = after;
  before->n = item;
  after->p = item;
}
}  // namespace

void l4add(LIST4* list, LINK4* item) {
  if (list == nullptr || item == nullptr) return;
  if (list->lastNode == nullptr) {
    item->n = item->p = item;
  } else {
    linkBetween(item, list->lastNode, list->lastNode->n);
  }
  list->lastNode = item;
  ++list->nLink;
}

void l4addAfter(LIST4* list, LINK4* anchor, LINK4* item) {
  if (list == nullptr || item == nullptr) return;
  if (anchor == nullptr || list->lastNode == nullptr) return l4add(list, item);
  linkBetween(item, anchor, anchor->n);
  if (anchor == list->lastNode) list->lastNode = item;
  ++list->nLink;
}

void l4addBefore(LIST4* list, LINK4* anchor, LINK4* item) {
  if (list == nullptr || item == nullptr) return;
  if (anchor == nullptr || list->lastNode == nullptr) return l4add(list, item);
  linkBetween(item, anchor->p, anchor);
  ++list->nLink;
}

void* l4first(const LIST4* list) {
  if (list == nullptr || list->lastNode == nullptr) return nullptr;
  return list->lastNode->n;
}

void* l4last(const LIST4* list) { return list == nullptr ? nullptr : list->lastNode; }

void* l4next(const LIST4* list, const void* link) {
  if (link == nullptr) return l4first(list);
  if (list == nullptr || link == list->lastNode) return nullptr;
  return static_cast<const LINK4*>(link)->n;
}

void* l4prev(const LIST4* list, const void* link) {
  if (link == nullptr) return l4last(list);
  if (list == nullptr || link == l4first(list)) return nullptr;
  return static_cast<const LINK4*>(link)->p;
}

void l4remove(LIST4* list, void* item) {
  if (list == nullptr || item == nullptr || list->lastNode == nullptr) return;
  auto* link = static_cast<LINK4*>(item);
  if (list->selected == link) list->selected = link->p == link ? nullptr : link->p;
  if (link->n == link) {
    list->lastNode = nullptr;
  } else {
    link->p->n = link->n;
    link->n->p = link->p;
    if (list->lastNode == link) list->lastNode = link->p;
  }
  link->n = link->p = nullptr;
  --list->nLink;
}

void* l4pop(LIST4* list) {
  void* last = l4last(list);
  if (last != nullptr) l4remove(list, last);
  return last;
}

int l4numNodes(const LIST4* list) { return list == nullptr ? 0 : list->nLink; }
