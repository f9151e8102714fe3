#include "ffgl/handle_check.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace ffglex {

namespace {

// Constant-initialised and trivially destructible, so that handles destroyed
// with the library's statics can still report.
std::atomic<int> reports{0};
#ifdef NDEBUG
std::atomic<bool> logging{false};
#else
std::atomic<bool> logging{true};
#endif

}  // namespace

void ReportLiveHandle(const char* kind) {
  reports.fetch_add(1, std::memory_order_relaxed);
  if (!logging.load(std::memory_order_relaxed)) return;
  const std::string line =
      std::string(kind) + " destroyed while it still holds a GL name (missed release)\n";
  platform::debugOutput(line.c_str());
  std::fputs(line.c_str(), stderr);
}

int LiveHandleReports() { return reports.load(std::memory_order_relaxed); }

bool SetLiveHandleLogging(bool on) { return logging.exchange(on, std::memory_order_relaxed); }

}  // namespace ffglex
