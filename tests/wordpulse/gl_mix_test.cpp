// "Mix" fades the look in and out over the input: a cross-fade in
// premultiplied colour. Instances fed the same moving performer, clock and
// beat differ only in "Mix", and each frame is the per-channel blend of the
// Mix 0 and Mix 1 frames, so no word darkens on the way and no earlier
// position of the performer shows through.
#include <algorithm>
#include <cmath>
#include <vector>

#include "host/media/performer.h"
#include "host_clock_fixture.h"

namespace kiln::wordpulse::testing {
namespace {

using host::Image;

class GlMix : public HostClockTest {};

TEST_F(GlMix, EveryMixIsTheBlendOfTheInputAndTheLook) {
  constexpr int kW = 160, kH = 90, kFrames = 8;
  const float mixes[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
  std::vector<Image> last;
  for (const float mix : mixes) {
    auto instance = makeInstance(kW, kH);
    ASSERT_TRUE(instance);
    ASSERT_TRUE(instance->setParameter("Mix", mix));
    ASSERT_TRUE(instance->setParameterText("Text", "RED WORDS"));
    for (int f = 0; f < kFrames; ++f) {
      const double t = 1.0 + f / 30.0;
      ASSERT_TRUE(input.upload(host::renderPerformer(kW, kH, t)));
      ASSERT_TRUE(instance->setTime(t));
      ASSERT_TRUE(instance->setBeatInfo(120.0f, static_cast<float>(f) / kFrames));
      ASSERT_TRUE(instance->process(&input));
    }
    last.push_back(instance->readOutput());
    instance->close();
  }
  const Image& input0 = last.front();
  const Image& look = last.back();
  // The two ends differ where the words are, or the test shows nothing.
  ASSERT_GT(maxDifference(input0, look), 100);
  for (size_t k = 1; k + 1 < last.size(); ++k) {
    SCOPED_TRACE(mixes[k]);
    // Within 1/255 of the blend of the two rounded ends.
    float worst = 0.0f;
    for (size_t i = 0; i < look.rgba.size(); ++i) {
      const float want = (1.0f - mixes[k]) * input0.rgba[i] + mixes[k] * look.rgba[i];
      worst = std::max(worst, std::abs(static_cast<float>(last[k].rgba[i]) - want));
    }
    EXPECT_LE(worst, 1.01f);
  }
}

}  // namespace
}  // namespace kiln::wordpulse::testing
