// The timing on real GL queries (llvmpipe). llvmpipe's elapsed times are not
// meaningful as sizes, so these tests check that results arrive, in order,
// and that the query objects live and die where they should.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "diagnostics/pass_timer.h"
#include "diagnostics/perf_log.h"
#include "ffgl/gl.h"
#include "host/core/gl_context.h"
#include "test_support.h"

namespace kiln::diagnostics {
namespace {

// Passes every call to the real queries and remembers names and results.
class RecordingQueries : public TimerQueries {
 public:
  void* currentContext() override { return real.currentContext(); }
  void create(uint32_t* ids, int count) override {
    real.create(ids, count);
    names.assign(ids, ids + count);
  }
  void release(const uint32_t* ids, int count) override { real.release(ids, count); }
  void beginElapsed(uint32_t id) override { real.beginElapsed(id); }
  void endElapsed() override { real.endElapsed(); }
  void timestamp(uint32_t id) override { real.timestamp(id); }
  bool available(uint32_t id) override { return real.available(id); }
  uint64_t result(uint32_t id) override {
    const uint64_t value = real.result(id);
    results.push_back({id, value});
    return value;
  }

  TimerQueries& real = glTimerQueries();
  std::vector<uint32_t> names;
  std::vector<std::pair<uint32_t, uint64_t>> results;
};

class GlDiagnostics : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    context = host::GLContext::create(&error);
    ASSERT_TRUE(context) << error;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, 32, 32);
  }
  void TearDown() override {
    if (!context) return;
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
  }
  // Some GPU work for a stage to measure.
  void work(float shade) {
    glClearColor(shade, 0.5f, 0.25f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  }

  std::unique_ptr<host::GLContext> context;
  GLuint texture = 0;
  GLuint framebuffer = 0;
  RecordingQueries queries;
};

TEST_F(GlDiagnostics, PassTimerReadsEveryStageAndReportsAfterThirtyFrames) {
  std::vector<std::string> lines;
  PassTimer timer(true, queries, [&](const std::string& line) { lines.push_back(line); });
  for (int frame = 0; frame < kPassReportFrames; ++frame) {
    for (int stage = 0; stage < kPassStages; ++stage) {
      timer.beginStage(stage);
      if (stage == 1 || stage == 5) work(frame / 30.0f);
    }
    timer.report();
    ASSERT_EQ(lines.size(), frame + 1 == kPassReportFrames ? 1u : 0u);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  ASSERT_EQ(queries.names.size(), 8u);
  for (uint32_t name : queries.names) EXPECT_TRUE(glIsQuery(name)) << name;
  EXPECT_EQ(queries.results.size(), 8u * kPassReportFrames);

  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      lines[0], m,
      std::regex(R"(passes ms: stab (\d+\.\d{3}) fields (\d+\.\d{3}) hist (\d+\.\d{3}) )"
                 R"(pre (\d+\.\d{3}) state (\d+\.\d{3}) main (\d+\.\d{3}) )"
                 R"(blit (\d+\.\d{3}) debris (\d+\.\d{3})\n)")))
      << lines[0];
}

TEST_F(GlDiagnostics, PerfLogTimestampsArriveInOrderAndDieWithRelease) {
  testing::TempDir dir;
  const std::string folder = dir.folder("KilnFX");
  PerfSwitch perfSwitch({[&] { return std::vector<std::string>{folder}; }, [] { return true; }});
  double clock = 0.0;
  PerfLog log({&perfSwitch, &queries, [&] { return clock; }, localTimeText, "Kiln WordPulse"});

  // Eight injected frames per second, each with a little GPU work, until
  // the first line is out (41 frames in 5 seconds).
  for (int frame = 0; frame <= 40; ++frame) {
    log.frameStart();
    work(frame / 50.0f);
    log.frameEnd(32, 32, 1.0);
    glFinish();
    clock += 1.0 / 8;
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  // Results were read pairwise (begin, end), and each frame's end stamp,
  // taken after a read-back, is later than its begin.
  ASSERT_GE(queries.results.size(), 2u);
  ASSERT_EQ(queries.results.size() % 2, 0u);
  for (size_t i = 0; i < queries.results.size(); i += 2) {
    EXPECT_GT(queries.results[i].second, 0u);
    EXPECT_LT(queries.results[i].second, queries.results[i + 1].second);
  }

  const std::vector<std::string> lines = testing::readLines(folder + "perf.log");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_search(
      lines[0], std::regex(R"(   32x32    scale 100%    8\.2 fps  gpu +\d+\.\d\d ms)")))
      << lines[0];

  ASSERT_EQ(queries.names.size(), 8u);
  for (uint32_t name : queries.names) EXPECT_TRUE(glIsQuery(name)) << name;
  log.release();
  for (uint32_t name : queries.names) EXPECT_FALSE(glIsQuery(name)) << name;
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace kiln::diagnostics
