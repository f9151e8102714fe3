// A host that sends no beat: the words still move, on the effect's own clock
// at 120 bpm; a beat that arrives later takes over from the word on screen.
#include <array>
#include <vector>

#include "host_clock_fixture.h"

namespace kiln::wordpulse::testing {
namespace {

using host::Image;
using host::Instance;

class GlBeatFallback : public HostClockTest {
 protected:
  void SetUp() override {
    HostClockTest::SetUp();
    ASSERT_TRUE(input.upload(Image(kWidth, kHeight)));  // transparent
    // Four words a bar, pixel letters without punch: each word has one picture.
    reference = make();
    ASSERT_TRUE(reference);
    configure(*reference);
    for (int k = 0; k < 4; ++k) {
      ASSERT_TRUE(reference->setTime(0.5 + k));
      ASSERT_TRUE(reference->setBeatInfo(120.0f, (k + 0.5f) / 4.0f));
      ASSERT_TRUE(reference->process(&input));
      words[k] = reference->readOutput();
    }
    for (int k = 1; k < 4; ++k) ASSERT_GT(maxDifference(words[0], words[k]), 100);
  }
  void TearDown() override {
    if (reference) reference->close();
    HostClockTest::TearDown();
  }

  static void configure(Instance& instance) {
    ASSERT_TRUE(instance.setParameterText("Text", "ONE TWO SIX TEN"));
    for (const char* name : {"Font", "Inertia", "Edge_Smooth", "Punch"})
      ASSERT_TRUE(instance.setParameter(name, 0.0f)) << name;
    ASSERT_TRUE(instance.setParameter("Beats_Per_Word", 1.0f));
  }

  // The word the frame shows, -1 when it matches none.
  int wordShown(const Image& frame) const {
    for (int k = 0; k < 4; ++k)
      if (maxDifference(frame, words[k]) <= 1) return k;
    return -1;
  }

  int step(Instance& instance, double seconds) {
    EXPECT_TRUE(instance.setTime(seconds));
    EXPECT_TRUE(instance.process(&input));
    return wordShown(instance.readOutput());
  }

  std::unique_ptr<Instance> reference;
  std::array<Image, 4> words;
};

TEST_F(GlBeatFallback, WithoutABeatWordsAdvanceAtTwoBeatsASecondAndABeatTakesOverWithoutGoingBack) {
  auto instance = make();
  ASSERT_TRUE(instance);
  configure(*instance);
  // Own clock: two beats a second, one word a beat.
  std::vector<int> shown, want;
  for (int k = 0; k <= 12; ++k) {
    const double t = 0.125 + 0.25 * k;
    shown.push_back(step(*instance, t));
    want.push_back(static_cast<int>(2.0 * t) % 4);
  }
  EXPECT_EQ(shown, want);  // 3.125 s: beat 6.25, word 2

  // The host's beat arrives at beat 0.4 of its bar: the word on screen stays
  // (beat 6.4), and the host's beat leads from there.
  shown.clear();
  for (const auto& [t, phase] : std::vector<std::pair<double, float>>{
           {3.25, 0.1f}, {3.35, 0.3f}, {3.45, 0.6f}, {3.55, 0.8f}, {3.65, 0.05f}}) {
    ASSERT_TRUE(instance->setBeatInfo(120.0f, phase));
    shown.push_back(step(*instance, t));
  }
  EXPECT_EQ(shown, (std::vector<int>{2, 3, 0, 1, 2}));
  instance->close();
}

}  // namespace
}  // namespace kiln::wordpulse::testing
