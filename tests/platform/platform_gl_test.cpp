// The context handle follows the EGL context that is current on the thread.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

// Walks through no context, the first, the second and none again, comparing the handle at each
// step. Going straight from first to second shows that the handle isn't remembered from an earlier
// call.
TEST(CurrentGLContext, FollowsTheCurrentEglContext) {
  // The surfaceless platform needs no window system, so the test can run without a display.
  EGLDisplay display =
      eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  ASSERT_NE(display, EGL_NO_DISPLAY);
  ASSERT_TRUE(eglInitialize(display, nullptr, nullptr));
  // EGL creates contexts for the API bound on the thread, and that is OpenGL ES by default, so
  // this must come before eglCreateContext.
  ASSERT_TRUE(eglBindAPI(EGL_OPENGL_API));
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               4,
                               EGL_CONTEXT_MINOR_VERSION,
                               1,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  EGLContext first = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  EGLContext second = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  ASSERT_NE(first, EGL_NO_CONTEXT);
  ASSERT_NE(second, EGL_NO_CONTEXT);

  EXPECT_EQ(platform::currentGLContext(), nullptr);
  ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, first));
  EXPECT_EQ(platform::currentGLContext(), first);
  ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, second));
  EXPECT_EQ(platform::currentGLContext(), second);
  // The context is released before the cleanup because EGL puts off destroying one that is still
  // current.
  ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
  EXPECT_EQ(platform::currentGLContext(), nullptr);

  eglDestroyContext(display, first);
  eglDestroyContext(display, second);
  eglTerminate(display);
}

}  // namespace
