// The debug check of GL lifetimes: a handle destroyed while it still holds a
// GL name (its release in the teardown chain was missed) is reported, without
// a GL call; a released, moved-from or never-made handle is not.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "ffgl/ffglex.h"
#include "ffgl/handle_check.h"
#include "ffgl/plugin.h"
#include "ffgl/program.h"
#include "host/core/gl_context.h"

namespace {

using ffglex::FFGLFBO;
using ffglex::FFGLScreenQuad;
using ffglex::FFGLShader;

// Each test gets a context of its own. The logging switch and the report count are global to the
// process, so the switch is restored afterwards and the count is compared as a difference.
class GlHandleCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    context = kiln::host::GLContext::create(&error);
    ASSERT_NE(context, nullptr) << error;
    // The call returns the previous setting, which TearDown puts back.
    loggingBefore = ffglex::SetLiveHandleLogging(true);
  }
  void TearDown() override { ffglex::SetLiveHandleLogging(loggingBefore); }

  // Reports made while `body` runs, with what they wrote to standard error.
  template <typename Body>
  int reportsDuring(Body&& body, std::string* log = nullptr) {
    // Earlier tests may already have raised the count, so the result is the increase and not the
    // total.
    const int before = ffglex::LiveHandleReports();
    ::testing::internal::CaptureStderr();
    // Handles under test must be locals of the body: they are destroyed when it returns, before
    // the count is read again. A handle declared outside would be missed.
    body();
    const std::string written = ::testing::internal::GetCapturedStderr();
    if (log != nullptr) *log = written;
    return ffglex::LiveHandleReports() - before;
  }

  std::unique_ptr<kiln::host::GLContext> context;
  bool loggingBefore = false;
};

TEST_F(GlHandleCheck, LeakedTargetIsReportedAndItsNamesStayAlive) {
  GLuint framebuffer = 0, texture = 0;
  std::string log;
  // The target holds two GL names, a framebuffer and a texture, yet gives one report: the count is
  // per handle, not per name. The names are copied out because the handle is gone when they are
  // checked.
  EXPECT_EQ(reportsDuring(
                [&] {
                  FFGLFBO leaked;
                  ASSERT_TRUE(leaked.Create(8, 4, GL_RGBA8));
                  framebuffer = leaked.GetGLID();
                  texture = leaked.GetTextureID();
                },
                &log),
            1);
  EXPECT_NE(log.find("FFGLFBO destroyed while it still holds a GL name"), std::string::npos) << log;
  // The destructor made no GL call: the names are still there.
  EXPECT_EQ(glIsFramebuffer(framebuffer), GL_TRUE);
  EXPECT_EQ(glIsTexture(texture), GL_TRUE);
  // No handle owns these names any longer, so the test deletes them itself.
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
}

TEST_F(GlHandleCheck, LeakedQuadAndProgramAreReported) {
  GLuint program = 0;
  std::string log;
  EXPECT_EQ(reportsDuring(
                [&] {
                  FFGLScreenQuad quad;
                  ASSERT_TRUE(quad.Initialise());
                  FFGLShader shader;
                  // The cache shares programs by text. The trailing shader comment makes this text
                  // distinct, so another test with the same body would not share the program left
                  // behind here.
                  ASSERT_TRUE(shader.Compile(ffglex::QuadVertexShader(),
                                             "#version 410 core\nout vec4 c;\n"
                                             "void main() { c = vec4(0.25); }  // leaked\n"));
                  program = shader.GetGLID();
                },
                &log),
            2);
  EXPECT_NE(log.find("FFGLScreenQuad destroyed"), std::string::npos) << log;
  EXPECT_NE(log.find("FFGLShader destroyed"), std::string::npos) << log;
  // The leaked reference keeps the cached program alive; deleting it here
  // leaves a stale entry the cache passes over.
  EXPECT_EQ(glIsProgram(program), GL_TRUE);
  glDeleteProgram(program);
}

TEST_F(GlHandleCheck, ReleasedMovedAndEmptyHandlesAreNotReported) {
  // A single report from any handle in this body fails the test, so each one must end up empty,
  // either released, moved from or never created.
  EXPECT_EQ(reportsDuring([] {
              FFGLFBO never;
              FFGLScreenQuad neverQuad;
              FFGLShader neverShader;

              FFGLFBO released;
              ASSERT_TRUE(released.Create(4, 4, GL_RGBA8));
              released.Release();

              // Ownership moves with the handle; only the last holder releases.
              FFGLFBO first;
              // Width and height differ, so a move that swapped them would show.
              ASSERT_TRUE(first.Create(4, 2, GL_RGBA16F));
              const GLuint framebuffer = first.GetGLID();
              FFGLFBO second(std::move(first));
              // Reading a moved-from handle is deliberate here: the move must leave it empty, or
              // its destructor would report names that now belong to second.
              EXPECT_FALSE(first.IsValid());
              EXPECT_EQ(second.GetGLID(), framebuffer);
              EXPECT_EQ(second.GetWidth(), 4);
              EXPECT_EQ(second.GetHeight(), 2);
              FFGLFBO third;
              // Assigning into an empty handle overwrites no live name, so nothing is reported,
              // unlike the assignment in the next test.
              third = std::move(second);
              EXPECT_EQ(second.GetGLID(), 0u);
              EXPECT_EQ(second.GetWidth(), 0);
              third.Release();
              // The name passed unchanged through three handles, and the one release by the last
              // of them freed it.
              EXPECT_EQ(glIsFramebuffer(framebuffer), GL_FALSE);

              FFGLScreenQuad quad;
              ASSERT_TRUE(quad.Initialise());
              FFGLScreenQuad movedQuad(std::move(quad));
              movedQuad.Release();
            }),
            0);
}

TEST_F(GlHandleCheck, AssigningOverALiveHandleReportsTheOverwrittenOne) {
  EXPECT_EQ(reportsDuring([] {
              FFGLFBO target, other;
              ASSERT_TRUE(target.Create(4, 4, GL_RGBA8));
              ASSERT_TRUE(other.Create(2, 2, GL_RGBA8));
              // Saved before the assignment, since afterwards target returns the names taken from
              // other and the old ones could no longer be deleted.
              GLuint lost = target.GetGLID();
              GLuint lostTexture = target.GetTextureID();
              // The single expected report comes from here. Afterwards other is empty and target
              // releases what it took over, so neither destructor adds a second one.
              target = std::move(other);
              target.Release();
              glDeleteFramebuffers(1, &lost);
              glDeleteTextures(1, &lostTexture);
            }),
            1);
}

TEST_F(GlHandleCheck, LoggingCanBeSwitchedOffWhileTheCountGoesOn) {
  // The switch silences the text alone: the leak below still counts as 1 while the captured log
  // stays empty.
  ffglex::SetLiveHandleLogging(false);  // TearDown puts it back
  std::string log;
  GLuint framebuffer = 0, texture = 0;
  EXPECT_EQ(reportsDuring(
                [&] {
                  FFGLFBO leaked;
                  ASSERT_TRUE(leaked.Create(2, 2, GL_RGBA8));
                  framebuffer = leaked.GetGLID();
                  texture = leaked.GetTextureID();
                },
                &log),
            1);
  EXPECT_EQ(log, "");
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
}

}  // namespace
