// Main-program variants: with the parts its values leave unused compiled
// out, the plugin draws the same frames as the whole program. Two in-process
// instances see the same moving performer, clock, beat and parameter changes;
// one is held on the whole program. The effect's clock follows the host's
// time (FX_DEMO_CLOCK=1 in the test's environment), so both step alike.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/media/image_io.h"
#include "host/media/performer.h"
#include "in_process_fixture.h"
#include "scoped.h"
#include "word_pulse_probe.h"

namespace kiln::wordpulse::testing {
namespace {

using host::Image;

constexpr int kWidth = 160;
constexpr int kHeight = 90;
constexpr FFGLViewportStruct kViewport{0, 0, kWidth, kHeight};

class GlMainVariant : public InProcessTest {
 protected:
  GlMainVariant() : InProcessTest(kViewport) {}
  void SetUp() override {
    InProcessTest::SetUp();
    for (WordPulseProbe* fx : {&lean, &whole}) {
      ASSERT_EQ(fx->InitGL(&kViewport), FF_SUCCESS);
      fx->set("Font", 0.0f);  // the pixel font: no font files
    }
    // The programs are compared here; the mask field's wide copy, which the
    // lean program may leave unmade, has its own test below.
    lean.alwaysWide = true;
  }
  void TearDown() override {
    lean.DeInitGL();
    whole.DeInitGL();
    InProcessTest::TearDown();
  }

  void set(const char* name, float value) {
    for (WordPulseProbe* fx : {&lean, &whole}) fx->set(name, value);
  }
  void setText(const char* name, const std::string& text) {
    for (WordPulseProbe* fx : {&lean, &whole}) fx->setText(name, text);
  }

  Image frame(WordPulseProbe& fx, double seconds) {
    const float barPhase = static_cast<float>(seconds * 0.5 - static_cast<int>(seconds * 0.5));
    EXPECT_EQ(rig.frame(fx, seconds, 120, barPhase), FF_SUCCESS);
    return rig.read();
  }

  // Frames of both instances at the given time: equal byte for byte.
  void expectSameFrame(double seconds, const std::string& label) {
    ASSERT_TRUE(rig.show(host::renderPerformer(kWidth, kHeight, seconds)));
    const Image a = frame(lean, seconds);
    const Image b = frame(whole, seconds);
    ASSERT_EQ(a.rgba.size(), b.rgba.size());
    size_t differing = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) differing += a.rgba[i] != b.rgba[i];
    EXPECT_EQ(differing, 0u) << label << " at " << seconds << " s";
    size_t lit = 0;
    for (size_t i = 3; i < a.rgba.size(); i += 4) lit += a.rgba[i] > 0;
    EXPECT_GT(lit, 0u) << label;  // the frame shows something
  }

  WordPulseProbe lean;
  WordPulseProbe whole{WordPulseProbe::Program::Whole};
};

TEST_F(GlMainVariant, CompiledOutPartsLeaveEveryFrameAsTheWholeProgramDrawsIt) {
  // Each setting applies to both instances and stays for the later rows, so
  // the lean instance switches between variants it has already compiled.
  const std::vector<std::pair<std::string, std::vector<std::pair<const char*, float>>>> steps = {
      {"defaults", {}},
      {"Studio 3D", {{"Studio_3D", 0.7f}}},
      {"motion reveal", {{"Motion_Mode", 1.0f}}},
      {"no inertia, no reveal", {{"Inertia", 0.0f}, {"Motion_Mode", 0.0f}}},
      {"Studio 3D off again", {{"Studio_3D", 0.0f}}},
      {"white background", {{"Background", 2.0f}, {"Inertia", 1.5f}}},
      {"luma key", {{"Mask_Source", 1.0f}, {"Luma_Key", 0.3f}}},
      {"alpha again", {{"Mask_Source", 0.0f}}},
  };
  double seconds = 0.5;
  for (const auto& [label, values] : steps) {
    for (const auto& [name, value] : values) set(name, value);
    for (int i = 0; i < 2; ++i, seconds += 0.125) expectSameFrame(seconds, label);
  }
}

// The parts the frame's words and logo leave unused: the pixel letters under
// a real font, the strip's words under the pixel font with none it lacks,
// the logo's sampling while no logo picture is shown. The words change font
// and the logo comes and goes in the frame that decides it, so each row's
// first frame already needs the other program.
TEST_F(GlMainVariant, WordsAndLogoLeaveEveryFrameAsTheWholeProgramDrawsIt) {
  kiln::testing::TempDir dir;
  host::Image logo;
  logo.width = 8;
  logo.height = 4;
  logo.rgba.assign(8 * 4 * 4, 0);
  for (size_t i = 0; i < logo.rgba.size(); i += 4) {
    logo.rgba[i] = static_cast<uint8_t>(i * 7);
    logo.rgba[i + 1] = 200;
    logo.rgba[i + 3] = 255;
  }
  const std::string logoPath = (dir.path() / "logo.png").string();
  ASSERT_TRUE(host::writePng(logoPath, logo, nullptr));

  // (name, value, text) per setting; a text row sets a text parameter.
  struct Setting {
    const char* name;
    float value;
    const char* text;
  };
  const std::vector<std::pair<std::string, std::vector<Setting>>> steps = {
      {"pixel font", {{"Text", 0, "ONE TWO"}}},
      {"a word the pixel font lacks",
       {{"Text", 0, "ONE \xce\xa9\xce\x9c\xce\x95\xce\x93\xce\x91"}}},
      {"real font", {{"Font", 1.0f, nullptr}}},
      {"logo with the text", {{"Logo", 0, logoPath.c_str()}, {"Logo_Place", 1.0f, nullptr}}},
      {"logo in a corner", {{"Logo_Place", 3.0f, nullptr}}},
      {"logo gone, pixel font", {{"Logo", 0, ""}, {"Font", 0.0f, nullptr}}},
  };
  double seconds = 0.5;
  for (const auto& [label, values] : steps) {
    for (const Setting& v : values)
      v.text != nullptr ? setText(v.name, v.text) : set(v.name, v.value);
    for (int i = 0; i < 3; ++i, seconds += 0.25) expectSameFrame(seconds, label);
  }
}

// Each of those parts is compiled out where the frame leaves it unused.
TEST_F(GlMainVariant, WordsAndLogoChooseTheProgramInTheFrameThatDecidesThem) {
  ASSERT_TRUE(rig.show(host::renderPerformer(kWidth, kHeight, 0.5)));
  setText("Text", "ONE");
  frame(lean, 0.5);
  // The pixel font: no strip words, no logo.
  EXPECT_GE(glGetUniformLocation(lean.program(), "textCodes"), 0);
  EXPECT_EQ(glGetUniformLocation(lean.program(), "wordTex"), -1);
  EXPECT_EQ(glGetUniformLocation(lean.program(), "brandLogo"), -1);
  EXPECT_GE(glGetUniformLocation(whole.program(), "wordTex"), 0);

  // A real font, chosen in this frame: no pixel letters in its program.
  set("Font", 1.0f);
  frame(lean, 0.625);
  EXPECT_GE(glGetUniformLocation(lean.program(), "wordTex"), 0);
  EXPECT_EQ(glGetUniformLocation(lean.program(), "textCodes"), -1);
}

// The wide copy of the mask is left unmade while nothing reads it. When
// Studio 3D comes on it is made again and taken unsmoothed in its first
// frame, where an instance that always made it has it eased over the past
// frames: for a moving performer the reliefs differ at first (by up to
// 220 of 255 at the moving edge in 10 % of the channels, measured), less and
// less as both copies ease to the same values, and from then on the frames
// are the same to the byte (after 17 frames at 30 per second here; the
// bound held is 30).
TEST_F(GlMainVariant, TheWideMaskCopyComesBackAndSoonDrawsTheSameFrames) {
  WordPulseProbe& skipping = lean;  // both choose their variants; only the copy differs
  skipping.alwaysWide = false;
  WordPulseProbe always;
  ASSERT_EQ(always.InitGL(&kViewport), FF_SUCCESS);
  always.set("Font", 0.0f);
  always.alwaysWide = true;
  set("Studio_3D", 0.0f);
  always.set("Studio_3D", 0.0f);
  constexpr int kOn = 6, kSettled = kOn + 30, kFrames = kSettled + 6;
  double seconds = 0.5;
  int lastDiffering = -1;
  for (int n = 0; n < kFrames; ++n, seconds += 1.0 / 30.0) {
    if (n == kOn) {
      skipping.set("Studio_3D", 0.8f);
      always.set("Studio_3D", 0.8f);
    }
    ASSERT_TRUE(rig.show(host::renderPerformer(kWidth, kHeight, seconds)));
    const Image a = frame(skipping, seconds);
    const Image b = frame(always, seconds);
    size_t differing = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) differing += a.rgba[i] != b.rgba[i];
    if (n < kOn) {
      EXPECT_EQ(differing, 0u) << "frame " << n << ", the copy unread";
    }
    if (differing != 0) lastDiffering = n;
  }
  EXPECT_GE(lastDiffering, kOn) << "the moving edge must show the eased copy's lag";
  EXPECT_LT(lastDiffering, kSettled);
  always.DeInitGL();
}

// The word's region drawn by the whole program and the rest of the frame by
// the program without the word: the frames of an instance drawing every frame
// whole, to the byte, for words of every kind, size and place, a moving
// inertia shift, the offscreen outputs (a render scale, the debris) and a
// host's scissor box, which stays as the host left it.
TEST_F(GlMainVariant, TheWordsRegionAndTheRestDrawTheFramesOfTheWholeFrame) {
  WordPulseProbe& split = lean;
  split.alwaysWide = false;
  WordPulseProbe wholeFrame;
  ASSERT_EQ(wholeFrame.InitGL(&kViewport), FF_SUCCESS);
  wholeFrame.set("Font", 0.0f);
  wholeFrame.wholeFrame = true;

  struct Setting {
    const char* name;
    float value;
    const char* text;
  };
  const std::vector<std::pair<std::string, std::vector<Setting>>> steps = {
      {"pixel letters", {{"Text", 0, "PLAYING GAMES WITH ME"}, {"Punch", 1.0f, nullptr}}},
      {"small, low", {{"Size", 0.3f, nullptr}, {"Y_Offset", -0.3f, nullptr}}},
      {"large, high, moving",
       {{"Size", 1.6f, nullptr}, {"Y_Offset", 0.3f, nullptr}, {"Inertia", 2.0f, nullptr}}},
      {"a word the pixel font lacks",
       {{"Size", 0.6f, nullptr}, {"Text", 0, "ONE \xce\xa9\xce\x9c\xce\x95\xce\x93\xce\x91 W"}}},
      {"real font", {{"Font", 1.0f, nullptr}, {"Text", 0, "PLAYING GAMES WITH ME"}}},
      {"an empty line", {{"Text", 0, "ONE\n\nTWO"}}},
      {"Studio 3D, flashing", {{"Studio_3D", 0.7f, nullptr}, {"Background", 3.0f, nullptr}}},
      {"scaled", {{"Render_Scale", 3.0f, nullptr}}},
      {"debris", {{"Render_Scale", 1.0f, nullptr}, {"Material", 2.0f, nullptr}}},
  };
  double seconds = 0.5;
  int splitFrames = 0, frames = 0;
  for (const auto& [label, values] : steps) {
    for (const Setting& v : values) {
      for (WordPulseProbe* fx : {&split, &wholeFrame})
        v.text != nullptr ? fx->setText(v.name, v.text) : fx->set(v.name, v.value);
    }
    for (int i = 0; i < 4; ++i, seconds += 0.3) {
      ASSERT_TRUE(rig.show(host::renderPerformer(kWidth, kHeight, seconds)));
      const Image a = frame(split, seconds);
      splitFrames += split.lastMainParts() > 1;
      ++frames;
      const Image b = frame(wholeFrame, seconds);
      EXPECT_EQ(wholeFrame.lastMainParts(), 1);
      ASSERT_EQ(a.rgba.size(), b.rgba.size());
      size_t differing = 0;
      for (size_t k = 0; k < a.rgba.size(); ++k) differing += a.rgba[k] != b.rgba[k];
      EXPECT_EQ(differing, 0u) << label << " at " << seconds << " s";
    }
  }
  // Most frames were drawn in parts (not those whose word takes the frame).
  EXPECT_GT(splitFrames, frames / 2);

  // A host's scissor box clips both parts and is left as it was; a host's
  // viewport may start inside its framebuffer. (The output is cleared whole
  // first, so that the frames can differ only where they are drawn.)
  const auto hostFrame = [&](WordPulseProbe& fx, bool scissor) {
    glDisable(GL_SCISSOR_TEST);
    rig.output.bind();
    rig.output.clear();
    if (scissor) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(10, 20, 100, 50);
    }
    glViewport(12, 6, kWidth - 20, kHeight - 10);
    FFGLTextureStruct texture = rig.input.ffgl();
    FFGLTextureStruct* slots[1] = {&texture};
    ProcessOpenGLStruct record{1, slots, rig.output.id()};
    fx.SetTime(seconds);
    fx.SetBeatInfo(120, 0.25f);
    EXPECT_EQ(fx.ProcessOpenGL(&record), FF_SUCCESS);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE, scissor);
    if (scissor) {
      GLint box[4] = {0, 0, 0, 0};
      glGetIntegerv(GL_SCISSOR_BOX, box);
      EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{10, 20, 100, 50}));
    }
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, kWidth, kHeight);
    return rig.read();
  };
  for (WordPulseProbe* fx : {&split, &wholeFrame}) {
    fx->set("Material", 0.0f);  // drawn into the host's framebuffer
    fx->setText("Text", "PLAYING");
  }
  for (bool scissor : {false, true}) {
    seconds += 0.3;
    ASSERT_TRUE(rig.show(host::renderPerformer(kWidth, kHeight, seconds)));
    const Image a = hostFrame(split, scissor);
    EXPECT_GT(split.lastMainParts(), 1);
    EXPECT_EQ(a.rgba, hostFrame(wholeFrame, scissor).rgba) << "scissor " << scissor;
  }
  wholeFrame.DeInitGL();
}

TEST_F(GlMainVariant, TheDefaultLookUsesAProgramWithoutTheUnusedParts) {
  ASSERT_TRUE(rig.show(host::renderPerformer(kWidth, kHeight, 0.5)));
  frame(lean, 0.5);
  frame(whole, 0.5);
  // Studio 3D (at 0) and the motion reveal ("No Motion") are compiled out;
  // the inertia shift ("Inertia" 1) is not.
  EXPECT_EQ(glGetUniformLocation(lean.program(), "Studio_3D"), -1);
  EXPECT_EQ(glGetUniformLocation(lean.program(), "revealField"), -1);
  EXPECT_GE(glGetUniformLocation(lean.program(), "inertiaField"), 0);
  EXPECT_GE(glGetUniformLocation(whole.program(), "Studio_3D"), 0);
  // Nothing in it reads the mask field, so the field's wide copy is left out.
  EXPECT_EQ(glGetUniformLocation(lean.program(), "maskField"), -1);
  EXPECT_NE(lean.program(), whole.program());

  // With Studio 3D and the reveal wanted, both are in again (the alpha mask,
  // the pixel letters without strip words and no logo still leave the luma
  // key, the strip and the logo out).
  set("Studio_3D", 0.5f);
  set("Motion_Mode", 1.0f);
  frame(lean, 0.625);
  EXPECT_EQ(glGetUniformLocation(lean.program(), "Luma_Key"), -1);
  EXPECT_GE(glGetUniformLocation(lean.program(), "maskField"), 0);
  EXPECT_GE(glGetUniformLocation(lean.program(), "Studio_3D"), 0);
  EXPECT_GE(glGetUniformLocation(lean.program(), "revealField"), 0);

  // After the GL teardown no variant is compiled, not even one other than
  // the last: frames fail until the next initialise.
  set("Studio_3D", 0.0f);
  set("Motion_Mode", 0.0f);
  lean.DeInitGL();
  EXPECT_EQ(rig.frame(lean), FF_FAIL);
  EXPECT_EQ(lean.program(), 0u);
  ASSERT_EQ(lean.InitGL(&kViewport), FF_SUCCESS);
  EXPECT_EQ(frame(lean, 0.75).rgba, frame(whole, 0.75).rgba);
}

}  // namespace
}  // namespace kiln::wordpulse::testing
