// Results leave the pool in input order whatever the workers' timing, never more than the window
// is in flight, and a consumer that stops stops the work.
#include "scan/ordered_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>

namespace quillstrand {
namespace {

TEST(OrderedPool, DeliversInInputOrderWithinTheWindow) {
  for (const unsigned jobs : {1u, 3u, 8u}) {
    SCOPED_TRACE(jobs);
    constexpr std::size_t WINDOW = 8;
    std::atomic<int> submitted{0};
    std::vector<int> delivered;
    int most_in_flight = 0;
    {
      OrderedPool<int, int> pool(
          jobs, WINDOW,
          [](int&& item) {
            // Uneven work: later items often finish first.
            thread_local std::minstd_rand random(std::random_device{}());
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
            return item * 2;
          },
          [&](int&& out, bool) {
            most_in_flight = std::max(most_in_flight, submitted.load() - static_cast<int>(delivered.size()));
            delivered.push_back(out);
            return true;
          });
      for (int i = 0; i < 400; ++i) {
        ASSERT_TRUE(pool.submit(int(i)));
        submitted.store(i + 1);
      }
      pool.finish();
    }
    ASSERT_EQ(delivered.size(), 400u);
    for (int i = 0; i < 400; ++i) ASSERT_EQ(delivered[static_cast<std::size_t>(i)], 2 * i);
    EXPECT_LE(most_in_flight, static_cast<int>(WINDOW));
  }
}

TEST(OrderedPool, AConsumerThatStopsEndsTheWork) {
  std::atomic<int> worked{0};
  std::vector<int> delivered;
  OrderedPool<int, int> pool(
      2, 4, [&](int&& item) { ++worked; return item; },
      [&](int&& out, bool) {
        delivered.push_back(out);
        return out < 9;
      });
  int accepted = 0;
  for (int i = 0; i < 1000 && pool.submit(int(i)); ++i) ++accepted;
  pool.finish();
  EXPECT_EQ(delivered, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_LT(accepted, 1000);
  EXPECT_LT(worked.load(), 20);
}

}  // namespace
}  // namespace quillstrand
