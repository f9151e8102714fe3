// The main program as the SDK builds it for an FXBase effect: it compiles
// and links for every switch combination registration can produce, broken
// effect sources fail GL initialise with a logged fragment error, and a frame
// draws the effect over the input.
#include <cstdint>
#include <string>
#include <vector>

#include "ffgl/plugin.h"
#include "ffgl/plugin_log.h"
#include "gl_support.h"
#include "host/core/image.h"
#include "host_rig.h"
#include "test_effect.h"

namespace kiln::framework::testing {
namespace {

using kiln::testing::GlTest;
using kiln::testing::TestEffect;
using kiln::testing::TestEffectOptions;

const FFGLViewportStruct kViewport = {0, 0, 4, 4};

// Registration options that yield the given switches.
TestEffectOptions optionsFor(bool genericInertia, bool make3D, bool motion, bool brand) {
  TestEffectOptions o;
  o.source = std::string(genericInertia ? "" : "\n// reads the inertia field itself") +
             "\nvoid main()\n{\n    fragColor = safePM(texture(inputTexture, i_uv));\n}\n";
  o.make3D = make3D;
  o.declaresMotionSens = !motion;
  o.branded = brand;
  return o;
}

using GlEffectProgram = GlTest;

TEST_F(GlEffectProgram, EverySwitchCombinationLinks) {
  for (int bits = 0; bits < 16; ++bits) {
    const bool inertia = bits & 1, make3D = bits & 2, motion = bits & 4, brand = bits & 8;
    TestEffect fx(optionsFor(inertia, make3D, motion, brand));
    ASSERT_EQ(fx.hasGenericInertia(), inertia);
    ASSERT_EQ(fx.ownsMotion(), motion);
    EXPECT_EQ(fx.InitGL(&kViewport), FF_SUCCESS)
        << "inertia " << inertia << " 3D " << make3D << " motion " << motion << " brand " << brand;
    fx.DeInitGL();
  }
}

TEST_F(GlEffectProgram, UnsupportedCallsFailWithFragmentError) {
  struct Case {
    const char* what;
    const char* body;
  };
  for (const Case& c : {
           Case{"log of vec2", "vec2 v = log(i_uv + 1.0); fragColor = vec4(v, 0.0, 1.0);"},
           Case{"log2 of vec4", "fragColor = log2(vec4(i_uv, 1.0, 1.0));"},
           Case{"atan of vec2", "fragColor = vec4(atan(i_uv, i_uv), 0.0, 1.0);"},
           Case{"normalize of float", "fragColor = vec4(normalize(i_uv.x));"},
       }) {
    TestEffectOptions o;
    o.source = std::string("\nvoid main()\n{\n    ") + c.body + "\n}\n";
    TestEffect fx(o);
    kiln::log::Scope fresh(std::make_shared<kiln::log::Channel>());  // says each cause anew
    ::testing::internal::CaptureStderr();
    FFResult result = fx.InitGL(&kViewport);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, FF_FAIL) << c.what;
    EXPECT_NE(log.find("Fragment Shader error: "), std::string::npos) << c.what << "\n" << log;
  }
}

TEST_F(GlEffectProgram, MainWithSpaceKeepsItsNameAndFails) {
  TestEffectOptions o;
  o.source = "\nvoid main ()\n{\n    fragColor = vec4(1.0);\n}\n";
  TestEffect fx(o);
  kiln::log::Scope fresh(std::make_shared<kiln::log::Channel>());  // says each cause anew
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(fx.InitGL(&kViewport), FF_FAIL);
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Fragment Shader error: "), std::string::npos) << log;
}

using GlEffectFrame = GlTest;

// With every switch off the wrapper only sets the positions and runs the
// effect: the output is the effect applied to the visible part of the input.
TEST_F(GlEffectFrame, DrawsEffectOverVisibleInput) {
  TestEffectOptions o = optionsFor(false, false, false, false);
  o.source =
      "\n// rides no inertia\nvoid main()\n{\n    vec4 c = texture(inputTexture, i_uv);\n"
      "    fragColor = vec4(c.rgb * vec3(1.0, 0.5, 0.25), c.a);\n}\n";
  TestEffect fx(o);
  ASSERT_EQ(fx.InitGL(&kViewport), FF_SUCCESS);

  kiln::host::Image picture(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t* p = picture.pixel(x, y);
      p[0] = static_cast<uint8_t>(40 + 50 * x);
      p[1] = static_cast<uint8_t>(30 + 60 * y);
      p[2] = 200;
      p[3] = 255;
    }
  kiln::testing::HostRig rig;
  ASSERT_TRUE(rig.open(4, 4, picture, 8, 8));  // visible 4 x 4 inside an 8 x 8 texture
  EXPECT_EQ(rig.frame(fx), FF_SUCCESS);
  kiln::host::Image result = rig.read();

  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint8_t* in = picture.pixel(x, y);
      const uint8_t* out = result.pixel(x, y);
      EXPECT_NEAR(out[0], in[0], 1) << x << "," << y;
      EXPECT_NEAR(out[1], in[1] * 0.5, 1) << x << "," << y;
      EXPECT_NEAR(out[2], in[2] * 0.25, 1) << x << "," << y;
      EXPECT_EQ(out[3], 255) << x << "," << y;
    }

  EXPECT_EQ(rig.frameWithInputs(fx, 0, nullptr), FF_FAIL);

  fx.DeInitGL();
  rig.release();
}

// Records the framework hooks of the main pass.
class HookRecorder : public TestEffect {
 public:
  explicit HookRecorder(const TestEffectOptions& o) : TestEffect(o) {}
  std::vector<std::string> calls;
  GLuint brandProgram = 0;
  GLint programInUse = 0;

 protected:
  void bindBrand(GLuint program) override {
    calls.push_back("bindBrand");
    brandProgram = program;
    glGetIntegerv(GL_CURRENT_PROGRAM, &programInUse);
  }
  void beforeDraw(const kiln::framework::FrameRecord&) override { calls.push_back("beforeDraw"); }
  void afterDraw() override { calls.push_back("afterDraw"); }
  void unbindBrand() override { calls.push_back("unbindBrand"); }
};

TEST_F(GlEffectFrame, HooksRunAroundTheDrawInOrder) {
  for (bool branded : {false, true}) {
    HookRecorder fx(optionsFor(false, false, false, branded));
    ASSERT_EQ(fx.InitGL(&kViewport), FF_SUCCESS);
    kiln::testing::HostRig rig;
    ASSERT_TRUE(rig.open(4, 4));
    EXPECT_EQ(rig.frame(fx), FF_SUCCESS);
    if (branded) {
      EXPECT_EQ(fx.calls,
                (std::vector<std::string>{"bindBrand", "beforeDraw", "afterDraw", "unbindBrand"}));
      // bindBrand gets the main program, which is in use at that point.
      EXPECT_NE(fx.brandProgram, 0u);
      EXPECT_EQ(static_cast<GLuint>(fx.programInUse), fx.brandProgram);
    } else {
      EXPECT_EQ(fx.calls, (std::vector<std::string>{"beforeDraw", "afterDraw"}));
    }
    fx.DeInitGL();
    rig.release();
  }
}

}  // namespace
}  // namespace kiln::framework::testing
