// Positional access to an engine list.
#pragma once

#include "platform/xbase/d4all.h"

// An engine list (its nodes begin with the two list links) that remembers the position reached
// last, so walking it in order costs one step per call.
struct LIST0 : LIST4 {
  int cachePos = -1;            // position of cacheNode, -1 none
  LINK4* cacheNode = nullptr;
  int cacheCount = 0;           // node count when the cache was set
  LINK4* cacheLast = nullptr;   // last node when the cache was set
};

// The n-th node (from 0); a position outside the list is an internal error and gives none.
void* l0seq(LIST0* list, int n);
