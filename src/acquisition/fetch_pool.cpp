/*
 * Runs download jobs on worker threads that are started only when a job is queued and no thread is
 * idle, up to maxThreads_. Submit numbers each job by its slot in done_ and queues it under the
 * server key HostOf gives. Each Work thread takes the first queued job whose server is under
 * perHost_, runs it without the lock and then marks its slot. Wait and WaitFor sleep on jobDone_
 * until that slot is set, and mutex_ guards all of this state.
 */
#include "acquisition/fetch_pool.h"

#include <curl/curl.h>

#include <algorithm>

#include "acquisition/curl_handle.h"
#include "core/text.h"

namespace fw {

std::string HostOf(std::string_view url) {
  const TCurlUrl handle;
  CURLU* u = handle.Get();
  if (u == nullptr) return std::string(url);
  std::string host(url);
  if (curl_url_set(u, CURLUPART_URL, std::string(url).c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    char* scheme = nullptr;
    char* name = nullptr;
    char* port = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &name, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      host = LowerCase(std::string(scheme) + "://" + name + ":" + port);
    }
    curl_free(scheme);
    curl_free(name);
    curl_free(port);
  }
  return host;
}

TFetchPool::TFetchPool(size_t threads, size_t perHost)
    : maxThreads_(std::max<size_t>(threads, 1)), perHost_(std::max<size_t>(perHost, 1)) {}

TFetchPool::~TFetchPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  work_.notify_all();
  for (std::thread& t : threads_) t.join();
}

size_t TFetchPool::Submit(const std::string& url, std::function<void()> job, bool urgent) {
  size_t number;
  {
    std::lock_guard lock(mutex_);
    number = done_.size();
    done_.push_back(false);
    auto at = queue_.end();
    // An urgent job goes after the urgent jobs already queued and before the first job that is not
    // urgent: with [U1, N1] queued, urgent U2 gives [U1, U2, N1].
    if (urgent) at = std::find_if(queue_.begin(), queue_.end(), [](const TJob& j) { return !j.urgent; });
    queue_.insert(at, {number, HostOf(url), std::move(job), urgent});
    // A thread more while there are fewer than allowed and none is free.
    if (idle_ == 0 && threads_.size() < maxThreads_) threads_.emplace_back([this] { Work(); });
  }
  work_.notify_one();
  return number;
}

void TFetchPool::Wait(size_t n) {
  std::unique_lock lock(mutex_);
  // A number never handed out (n at or past done_.size()) returns at once.
  jobDone_.wait(lock, [&] { return n >= done_.size() || done_[n]; });
}

bool TFetchPool::WaitFor(size_t n, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return jobDone_.wait_for(lock, limit, [&] { return n >= done_.size() || done_[n]; });
}

void TFetchPool::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The first job in the queue whose server has room.
    auto next = queue_.end();
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (running_[it->host] < perHost_) {
        next = it;
        break;
      }
    }
    if (next == queue_.end()) {
      if (stopping_) return;
      // A thread that finishes a job looks for the next itself, so a job waiting for its server to have room
      // is taken without waking the idle ones.
      ++idle_;
      work_.wait(lock);
      --idle_;
      continue;
    }
    TJob job = std::move(*next);
    queue_.erase(next);
    ++running_[job.host];
    // The lock is released during the job so other threads can take jobs and Submit can queue new
    // ones.
    lock.unlock();
    job.run();
    lock.lock();
    if (--running_[job.host] == 0) running_.erase(job.host);
    done_[job.number] = true;
    // One condition variable serves every waiter, each waiting for its own number, so all of them
    // are woken to check.
    jobDone_.notify_all();
  }
}

}  // namespace fw
