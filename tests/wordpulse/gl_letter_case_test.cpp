// "Letter_Case" on real-font words: "Upper" draws what the capitals typed as
// they are draw, accents and sharp s included; "As Written" and "Lower" keep
// or lower the letters; the pixel font stays in capitals.
#include <string>

#include "fonts/font_catalogue.h"
#include "host_clock_fixture.h"
#include "text/font_face.h"

namespace kiln::wordpulse::testing {
namespace {

using host::Image;

class GlLetterCase : public HostClockTest {
 protected:
  // The first frame of a fresh instance (its text is taken in that frame).
  Image word(const std::string& text, float letterCase, float font = 1.0f) {
    auto instance = make();
    EXPECT_TRUE(instance);
    if (!instance) return {};
    EXPECT_TRUE(instance->setParameterText("Text", text));
    for (const char* name : {"Inertia", "Edge_Smooth", "Punch"})
      EXPECT_TRUE(instance->setParameter(name, 0.0f)) << name;
    EXPECT_TRUE(instance->setParameter("Font", font));
    EXPECT_TRUE(instance->setParameter("Letter_Case", letterCase));
    EXPECT_TRUE(instance->setTime(0.1));
    EXPECT_TRUE(instance->process(&input));
    Image frame = instance->readOutput();
    instance->close();
    return frame;
  }
};

TEST_F(GlLetterCase, UpperIsTheCapitalsAsTypedAndTheOthersKeepOrLowerTheLetters) {
  ASSERT_TRUE(input.upload(Image(kWidth, kHeight)));  // transparent
  const float upper = 0.0f, asWritten = 1.0f, lower = 2.0f;
  const Image capitals = word("STRASSE", asWritten);
  EXPECT_EQ(maxDifference(word("straße", upper), capitals), 0);
  EXPECT_EQ(maxDifference(word("STRASSE", lower), word("strasse", asWritten)), 0);
  EXPECT_EQ(maxDifference(word("Café", upper), word("CAFÉ", asWritten)), 0);
  EXPECT_GT(maxDifference(word("straße", asWritten), capitals), 100);
  EXPECT_GT(maxDifference(word("strasse", asWritten), capitals), 100);
  // The pixel font has capitals only, whatever the setting.
  EXPECT_EQ(maxDifference(word("strasse", lower, 0.0f), word("STRASSE", upper, 0.0f)), 0);
}

// Latin letters the pixel font has no glyph for are drawn as the letters
// they read as, not as blank cells.
TEST_F(GlLetterCase, PixelFontDrawsOtherLatinLettersAsTheirLetters) {
  ASSERT_TRUE(input.upload(Image(kWidth, kHeight)));
  struct Case {
    const char* typed;
    const char* drawn;
  };
  for (const Case& c : {Case{"Café", "CAFE"}, Case{"Ærø", "AERO"}, Case{"straße", "STRASSE"},
                        Case{"Łódź", "LODZ"}, Case{"e\u0301te\u0301", "ETE"}}) {
    const Image typed = word(c.typed, 0.0f, 0.0f);
    EXPECT_EQ(maxDifference(typed, word(c.drawn, 0.0f, 0.0f)), 0) << c.typed;
    EXPECT_GT(maxDifference(typed, word("", 0.0f, 0.0f)), 100) << c.typed;
  }
}

// A word the pixel font cannot show at all is drawn in the embedded fallback
// face, as if that face were chosen; the other words of the page stay pixel
// letters, and the plugin says so once.
TEST_F(GlLetterCase, PixelFontHandsWordsItCannotShowToTheFallbackFace) {
  ASSERT_TRUE(input.upload(Image(kWidth, kHeight)));
  float fallback = -1.0f;
  const auto& catalogue = fonts::fontCatalogue();
  for (size_t i = 0; i < catalogue.size(); ++i)
    if (catalogue[i].label == text::fallbackEntry().label) fallback = static_cast<float>(i);
  ASSERT_GE(fallback, 1.0f);
  host::Plugin::takeLog();
  const Image greek = word("ΑΒΓ", 0.0f, 0.0f);                 // ΑΒΓ
  EXPECT_GT(maxDifference(greek, word("", 0.0f, 0.0f)), 100);  // not blank
  EXPECT_EQ(maxDifference(greek, word("ΑΒΓ", 0.0f, fallback)), 0);
  std::vector<std::string> log = host::Plugin::takeLog();
  ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
  EXPECT_NE(log[0].find("the built-in pixel font cannot show some letters"), std::string::npos);
  // The first word of a mixed page stays in pixel letters.
  EXPECT_EQ(maxDifference(word("AB ΑΒΓ", 0.0f, 0.0f), word("AB", 0.0f, 0.0f)), 0);
}

}  // namespace
}  // namespace kiln::wordpulse::testing
