// The parameter list of the real plugin as a host reads it through plugMain:
// the effect's thirteen, the brand layer's six, the framework's fifteen,
// then the effect's eight cue controls and its letter case.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fonts/font_catalogue.h"
#include "host/core/gl_context.h"
#include "host/core/plugin_host.h"

namespace {

using kiln::host::Instance;
using kiln::host::ParameterInfo;
using kiln::host::Plugin;

// Checks a loaded plugin's parameter list against a table written out by hand, row by row and in
// order. The test makes a GL context, loads the plugin, then creates one instance, because display
// names and current values are asked of an instance while the list itself comes from the plugin.
// The type in each expected row decides which of its other fields are compared. Protocol
// violations gathered along the way are read last, after the instance is closed.
struct Expected {
  std::string name;
  uint32_t type;
  // For an option this is the index of the entry chosen at the start; in text and file rows it
  // goes unread.
  float defaultValue;
  // Also compared for booleans and events, which run from 0 to 1; the zeros in option, text and
  // file rows are not looked at.
  float min, max;  // ranges only
  std::vector<std::string> options;
  std::string group;
};

// Read from the catalogue when the test runs, so the expected "Font" entries follow its contents
// and order instead of a fixed list.
std::vector<std::string> catalogueLabels() {
  std::vector<std::string> labels;
  for (const auto& entry : kiln::fonts::fontCatalogue()) labels.push_back(entry.label);
  return labels;
}

// Row order matters: row i is compared with the plugin's parameter i, so a new parameter needs its
// row at the same position, and the count and the fixed indices in the test must move with it.
std::vector<Expected> expectedTable() {
  const uint32_t R = FF_TYPE_STANDARD, O = FF_TYPE_OPTION;
  return {
      {"Text", FF_TYPE_TEXT, 0, 0, 0, {}, ""},
      {"Font", O, 1, 0, 0, catalogueLabels(), ""},
      {"Beats_Per_Word", R, 2, 1, 8, {}, ""},
      {"Size", R, 1, 0.3f, 1.6f, {}, ""},
      {"Weight", R, 1, 0, 1, {}, ""},
      {"Punch", R, 0.6f, 0, 1, {}, ""},
      {"Hue", R, 0, 0, 1, {}, ""},
      {"Saturation", R, 1, 0, 1, {}, ""},
      {"Background", O, 0, 0, 0, {"Transparent", "Black", "White", "Flash B/W"}, ""},
      {"Outline", R, 0.8f, 0, 1, {}, ""},
      {"Offset", R, 0.012f, 0, 0.05f, {}, ""},
      {"Y_Offset", R, 0, -0.3f, 0.3f, {}, ""},
      {"Mix", R, 1, 0, 1, {}, ""},
      {"Logo", FF_TYPE_FILE, 0, 0, 0, {}, "Logo"},
      {"Logo_Place",
       O,
       1,
       0,
       0,
       {"Off", "With Text", "Top Left", "Top Right", "Bottom Left", "Bottom Right", "Center"},
       "Logo"},
      {"Logo_Size", R, 1, 0.1f, 4, {}, "Logo"},
      {"Logo_X", R, 0, -0.5f, 0.5f, {}, "Logo"},
      {"Logo_Y", R, 0, -0.5f, 0.5f, {}, "Logo"},
      {"Logo_Opacity", R, 1, 0, 1, {}, "Logo"},
      {"Motion_Mode", O, 0, 0, 0, {"No Motion", "Motion"}, ""},
      {"Motion", R, 1, 0, 1, {}, ""},
      {"Motion_Sens", R, 0.6f, 0, 1, {}, ""},
      {"Motion_Decay", R, 0.92f, 0, 0.99f, {}, ""},
      {"Studio_3D", R, 0, 0, 1, {}, ""},
      {"Debris", R, 0.35f, 0, 1, {}, ""},
      {"Collide", R, 1, 0, 1, {}, ""},
      {"Ground", R, 1, 0, 1, {}, ""},
      {"Material",
       O,
       0,
       0,
       0,
       {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire", "Light",
        "Sparks", "Sand Dust", "Digital"},
       ""},
      {"Edge_Smooth", R, 0.8f, 0, 1, {}, ""},
      {"Inertia", R, 1, 0, 2, {}, ""},
      {"Scope", O, 1, 0, 0, {"Full Frame", "Person"}, ""},
      {"Mask_Source", O, 0, 0, 0, {"Alpha (KilnAlpha)", "Luma Key"}, ""},
      {"Luma_Key", R, 0.12f, 0, 1, {}, ""},
      {"Render_Scale", O, 0, 0, 0, {"Auto", "Full", "75%", "50%"}, ""},
      {"Restart", FF_TYPE_EVENT, 0, 0, 1, {}, "Cue"},
      {"Next_Line", FF_TYPE_EVENT, 0, 0, 1, {}, "Cue"},
      {"Previous_Line", FF_TYPE_EVENT, 0, 0, 1, {}, "Cue"},
      {"Hold", FF_TYPE_BOOLEAN, 0, 0, 1, {}, "Cue"},
      {"Go_To_Line", R, 0, 0, 127, {}, "Cue"},
      {"Lyrics_File", FF_TYPE_FILE, 0, 0, 0, {}, "Cue"},
      {"Timing", O, 0, 0, 0, {"Beat", "Song Time", "Song Time on Beat"}, "Cue"},
      {"Song_Offset", R, 0, -10, 10, {}, "Cue"},
      {"Letter_Case", O, 0, 0, 0, {"Upper", "As Written", "Lower"}, ""},
  };
}

// Display names are answered per instance.
std::string displayName(Plugin& plugin, Instance& instance, uint32_t index) {
  char buffer[256] = {};
  GetStringStruct request{};
  request.parameterNumber = index;
  request.stringBuffer.address = buffer;
  // One byte less than the zeroed buffer, so a name that fills all 255 bytes still ends in a null.
  request.stringBuffer.maxToWrite = sizeof buffer - 1;
  // A refused call gives a text that matches no expected name, so the comparison fails for that
  // row and the loop goes on.
  if (plugin.call(FF_GET_PARAM_DISPLAY_NAME, &request, instance.handle()).UIntValue != FF_SUCCESS)
    return "<failed>";
  return buffer;
}

TEST(GlParameterTable, HostSeesEffectThenBrandThenFrameworkParameters) {
  std::string error;
  auto context = kiln::host::GLContext::create(&error);
  ASSERT_TRUE(context) << error;
  auto plugin = Plugin::load(KILN_WORDPULSE_PLUGIN, &error);
  ASSERT_TRUE(plugin) << error;
  plugin->setStrict(true);
  EXPECT_EQ(plugin->info().name, "Kiln WordPulse");
  EXPECT_EQ(plugin->info().id, "KW27");

  const std::vector<Expected> table = expectedTable();
  const std::vector<ParameterInfo>& params = plugin->parameters();
  // Both sizes must hold before the loop, which indexes the two lists together, and before the
  // direct look-ups at 13 and 39.
  ASSERT_EQ(params.size(), 43u);
  ASSERT_EQ(table.size(), 43u);
  auto instance = Instance::create(*plugin, 64, 36, &error);
  ASSERT_TRUE(instance) << error;

  for (size_t i = 0; i < table.size(); ++i) {
    const Expected& want = table[i];
    const ParameterInfo& got = params[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(got.group, want.group);
    // The shown name is the parameter name with spaces for underscores: "Beats_Per_Word" reads
    // "Beats Per Word".
    std::string shown = want.name;
    for (char& c : shown)
      if (c == '_') c = ' ';
    EXPECT_EQ(displayName(*plugin, *instance, static_cast<uint32_t>(i)), shown);
    // These defaults are strings, so the numeric checks below are skipped; only "Text" starts with
    // words, and both file parameters start empty.
    if (want.type == FF_TYPE_TEXT || want.type == FF_TYPE_FILE) {
      EXPECT_EQ(got.defaultText, want.name == "Text" ? "PLAYING GAMES WITH ME" : "");
      continue;
    }
    EXPECT_FLOAT_EQ(got.defaultValue, want.defaultValue);
    if (want.type == FF_TYPE_STANDARD || want.type == FF_TYPE_BOOLEAN ||
        want.type == FF_TYPE_EVENT) {
      EXPECT_FLOAT_EQ(got.min, want.min);
      EXPECT_FLOAT_EQ(got.max, want.max);
    } else {
      std::vector<std::string> labels;
      // Each entry's value must equal its position, which is what lets a default of 1 in
      // "Logo_Place" mean "With Text".
      for (size_t e = 0; e < got.options.size(); ++e) {
        labels.push_back(got.options[e].label);
        EXPECT_EQ(got.options[e].value, static_cast<float>(e));
      }
      EXPECT_EQ(labels, want.options);
    }
  }
  // Index 13 is "Logo" and 39 is "Lyrics_File".
  EXPECT_EQ(params[13].fileExtensions,
            (std::vector<std::string>{"png", "jpg", "jpeg", "bmp", "tga", "gif"}));
  EXPECT_EQ(params[39].fileExtensions, (std::vector<std::string>{"lrc", "txt"}));
  // The instance starts from the defaults.
  EXPECT_EQ(instance->parameterText(0), std::optional<std::string>("PLAYING GAMES WITH ME"));
  EXPECT_EQ(instance->parameter(2), std::optional<float>(2.0f));
  // Closed before the violations are read, so that any raised by closing count too.
  instance->close();
  EXPECT_TRUE(plugin->violations().empty()) << ::testing::PrintToString(plugin->violations());
}

}  // namespace
