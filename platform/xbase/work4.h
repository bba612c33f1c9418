// A few helper threads that share short pieces of work with the calling thread: one change of a
// record touches every tag of its table, and the tags are separate trees that can be brought up
// to date side by side.
//
// The work of a batch is split into lanes, one for the caller and one for each helper. forLanes
// runs job(k) once for every lane k and returns when all have run: lane 0 on the calling thread,
// lane k on helper k when it comes in time; the caller runs every lane not yet begun once its own
// is done. A piece of work kept in the same lane from batch to batch stays in one core's caches.
// Helpers wait a little while for the next batch (a run of record changes keeps them busy) and
// then sleep. A batch started while another runs, or in the child of a fork, runs every lane on
// the calling thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <type_traits>

namespace xb_work {

// a reference to a callable void(size_t), valid while the call that takes it lasts
class Job {
 public:
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Job>>>
  Job(F& f) : obj_(&f), call_([](void* o, size_t i) { (*static_cast<F*>(o))(i); }) {}
  void operator()(size_t i) const { call_(obj_, i); }

 private:
  void* obj_;
  void (*call_)(void*, size_t);
};

// a spinning thread's pause between two looks at a shared word
inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// A lock for a few instructions' worth of work shared by the threads of one batch: a waiter spins
// (a sleeping one would cost more than the work it waits for).
class SpinLock {
 public:
  void lock() {
    while (held_.exchange(true, std::memory_order_acquire))
      while (held_.load(std::memory_order_relaxed)) relax();
  }
  void unlock() { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

constexpr unsigned kMaxLanes = 8;

// 1 + the helpers there are, at most kMaxLanes (1: every batch runs on the caller)
unsigned lanes();
void forLanes(Job job);

}  // namespace xb_work
