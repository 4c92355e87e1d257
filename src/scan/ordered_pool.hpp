#pragma once
// Work spread over a fixed number of threads, results handed on in the order the items came in.
// At most `window` items are in flight between `submit` and delivery, so memory stays bounded
// whatever the number of items, and a slow consumer slows the producer down instead of piling up
// results. Delivery runs on the worker that completes the next result in order, one at a time.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace quillstrand {

template <class In, class Out>
class OrderedPool {
 public:
  using Work = std::function<Out(In&&)>;
  // Receives each result, and whether the one after it is ready too (a consumer that buffers
  // writes out when it is not). Returns false to stop: nothing more is worked on or delivered.
  using Deliver = std::function<bool(Out&& out, bool more_ready)>;

  OrderedPool(unsigned jobs, std::size_t window, Work work, Deliver deliver)
      : work_(std::move(work)), deliver_(std::move(deliver)), ring_(window) {
    for (unsigned i = 0; i < jobs; ++i) threads_.emplace_back([this] { run(); });
  }
  ~OrderedPool() { finish(); }
  OrderedPool(const OrderedPool&) = delete;
  OrderedPool& operator=(const OrderedPool&) = delete;

  // Blocks while the window is full. False once stopped.
  bool submit(In&& item) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return stopped_ || submitted_ - delivered_ < ring_.size(); });
    if (stopped_) return false;
    queue_.emplace_back(submitted_++, std::move(item));
    has_work_.notify_one();
    return true;
  }

  // No more items: waits until every one is delivered (or the pool stopped), then joins.
  void finish() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    has_work_.notify_all();
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }

  bool stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      has_work_.wait(lock, [&] { return stopped_ || closing_ || !queue_.empty(); });
      if (stopped_ || queue_.empty()) return;
      auto [seq, item] = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      Out out = work_(std::move(item));
      lock.lock();
      ring_[seq % ring_.size()] = std::move(out);
      if (!delivering_) deliver_ready(lock);
    }
  }

  // Hands on every result that is next in order; the lock is released while delivering.
  void deliver_ready(std::unique_lock<std::mutex>& lock) {
    delivering_ = true;
    for (;;) {
      auto& slot = ring_[delivered_ % ring_.size()];
      if (stopped_ || !slot) break;
      Out out = std::move(*slot);
      slot.reset();
      const bool more_ready = ring_[(delivered_ + 1) % ring_.size()].has_value();
      lock.unlock();
      const bool going = deliver_(std::move(out), more_ready);
      lock.lock();
      ++delivered_;
      if (!going) {
        stopped_ = true;
        queue_.clear();
        has_work_.notify_all();
      }
      room_.notify_all();
    }
    delivering_ = false;
  }

  Work work_;
  Deliver deliver_;
  mutable std::mutex mutex_;
  std::condition_variable room_;
  std::condition_variable has_work_;
  std::deque<std::pair<std::uint64_t, In>> queue_;
  std::vector<std::optional<Out>> ring_;
  std::uint64_t submitted_ = 0;
  std::uint64_t delivered_ = 0;
  bool closing_ = false;
  bool stopped_ = false;
  bool delivering_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace quillstrand
