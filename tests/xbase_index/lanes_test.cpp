// The lanes of platform/xbase/work4.h: every lane of every batch runs exactly once, lane 0 on the
// caller, helpers take their lanes, and batches stay whole when helpers sleep, when two threads
// start batches at once, and in a forked child.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/xbase/work4.h"

namespace {

struct Counts {
  std::vector<std::atomic<long>> ran = std::vector<std::atomic<long>>(xb_work::kMaxLanes);
  std::atomic<long> onHelper{0}, lane0Elsewhere{0};
};

// n batches; each lane counts itself and spins for a few microseconds
void batches(Counts* c, long n, std::chrono::microseconds pauseEvery = {}) {
  const std::thread::id caller = std::this_thread::get_id();
  for (long b = 0; b < n; ++b) {
    auto lane = [&](size_t k) {
      c->ran[k].fetch_add(1);
      if (std::this_thread::get_id() != caller) ++c->onHelper;
      if (k == 0 && std::this_thread::get_id() != caller) ++c->lane0Elsewhere;
      auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(2);
      while (std::chrono::steady_clock::now() < until) {}
    };
    xb_work::forLanes(lane);
    if (pauseEvery.count() && b % 50 == 49) std::this_thread::sleep_for(pauseEvery);
  }
}

TEST(Lanes, EveryLaneRunsOncePerBatch) {
  const unsigned lanes = xb_work::lanes();
  ASSERT_GE(lanes, 1u);
  ASSERT_LE(lanes, xb_work::kMaxLanes);
  Counts c;
  batches(&c, 20000);
  // some batches after the helpers went to sleep: they wake, or the caller runs their lanes
  batches(&c, 500, std::chrono::microseconds(3000));
  for (unsigned k = 0; k < lanes; ++k) EXPECT_EQ(c.ran[k].load(), 20500) << "lane " << k;
  for (unsigned k = lanes; k < xb_work::kMaxLanes; ++k) EXPECT_EQ(c.ran[k].load(), 0);
  EXPECT_EQ(c.lane0Elsewhere.load(), 0);
  if (lanes > 1 && std::thread::hardware_concurrency() > 2) {
    EXPECT_GT(c.onHelper.load(), 0);
  }
}

TEST(Lanes, TwoCallersAtOnceEachRunEveryLane) {
  Counts a, b;
  std::thread other([&] { batches(&b, 5000); });
  batches(&a, 5000);
  other.join();
  for (unsigned k = 0; k < xb_work::lanes(); ++k) {
    EXPECT_EQ(a.ran[k].load(), 5000);
    EXPECT_EQ(b.ran[k].load(), 5000);
  }
}

TEST(Lanes, ForkedChildRunsEveryLane) {
  Counts before;
  batches(&before, 100);  // the parent's helpers exist
  pid_t pid = fork();
  if (pid == 0) {
    Counts c;
    batches(&c, 2000);
    for (unsigned k = 0; k < xb_work::lanes(); ++k)
      if (c.ran[k].load() != 2000) _exit(1);
    _exit(0);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
