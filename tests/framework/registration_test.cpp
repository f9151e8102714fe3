// registerEffect: which framework parameters appear, their defaults and
// display names, and the switches fixed into the assembled code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_effect.h"

namespace kiln::framework::testing {
namespace {

using kiln::testing::TestEffect;
using kiln::testing::TestEffectOptions;

// Keeps the order of declaration, so comparing the whole list also checks where each parameter
// stands.
std::vector<std::string> paramNames(const kiln::framework::FXBase& fx) {
  std::vector<std::string> names;
  for (const auto& p : fx.GetParams()) names.push_back(p->GetName());
  return names;
}

// The line feed pins the end of the line, so a search for "FX_BRAND 1" does not match "FX_BRAND
// 10". The start is not pinned.
bool hasLine(const std::string& code, const std::string& line) {
  return code.find(line + "\n") != std::string::npos;
}

// A missing parameter is reported and gives -1, which no test here expects as a default, so the
// caller's comparison fails too instead of reading through null.
float defaultOf(const kiln::framework::FXBase& fx, const char* name) {
  auto p = fx.GetParam(std::string(name));
  EXPECT_NE(p, nullptr) << name;
  return p ? p->GetDefault() : -1.0f;
}

// The list holds sixteen names: Y_Offset from the effect itself, then the fifteen from the
// framework.
TEST(FrameworkRegistration, DeclaresAllFifteenAfterTheEffectsOwn) {
  TestEffect fx;
  EXPECT_EQ(paramNames(fx),
            (std::vector<std::string>{"Y_Offset", "Motion_Mode", "Motion", "Motion_Sens",
                                      "Motion_Decay", "Studio_3D", "Debris", "Collide", "Ground",
                                      "Material", "Edge_Smooth", "Inertia", "Scope", "Mask_Source",
                                      "Luma_Key", "Render_Scale"}));
  // Display names show the underscores as spaces, while lookup goes by the name with underscores.
  EXPECT_EQ(fx.GetParam(std::string("Y_Offset"))->GetDisplayName(), "Y Offset");
  EXPECT_EQ(fx.GetParam(std::string("Mask_Source"))->GetDisplayName(), "Mask Source");
  EXPECT_EQ(fx.GetParam(std::string("Material"))->GetElements().size(), 12u);
  EXPECT_EQ(fx.GetParam(std::string("Material"))->GetElements()[11].name, "Digital");
  EXPECT_FLOAT_EQ(defaultOf(fx, "Motion_Decay"), 0.92f);
  EXPECT_FLOAT_EQ(fx.GetParam(std::string("Motion_Decay"))->GetMax(), 0.99f);
  EXPECT_FLOAT_EQ(defaultOf(fx, "Debris"), 0.35f);
  EXPECT_FLOAT_EQ(defaultOf(fx, "Luma_Key"), 0.12f);
  EXPECT_FLOAT_EQ(fx.GetParam(std::string("Inertia"))->GetMax(), 2.0f);

  EXPECT_TRUE(fx.ownsMotion());
  EXPECT_TRUE(fx.hasGenericInertia());
  EXPECT_FALSE(fx.isBrandOn());
  const std::string& code = fx.GetFragmentShader();
  // The switches come first, after the comment lines that say what they are.
  const size_t switches = code.find(
      "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n"
      "#define FX_MOTION_REVEAL 1\n#define FX_BRAND 0\n");
  // Has to be fatal. With switches at npos the loop below would not end: after the last line feed,
  // find gives npos, and adding 1 wraps back to 0.
  ASSERT_NE(switches, std::string::npos);
  // Steps from one line start to the next up to the first switch, so anything but a comment line
  // ahead of the switches is reported with its text.
  for (size_t line = 0; line < switches; line = code.find('\n', line) + 1)
    EXPECT_EQ(code.compare(line, 2, "//"), 0) << code.substr(line, code.find('\n', line) - line);
  EXPECT_NE(code.find("// KilnFX common"), std::string::npos);
  EXPECT_NE(code.find("void fxMainKiln()"), std::string::npos);
}

// A Motion_Sens declared by the effect replaces the whole motion group, not just the one
// parameter. The count of 1 shows that the framework did not add a second one under the same name.
TEST(FrameworkRegistration, OwnMotionSensKeepsMotionOut) {
  TestEffectOptions o;
  o.declaresMotionSens = true;
  TestEffect fx(o);
  EXPECT_FALSE(fx.ownsMotion());
  auto names = paramNames(fx);
  for (const char* name : {"Motion_Mode", "Motion", "Motion_Decay"})
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
  EXPECT_EQ(std::count(names.begin(), names.end(), "Motion_Sens"), 1);
  EXPECT_TRUE(hasLine(fx.GetFragmentShader(), "#define FX_MOTION_REVEAL 0"));
}

// The decision is a case-sensitive search of the source text, comments included. A comment with
// the lower-case word is enough to turn the generic shift off, and the probe shader in the GL
// library test uses this on purpose.
TEST(FrameworkRegistration, InertiaOrBodyVelAnywhereTurnsGenericInertiaOff) {
  struct Case {
    const char* source;
    bool generic;
  };
  for (const Case& c : {
           Case{"\nvoid main() { fragColor = vec4(0.0); }\n", true},
           Case{"\n// follows the inertia field\nvoid main() { fragColor = vec4(0.0); }\n", false},
           Case{"\nvoid main() { fragColor = vec4(bodyVel(i_uv), 0.0, 1.0); }\n", false},
           Case{"\n// Inertia, capitalised, does not count\nvoid main() {}\n", true},
       }) {
    TestEffectOptions o;
    o.source = c.source;
    TestEffect fx(o);
    EXPECT_EQ(fx.hasGenericInertia(), c.generic) << c.source;
    // The flag and the assembled code are checked separately, because the shader sees only the
    // define.
    EXPECT_TRUE(hasLine(fx.GetFragmentShader(),
                        std::string("#define FX_GENERIC_INERTIA ") + (c.generic ? "1" : "0")));
  }
}

// Presets run from 0 to 9: 12 is stored as 9 and -3 as 0, while values inside the range, 9
// included, stay as given.
TEST(FrameworkRegistration, DebrisPresetIsClamped) {
  for (auto [given, stored] : {std::pair{12, 9}, {-3, 0}, {4, 4}, {9, 9}}) {
    TestEffectOptions o;
    o.debrisPreset = given;
    EXPECT_EQ(TestEffect(o).getDebrisPreset(), stored) << given;
  }
}

// Settings 0, 1 and 2 each have their own pair of defaults. The cases 7 and -1 show that a value
// outside them falls back to the pair of setting 0, person scope with alpha.
TEST(FrameworkRegistration, DefaultMaskSettingPicksScopeAndSource) {
  struct Case {
    int setting;
    float scope;   // 0 Full Frame, 1 Person
    float source;  // 0 Alpha (KilnAlpha), 1 Luma Key
  };
  for (const Case& c :
       {Case{0, 1, 0}, Case{1, 1, 1}, Case{2, 0, 0}, Case{7, 1, 0}, Case{-1, 1, 0}}) {
    TestEffectOptions o;
    o.defaultMask = c.setting;
    TestEffect fx(o);
    EXPECT_EQ(defaultOf(fx, "Scope"), c.scope) << "setting " << c.setting;
    EXPECT_EQ(defaultOf(fx, "Mask_Source"), c.source) << "setting " << c.setting;
  }
}

// The parameter disappears, but the switch is still written with the value 0.
TEST(FrameworkRegistration, WithoutThreeDNoStudioParameterOrSwitch) {
  TestEffectOptions o;
  o.make3D = false;
  TestEffect fx(o);
  EXPECT_EQ(fx.GetParam(std::string("Studio_3D")), nullptr);
  EXPECT_TRUE(hasLine(fx.GetFragmentShader(), "#define FX_MAKE_3D 0"));
}

// GLSL needs a function declared before it is called, so the sections must run from the common
// library through the brand layer to the effect, which can then call both.
TEST(FrameworkRegistration, BrandLayerSwitchAndSectionAfterCommonLibrary) {
  TestEffectOptions o;
  o.branded = true;
  TestEffect fx(o);
  const std::string& code = fx.GetFragmentShader();
  EXPECT_TRUE(hasLine(code, "#define FX_BRAND 1"));
  size_t common = code.find("// KilnFX common");
  size_t brand = code.find("// brand stand-in");
  size_t effect = code.find("void fxMainKiln()");
  // A missing section would give npos, the largest size_t, and the first comparison below would
  // pass.
  ASSERT_NE(brand, std::string::npos);
  EXPECT_LT(common, brand);
  EXPECT_LT(brand, effect);
}

}  // namespace
}  // namespace kiln::framework::testing
