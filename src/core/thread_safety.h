// Locks that clang's thread-safety analysis understands, and the annotations that say which lock guards
// which data. A clang build with -Wthread-safety (the "tsan" preset) checks them at compile time: data
// marked FW_GUARDED_BY(lock) can only be touched while the code visibly holds that lock, and a function
// marked FW_REQUIRES(lock) can only be called so. Other compilers see plain mutexes.
#pragma once

#include <mutex>

#if defined(__clang__)
#define FW_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define FW_THREAD_ANNOTATION(x)
#endif

#define FW_CAPABILITY(name) FW_THREAD_ANNOTATION(capability(name))
#define FW_SCOPED_CAPABILITY FW_THREAD_ANNOTATION(scoped_lockable)
#define FW_GUARDED_BY(lock) FW_THREAD_ANNOTATION(guarded_by(lock))
#define FW_REQUIRES(...) FW_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define FW_EXCLUDES(...) FW_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define FW_ACQUIRE(...) FW_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define FW_RELEASE(...) FW_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define FW_TRY_ACQUIRE(...) FW_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
// For code the analysis cannot follow (a lock handed between functions); say why where it is used.
#define FW_NO_THREAD_SAFETY_ANALYSIS FW_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace fw {

// std::mutex or std::recursive_mutex as a capability. The analysis does not model taking a recursive lock
// twice, so code that does so takes it in another function, where each taking is visible on its own.
template <class Mutex>
class FW_CAPABILITY("mutex") TAnnotatedMutex {
 public:
  void lock() FW_ACQUIRE() { mutex_.lock(); }
  void unlock() FW_RELEASE() { mutex_.unlock(); }
  bool try_lock() FW_TRY_ACQUIRE(true) { return mutex_.try_lock(); }

 private:
  Mutex mutex_;
};

using TMutex = TAnnotatedMutex<std::mutex>;
using TRecursiveMutex = TAnnotatedMutex<std::recursive_mutex>;

// Holds a lock for a scope, like std::lock_guard, in a form the analysis follows.
template <class Mutex>
class FW_SCOPED_CAPABILITY TLock {
 public:
  explicit TLock(Mutex& mutex) FW_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~TLock() FW_RELEASE() { mutex_.unlock(); }
  TLock(const TLock&) = delete;
  TLock& operator=(const TLock&) = delete;

 private:
  Mutex& mutex_;
};

}  // namespace fw
