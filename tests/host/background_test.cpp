/*
 * Checks how a background given as text becomes the pixels behind a rendered frame. The first test
 * covers parsing alone; the second carries a choice through parseBackground, makeBackground and
 * composite, then reads the result from the frame itself, which composite changes in place.
 */
#include "host/media/background.h"

#include <gtest/gtest.h>

namespace kiln::host {
namespace {

TEST(Background, ParsesEveryKind) {
  struct Case {
    const char* text;
    BackgroundChoice::Kind kind;
    uint8_t r, g, b;
  };
  using K = BackgroundChoice::Kind;
  // Names and hex digits in mixed case, and six hex digits without the #, must all parse; a text
  // that is neither a keyword nor a colour is taken as a picture's path.
  for (const Case& c :
       {Case{"none", K::kNone, 0, 0, 0}, Case{"Stage", K::kStage, 0, 0, 0},
        Case{"checker", K::kChecker, 0, 0, 0}, Case{"#10Ff80", K::kColor, 0x10, 0xFF, 0x80},
        Case{"203040", K::kColor, 0x20, 0x30, 0x40}, Case{"Grey", K::kColor, 128, 128, 128},
        Case{"shots/stage.png", K::kPicture, 0, 0, 0}}) {
    BackgroundChoice choice;
    std::string error;
    ASSERT_TRUE(parseBackground(c.text, choice, &error)) << c.text << ": " << error;
    EXPECT_EQ(choice.kind, c.kind) << c.text;
    EXPECT_EQ(choice.red, c.r) << c.text;
    EXPECT_EQ(choice.green, c.g) << c.text;
    EXPECT_EQ(choice.blue, c.b) << c.text;
  }
  BackgroundChoice choice;
  std::string error;
  EXPECT_FALSE(parseBackground("#12345g", choice, &error));
}

// Premultiplied "over": the frame's colour plus the background by the
// frame's remaining transparency; the result is opaque.
TEST(Background, CompositeLaysTheFrameOverAnOpaqueBackground) {
  // Three pixels: clear, half covered and opaque. The middle one has alpha 128, so 127/255 of the
  // background shows through: red is 100 + 32 * 127/255, about 116.
  Image frame(3, 1);
  const uint8_t pixels[] = {0, 0, 0, 0, 100, 50, 0, 128, 200, 10, 20, 255};
  std::copy(pixels, pixels + 12, frame.rgba.begin());
  Image background;
  std::string error;
  BackgroundChoice choice;
  ASSERT_TRUE(parseBackground("#204080", choice, &error));
  ASSERT_TRUE(makeBackground(choice, 3, 1, background, &error)) << error;
  composite(frame, background);
  const uint8_t expected[] = {0x20,   0x40, 0x80, 255, 100 + 16, 50 + 32,
                              0 + 64, 255,  200,  10,  20,       255};
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(frame.rgba[i], expected[i], 1) << "byte " << i;

  Image none;
  ASSERT_TRUE(parseBackground("none", choice, &error));
  ASSERT_TRUE(makeBackground(choice, 3, 1, none, &error));
  EXPECT_TRUE(none.empty());
  Image stage;
  ASSERT_TRUE(parseBackground("stage", choice, &error));
  ASSERT_TRUE(makeBackground(choice, 16, 9, stage, &error));
  // Starts at byte 3 and steps by 4, so only the alpha bytes are read.
  for (size_t i = 3; i < stage.rgba.size(); i += 4) ASSERT_EQ(stage.rgba[i], 255);
}

}  // namespace
}  // namespace kiln::host
