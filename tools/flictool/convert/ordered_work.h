// SPDX-License-Identifier: MIT
// Jobs done on other threads, their results taken back in the order the jobs
// were given: the frames of an animation encoded side by side, written one
// after another. With no thread to be had, a job runs when it is given.
#pragma once
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

template <typename Result>
class OrderedWork {
 public:
  // Up to `threads` threads.
  explicit OrderedWork(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) {
      try {
        threads_.emplace_back([this] { Run(); });
      } catch (const std::system_error &) {
        break;  // fewer threads, or none
      }
    }
  }
  ~OrderedWork() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread &t : threads_) t.join();
  }
  OrderedWork(const OrderedWork &) = delete;
  OrderedWork &operator=(const OrderedWork &) = delete;

  // The number of threads that took up work: a caller keeps about twice as
  // many jobs given.
  size_t Threads() const { return threads_.size(); }
  size_t Given() const { return results_.size(); }

  void Give(std::function<Result()> job) {
    std::packaged_task<Result()> task(std::move(job));
    results_.push_back(task.get_future());
    if (threads_.empty()) {
      task();
      return;
    }
    {
      std::lock_guard<std::mutex> lock(m_);
      jobs_.push_back(std::move(task));
    }
    wake_.notify_one();
  }

  // A result made already, taken back in its turn.
  void GiveDone(Result r) {
    std::promise<Result> p;
    results_.push_back(p.get_future());
    p.set_value(std::move(r));
  }

  // The result of the oldest job not taken back, once it is done.
  Result Take() {
    std::future<Result> f = std::move(results_.front());
    results_.pop_front();
    return f.get();
  }

 private:
  void Run() {
    for (;;) {
      std::packaged_task<Result()> task;
      {
        std::unique_lock<std::mutex> lock(m_);
        wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and nothing left
        task = std::move(jobs_.front());
        jobs_.pop_front();
      }
      task();
    }
  }

  std::vector<std::thread> threads_;
  std::deque<std::future<Result>> results_;  // the caller's side only
  std::mutex m_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<Result()>> jobs_;
  bool stop_ = false;
};
