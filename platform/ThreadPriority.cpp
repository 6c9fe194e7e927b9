/*
 * Maps the three priorities onto Linux scheduling for the calling thread. It uses nice values set
 * through setpriority with the thread's own id, and SCHED_FIFO for TimeCritical where the system
 * allows it.
 */
#include "platform/ThreadPriority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

namespace platform {

namespace {

// Nice values per priority; per-thread on Linux when given the thread id.
constexpr int kBelowNormalNice = 5;
constexpr int kTimeCriticalNice = -10;

bool SetCurrentThreadNice(int nice) { return setpriority(PRIO_PROCESS, gettid(), nice) == 0; }

}  // namespace

bool SetCurrentThreadPriority(ThreadPriority priority) {
  switch (priority) {
    case ThreadPriority::BelowNormal:
      return SetCurrentThreadNice(kBelowNormalNice);
    case ThreadPriority::Normal: {
      sched_param normal{};
      // Leaves any real-time policy first; its result is ignored and the nice value decides the
      // return.
      pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
      return SetCurrentThreadNice(0);
    }
    case ThreadPriority::TimeCritical: {
      sched_param fifo{};
      fifo.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
      if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &fifo) == 0) return true;
      return SetCurrentThreadNice(kTimeCriticalNice);
    }
  }
  return false;
}

void SetCurrentThreadName(std::string_view name) {
  // Linux holds 15 bytes plus the terminator, and a longer name would make the call fail.
  const std::string cut(name.substr(0, 15));
  pthread_setname_np(pthread_self(), cut.c_str());
}

}  // namespace platform
