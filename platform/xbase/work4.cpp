// The helper threads of forLanes (work4.h).
//
// One word (state) says which batch runs: its number times two, plus one while it is open. The
// caller writes the batch (job) while the batch is closed, opens it, runs lanes, closes it, and
// then waits until no helper is inside. A helper marks itself inside, and only then checks that
// the batch it saw is still the open one: either the caller sees it inside, or it sees the batch
// closed and runs nothing. A lane is run by whoever first puts the batch's number in its claim.
// Each helper's mark and claim have a cache line of their own: at the start of a batch the
// helpers then wait for no other helper, only for the word that opened it.
#include "platform/xbase/work4.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace xb_work {
namespace {

constexpr unsigned kMaxHelpers = kMaxLanes - 1;
// how long a helper looks for the next batch before it sleeps: about the gap between two tag
// changes of one append or one re-index (the batches that follow each other at once); between
// record changes, which wait for the disk, a helper sleeps and leaves the cores to other users
constexpr auto kLinger = std::chrono::microseconds(20);

struct alignas(64) Lane {
  std::atomic<uint32_t> claim{0};  // the number of the last batch whose lane this ran in
  std::atomic<bool> inside{false};
};

struct Pool {
  std::atomic<uint32_t> state{0};
  std::atomic<unsigned> sleepers{0};
  std::atomic<bool> busy{false};  // a batch runs (another caller meanwhile runs alone)
  const Job* job = nullptr;  // written only while the batch is closed and no helper is inside
  unsigned count = 0;        // helpers
  Lane lane[kMaxLanes];

  void run(unsigned k, uint32_t batch) {
    if (lane[k].claim.load(std::memory_order_relaxed) != batch && lane[k].claim.exchange(batch) != batch) (*job)(k);
  }

  void helper(unsigned k) {
    uint32_t seen = state.load() >> 1;
    for (;;) {
      uint32_t s = state.load();
      if ((s >> 1) == seen) {
        auto since = std::chrono::steady_clock::now();
        for (unsigned spins = 1; (s = state.load(std::memory_order_relaxed)) >> 1 == seen; ++spins) {
          if (spins % 256 || std::chrono::steady_clock::now() - since < kLinger) {
            relax();
            continue;
          }
          sleepers.fetch_add(1);
          state.wait(s);
          sleepers.fetch_sub(1);
          since = std::chrono::steady_clock::now();
        }
        continue;
      }
      seen = s >> 1;
      if (!(s & 1)) continue;
      Lane& mine = lane[k];
      mine.inside.store(true);
      if (state.load() == s) run(k, seen);
      mine.inside.store(false);
    }
  }
};

std::atomic<Pool*> thePool{nullptr};
SpinLock making;                     // held by the thread that starts the helpers
std::atomic<bool> noHelpers{false};  // one core: every batch runs on its caller

// a forked child has none of the parent's threads: it starts its own when it needs them
void forgetInChild() {
  thePool.store(nullptr);
  making.unlock();  // a parent's thread may have held it at the fork
}

Pool* pool() {
  Pool* p = thePool.load(std::memory_order_acquire);
  if (p || noHelpers.load(std::memory_order_relaxed)) return p;
  making.lock();  // another thread may be starting them
  p = thePool.load();
  if (!p && !noHelpers.load()) {
    static const bool once = (pthread_atfork(nullptr, nullptr, forgetInChild), true);
    (void)once;
    const unsigned hw = std::thread::hardware_concurrency();
    const unsigned count = std::min(kMaxHelpers, hw > 1 ? hw - 1 : 0u);
    if (count == 0) {
      noHelpers.store(true);
    } else {
      p = new Pool;  // lives as long as the process: helpers may still look at it while it exits
      p->count = count;
      for (unsigned k = 1; k <= count; ++k) std::thread([p, k] { p->helper(k); }).detach();
      thePool.store(p, std::memory_order_release);
    }
  }
  making.unlock();
  return p;
}

}  // namespace

unsigned lanes() {
  Pool* p = pool();
  return p ? 1 + p->count : 1;
}

void forLanes(Job job) {
  Pool* p = pool();
  if (!p || p->busy.exchange(true)) {
    for (unsigned k = 0, n = p ? 1 + p->count : 1; k < n; ++k) job(k);  // as many lanes as lanes() says
    return;
  }
  p->job = &job;
  const uint32_t batch = ((p->state.load() >> 1) + 1) & 0x7FFFFFFF;  // as a helper reads it back
  const uint32_t open = batch << 1 | 1;
  p->state.store(open);
  if (p->sleepers.load()) p->state.notify_all();
  for (unsigned k = 0; k <= p->count; ++k) p->run(k, batch);
  p->state.store(open & ~1u);
  for (unsigned k = 1; k <= p->count; ++k)
    while (p->lane[k].inside.load()) relax();
  p->busy.store(false);
}

}  // namespace xb_work
