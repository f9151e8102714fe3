// The brand layer on the CPU: line splitting, the parameters it registers in
// each configuration, and the lines it collects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brand/brand_lines.h"
#include "fonts/font_catalogue.h"
#include "fonts/font_param.h"
#include "test_branded.h"

namespace kiln::brand::testing {
namespace {

using Lines = std::vector<std::string>;

// Each break ends one line, so n breaks give n + 1 lines and blank ones are kept, even for empty
// text. A carriage return followed by a line feed counts as one break: in "A\r\r\nB" the first \r
// ends "A" and the \r\n pair ends an empty line, giving three lines.
TEST(BrandLines, SplitRule) {
  struct Case {
    std::string text;
    Lines lines;
  };
  for (const Case& c : {
           Case{"", {""}},
           Case{"A|B", {"A", "B"}},
           Case{"A|", {"A", ""}},
           Case{"A\r\nB", {"A", "B"}},
           Case{"A\rB", {"A", "B"}},
           Case{"A\r\r\nB", {"A", "", "B"}},
           Case{"A\n\nB\n", {"A", "", "B", ""}},
           Case{"|x y|", {"", "x y", ""}},
       }) {
    // PrintToString escapes control characters, so a failing \r or \n case stays readable in the
    // log.
    EXPECT_EQ(splitBrandLines(c.text), c.lines) << ::testing::PrintToString(c.text);
  }
}

// The same vector runs through all three calls, so each starts from the last result: "c" is gone
// after the cut to 2, and growing to 4 pads with empty lines instead of bringing it back. A
// negative count empties the list.
TEST(BrandLines, FitAndFontDefault) {
  Lines lines = {"a", "b", "c"};
  fitBrandLines(lines, 2);
  EXPECT_EQ(lines, (Lines{"a", "b"}));
  fitBrandLines(lines, 4);
  EXPECT_EQ(lines, (Lines{"a", "b", "", ""}));
  fitBrandLines(lines, -1);
  EXPECT_TRUE(lines.empty());

  // The wanted entry is clamped to 0..count - 1, so 999 of 12 gives 11. An empty list gives 0, not
  // -1.
  EXPECT_EQ(kiln::fonts::fontDefaultEntry(999, 12), 11);
  EXPECT_EQ(kiln::fonts::fontDefaultEntry(-1, 12), 0);
  EXPECT_EQ(kiln::fonts::fontDefaultEntry(3, 12), 3);
  EXPECT_EQ(kiln::fonts::fontDefaultEntry(3, 0), 0);
}

std::vector<std::string> namesOf(const TestBranded& fx) {
  std::vector<std::string> names;
  for (const auto& p : fx.GetParams()) names.push_back(p->GetName());
  return names;
}

// In expected registration order, since the tests compare these by position.
const std::vector<std::string> kLogoParams = {"Logo",   "Logo_Place", "Logo_Size",
                                              "Logo_X", "Logo_Y",     "Logo_Opacity"};

TEST(BrandLayer, LogoOnlyRegistration) {
  TestBranded fx;  // ("", "", false, 1, 0), as the lyric effect registers
  EXPECT_TRUE(fx.isBrandOn());
  const auto& params = fx.GetParams();
  // Stops the test before the loop indexes past the end; "at least" leaves room for parameters
  // registered after the logo's.
  ASSERT_GE(params.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(params[i]->GetName(), kLogoParams[i]);
    EXPECT_EQ(params[i]->GetGroup(), "Logo");
  }
  EXPECT_EQ(params[0]->GetType(), FF_TYPE_FILE);
  EXPECT_EQ(params[0]->GetExtensions(),
            (std::vector<std::string>{"png", "jpg", "jpeg", "bmp", "tga", "gif"}));
  EXPECT_EQ(params[1]->GetDefault(), 1.0f);
  EXPECT_EQ(params[1]->GetElements().size(), 7u);
  EXPECT_EQ(params[1]->GetElements()[6].name, "Center");
  EXPECT_EQ(fx.GetParam(std::string("Font")), nullptr);
  // No text parameter: no lines.
  EXPECT_EQ(fx.lines(), Lines{});

  // The brand section sits in the shader, after the common library, and the
  // wrapper's brandScreen switch is on.
  const std::string& code = fx.GetFragmentShader();
  EXPECT_NE(code.find("#define FX_BRAND 1"), std::string::npos);
  const size_t common = code.find("KilnFX common");
  const size_t brand = code.find("uniform vec4 brandLogoInfo;");
  const size_t screen = code.find("vec4 brandScreen(vec4 c, vec2 uv)");
  // The order checks below compare text offsets. npos is the largest size_t, so a section that was
  // not found could still pass as "later"; these asserts end the test first.
  ASSERT_NE(common, std::string::npos);
  ASSERT_NE(brand, std::string::npos);
  ASSERT_NE(screen, std::string::npos);
  EXPECT_LT(common, brand);
  EXPECT_LT(brand, screen);
  EXPECT_LT(screen, code.find("void fxMainKiln()"));
}

// Each block builds its own effect, because the options go in through the constructor.
TEST(BrandLayer, TextAndFontParametersBeforeTheLogo) {
  {
    SCOPED_TRACE("text parameter and font, no sources");
    BrandedOptions o;
    o.textParamName = "Brand_Text";
    o.defaultText = "Hello|World";
    o.withFont = true;
    // Past the end of the catalogue on purpose: the default has to land on the last entry, which
    // is checked against the catalogue's size so that adding fonts does not break the test.
    o.defaultFont = 999;
    TestBranded fx(o);
    std::vector<std::string> want = {"Brand_Text", "Font"};
    want.insert(want.end(), kLogoParams.begin(), kLogoParams.end());
    const auto names = namesOf(fx);
    // Guards the iterator range below, which would run past the end of a shorter list.
    ASSERT_GE(names.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + want.size()), want);
    EXPECT_EQ(fx.GetParam(std::string("Brand_Text"))->GetDefaultText(), "Hello|World");
    EXPECT_EQ(fx.GetParam(std::string("Brand_Text"))->GetGroup(), "");
    const auto font = fx.GetParam(std::string("Font"));
    EXPECT_EQ(font->GetGroup(), "");
    const auto& catalogue = kiln::fonts::fontCatalogue();
    ASSERT_EQ(font->GetElements().size(), catalogue.size());
    EXPECT_EQ(font->GetElements()[0].name, catalogue[0].label);
    EXPECT_EQ(font->GetDefault(), static_cast<float>(catalogue.size() - 1));
    fx.setText("Brand_Text", "Hello|World");
    EXPECT_EQ(fx.lines(), (Lines{"Hello", "World"}));
  }
  {
    SCOPED_TRACE("sources put the font in the Text group");
    BrandedOptions o;
    o.withFont = true;
    // Below the range, so the default becomes entry 0. With sources present the font's group is
    // "Text", where the block above expects none.
    o.defaultFont = -1;
    o.ownTexts = {"Line_A"};
    o.sources = {{"Line_A", 1}};
    TestBranded fx(o);
    const auto font = fx.GetParam(std::string("Font"));
    EXPECT_EQ(font->GetGroup(), "Text");
    EXPECT_EQ(font->GetDefault(), 0.0f);
  }
  {
    SCOPED_TRACE("an existing Font or text parameter is kept");
    BrandedOptions o;
    // The effect brings its own "Font" and "Brand_Text", the same names the brand layer is asked
    // to add. A second copy of either would shift the logo names in the comparison, and the two
    // entries checked at the end are those of the effect's own font list.
    o.ownFont = true;
    o.ownTexts = {"Brand_Text"};
    o.textParamName = "Brand_Text";
    o.withFont = true;
    TestBranded fx(o);
    std::vector<std::string> want = {"Brand_Text", "Font"};
    want.insert(want.end(), kLogoParams.begin(), kLogoParams.end());
    const auto names = namesOf(fx);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + want.size()), want);
    EXPECT_EQ(fx.GetParam(std::string("Font"))->GetElements().size(), 2u);
  }
}

// Each source fills exactly its stated number of lines, in source order, so the total stays 2 + 1
// + 2 = 5 whatever the texts hold. "x|y|z" is cut to two lines, and a source naming no parameter
// gives blank lines.
TEST(BrandLayer, SourcesContributeFixedLineCounts) {
  BrandedOptions o;
  o.ownTexts = {"First", "Second"};
  o.sources = {{"First", 2}, {"Second", 1}, {"Missing", 2}};
  TestBranded fx(o);
  fx.setText("First", "x|y|z");
  fx.setText("Second", "");
  EXPECT_EQ(fx.lines(), (Lines{"x", "y", "", "", ""}));
  // The opposite fits: "only" is padded to two lines and "a\r\nb" is cut to one, so the line from
  // "Second" stays at index 2.
  fx.setText("First", "only");
  fx.setText("Second", "a\r\nb");
  EXPECT_EQ(fx.lines(), (Lines{"only", "", "a", "", ""}));
}

}  // namespace
}  // namespace kiln::brand::testing
