// The process-wide program cache: one program per distinct text and context,
// shared and reference-counted.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ffgl/plugin.h"
#include "ffgl/plugin_log.h"
#include "ffgl/program.h"
#include "host/core/gl_context.h"

namespace {

using ffglex::FFGLShader;

// The shader reads k in its output, which keeps the uniform active. An unused one could be
// optimised away and its lookup would give -1.
const std::string kFragment =
    "#version 410 core\nin vec2 uv;\nout vec4 c;\nuniform float k;\n"
    "void main() { c = vec4( uv, k, 1.0 ); }\n";

// The cache outlives a single test and may hold entries left by others, so sizes are compared with
// the baseline taken in SetUp and not with zero.
class GlProgramCache : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    context = kiln::host::GLContext::create(&error);
    ASSERT_NE(context, nullptr) << error;
    baseline = ffglex::ProgramCacheSize();
  }
  std::unique_ptr<kiln::host::GLContext> context;
  size_t baseline = 0;
};

TEST_F(GlProgramCache, SameTextsShareOneProgramUntilTheLastRelease) {
  FFGLShader a, b;
  ASSERT_TRUE(a.Compile(ffglex::QuadVertexShader(), kFragment));
  ASSERT_TRUE(b.Compile(ffglex::QuadVertexShader(), kFragment));
  EXPECT_EQ(a.GetGLID(), b.GetGLID());
  EXPECT_EQ(ffglex::ProgramCacheSize(), baseline + 1);
  // Copied now because Release sets the handle's own ID to 0.
  GLuint shared = a.GetGLID();

  a.Release();
  EXPECT_EQ(a.GetGLID(), 0u);
  EXPECT_EQ(glIsProgram(shared), GL_TRUE);
  b.Use();
  EXPECT_GE(b.FindUniform("k"), 0);
  EXPECT_EQ(b.FindUniform("missing"), -1);
  // GL postpones deleting a program that is in use. Without unbinding it here, glIsProgram would
  // still be true after the last release.
  glUseProgram(0);

  b.Release();
  EXPECT_EQ(glIsProgram(shared), GL_FALSE);
  EXPECT_EQ(ffglex::ProgramCacheSize(), baseline);
}

TEST_F(GlProgramCache, AnotherContextGetsItsOwnProgram) {
  FFGLShader first;
  ASSERT_TRUE(first.Compile(ffglex::QuadVertexShader(), kFragment));
  std::string error;
  // Creating a context also makes it current, so second compiles in the new one although the text
  // is the same.
  auto other = kiln::host::GLContext::create(&error);
  ASSERT_NE(other, nullptr) << error;
  FFGLShader second;
  ASSERT_TRUE(second.Compile(ffglex::QuadVertexShader(), kFragment));
  EXPECT_EQ(ffglex::ProgramCacheSize(), baseline + 2);
  // Released while its own context is still alive and current. The first context must then be made
  // current again before its program is queried or released.
  second.Release();
  other.reset();
  ASSERT_TRUE(context->makeCurrent());
  EXPECT_EQ(glIsProgram(first.GetGLID()), GL_TRUE);
  first.Release();
  EXPECT_EQ(ffglex::ProgramCacheSize(), baseline);
}

TEST_F(GlProgramCache, ProgramDeletedBehindTheCacheIsRecompiled) {
  FFGLShader a;
  ASSERT_TRUE(a.Compile(ffglex::QuadVertexShader(), kFragment));
  // The handle a and its cache entry still carry the name, but GL no longer knows the program, so
  // b cannot share it.
  glDeleteProgram(a.GetGLID());
  FFGLShader b;
  ASSERT_TRUE(b.Compile(ffglex::QuadVertexShader(), kFragment));
  EXPECT_EQ(glIsProgram(b.GetGLID()), GL_TRUE);
  EXPECT_EQ(ffglex::ProgramCacheSize(), baseline + 2);  // the stale entry is passed over
  // Releasing a also removes the stale entry; otherwise the size would stay one above the
  // baseline.
  a.Release();
  b.Release();
  EXPECT_EQ(ffglex::ProgramCacheSize(), baseline);
}

TEST_F(GlProgramCache, EmptyTextsAndCompileErrorsLeaveNothingBehind) {
  FFGLShader s;
  EXPECT_FALSE(s.Compile("", kFragment));
  EXPECT_FALSE(s.Compile(ffglex::QuadVertexShader(), ""));
  kiln::log::Scope fresh(std::make_shared<kiln::log::Channel>());  // says each cause anew
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(s.Compile("#version 410 core\nvoid main() { oops }\n", kFragment));
  EXPECT_FALSE(s.Compile(ffglex::QuadVertexShader(), "#version 410 core\nvoid main() { x }\n"));
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Vertex Shader error: "), std::string::npos);
  EXPECT_NE(log.find("Fragment Shader error: "), std::string::npos);
  EXPECT_FALSE(s.IsReady());
  EXPECT_EQ(ffglex::ProgramCacheSize(), baseline);
}

}  // namespace
