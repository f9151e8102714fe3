// Real-font words and logos in rendered frames. The plugin is driven through
// plugMain by our host in strict mode and compared with CPU models; the word
// strip's bookkeeping is checked on an in-process instance. HOME points at a
// scratch folder holding one broken font (listed by the catalogue, unusable),
// fonts with damaged outlines rebuilt from Anton, and the family folder, set
// before any catalogue is built.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "damaged_fonts.h"
#include "font_fixtures.h"
#include "fonts/embedded_fonts.h"
#include "fonts/font_catalogue.h"
#include "host/core/gl_surfaces.h"
#include "host/core/plugin_host.h"
#include "host/media/image_io.h"
#include "in_process_fixture.h"
#include "plugin_suite.h"
#include "real_font_reference.h"
#include "word_pulse_probe.h"

namespace kiln::wordpulse::testing {
namespace {

using host::Image;

constexpr int kWidth = 192;
constexpr int kHeight = 108;
constexpr const char* kBrokenFamily = "Broken Test";

// The scratch home, made before main.
const std::filesystem::path& scratchHome() {
  static const std::filesystem::path home = [] {
    auto path =
        std::filesystem::temp_directory_path() / ("kiln-realfont-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path / ".fonts");
    std::filesystem::create_directories(path / "Documents" / "KilnFX");
    fonts::testing::writeFile(
        path / ".fonts" / "broken.ttf",
        fonts::testing::makeFace(fonts::testing::familyStyle(u"Broken Test", u"Regular")));
    // Not through the catalogue, which must first be built with this home.
    const fonts::EmbeddedFont& anton = fonts::embeddedFonts()[0];
    const std::string antonBytes(reinterpret_cast<const char*>(anton.data), anton.size);
    for (const auto& damaged : fonts::testing::damagedCases()) {
      const std::string family = std::string("Damaged ") + damaged.name;
      const std::string names = fonts::testing::nameTableOf(fonts::testing::makeFace(
          fonts::testing::familyStyle(std::u16string(family.begin(), family.end()), u"Regular")));
      fonts::testing::writeFile(path / ".fonts" / (std::string(damaged.name) + ".ttf"),
                                fonts::testing::damagedFont(antonBytes, damaged.kind, names));
    }
    ::setenv("HOME", path.c_str(), 1);
    ::unsetenv("XDG_DOCUMENTS_DIR");
    return path;
  }();
  return home;
}
const bool kHomeReady = !scratchHome().empty();

struct HomeCleanup : ::testing::Environment {
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(scratchHome(), ignored);
  }
};
const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new HomeCleanup);

size_t catalogueIndexOf(const std::string& part) {
  const auto& catalogue = fonts::fontCatalogue();
  for (size_t i = 0; i < catalogue.size(); ++i)
    if (catalogue[i].label.find(part) != std::string::npos) return i;
  return 0;
}

const uint8_t* at(const Image& img, int x, int y) { return img.pixel(x, img.height - 1 - y); }

// Pixels where the model is sure (coverage near 0 or 1) and the frame
// disagrees with word red over transparent; `lit` counts the sure-lit ones.
int disagreements(const Image& out, const RealFontWord& word, float weight, int* lit = nullptr) {
  int bad = 0, inside = 0;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const float c = word.coverage(out.width, out.height, x, y, weight);
      const uint8_t* p = at(out, x, y);
      if (c > 0.98f) {
        ++inside;
        if (std::abs(p[0] - 235) > 8 || p[1] > 8 || std::abs(p[3] - 255) > 8) ++bad;
      } else if (c < 0.02f) {
        if (p[3] > 8) ++bad;
      }
    }
  if (lit) *lit = inside;
  return bad;
}

int litPixels(const Image& out) {
  int n = 0;
  for (size_t i = 3; i < out.rgba.size(); i += 4) n += out.rgba[i] > 128;
  return n;
}

class GlRealFont : public kiln::testing::PluginSuite {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(kHomeReady);
    PluginSuite::SetUpTestSuite();
  }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PluginSuite::SetUp());
    instance = makeInstance(kWidth, kHeight);
    ASSERT_TRUE(instance);
    for (const auto& [name, value] : std::map<std::string, float>{
             {"Inertia", 0}, {"Edge_Smooth", 0}, {"Punch", 0}, {"Logo_Place", 0}})
      ASSERT_TRUE(instance->setParameter(name, value)) << name;
    ASSERT_TRUE(input.upload(Image(kWidth, kHeight)));
  }
  void TearDown() override {
    if (instance) instance->close();
    PluginSuite::TearDown();
    instance.reset();
  }

  Image render(const std::string& text, std::map<std::string, float> params = {},
               float barPhase = 0.0f) {
    EXPECT_TRUE(instance->setParameterText("Text", text));
    for (const auto& [name, value] : params) EXPECT_TRUE(instance->setParameter(name, value));
    EXPECT_TRUE(instance->setTime(1.0));
    EXPECT_TRUE(instance->setBeatInfo(120, barPhase));
    EXPECT_TRUE(instance->process(&input));
    return instance->readOutput();
  }

  std::unique_ptr<host::Instance> instance;
};

TEST_F(GlRealFont, AntonWordMatchesTheCpuRaster) {
  const fonts::FontEntry& anton = fonts::fontCatalogue()[1];
  ASSERT_EQ(anton.label, "Anton (Kiln)");
  for (float weight : {1.0f, 0.0f}) {
    SCOPED_TRACE(weight);
    // "Font" keeps its default, Anton; lower-case ASCII is upper-cased.
    const Image out = render("games", {{"Weight", weight}});
    int lit = 0;
    EXPECT_EQ(disagreements(out, RealFontWord(anton, "GAMES"), weight, &lit), 0);
    EXPECT_GT(lit, 1000);
    EXPECT_GT(disagreements(out, RealFontWord(anton, "GAMER"), weight), 50);
  }
}

// "Weight" moves the strokes from thin to heavy: an Anton word's ink at 0 is
// at most 65 % of its ink at 1, which stays within 5 % of the coverage look
// the strip had before it held distance fields; the pixel font's weight
// runs over the same range.
TEST_F(GlRealFont, WeightRunsFromThinToTheHeavyLook) {
  const auto ink = [](const Image& out) {
    double sum = 0.0;
    for (size_t i = 3; i < out.rgba.size(); i += 4) sum += out.rgba[i] / 255.0;
    return sum;
  };
  const RealFontWord word(fonts::fontCatalogue()[1], "GAMES");
  double before = 0.0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) before += word.coverageLook(kWidth, kHeight, x, y, 1.0f);

  for (float font : {1.0f, 0.0f}) {
    SCOPED_TRACE(font == 0.0f ? "Built-in Pixel" : "Anton");
    std::map<float, double> area;
    for (float weight : {0.0f, 0.5f, 1.0f})
      area[weight] = ink(render("games", {{"Font", font}, {"Weight", weight}}));
    EXPECT_GT(area[1.0f], 1000.0);
    EXPECT_LE(area[0.0f], 0.65 * area[1.0f]);
    EXPECT_LT(area[0.0f], area[0.5f]);
    EXPECT_LT(area[0.5f], area[1.0f]);
    if (font == 1.0f) {
      EXPECT_NEAR(area[1.0f], before, 0.05 * before);
    }
  }
}

// Accented letters are capitals by Unicode's mapping ("Upper"), or reach the
// face as typed ("As Written").
TEST_F(GlRealFont, AccentedLettersAreCapitalisedByUnicode) {
  const fonts::FontEntry& anton = fonts::fontCatalogue()[1];
  const Image upper = render("\xC3\xA9t\xC3\xA9");  // "été"
  int lit = 0;
  EXPECT_EQ(disagreements(upper, RealFontWord(anton, "\xC3\x89T\xC3\x89"), 1.0f, &lit), 0);
  EXPECT_GT(lit, 500);
  const Image typed = render("\xC3\xA9t\xC3\xA9", {{"Letter_Case", 1.0f}});
  EXPECT_EQ(disagreements(typed, RealFontWord(anton, "\xC3\xA9t\xC3\xA9"), 1.0f, &lit), 0);
  EXPECT_GT(disagreements(typed, RealFontWord(anton, "\xC3\x89T\xC3\x89"), 1.0f), 50);
}

TEST_F(GlRealFont, WordWiderThanTheStripFits) {
  const fonts::FontEntry& anton = fonts::fontCatalogue()[1];
  const std::string word(40, 'W');
  const RealFontWord model(anton, word);
  ASSERT_EQ(model.width, kWordStripWidth);  // shrunk to the strip
  const Image out = render(word);
  int lit = 0;
  EXPECT_EQ(disagreements(out, model, 1.0f, &lit), 0);
  EXPECT_GT(lit, 500);
  // 97 % of the frame width: letters reach both outer 3 % bands.
  int left = kWidth, right = -1;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (at(out, x, y)[3] > 128) left = std::min(left, x), right = std::max(right, x);
  EXPECT_LE(left, 0.03 * kWidth);
  EXPECT_GE(right, 0.97 * kWidth - 1);
}

TEST_F(GlRealFont, WordOfABrokenFaceShowsNothing) {
  const size_t broken = catalogueIndexOf(kBrokenFamily);
  ASSERT_NE(broken, 0u) << "the broken font is not in the catalogue";
  EXPECT_FALSE(RealFontWord(fonts::fontCatalogue()[broken], "HELLO").width);
  EXPECT_EQ(litPixels(render("HELLO", {{"Font", static_cast<float>(broken)}})), 0);
  // The same words in Anton do show.
  EXPECT_GT(litPixels(render("HELLO", {{"Font", 1.0f}})), 500);
}

// A cleared "Text" (empty, blank, or only the token of a logo that is not
// there) shows no word in either kind of font, never the default lyric.
TEST_F(GlRealFont, EmptyOrBlankTextShowsNoWord) {
  for (const float font : {0.0f, 1.0f}) {  // the pixel font, Anton
    SCOPED_TRACE(font);
    EXPECT_GT(litPixels(render("HELLO", {{"Font", font}})), 300);
    for (const char* text : {"", "   ", " \n\t/|", "{LOGO}"}) {
      SCOPED_TRACE(text);
      for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(litPixels(render(text, {{"Font", font}}, 0.3f * frame)), 0);
    }
  }
}

// Fonts whose outlines once crashed or hung the host (a cycle hidden behind a
// point-matched component, a walk past the data, a huge fan-out, ...): every
// frame completes and shows the word, letters the face cannot draw come from
// the fallback face, and a face with refused outlines is named once in the
// log however many frames draw it.
TEST_F(GlRealFont, DamagedOutlinesDrawEveryFrameAndAreNamedOnce) {
  for (const auto& damaged : fonts::testing::damagedCases()) {
    const std::string family = std::string("Damaged ") + damaged.name;
    SCOPED_TRACE(family);
    const size_t index = catalogueIndexOf(family);
    ASSERT_NE(index, 0u) << "not in the catalogue";
    kiln::host::Plugin::takeLog();
    for (int frame = 0; frame < 3; ++frame) {
      EXPECT_GT(litPixels(render("AVATAR", {{"Font", static_cast<float>(index)}},
                                 0.25f * static_cast<float>(frame))),
                200);
    }
    // Through the host's log function: the rows are drawn on the background
    // thread, the message reaches the host with a later call.
    std::string log;
    for (const std::string& line : kiln::host::Plugin::takeLog()) log += line;
    size_t named = 0;
    for (size_t at = log.find(family); at != std::string::npos; at = log.find(family, at + 1))
      ++named;
    const bool sound = damaged.kind == fonts::testing::DamagedOutline::kMatchedPointSelfCycle ||
                       damaged.kind == fonts::testing::DamagedOutline::kMatchedPointPastData;
    EXPECT_EQ(named, sound ? 0u : 1u) << log;
  }
}

// A logo picture in the family folder (the scratch home's Documents\KilnFX).
class GlLogoFrames : public GlRealFont {
 protected:
  static void writeLogo(const std::string& name, const Image& picture) {
    std::string error;
    ASSERT_TRUE(
        host::writePng((scratchHome() / "Documents" / "KilnFX" / name).string(), picture, &error))
        << error;
  }
};

// 200 x 800: rows in bands of 8, red then blue from the top, so level 3 of
// the mip chain (100 rows) alternates red and blue from row to row.
Image stripedLogo() {
  Image img(200, 800);
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 200; ++x) {
      uint8_t* p = img.pixel(x, y);
      const bool red = (y / 8) % 2 == 0;
      p[0] = red ? 255 : 0;
      p[2] = red ? 0 : 255;
      p[3] = 255;
    }
  return img;
}

TEST_F(GlLogoFrames, WithTextAddsALogoStep) {
  Image logo(40, 20);
  for (size_t i = 0; i < logo.rgba.size(); i += 4) logo.rgba[i + 1] = logo.rgba[i + 3] = 255;
  writeLogo("logo.png", logo);
  ASSERT_TRUE(instance->setParameter("Font", 0.0f));
  ASSERT_TRUE(instance->setParameter("Logo_Place", 1.0f));  // "With Text"
  // "HI" then the logo: half a bar each at two beats a word.
  const Image word = render("HI", {}, 0.25f);
  const Image logoStep = render("HI", {}, 0.75f);
  // The word step: red letters, no green.
  int green = 0, red = 0;
  for (size_t i = 0; i < word.rgba.size(); i += 4) {
    red += word.rgba[i] > 200 && word.rgba[i + 1] < 20;
    green += word.rgba[i + 1] > 200;
  }
  EXPECT_GT(red, 100);
  EXPECT_EQ(green, 0);
  // The logo step: a green box 0.8 frame heights tall (aspect 2) centred
  // where the word would be, no red.
  const float bh = 0.8f * kHeight, bw = 2 * bh;
  int inside = 0, wrong = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const float qx = (x + 0.5f - (kWidth - bw) / 2) / bw,
                  qy = (y + 0.5f - (kHeight - bh) / 2) / bh;
      const uint8_t* p = at(logoStep, x, y);
      if (qx > 0.02f && qx < 0.98f && qy > 0.02f && qy < 0.98f) {
        ++inside;
        wrong += !(p[0] < 8 && p[1] > 245 && p[3] > 245);
      } else if (qx < -0.02f || qx > 1.02f || qy < -0.02f || qy > 1.02f) {
        wrong += p[3] > 8;
      }
    }
  EXPECT_GT(inside, 2000);
  EXPECT_EQ(wrong, 0);
  std::filesystem::remove(scratchHome() / "Documents" / "KilnFX" / "logo.png");
}

// In a lyric of two pages the logo takes its turn at its token, or after the
// last word with "With Text"; the words around it show as words.
TEST_F(GlLogoFrames, LogoTakesItsTurnInALongLyric) {
  Image logo(40, 20);
  for (size_t i = 0; i < logo.rgba.size(); i += 4) logo.rgba[i + 1] = logo.rgba[i + 3] = 255;
  writeLogo("logo.png", logo);
  const std::string first = "ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN ELEVEN TWELVE\n";
  struct Case {
    std::string text;
    int logoStep;
  };
  for (const Case& c : {Case{first + "RED {logo} BLUE", 13}, Case{first + "RED BLUE", 14}}) {
    SCOPED_TRACE(c.logoStep);
    // A fresh instance: its bar counter starts at 0.
    instance->close();
    std::string error;
    instance = host::Instance::create(*plugin, kWidth, kHeight, &error);
    ASSERT_TRUE(instance) << error;
    for (const auto& [name, value] : std::map<std::string, float>{{"Inertia", 0},
                                                                  {"Edge_Smooth", 0},
                                                                  {"Punch", 0},
                                                                  {"Font", 0},
                                                                  {"Logo_Place", 1},
                                                                  {"Beats_Per_Word", 1}})
      ASSERT_TRUE(instance->setParameter(name, value)) << name;
    ASSERT_TRUE(instance->setParameterText("Text", c.text));
    double seconds = 2.0;
    const auto feed = [&](float phase) {
      EXPECT_TRUE(instance->setTime(seconds += 0.05));
      EXPECT_TRUE(instance->setBeatInfo(120, phase));
      EXPECT_TRUE(instance->process(&input));
      return instance->readOutput();
    };
    feed(0.0f);
    for (int bar = 0; bar < 3; ++bar) feed(0.6f), feed(0.0f);  // three bars on
    // Steps logoStep - 1, logoStep and logoStep + 1 at mid-beat.
    for (int step : {c.logoStep - 1, c.logoStep, c.logoStep + 1}) {
      const Image out = feed(static_cast<float>((step + 0.5) / 4.0 - 3.0));
      int red = 0, green = 0;
      for (size_t i = 0; i < out.rgba.size(); i += 4) {
        red += out.rgba[i] > 200 && out.rgba[i + 1] < 20;
        green += out.rgba[i + 1] > 200;
      }
      if (step == c.logoStep) {
        EXPECT_GT(green, 1000) << step;
        EXPECT_EQ(red, 0) << step;
      } else {
        EXPECT_GT(red, 100) << step;
        EXPECT_EQ(green, 0) << step;
      }
    }
  }
  std::filesystem::remove(scratchHome() / "Documents" / "KilnFX" / "logo.png");
}

TEST_F(GlLogoFrames, ScreenLogoPlacesAndSamplesLevelThree) {
  writeLogo("logo.png", stripedLogo());
  // Shown 100 pixels tall: frame 250 high, "Logo_Size" 2.5 (0.16 * 2.5 = 0.4).
  ASSERT_TRUE(instance->resize(400, 250));
  const std::map<std::string, float> centre = {
      {"Logo_Place", 6.0f}, {"Logo_Size", 2.5f}, {"Font", 0.0f}};
  Image out = render("#", centre);
  // Box 25 x 100 at ((400 - 25) / 2, 75): each pixel row shows one level-3
  // texel row, red and blue alternating; level 0 would alias to one colour
  // and level 4 would be purple.
  int alternating = 0;
  for (int k = 2; k < 98; ++k) {
    const uint8_t* p = at(out, 200, 75 + k);
    const bool wantRed = (99 - k) % 2 == 0;  // texel row 0 is the top
    alternating += wantRed ? (p[0] > 200 && p[2] < 55) : (p[2] > 200 && p[0] < 55);
  }
  EXPECT_EQ(alternating, 96);

  // "Top Right" moved half a frame right: only the part left of the edge.
  out = render("#", {{"Logo_Place", 3.0f}, {"Logo_X", 0.5f}});
  // Corner x = 400 - 10 - 25 + 200 = 565: off-screen entirely at 400 wide.
  EXPECT_EQ(litPixels(out), 0);
  out = render("#", {{"Logo_Place", 3.0f}, {"Logo_X", 0.05f}, {"Logo_Size", 4.0f}});
  // h = 0.64 * 250 = 160, w = 40; corner x = 400 - 11.25 - 40 + 20 = 368.75:
  // columns 369..399 show, the rest is cut by the frame edge.
  int rightmost = -1, leftmost = 400;
  for (int y = 0; y < 250; ++y)
    for (int x = 0; x < 400; ++x)
      if (at(out, x, y)[3] > 128)
        rightmost = std::max(rightmost, x), leftmost = std::min(leftmost, x);
  EXPECT_EQ(rightmost, 399);
  EXPECT_NEAR(leftmost, 369, 1);

  // "Off": no screen logo, but a logo word still shows.
  out = render("{LOGO}", {{"Logo_Place", 0.0f}, {"Logo_X", 0.0f}, {"Logo_Size", 1.0f}});
  EXPECT_GT(litPixels(out), 1000);
  int topRight = 0;
  for (int y = 200; y < 250; ++y)
    for (int x = 350; x < 400; ++x) topRight += at(out, x, y)[3] > 8;
  EXPECT_EQ(topRight, 0);
  std::filesystem::remove(scratchHome() / "Documents" / "KilnFX" / "logo.png");
}

// An in-process instance, for the word strip's bookkeeping.
class GlWordStrip : public InProcessTest {
 protected:
  GlWordStrip() : InProcessTest(kViewport) {}
  void SetUp() override {
    ASSERT_TRUE(kHomeReady);
    InProcessTest::SetUp();
    ASSERT_EQ(fx.InitGL(&kViewport), FF_SUCCESS);
    fx.set("Logo_Place", 0.0f);
  }
  void TearDown() override {
    fx.DeInitGL();
    InProcessTest::TearDown();
  }
  void frame(const std::string& text, float font) { frame(fx, text, font); }
  void frame(WordPulseProbe& which, const std::string& text, float font) {
    which.setText("Text", text);
    which.set("Font", font);
    ASSERT_EQ(rig.frame(which), FF_SUCCESS);
  }
  uint64_t uploads() const { return fx.wordStripView().rowUploads(); }

  static constexpr FFGLViewportStruct kViewport{0, 0, kWidth, kHeight};
  WordPulseProbe fx;
};

TEST_F(GlWordStrip, RowsRenderOnlyWhenAWordOrTheFontChanges) {
  EXPECT_EQ(fx.wordStripView().texture(), 0u);
  frame("ONE TWO", 1);
  ASSERT_NE(fx.wordStripView().texture(), 0u);
  EXPECT_EQ(fx.wordStripView().width(), 2048);
  EXPECT_EQ(fx.wordStripView().rowHeight() * fx.wordStripView().rows(), 3072);
  EXPECT_EQ(uploads(), 2u);
  EXPECT_EQ(fx.uniform("fontOn"), 1.0f);
  frame("ONE TWO", 1);
  EXPECT_EQ(uploads(), 2u);  // a steady text costs nothing
  frame("ONE SIX", 1);
  EXPECT_EQ(uploads(), 3u);  // only the changed word
  frame("ONE SIX", 2);
  EXPECT_EQ(uploads(), 5u);  // a new font redraws every word

  // Back to the pixel font: the strip stays, unused (its words are compiled
  // out of the program that draws pixel letters only).
  const GLuint strip = fx.wordStripView().texture();
  frame("ONE SIX", 0);
  EXPECT_EQ(fx.wordStripView().texture(), strip);
  EXPECT_EQ(glGetUniformLocation(fx.program(), "fontOn"), -1);
  EXPECT_EQ(glGetUniformLocation(fx.program(), "wordUV"), -1);
  EXPECT_GE(glGetUniformLocation(fx.program(), "textCodes"), 0);
  frame("ONE SIX", 2);
  EXPECT_EQ(uploads(), 5u);

  // GL teardown and a new initialise: every word is drawn again.
  fx.DeInitGL();
  EXPECT_EQ(fx.wordStripView().texture(), 0u);
  EXPECT_FALSE(glIsTexture(strip));
  ASSERT_EQ(fx.InitGL(&kViewport), FF_SUCCESS);
  frame("ONE SIX", 2);
  EXPECT_EQ(uploads(), 7u);
  EXPECT_EQ(fx.uniform("fontOn"), 1.0f);
}

}  // namespace
}  // namespace kiln::wordpulse::testing

namespace kiln::wordpulse::testing {
namespace {

// A long lyric in a real font: the tables and the strip rows change only when
// the step leaves the page, and then by one page; a steady frame writes
// nothing at all.
TEST_F(GlWordStrip, LongLyricRefillsOnlyWhenTheStepLeavesThePage) {
  const std::string text =
      "ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT\n"
      "NINE TEN ELEVEN TWELVE THIRTEEN FOURTEEN FIFTEEN SIXTEEN SEVENTEEN EIGHTEEN\n"
      "A B C D E";
  fx.set("Beats_Per_Word", 1.0f);
  const auto at = [&](float phase) {
    fx.SetBeatInfo(120, phase);
    frame(text, 1);
  };
  at(0.1f);  // step 0: the first line, eight rows
  EXPECT_EQ(uploads(), 8u);
  const uint64_t writes = fx.wordTableWrites();
  EXPECT_EQ(fx.intUniform("wordCount"), 8);
  EXPECT_EQ(fx.lyricPager().stepCount(), 23);
  for (float phase : {0.1f, 0.1f, 0.3f, 0.9f, 0.2f, 0.9f}) {  // steps 0 to 7 over two bars
    at(phase);
    EXPECT_EQ(uploads(), 8u) << phase;
    EXPECT_EQ(fx.wordTableWrites(), writes) << phase;
  }
  at(0.1f);  // bar 2, step 8: the second line, nine words (a tenth passes 64 codes)
  EXPECT_EQ(uploads(), 17u);
  EXPECT_EQ(fx.wordTableWrites(), writes + 1);
  EXPECT_EQ(fx.intUniform("wordCount"), 9);
  EXPECT_EQ(fx.intUniform("pageBase"), 8);
  EXPECT_EQ(fx.intUniform("wordStep"), 8);
  at(0.3f);
  EXPECT_EQ(uploads(), 17u);
  EXPECT_EQ(fx.wordTableWrites(), writes + 1);
}

// Instances of one context share the main program: each finds its own tables
// there on every frame, rewriting them only after the other wrote.
TEST_F(GlWordStrip, InstancesSharingTheProgramKeepTheirOwnTables) {
  WordPulseProbe other;
  ASSERT_EQ(other.InitGL(&kViewport), FF_SUCCESS);
  ASSERT_EQ(other.program(), fx.program());
  other.set("Logo_Place", 0.0f);
  const auto run = [&](WordPulseProbe& which, const std::string& text) {
    frame(which, text, 0.0f);
  };
  run(fx, "ONE TWO THREE");
  const uint64_t writes = fx.wordTableWrites();
  run(fx, "ONE TWO THREE");
  EXPECT_EQ(fx.wordTableWrites(), writes);
  run(other, "SOLO");
  EXPECT_EQ(fx.intUniform("wordCount"), 1);
  run(fx, "ONE TWO THREE");
  EXPECT_EQ(fx.wordTableWrites(), writes + 1);
  EXPECT_EQ(fx.intUniform("wordCount"), 3);
  EXPECT_EQ(fx.intUniform("wordLen[2]"), 5);
  other.DeInitGL();
}

}  // namespace
}  // namespace kiln::wordpulse::testing
