// A few threads that run downloads side by side: at most a given number at once and two per server, in the
// order they were asked for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fw {

// Downloads at once per server, however many the pool may run.
inline constexpr size_t kMaxDownloadsPerHost = 2;

// The server of an address, as the per-server limit counts them: scheme, host in lower case and port.
// The address itself when it cannot be read.
std::string HostOf(std::string_view url);

class TFetchPool {
 public:
  // Up to threads jobs at once (at least one), perHost of them for one server.
  explicit TFetchPool(size_t threads, size_t perHost = kMaxDownloadsPerHost);
  // Drops the jobs not started and waits for the running ones (a download stops early when the program
  // closes).
  ~TFetchPool();
  TFetchPool(const TFetchPool&) = delete;
  TFetchPool& operator=(const TFetchPool&) = delete;

  // Queues a job that downloads from url; returns its number. Jobs start in this order, as threads and the
  // per-server limit allow, except that urgent jobs (one the caller is about to wait for) go before those
  // that are not. A job must not throw.
  size_t Submit(const std::string& url, std::function<void()> job, bool urgent = false);
  // Blocks until job number n has run.
  void Wait(size_t n);
  // Blocks until job number n has run or the time is up; whether it has run.
  bool WaitFor(size_t n, std::chrono::milliseconds limit);

 private:
  struct TJob {
    size_t number;
    std::string host;
    std::function<void()> run;
    bool urgent = false;
  };
  void Work();

  const size_t maxThreads_;
  const size_t perHost_;
  std::mutex mutex_;
  std::condition_variable work_;     // a job queued, or the pool stopping
  std::condition_variable jobDone_;  // a job done
  std::deque<TJob> queue_;
  std::map<std::string, size_t> running_;  // jobs running per server
  std::vector<bool> done_;                 // by job number
  size_t idle_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace fw
