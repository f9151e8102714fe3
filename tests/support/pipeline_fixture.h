// Fixture of the tests that run an effect through the whole frame pipeline of
// FXBase: the effect initialised at 64 x 48 over an opaque grey picture whose
// left quarter is transparent, with the program cache and the target pool
// counted before, so a test can check that GL teardown returns to them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ffgl/program.h"
#include "framework/target_pool.h"
#include "gl_support.h"
#include "host/core/image.h"
#include "host_rig.h"

namespace kiln::testing {

constexpr int kPipelineWidth = 64;
constexpr int kPipelineHeight = 48;

// Opaque grey (128) except for a transparent left quarter.
inline host::Image greyWithClearQuarter(int w, int h) {
  host::Image picture(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = w / 4; x < w; ++x) {
      uint8_t* p = picture.pixel(x, y);
      p[0] = p[1] = p[2] = 128;
      p[3] = 255;
    }
  return picture;
}

template <typename Effect>
class PipelineFixture : public GlTest {
 protected:
  static constexpr FFGLViewportStruct kViewport{0, 0, kPipelineWidth, kPipelineHeight};

  void SetUp() override {
    GlTest::SetUp();
    programsBefore = ffglex::ProgramCacheSize();
    poolBefore = framework::pooledTargetCount();
    ASSERT_EQ(fx.InitGL(&kViewport), FF_SUCCESS);
    ASSERT_TRUE(rig.open(kPipelineWidth, kPipelineHeight, picture));
  }
  void TearDown() override {
    fx.DeInitGL();
    rig.release();
  }

  FFResult frame() { return rig.frame(fx); }

  size_t programsBefore = 0, poolBefore = 0;
  Effect fx;
  const host::Image picture = greyWithClearQuarter(kPipelineWidth, kPipelineHeight);
  HostRig rig;
};

}  // namespace kiln::testing
