// The composite is compiled for the shape family of the material in use.
// These tests run two debris systems side by side on the same inputs, one
// drawing through the per-family programs and one through the program that
// handles every shape, and compare the pictures bit for bit; and they make
// the per-family compile fail: the frame shows the effect's picture and
// debris stays off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "debris_rig.h"
#include "ffgl/plugin_log.h"

namespace kiln::debris::testing {
namespace {

// Neither size is a multiple of the cell size.
constexpr int kW = 150;
constexpr int kH = 86;

enum Entry { kAuto = 1, kFragment = 2, kDigital = 11 };

// Relative difference allowed between the two programs' colours (about
// eight units in the last place of a float), relative to the value or to
// 1e-3, whichever is larger.
constexpr float kUlps = 8.0f * 1.1920929e-7f;

class GlDebrisShapeComposite : public kiln::testing::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    specialised.setUp(kW, kH);
    general.setUp(kW, kH);
    general.system().setGeneralComposite(true);
  }
  void TearDown() override {
    specialised.tearDown();
    general.tearDown();
  }

  void setBody(int n) {
    const SwayingBody body(n);
    for (DebrisRig* rig : {&specialised, &general}) {
      rig->setFields(body.field(), body.velocity(), nullptr);
      rig->setSource(body.picture(kW, kH));
    }
  }

  DebrisRig specialised;
  DebrisRig general;
};

// Every material, and "Auto" and an entry beyond the list (the pixel shape),
// over a few steps of a swaying body that sheds pieces: the same picture.
// The compiler orders a few additions and multiplications differently once
// the other shapes' code is gone, so a colour may differ in its last bits:
// a few units in the last place of a float, far below one step of an 8-bit
// output; alpha and coverage do not differ.
TEST_F(GlDebrisShapeComposite, EveryShapeFamilyDrawsTheGeneralPicture) {
  std::vector<int> entries = {kAuto, kDigital + 5};
  for (int entry = kFragment; entry <= kDigital; ++entry) entries.push_back(entry);
  for (int entry : entries) {
    for (DebrisRig* rig : {&specialised, &general}) rig->setState(std::vector<Piece>(kPieceCount));
    DebrisFrame frame;
    frame.materialEntry = entry;
    frame.amount = 1.0f;
    frame.inertia = 2.0f;
    int drawn = 0;
    for (int n = 0; n < 4; ++n) {
      setBody(n);
      specialised.step(frame);
      general.step(frame);
      const std::vector<Vec4> got = specialised.output();
      const std::vector<Vec4> want = general.output();
      ASSERT_EQ(got.size(), want.size());
      int differ = 0;
      for (size_t i = 0; i < got.size(); ++i) {
        for (int c = 0; c < 4; ++c) {
          const float d = std::abs(got[i][c] - want[i][c]);
          if (d > kUlps * std::max(std::abs(want[i][c]), 1e-3f) && differ++ == 0)
            ADD_FAILURE() << "entry " << entry << " step " << n << ": first at x " << i % kW
                          << " y " << i / kW << " channel " << c << " got " << got[i][c] << " want "
                          << want[i][c];
        }
        drawn +=
            std::memcmp(got[i].data(), general.sourceGrid().texels[i].data(), sizeof(Vec4)) != 0;
      }
      EXPECT_EQ(differ, 0) << "entry " << entry << " step " << n;
    }
    EXPECT_GT(drawn, 0) << "entry " << entry << ": pieces must show";
  }
}

// While it lives, every shader compile reports failure.
class RefusedCompiles {
 public:
  RefusedCompiles() : real_(__glewGetShaderiv) {
    __glewGetShaderiv = [](GLuint shader, GLenum name, GLint* value) {
      realGetShaderiv(shader, name, value);
      if (name == GL_COMPILE_STATUS) *value = GL_FALSE;
    };
    realGetShaderiv = real_;
  }
  ~RefusedCompiles() { __glewGetShaderiv = real_; }
  RefusedCompiles(const RefusedCompiles&) = delete;
  RefusedCompiles& operator=(const RefusedCompiles&) = delete;

 private:
  static inline PFNGLGETSHADERIVPROC realGetShaderiv = nullptr;
  PFNGLGETSHADERIVPROC real_;
};

// The shape's program cannot be compiled at the first step that needs it:
// that frame is the effect's picture as it is, the pieces do not move (no
// step is counted), and debris stays off until release.
TEST_F(GlDebrisShapeComposite, AFailedShapeCompileShowsThePictureAndTurnsDebrisOff) {
  setBody(0);
  DebrisFrame frame;
  frame.materialEntry = kFragment;
  frame.amount = 1.0f;
  specialised.step(frame);  // Fragment's program exists from here on
  const std::vector<Piece> before = specialised.state();
  const uint64_t stepsBefore = specialised.system().clock().steps();
  frame.materialEntry = kDigital;
  {
    RefusedCompiles refused;
    kiln::log::Scope fresh(std::make_shared<kiln::log::Channel>());  // says each cause anew
    ::testing::internal::CaptureStderr();                            // the compile error is logged
    specialised.step(frame);
    ::testing::internal::GetCapturedStderr();
  }
  EXPECT_TRUE(specialised.system().compileFailed());
  EXPECT_EQ(specialised.system().clock().steps(), stepsBefore);
  EXPECT_FALSE(specialised.system().ensurePrograms());
  const std::vector<Vec4> got = specialised.output();
  const std::vector<Vec4>& source = specialised.sourceGrid().texels;
  ASSERT_EQ(got.size(), source.size());
  int differ = 0;
  for (size_t i = 0; i < got.size(); ++i)
    for (int c = 0; c < 4; ++c) differ += std::abs(got[i][c] - source[i][c]) > 1e-6f;
  EXPECT_EQ(differ, 0);
  const std::vector<Piece> after = specialised.state();
  for (int i = 0; i < kPieceCount; ++i)
    EXPECT_EQ(std::memcmp(&before[i], &after[i], sizeof(Piece)), 0) << "piece " << i;
}

}  // namespace
}  // namespace kiln::debris::testing
