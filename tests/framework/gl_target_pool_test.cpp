// The shared target pool: sharing by size and context, re-acquire on a size
// change, and release of the last reference.
#include <memory>
#include <string>

#include "framework/target_pool.h"
#include "gl_support.h"
#include "host/core/gl_context.h"

namespace kiln::framework::testing {
namespace {

using kiln::testing::GlTest;

// Two slots are enough to show sharing and parting. Each test ends with both released and the pool
// empty, so a reference that leaks fails the test that leaked it. Some tests arrive here with a
// slot already empty, so releasing one must change nothing.
class GlTargetPool : public GlTest {
 protected:
  void TearDown() override {
    a.release();
    b.release();
    EXPECT_EQ(pooledTargetCount(), 0u);
  }
  TargetPoolSlot a, b;
};

TEST_F(GlTargetPool, EqualSizesShareOneTarget) {
  ASSERT_TRUE(a.acquire(64, 36));
  ASSERT_TRUE(b.acquire(64, 36));
  EXPECT_EQ(a.framebuffer(), b.framebuffer());
  EXPECT_EQ(a.shareCount(), 2);
  EXPECT_EQ(pooledTargetCount(), 1u);

  // Acquiring the size it already has keeps the reference as it is.
  ASSERT_TRUE(a.acquire(64, 36));
  // A count of 3 would mean the repeated acquire took a second reference for the same slot.
  EXPECT_EQ(a.shareCount(), 2);

  // The name is kept aside because the slot gives up its target on release, and GL is asked about
  // it afterwards.
  GLuint framebuffer = a.framebuffer();
  a.release();
  EXPECT_TRUE(a.isEmpty());
  EXPECT_EQ(b.shareCount(), 1);
  EXPECT_TRUE(glIsFramebuffer(framebuffer));
  b.release();
  EXPECT_FALSE(glIsFramebuffer(framebuffer));
}

TEST_F(GlTargetPool, NewSizeDropsTheOldTarget) {
  ASSERT_TRUE(a.acquire(1440, 810));
  GLuint first = a.framebuffer();
  GLuint firstTexture = a.texture();
  ASSERT_TRUE(a.acquire(1920, 1080));
  EXPECT_EQ(a.width(), 1920);
  EXPECT_EQ(a.height(), 1080);
  EXPECT_EQ(a.shareCount(), 1);
  EXPECT_EQ(pooledTargetCount(), 1u);
  // This also needs the new target to have other names than the old one, as GL may hand out a
  // deleted name again.
  EXPECT_FALSE(glIsFramebuffer(first));
  EXPECT_FALSE(glIsTexture(firstTexture));

  // Asks GL for the size of the real storage, not the size the slot reports.
  GLint width = 0;
  glBindTexture(GL_TEXTURE_2D, a.texture());
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(width, 1920);
}

TEST_F(GlTargetPool, OldSizeSurvivesWhileAnotherSlotHoldsIt) {
  ASSERT_TRUE(a.acquire(1440, 810));
  ASSERT_TRUE(b.acquire(1440, 810));
  GLuint shared = b.framebuffer();
  ASSERT_TRUE(a.acquire(1920, 1080));
  EXPECT_TRUE(glIsFramebuffer(shared));
  EXPECT_EQ(b.shareCount(), 1);
  EXPECT_EQ(pooledTargetCount(), 2u);
}

TEST_F(GlTargetPool, ImpossibleSizeLeavesSlotEmpty) {
  ASSERT_TRUE(a.acquire(32, 32));
  // The failed acquire also costs the slot the 32 x 32 target it held.
  EXPECT_FALSE(a.acquire(0, 32));
  EXPECT_TRUE(a.isEmpty());
  EXPECT_EQ(pooledTargetCount(), 0u);
}

TEST_F(GlTargetPool, ContextsDoNotShare) {
  ASSERT_TRUE(a.acquire(32, 32));
  std::string error;
  auto second = kiln::host::GLContext::create(&error);
  ASSERT_NE(second, nullptr) << error;
  {
    TargetPoolSlot other;
    ASSERT_TRUE(other.acquire(32, 32));
    EXPECT_EQ(other.shareCount(), 1);
    EXPECT_EQ(a.shareCount(), 1);
    EXPECT_EQ(pooledTargetCount(), 2u);
    // Released while the second context still exists and is current, since framebuffer names
    // belong to their context.
    other.release();
  }
  second.reset();
  GlTest::SetUp();  // back to the shared context for the teardown
}

}  // namespace
}  // namespace kiln::framework::testing
