#include "diagnostics/pass_timer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "fake_queries.h"
#include "scoped.h"

namespace kiln::diagnostics {
namespace {

using testing::FakeQueries;

TEST(PassTimesLine, NamesTheEightStagesInOrderWithThreeDecimals) {
  EXPECT_EQ(formatPassTimes({0.5, 1.25, 0, 0, 0, 3.0005, 0.0004, 12}),
            "passes ms: stab 0.500 fields 1.250 hist 0.000 pre 0.000 state 0.000 main 3.001 "
            "blit 0.000 debris 12.000\n");
}

class PassTimerTest : public ::testing::Test {
 protected:
  void runFrame(PassTimer& timer, int stages = kPassStages) {
    for (int k = 0; k < stages; ++k) timer.beginStage(k);
    timer.report();
  }

  FakeQueries gpu;
  std::vector<std::string> lines;
  PassTimer::Sink sink = [this](const std::string& line) { lines.push_back(line); };
};

TEST_F(PassTimerTest, SwitchedOffTouchesNoQuery) {
  PassTimer timer(false, gpu, sink);
  for (int i = 0; i < 60; ++i) runFrame(timer);
  EXPECT_TRUE(gpu.calls.empty());
  EXPECT_TRUE(lines.empty());
}

TEST_F(PassTimerTest, EachStageRunsUntilTheNextBeginsAndIsReadAtTheReport) {
  PassTimer timer(true, gpu, sink);
  timer.beginStage(0);
  timer.beginStage(1);
  timer.beginStage(5);
  timer.report();
  const std::vector<std::string> expected = {"create 8", "begin 1", "end", "begin 2",
                                             "end",      "begin 6", "end", "result 1",
                                             "result 2", "result 6"};
  EXPECT_EQ(gpu.calls, expected);

  // The queries are made once; the next frame reuses them.
  gpu.calls.clear();
  runFrame(timer);
  EXPECT_EQ(gpu.created, 8);
  EXPECT_EQ(gpu.calls.front(), "begin 1");
  EXPECT_EQ(gpu.calls.back(), "result 8");
}

TEST_F(PassTimerTest, PrintsThirtyFrameAveragesAndStartsNewSums) {
  PassTimer timer(true, gpu, sink);
  for (uint32_t id = 1; id <= 8; ++id) gpu.elapsedNs[id] = id * 1000000;  // stage k: k + 1 ms
  for (int i = 0; i < 29; ++i) runFrame(timer);
  EXPECT_TRUE(lines.empty());
  runFrame(timer);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "passes ms: stab 1.000 fields 2.000 hist 3.000 pre 4.000 state 5.000 main 6.000 "
            "blit 7.000 debris 8.000\n");

  // A stage that is not begun in a frame is not read and adds nothing.
  for (int i = 0; i < 30; ++i) runFrame(timer, 6);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1],
            "passes ms: stab 1.000 fields 2.000 hist 3.000 pre 4.000 state 5.000 main 6.000 "
            "blit 0.000 debris 0.000\n");
}

TEST_F(PassTimerTest, FramesOfAnotherGLContextAreNotTimed) {
  PassTimer timer(true, gpu, sink);
  runFrame(timer);
  const size_t before = gpu.calls.size();
  gpu.context = reinterpret_cast<void*>(0x2);
  for (int i = 0; i < 40; ++i) runFrame(timer);
  EXPECT_EQ(gpu.calls.size(), before);
  EXPECT_TRUE(lines.empty());

  // Back in the owning context the count carries on from one frame.
  gpu.context = reinterpret_cast<void*>(0x1);
  for (int i = 0; i < 29; ++i) runFrame(timer);
  EXPECT_EQ(lines.size(), 1u);
}

// The queries live in the owning context: its teardown deletes them, and
// the next timed frame (here in another context) claims the timer afresh.
TEST_F(PassTimerTest, ReleaseDeletesTheOwnersQueriesAndFreesTheTimer) {
  PassTimer timer(true, gpu, sink);
  runFrame(timer);
  gpu.context = reinterpret_cast<void*>(0x2);
  timer.release();  // not the owner: nothing happens
  EXPECT_EQ(gpu.released, 0);

  gpu.context = reinterpret_cast<void*>(0x1);
  timer.release();
  EXPECT_EQ(gpu.released, 8);
  EXPECT_TRUE(gpu.live.empty());
  timer.release();
  EXPECT_EQ(gpu.released, 8);

  gpu.context = reinterpret_cast<void*>(0x2);
  gpu.calls.clear();
  runFrame(timer);
  EXPECT_EQ(gpu.calls.front(), "create 8");
  EXPECT_EQ(gpu.live.size(), 8u);
}

TEST_F(PassTimerTest, NoContextNoQueries) {
  gpu.context = nullptr;
  PassTimer timer(true, gpu, sink);
  runFrame(timer);
  EXPECT_TRUE(gpu.calls.empty());
}

// The process-wide switch is read once, when the library is loaded. CTest
// runs this both with and without "FX_PASS_TIMES" in the environment.
TEST(ProcessPassTimer, SwitchIsReadOnceAtLoad) {
  const char* value = getenv("FX_PASS_TIMES");
  const std::optional<std::string> atLoad =
      value ? std::optional<std::string>(value) : std::nullopt;
  EXPECT_EQ(passTimer().enabled(), atLoad.has_value());
  kiln::testing::ScopedEnv flipped("FX_PASS_TIMES",
                                   atLoad ? std::nullopt : std::optional<std::string>("1"));
  EXPECT_EQ(passTimer().enabled(), atLoad.has_value());
}

}  // namespace
}  // namespace kiln::diagnostics
