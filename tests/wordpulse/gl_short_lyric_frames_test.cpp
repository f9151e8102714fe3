// Lyrics that fit one table (at most 16 words of at most 64 codes on one
// line) must draw exactly the frames they drew before long lyrics were paged.
// The hashes below were taken from frames of the build just before paging
// (commit 2325803) on this machine's llvmpipe, except those of real-font
// words and of a pixel-font "Weight" below 1, retaken when the word strip
// came to hold distance fields and "Weight" to thin the strokes (the look of
// "Weight" 1 is held within its bound by GlRealFont.WeightRunsFromThinTo-
// TheHeavyLook); set KILN_PRINT_FRAME_HASHES to print the hashes of the
// current build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/core/gl_context.h"
#include "host/core/plugin_host.h"

namespace kiln::wordpulse::testing {
namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 72;

uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

struct Shot {
  const char* what;
  std::string text;
  std::map<std::string, float> params;
  float barPhase;
};

// A fresh instance per list; frames in order, so the bar counter advances
// where a phase falls back.
std::vector<uint64_t> renderHashes(const std::vector<Shot>& shots) {
  std::string error;
  auto context = host::GLContext::create({true}, &error);
  EXPECT_NE(context, nullptr) << error;
  if (!context) return {};
  auto plugin = host::Plugin::load(KILN_WORDPULSE_PLUGIN, &error);
  EXPECT_NE(plugin, nullptr) << error;
  if (!plugin) return {};
  auto instance = host::Instance::create(*plugin, kWidth, kHeight, &error);
  EXPECT_TRUE(instance) << error;
  if (!instance) return {};
  host::InputTexture input;
  EXPECT_TRUE(input.upload(host::Image(kWidth, kHeight)));  // transparent
  // The look alone: no body shift, no relief, no input smoothing.
  for (const auto& [name, value] : std::map<std::string, float>{
           {"Inertia", 0}, {"Edge_Smooth", 0}, {"Studio_3D", 0}, {"Logo_Place", 0}})
    EXPECT_TRUE(instance->setParameter(name, value)) << name;
  std::vector<uint64_t> hashes;
  double seconds = 1.0;
  for (const Shot& s : shots) {
    EXPECT_TRUE(instance->setParameterText("Text", s.text));
    for (const auto& [name, value] : s.params) EXPECT_TRUE(instance->setParameter(name, value));
    EXPECT_TRUE(instance->setTime(seconds));
    seconds += 0.25;
    EXPECT_TRUE(instance->setBeatInfo(120, s.barPhase));
    EXPECT_TRUE(instance->process(&input));
    hashes.push_back(fnv1a(instance->readOutput().rgba));
  }
  instance->close();
  input.release();
  return hashes;
}

void expectHashes(const std::vector<Shot>& shots, const std::vector<uint64_t>& want) {
  const std::vector<uint64_t> got = renderHashes(shots);
  ASSERT_EQ(got.size(), shots.size());
  if (std::getenv("KILN_PRINT_FRAME_HASHES")) {
    for (size_t i = 0; i < got.size(); ++i)
      std::printf("      0x%016llxull,  // %s\n", static_cast<unsigned long long>(got[i]),
                  shots[i].what);
  }
  ASSERT_EQ(want.size(), shots.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << shots[i].what;
}

TEST(GlShortLyricFrames, PixelFontFramesAreUnchanged) {
  const std::string deflt = "PLAYING GAMES WITH ME";
  const std::string sixteen = "A B C D E F G H I J K L M N O P";
  const std::string sixtyFour(64, 'W');
  const std::vector<Shot> shots = {
      {"default text, word 0 in its punch", deflt, {{"Font", 0}}, 0.1f},
      {"default text, word 1", deflt, {}, 0.7f},
      {"flash background, word 0 of the next bar", deflt, {{"Background", 3}}, 0.2f},
      {"flash background, word 1", deflt, {}, 0.6f},
      {"sixteen words, one beat each", sixteen, {{"Background", 0}, {"Beats_Per_Word", 1}}, 0.3f},
      {"sixteen words, a later step", sixteen, {}, 0.8f},
      {"one word of 64 codes", sixtyFour, {{"Size", 1.6f}}, 0.5f},
      {"lower case, digits and signs", "go 4 it -!.? #", {{"Size", 1}, {"Weight", 0.3f}}, 0.9f},
  };
  expectHashes(shots, {
                          0xfd22a01d57e5ec15ull,
                          0x94894b657b1ef249ull,
                          0x2f4790da3c8b6f3aull,
                          0x3d1015cc5757964cull,
                          0x58d9c869d1e49273ull,
                          0x5e2f6c4468d87d82ull,
                          0x2206709532182744ull,
                          0x2456a3f91077d230ull,
                      });
}

TEST(GlShortLyricFrames, RealFontFramesAreUnchanged) {
  const std::vector<Shot> shots = {
      {"Anton, word 0", "games over here", {{"Font", 1}}, 0.1f},
      {"Anton, word 1", "games over here", {}, 0.6f},
      {"Anton, word 2 on black", "games over here", {{"Background", 1}}, 0.1f},
      {"Anton, twelve words, one beat each",
       "one two three four five six seven eight nine ten eleven twelve",
       {{"Background", 0}, {"Beats_Per_Word", 1}},
       0.9f},
  };
  expectHashes(shots, {
                          0x5760b0d85ad53b2eull,
                          0xd981627f25f33d71ull,
                          0x4e80f95a8165e81aull,
                          0xda741956d0016accull,
                      });
}

}  // namespace
}  // namespace kiln::wordpulse::testing
