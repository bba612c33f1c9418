// Memory pools: fixed-size units handed out from blocks of `expand` units (the first block holds
// `start`). A freed unit goes onto the pool's free list and is handed out again, zeroed; the
// blocks are returned only by mem4release, which frees every unit of the pool at once.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/xbase/d4all.h"

struct MEM4 {
  Code4* codeBase = nullptr;
  unsigned unitSize = 0;
  int expand = 1;
  std::vector<char*> blocks;
  std::vector<void*> freeUnits;
};

namespace {
bool addBlock(MEM4* m, int units) {
  if (units < 1) units = 1;
  char* block = static_cast<char*>(std::calloc(static_cast<size_t>(units), m->unitSize));
  if (block == nullptr) return false;
  m->blocks.push_back(block);
  for (int i = units - 1; i >= 0; --i) m->freeUnits.push_back(block + static_cast<size_t>(i) * m->unitSize);
  return true;
}
}  // namespace

MEM4* mem4create(Code4* c4, int start, unsigned size, int expand, int /*isTemp*/) {
  if (size == 0) {
    if (c4 != nullptr) error4(c4, e4parm, 0);
    return nullptr;
  }
  auto* m = new MEM4;
  m->codeBase = c4;
  // units stay aligned for any member type the caller keeps in them
  m->unitSize = static_cast<unsigned>((size + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                                      alignof(std::max_align_t));
  m->expand = expand < 1 ? 1 : expand;
  if (start > 0 && !addBlock(m, start)) {
    delete m;
    if (c4 != nullptr) error4(c4, e4memory, 0);
    return nullptr;
  }
  return m;
}

void* mem4alloc(MEM4* m) {
  if (m == nullptr) return nullptr;
  if (m->freeUnits.empty() && !addBlock(m, m->expand)) {
    if (m->codeBase != nullptr) error4(m->codeBase, e4memory, 0);
    return nullptr;
  }
  void* p = m->freeUnits.back();
  m->freeUnits.pop_back();
  std::memset(p, 0, m->unitSize);
  return p;
}

void mem4free(MEM4* m, void* p) {
  if (m == nullptr || p == nullptr) return;
  m->freeUnits.push_back(p);
}

void mem4release(MEM4* m) {
  if (m == nullptr) return;
  for (char* b : m->blocks) std::free(b);
  delete m;
}
