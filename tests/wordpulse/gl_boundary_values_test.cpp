// Values a host may send: non-finite values are refused, values outside a
// parameter's range are kept as sent but drawn as the nearest bound, and
// nothing a host sends leaves a trace once every parameter is back at its
// default.
#include <cstring>
#include <limits>
#include <vector>

#include "host/media/performer.h"
#include "host_clock_fixture.h"

namespace kiln::wordpulse::testing {
namespace {

using host::Image;
using host::Instance;

uint32_t bitsOf(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

class GlBoundaryValues : public HostClockTest {
 protected:
  // One frame at `seconds` with a steady bar phase (no bar is ever counted).
  Image frame(Instance& instance, double seconds) {
    EXPECT_TRUE(instance.setTime(seconds));
    EXPECT_TRUE(instance.setBeatInfo(120.0f, 0.3f));
    EXPECT_TRUE(instance.process(&input));
    return instance.readOutput();
  }
};

TEST_F(GlBoundaryValues, HostileValuesLeaveNoTraceOnceEveryParameterIsBackAtItsDefault) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float denormal = std::numeric_limits<float>::denorm_min();
  const float huge = std::numeric_limits<float>::max();
  const float refused[] = {nan, -nan, inf, -inf};
  ASSERT_TRUE(input.upload(host::renderPerformer(kWidth, kHeight, 0.3)));

  auto abused = make();
  ASSERT_TRUE(abused);
  double t = 1.0;
  for (const host::ParameterInfo& p : plugin->parameters()) {
    if (p.isText()) continue;
    SCOPED_TRACE(p.name);
    const float before = *abused->parameter(p.index);
    for (float v : refused) {
      EXPECT_FALSE(abused->setParameter(p.index, v)) << v;
      EXPECT_EQ(bitsOf(*abused->parameter(p.index)), bitsOf(before)) << v;
    }
    // What a 0..1 slider sends, and what lies far outside or just outside.
    const bool option = !p.options.empty();
    for (float v : {0.5f, -1.0f, denormal, huge, -huge, p.max + 1.0f}) {
      SCOPED_TRACE(v);
      ASSERT_TRUE(abused->setParameter(p.index, v));
      const bool entry = v >= 0.0f && std::trunc(v) < static_cast<float>(p.options.size());
      EXPECT_EQ(*abused->parameter(p.index), !option || entry ? v : 0.0f);
      t += 1.0 / 60.0;
      frame(*abused, t);
    }
  }
  EXPECT_FALSE(abused->setTime(nan));
  EXPECT_FALSE(abused->setTime(-inf));
  EXPECT_FALSE(abused->setBeatInfo(nan, 0.5f));
  EXPECT_FALSE(abused->setBeatInfo(120.0f, inf));
  ASSERT_TRUE(abused->setParameterText("Text", ""));
  ASSERT_TRUE(abused->setParameterText("Logo", "/no/such/logo.png"));
  frame(*abused, t);

  for (const host::ParameterInfo& p : plugin->parameters())
    ASSERT_TRUE(p.isText() ? abused->setParameter(p.index, p.defaultText)
                           : abused->setParameter(p.index, p.defaultValue))
        << p.name;

  // Same times and beat from here on: once the histories have eased in (the
  // body's spring still swings from the masks the hostile values made), the
  // frames agree to the byte.
  auto fresh = make();
  ASSERT_TRUE(fresh);
  for (int i = 0; i < 30; ++i) {
    t += 1.0 / 15.0;  // the longest simulation step: the body's spring settles sooner
    const Image a = frame(*abused, t);
    const Image b = frame(*fresh, t);
    if (i >= 27) {
      EXPECT_EQ(maxDifference(a, b), 0) << "frame " << i;
    }
  }
  abused->close();
  fresh->close();
}

// A value outside the range draws like the bound it is beyond, and reads
// back as sent.
TEST_F(GlBoundaryValues, ValuesOutsideTheRangeDrawAsTheNearestBound) {
  struct Case {
    const char* name;
    float outside, bound;
  };
  ASSERT_TRUE(input.upload(Image(kWidth, kHeight)));  // transparent
  auto outside = make();
  auto bound = make();
  ASSERT_TRUE(outside && bound);
  for (auto* instance : {outside.get(), bound.get()})
    for (const char* name : {"Font", "Inertia", "Edge_Smooth"})
      ASSERT_TRUE(instance->setParameter(name, 0.0f));
  double t = 1.0;
  for (const Case& c :
       {Case{"Size", 0.0f, 0.3f}, Case{"Size", -1.0f, 0.3f}, Case{"Size", 9.0f, 1.6f},
        Case{"Y_Offset", 1.0f, 0.3f}, Case{"Y_Offset", -1.0f, -0.3f}, Case{"Weight", -3.0f, 0.0f},
        Case{"Punch", 40.0f, 1.0f}, Case{"Mix", 5.0f, 1.0f}, Case{"Beats_Per_Word", 0.0f, 1.0f},
        Case{"Studio_3D", 7.0f, 1.0f}, Case{"Background", 3.9f, 3.0f}}) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.outside));
    const host::ParameterInfo& p = info(c.name);
    ASSERT_TRUE(outside->setParameter(p.index, c.outside));
    ASSERT_TRUE(bound->setParameter(p.index, c.bound));
    EXPECT_EQ(*outside->parameter(p.index), c.outside);
    EXPECT_EQ(std::stof(*outside->parameterDisplay(p.index)), c.outside);
    Image a, b;
    for (int i = 0; i < 2; ++i) {
      t += 0.1;
      a = frame(*outside, t);
      b = frame(*bound, t);
    }
    EXPECT_EQ(maxDifference(a, b), 0);
    int lit = 0;
    for (size_t i = 3; i < a.rgba.size(); i += 4) lit += a.rgba[i] > 128;
    EXPECT_GT(lit, 20) << "the word is drawn";
    ASSERT_TRUE(outside->setParameter(p.index, p.defaultValue));
    ASSERT_TRUE(bound->setParameter(p.index, p.defaultValue));
  }
  outside->close();
  bound->close();
}

}  // namespace
}  // namespace kiln::wordpulse::testing
