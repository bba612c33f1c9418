// Positional access to an engine list (see P0l0seq.h).
#include "P0l0seq.h"

#include <cstdlib>

#include "P0glob.h"
#include "P0msg.h"

void* l0seq(LIST0* list, int n) {
  if (!list || n < 0 || n >= list->nLink) {
    cur_file = "Source/P0l0seq";
    cur_line = 25;
    u0error(-999, "list->n_link <= item");
    return nullptr;
  }
  const int count = list->nLink;
  if (list->cachePos < 0 || list->cacheCount != count || list->cacheLast != list->lastNode) {
    list->cachePos = count - 1;
    list->cacheNode = list->lastNode;
    list->cacheCount = count;
    list->cacheLast = list->lastNode;
  }
  // start from whichever is nearest: the cached node, the last node or the first node
  int pos = list->cachePos;
  void* node = list->cacheNode;
  if (count - 1 - n < std::abs(n - pos)) {
    pos = count - 1;
    node = list->lastNode;
  }
  if (n < std::abs(n - pos)) {
    pos = 0;
    node = l4first(list);
  }
  for (; pos < n; ++pos) node = l4next(list, node);
  for (; pos > n; --pos) node = l4prev(list, node);
  list->cachePos = n;
  list->cacheNode = static_cast<LINK4*>(node);
  return node;
}
