// Clocks, local time and shared-library loading.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/background_thread.h"
#include "platform/platform.h"
#include "scoped.h"

namespace {

using kiln::testing::ScopedEnv;

// Equal readings are allowed, since two calls can fall within one tick of the clock. ASSERT ends
// the loop at the first step back instead of printing thousands of failures.
TEST(Clocks, MonotonicNeverStepsBack) {
  int64_t previous = platform::monotonicNanos();
  for (int i = 0; i < 10000; ++i) {
    const int64_t now = platform::monotonicNanos();
    ASSERT_GE(now, previous);
    previous = now;
  }
}

// The reading is bracketed by two calls to time(), with a second of slack on either side because
// the two clocks need not change second at the same instant.
TEST(Clocks, WallClockCountsNanosecondsSinceTheEpoch) {
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  const int64_t wall = platform::wallClockNanos();
  const int64_t after = static_cast<int64_t>(std::time(nullptr));
  EXPECT_GE(wall / 1000000000, before - 1);
  EXPECT_LE(wall / 1000000000, after + 1);
}

TEST(Clocks, LocalTimeBreaksDownInTheCurrentZone) {
  ScopedEnv zone("TZ", std::string("UTC"));
  // Makes the C library read TZ again after the change.
  tzset();
  std::tm tm{};
  ASSERT_TRUE(platform::localTime(1700000000, tm));  // 2023-11-14 22:13:20 UTC
  // The tm fields count years from 1900 and months from 0, so 123 is 2023 and 10 is November.
  EXPECT_EQ(tm.tm_year, 123);
  EXPECT_EQ(tm.tm_mon, 10);
  EXPECT_EQ(tm.tm_mday, 14);
  EXPECT_EQ(tm.tm_hour, 22);
  EXPECT_EQ(tm.tm_min, 13);
  EXPECT_EQ(tm.tm_sec, 20);
  {
    ScopedEnv shifted("TZ", std::string("XYZ-2"));  // two hours east of UTC
    tzset();
    ASSERT_TRUE(platform::localTime(1700000000, tm));
    // 22:13:20 plus two hours passes midnight, so both the hour and the day must change.
    EXPECT_EQ(tm.tm_hour, 0);
    EXPECT_EQ(tm.tm_mday, 15);
  }
  tzset();
}

// Calling the function proves that the address is usable, not just non-null. The library is freed
// last because cosine points into it.
TEST(Libraries, LoadsFindsAndCallsASymbol) {
  std::string error;
  void* library = platform::loadLibrary("libm.so.6", &error);
  ASSERT_NE(library, nullptr) << error;
  using Cos = double (*)(double);
  auto cosine = reinterpret_cast<Cos>(platform::librarySymbol(library, "cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(platform::librarySymbol(library, "kiln_no_such_symbol"), nullptr);
  platform::freeLibrary(library);
}

// The message must name the library. The error pointer may be null, and a null handle is accepted
// both for lookup and for freeing.
TEST(Libraries, ReportsWhyALibraryDidNotLoad) {
  std::string error;
  EXPECT_EQ(platform::loadLibrary("/nonexistent/libkiln-missing.so", &error), nullptr);
  EXPECT_NE(error.find("libkiln-missing.so"), std::string::npos) << error;
  EXPECT_EQ(platform::loadLibrary("/nonexistent/libkiln-missing.so", nullptr), nullptr);
  EXPECT_EQ(platform::librarySymbol(nullptr, "cos"), nullptr);
  platform::freeLibrary(nullptr);
}

namespace background {

// Atomic because the job adds to it on another thread while the test polls it.
std::atomic<int> runs{0};

// The count goes up only after the sleep, so a join that returned too early would still see the
// old value.
void slowJob() {
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  runs.fetch_add(1);
}

TEST(BackgroundThread, JoinWaitsForTheThreadAndANewOneCanFollow) {
  runs = 0;
  platform::startBackgroundThread(slowJob);
  platform::joinBackgroundThread();
  EXPECT_EQ(runs.load(), 1);
  platform::joinBackgroundThread();  // nothing running: returns at once

  // A start while the previous thread is still running its job would break
  // the one-at-a-time rule; after it returned, a start takes over its slot.
  platform::startBackgroundThread(slowJob);
  while (runs.load() < 2) std::this_thread::yield();
  // The count reaches 2 just before the job returns, so the second thread may still be winding
  // down here. The join that follows has to cover the third run for the total to be 3.
  platform::startBackgroundThread(slowJob);
  platform::joinBackgroundThread();
  EXPECT_EQ(runs.load(), 3);
}

}  // namespace background

}  // namespace
