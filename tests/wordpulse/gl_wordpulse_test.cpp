// The real plugin on llvmpipe, driven through plugMain by our host in strict
// mode: frames are read back and compared with the CPU model of the look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/core/plugin_host.h"
#include "host/media/performer.h"
#include "lyric_reference.h"
#include "plugin_suite.h"
#include "wordpulse/word_layout.h"

namespace kiln::wordpulse::testing {
namespace {

using host::Image;
using host::InputTexture;
using host::Instance;
using host::Plugin;

constexpr int kWidth = 192;
constexpr int kHeight = 108;

// Everything a frame needs besides the input picture.
struct Frame {
  std::string text = "PLAYING GAMES WITH ME";
  LookSettings look;
  std::map<std::string, float> extra;  // more parameters by name
  float barPhase = 0;
};

class GlWordPulse : public kiln::testing::PluginSuite {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PluginSuite::SetUp());
    instance = makeInstance(kWidth, kHeight);
    ASSERT_TRUE(instance);
    // Pixel letters, no body shift, no input smoothing: the look alone.
    for (const auto& [name, value] : std::map<std::string, float>{
             {"Font", 0}, {"Inertia", 0}, {"Edge_Smooth", 0}, {"Punch", 0}})
      ASSERT_TRUE(instance->setParameter(name, value)) << name;
    setInput(Image(kWidth, kHeight));  // transparent
  }
  void TearDown() override {
    if (instance) instance->close();
    PluginSuite::TearDown();
    instance.reset();
  }

  void setInput(const Image& picture) { ASSERT_TRUE(input.upload(picture)); }

  // Sets the parameters, feeds one frame at 120 bpm and reads it back.
  Image render(const Frame& f, double seconds = 1.0) {
    EXPECT_TRUE(instance->setParameterText("Text", f.text));
    EXPECT_TRUE(instance->setParameter("Beats_Per_Word", f.look.beatsPerWord));
    EXPECT_TRUE(instance->setParameter("Size", f.look.size));
    EXPECT_TRUE(instance->setParameter("Weight", f.look.weight));
    EXPECT_TRUE(instance->setParameter("Punch", f.look.punch));
    EXPECT_TRUE(instance->setParameter("Y_Offset", f.look.yOffset));
    for (const auto& [name, value] : f.extra) EXPECT_TRUE(instance->setParameter(name, value));
    EXPECT_TRUE(instance->setTime(seconds));
    EXPECT_TRUE(instance->setBeatInfo(120, f.barPhase));
    EXPECT_TRUE(instance->process(&input));
    return instance->readOutput();
  }

  std::unique_ptr<Instance> instance;
};

// Output pixel at GL coordinates (y from the bottom).
const uint8_t* at(const Image& img, int x, int y) { return img.pixel(x, img.height - 1 - y); }

bool near(const uint8_t* p, std::array<int, 4> want, int tolerance) {
  for (int c = 0; c < 4; ++c)
    if (std::abs(p[c] - want[c]) > tolerance) return false;
  return true;
}

constexpr std::array<int, 4> kWordRed = {235, 0, 0, 255};  // (0.92, 0, 0) at hue 0
constexpr std::array<int, 4> kClear = {0, 0, 0, 0};

// Compares a frame over a transparent input with word `wi` of the model:
// every pixel must be the word colour laid over `background` by the model's
// coverage, within a few levels (edge pixels differ by float rounding only).
// Returns the number of disagreeing pixels; `lit` receives the number of
// pixels the model puts fully inside a letter.
int disagreements(const Image& out, const WordLayout& layout, int wi, double beatClock,
                  const LookSettings& look, std::array<int, 4> background, int* lit = nullptr) {
  int bad = 0, inside = 0;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const float cover = wordCoverage(layout, wi, beatClock, look, out.width, out.height, x, y);
      if (cover > 0.98f) ++inside;
      const uint8_t* p = at(out, x, y);
      for (int c = 0; c < 4; ++c) {
        const float want = cover * kWordRed[c] + (1 - cover) * background[c];
        if (std::abs(p[c] - want) > 10) {
          ++bad;
          break;
        }
      }
    }
  if (lit) *lit = inside;
  return bad;
}

WordLayout layoutOf(const std::string& text) { return buildWordLayout(&text, {}); }

TEST_F(GlWordPulse, WordOfTheMomentFollowsTheBeatClock) {
  // 120 bpm and two beats a word: one word a second, four seconds a cycle.
  Frame f;
  f.text = "ONE TWO SIX TEN";
  const WordLayout layout = layoutOf(f.text);
  for (int k = 0; k < 10; ++k) {
    const double t = 0.25 + 0.5 * k;  // seconds; a bar lasts two
    f.barPhase = static_cast<float>(std::fmod(t / 2.0, 1.0));
    const Image out = render(f, t);
    const int expected = static_cast<int>(std::floor(t)) % 4;
    SCOPED_TRACE("t = " + std::to_string(t));
    int lit = 0;
    EXPECT_EQ(disagreements(out, layout, expected, t / 2.0, f.look, kClear, &lit), 0);
    EXPECT_GT(lit, 500);
    for (int other = 0; other < 4; ++other) {
      if (other == expected) continue;
      EXPECT_GT(disagreements(out, layout, other, t / 2.0, f.look, kClear), 50)
          << "word " << other << " is indistinguishable";
    }
  }
}

TEST_F(GlWordPulse, BeatsPerWordRoundsToWholeBeats) {
  // beatClock 0.55 is beat 2.2: word 1 with steps of two beats, word 0 with three.
  struct Case {
    float beatsPerWord;
    int word;
  };
  Frame f;
  f.text = "LIT UP";
  f.barPhase = 0.55f;
  const WordLayout layout = layoutOf(f.text);
  for (const Case& c : {Case{2.0f, 1}, Case{2.4f, 1}, Case{2.5f, 0}, Case{3.0f, 0}}) {
    SCOPED_TRACE(c.beatsPerWord);
    f.look.beatsPerWord = c.beatsPerWord;
    const Image out = render(f);
    EXPECT_EQ(disagreements(out, layout, c.word, 0.55, f.look, kClear), 0);
    EXPECT_GT(disagreements(out, layout, 1 - c.word, 0.55, f.look, kClear), 50);
  }
}

// One letter: its cell is 0.62 * Size * pop frame heights tall and 0.52 of
// that wide, centred; the glyph lights cell rows 1..7 of 8, in (0.92, 0, 0).
TEST_F(GlWordPulse, OneLetterCellSizeRowsAndColour) {
  Frame f;
  f.text = "H";
  const WordLayout layout = layoutOf(f.text);
  struct Case {
    float size, punch, yOffset, barPhase;
  };
  for (const Case& c : {Case{1.0f, 0.0f, 0.0f, 0.0f}, Case{0.5f, 0.0f, 0.2f, 0.0f},
                        Case{1.2f, 1.0f, -0.1f, 0.3f}}) {
    SCOPED_TRACE("size " + std::to_string(c.size) + " punch " + std::to_string(c.punch));
    f.look.size = c.size;
    f.look.punch = c.punch;
    f.look.yOffset = c.yOffset;
    f.barPhase = c.barPhase;
    const Image out = render(f);
    int lit = 0;
    EXPECT_EQ(disagreements(out, layout, 0, c.barPhase, f.look, kClear, &lit), 0);
    EXPECT_GT(lit, 100);

    // H has both side stems on every glyph row: the lit rows span the cell
    // from the top down to the spacing row, 7/8 of its height.
    int top = -1, bottom = kHeight;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (at(out, x, y)[3] > 128) {
          top = std::max(top, y);
          bottom = std::min(bottom, y);
        }
    const double beats = 4.0 * c.barPhase;
    const double pop = 1 + 0.08 * std::pow(1 - (beats / 2 - std::floor(beats / 2)), 6) * c.punch;
    const double cell = 0.62 * c.size * pop * kHeight;
    const double cellBottom = (0.5 + c.yOffset) * kHeight - cell / 2;
    EXPECT_NEAR(top + 1 - cellBottom, cell, 0.1 * cell / 8 + 1.5);
    EXPECT_NEAR(bottom - cellBottom, cell / 8, 0.5 * cell / 8 + 1.5);
  }
}

TEST_F(GlWordPulse, LongWordShrinksToTheFrameWidth) {
  Frame f;
  f.text = "ABCDEFGHIJKLMNOPQRST";
  f.look.size = 1.6f;
  const WordLayout layout = layoutOf(f.text);
  const Image out = render(f);
  int lit = 0;
  EXPECT_EQ(disagreements(out, layout, 0, 0.0, f.look, kClear, &lit), 0);
  EXPECT_GT(lit, 500);
  // The word box is 97 % of the width: letters start within the first 2.5 %.
  int left = kWidth;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (at(out, x, y)[3] > 128) left = std::min(left, x);
  EXPECT_GE(left, static_cast<int>(0.015 * kWidth) - 1);
  EXPECT_LE(left, static_cast<int>(0.025 * kWidth) + 1);
}

Image gradientPicture(uint8_t alpha) {
  Image img(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = img.pixel(x, y);
      p[0] = static_cast<uint8_t>(x * 255 / (kWidth - 1) * alpha / 255);
      p[1] = static_cast<uint8_t>(y * 255 / (kHeight - 1) * alpha / 255);
      p[2] = static_cast<uint8_t>(90 * alpha / 255);
      p[3] = alpha;
    }
  return img;
}

int maxDifference(const Image& a, const Image& b) {
  int worst = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i)
    worst = std::max(worst, std::abs(a.rgba[i] - b.rgba[i]));
  return worst;
}

TEST_F(GlWordPulse, OpaqueInputCoversWordAndShadow) {
  const Image picture = gradientPicture(255);
  setInput(picture);
  Frame f;
  f.extra = {{"Outline", 1.0f}, {"Offset", 0.05f}};
  EXPECT_LE(maxDifference(render(f), picture), 1);
}

TEST_F(GlWordPulse, MixZeroReturnsTheInput) {
  const Image performer = host::renderPerformer(kWidth, kHeight, 0.4);
  setInput(performer);
  Frame f;
  f.extra = {{"Mix", 0.0f}, {"Background", 2.0f}};
  EXPECT_LE(maxDifference(render(f), performer), 1);
}

TEST_F(GlWordPulse, FlashBackgroundAlternatesBlackAndWhite) {
  Frame f;
  f.text = "DARK LIGHT";
  f.extra = {{"Background", 3.0f}};
  const WordLayout layout = layoutOf(f.text);
  for (int step = 0; step < 4; ++step) {
    SCOPED_TRACE(step);
    f.barPhase = 0.25f + 0.5f * (step % 2);  // steps of half a bar: one word each
    const Image out = render(f, 1.0 + step);
    const std::array<int, 4> background =
        step % 2 ? std::array<int, 4>{255, 255, 255, 255} : std::array<int, 4>{0, 0, 0, 255};
    EXPECT_EQ(disagreements(out, layout, step % 2, f.barPhase, f.look, background), 0);
  }
}

// The shadow is the performer's mask moved right by Offset (frame heights)
// and down by half of that, in the word colour, only where the input is not
// opaque. The text "#" draws blank cells, so only the shadow can show.
TEST_F(GlWordPulse, ShadowAppearsOnlyWhereTheInputIsNotOpaque) {
  Image block(kWidth, kHeight);  // opaque grey block in the middle, clear elsewhere
  const int x0 = 60, x1 = 120, y0 = 30, y1 = 70;  // rows top first
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      uint8_t* p = block.pixel(x, y);
      p[0] = p[1] = p[2] = 128;
      p[3] = 255;
    }
  setInput(block);
  Frame f;
  f.text = "#";
  f.extra = {{"Outline", 1.0f}, {"Offset", 0.05f}};
  const Image out = render(f);
  const double shift = 0.05 * kHeight;  // pixels right, and half of it down
  int shadow = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = out.pixel(x, y);
      const bool inBlock = x >= x0 && x < x1 && y >= y0 && y < y1;
      // Where the moved mask lands, away from its antialiased border.
      const double sx = x + 0.5 - shift, sy = y + 0.5 - 0.5 * shift;
      const bool underMask = sx > x0 + 1 && sx < x1 - 1 && sy > y0 + 1 && sy < y1 - 1;
      const bool outsideMask = sx < x0 - 1 || sx > x1 + 1 || sy < y0 - 1 || sy > y1 + 1;
      if (inBlock) {
        EXPECT_TRUE(near(p, {128, 128, 128, 255}, 1)) << x << "," << y;
      } else if (underMask) {
        EXPECT_TRUE(near(p, kWordRed, 2)) << x << "," << y;
        ++shadow;
      } else if (outsideMask) {
        EXPECT_TRUE(near(p, kClear, 1)) << x << "," << y;
      }
    }
  EXPECT_GT(shadow, 100);
}

// With "Scope" at "Full Frame" the whole frame is the subject, so there is
// no outline to cast a shadow: the words show as on a clear input instead of
// drowning in a frame-wide fill of their own colour.
TEST_F(GlWordPulse, FullFrameScopeCastsNoShadowOverTheWords) {
  Frame f;
  f.text = "RED";
  f.extra = {{"Scope", 0.0f}, {"Outline", 1.0f}, {"Offset", 0.05f}};
  const WordLayout layout = layoutOf(f.text);
  int lit = 0;
  EXPECT_EQ(disagreements(render(f), layout, 0, 0.0, f.look, kClear, &lit), 0);
  EXPECT_GT(lit, 300);
}

// The words of a lyric as a reader counts them: lines at LF or CR LF, an
// empty line one pause (""), words at spaces, a word of more than 64
// letters in pieces of 11.
std::vector<std::string> readerSteps(const std::string& text) {
  std::vector<std::string> steps;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    bool any = false;
    size_t w = 0;
    while (w < line.size()) {
      const size_t space = std::min(line.find(' ', w), line.size());
      const size_t piece = space - w > 64 ? 11 : space - w;
      for (size_t p = w; p < space; p += piece)
        steps.push_back(line.substr(p, std::min(piece, space - p)));
      any = any || space > w;
      w = space + 1;
    }
    if (!any) steps.push_back("");
    at = end + 1;
  }
  return steps;
}

// 40 words on 5 lines (one of them empty), among them a word of 100 letters:
// every word shows in order on its beat, the empty line shows nothing for
// one step, the long word shows in ten pieces, and the cycle wraps. The bar
// counter is driven as a host drives it, through the bar phase.
TEST_F(GlWordPulse, LongLyricShowsEveryWordInOrderLineByLine) {
  std::string hundred;
  for (int i = 0; i < 10; ++i) hundred += "ABCDEFGHIJ";
  const std::string text =
      "ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN\n"
      "\r\n"
      "ALPHA BRAVO CHARLIE DELTA ECHO FOXTROT GOLF HOTEL INDIA JULIET KILO LIMA MIKE NOVEMBER "
      "OSCAR PAPA QUEBEC ROMEO\n" +
      hundred + " AND MORE\r\n" + "RED ORANGE YELLOW GREEN BLUE INDIGO VIOLET BLACK WHITE";
  const std::vector<std::string> steps = readerSteps(text);
  constexpr int kSteps = 50;  // 40 words, a pause and nine more pieces
  ASSERT_EQ(steps.size(), static_cast<size_t>(kSteps));
  ASSERT_EQ(steps[10], "");
  ASSERT_EQ(steps[29], "ABCDEFGHIJA");
  ASSERT_EQ(steps[38], "J");

  ASSERT_TRUE(instance->setParameterText("Text", text));
  double seconds = 1.0;
  int bar = 0;  // the plugin's bar counter: a fresh instance starts at 0
  const auto feed = [&](float phase) {
    EXPECT_TRUE(instance->setTime(seconds += 0.05));
    EXPECT_TRUE(instance->setBeatInfo(120, phase));
    EXPECT_TRUE(instance->process(&input));
  };
  struct Check {
    float beatsPerWord;
    double clock;  // bars
  };
  // Mid-step clocks, rising: two beats a word for the start, one beat a word
  // through the pieces, the end and the wrap, then two beats again.
  const Check checks[] = {{2, 0.125},  {2, 4.75},   {2, 5.25},   {2, 5.75},
                          {1, 5.875},  {1, 7.375},  {1, 7.625},  {1, 9.625},
                          {1, 12.375}, {1, 12.625}, {1, 12.875}, {2, 13.25}};
  std::vector<int> seen;
  for (const Check& c : checks) {
    const int whole = static_cast<int>(std::floor(c.clock));
    while (bar < whole) {  // a phase falling back by more than half a bar counts a bar
      feed(0.6f);
      feed(0.0f);
      ++bar;
    }
    ASSERT_TRUE(instance->setParameter("Beats_Per_Word", c.beatsPerWord));
    feed(static_cast<float>(c.clock - whole));
    const Image out = instance->readOutput();
    const int step = static_cast<int>(std::floor(4.0 * c.clock / c.beatsPerWord)) % kSteps;
    seen.push_back(step);
    SCOPED_TRACE("clock " + std::to_string(c.clock) + " step " + std::to_string(step));
    LookSettings look;
    look.beatsPerWord = c.beatsPerWord;
    if (steps[step].empty()) {
      int lit = 0;
      for (size_t i = 3; i < out.rgba.size(); i += 4) lit += out.rgba[i] > 2;
      EXPECT_EQ(lit, 0);
      continue;
    }
    int lit = 0;
    EXPECT_EQ(disagreements(out, layoutOf(steps[step]), 0, c.clock, look, kClear, &lit), 0);
    EXPECT_GT(lit, 20);
    const std::string& next = steps[(step + 1) % kSteps].empty() ? steps[(step + 2) % kSteps]
                                                                 : steps[(step + 1) % kSteps];
    EXPECT_GT(disagreements(out, layoutOf(next), 0, c.clock, look, kClear), 20) << next;
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 9, 10, 11, 23, 29, 30, 38, 49, 0, 1, 26}));
}

// An opaque picture keyed by luma: the words show on the dark background and
// the bright performer covers them, pixel by pixel; with the alpha key the
// opaque picture covers everything.
TEST_F(GlWordPulse, LumaKeyLetsWordsShowAroundAnOpaquePerformer) {
  Image picture(kWidth, kHeight);
  const int x0 = 80, x1 = 112;  // a bright band, top to bottom
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = picture.pixel(x, y);
      const uint8_t v = (x >= x0 && x < x1) ? 240 : 20;
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  setInput(picture);
  Frame f;
  f.text = "HHH";
  f.look.size = 1.6f;
  f.extra = {{"Outline", 0.0f}, {"Luma_Key", 0.5f}, {"Mask_Source", 1.0f}};
  const WordLayout layout = layoutOf(f.text);
  const Image out = render(f);
  int bad = 0, wordShown = 0, wordCovered = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const float luma = (x >= x0 && x < x1) ? 240 / 255.0f : 20 / 255.0f;
      const float t = std::clamp((luma - 0.46f) / 0.08f, 0.0f, 1.0f);
      const float cover = t * t * (3 - 2 * t);
      const float txt = wordCoverage(layout, 0, 0.0, f.look, kWidth, kHeight, x, y);
      const uint8_t* in = at(picture, x, y);
      const uint8_t* p = at(out, x, y);
      for (int c = 0; c < 4; ++c) {
        const float want = cover * in[c] + (1 - cover) * txt * kWordRed[c];
        if (std::abs(p[c] - want) > 10) {
          ++bad;
          break;
        }
      }
      if (txt > 0.98f) (cover > 0.5f ? wordCovered : wordShown) += 1;
    }
  EXPECT_EQ(bad, 0);
  EXPECT_GT(wordShown, 300);
  EXPECT_GT(wordCovered, 100);

  f.extra["Mask_Source"] = 0.0f;
  EXPECT_LE(maxDifference(render(f), picture), 1);
}

// Texts no user would type: each frame renders in the pixel font and in a
// real font, within the caps, and still shows a word.
TEST_F(GlWordPulse, HostileTextsRender) {
  std::string words, tokens, invalid;
  while (words.size() < (1u << 20)) words += "LA ";
  while (tokens.size() < (1u << 20)) tokens += "{LOGO}";
  for (int i = 0; i < 200; ++i) invalid += "A\xFF\xC3\x80\x80\xE2 \xF0\x9F";
  const std::string texts[] = {std::string(1 << 20, 'K'),
                               words,
                               tokens,
                               "A" + std::string(10000, '\n') + "B",
                               " /|\t\r\n",
                               invalid};
  for (float font : {0.0f, 1.0f}) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(std::to_string(text.size()) + " bytes, font " + std::to_string(font));
      Frame f;
      f.text = text;
      f.extra = {{"Font", font}};
      const Image out = render(f);
      int lit = 0;
      for (size_t i = 3; i < out.rgba.size(); i += 4) lit += out.rgba[i] > 128;
      // A blank text shows no word; every other one shows some.
      if (text == " /|\t\r\n")
        EXPECT_EQ(lit, 0);
      else
        EXPECT_GT(lit, 20);
    }
  }
}

// Without a logo the screen logo of every placement leaves the frame as it is.
TEST_F(GlWordPulse, ScreenLogoPlacementsWithoutLogoChangeNothing) {
  setInput(host::renderPerformer(kWidth, kHeight, 0.2));
  Frame f;
  f.extra = {{"Logo_Place", 0.0f}};
  const Image reference = render(f);
  for (int place = 1; place <= 6; ++place) {
    f.extra = {{"Logo_Place", static_cast<float>(place)}};
    EXPECT_EQ(maxDifference(render(f), reference), 0) << "placement " << place;
  }
}

}  // namespace
}  // namespace kiln::wordpulse::testing
