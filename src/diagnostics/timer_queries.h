// The GPU side of the diagnostics: GL query objects for elapsed time and
// timestamps, behind a small interface so that the timing logic can be
// driven without a GL context. Every call needs the owning GL context
// current on the calling thread.
#pragma once

#include <cstdint>

namespace kiln::diagnostics {

class TimerQueries {
 public:
  virtual ~TimerQueries() = default;

  // The GL context current on this thread (null when none is); query names
  // are only valid in the context that made them.
  virtual void* currentContext() = 0;

  virtual void create(uint32_t* ids, int count) = 0;
  virtual void release(const uint32_t* ids, int count) = 0;

  // An elapsed-time query around a span of GL commands; one at a time.
  virtual void beginElapsed(uint32_t id) = 0;
  virtual void endElapsed() = 0;

  // Records the GPU time at which the commands issued so far have completed.
  virtual void timestamp(uint32_t id) = 0;

  // Whether the query's result can be read without waiting.
  virtual bool available(uint32_t id) = 0;

  // The query's 64-bit result in nanoseconds; waits for the GPU when it is
  // not available yet.
  virtual uint64_t result(uint32_t id) = 0;
};

// The real queries, through the GL entry points GLEW loaded.
TimerQueries& glTimerQueries();

}  // namespace kiln::diagnostics
