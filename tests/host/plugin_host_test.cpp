/*
 * Loads the fixture plugin and checks the host side of its life: metadata, load errors,
 * instantiation, parameters, drawing and strict mode. Metadata and load tests work without a GL
 * context, while the others take context and plugin from FixtureTest and make their own instance.
 * The drawing tests upload a picture, process it and read the output back. Log lines and the stray
 * line count are static in Plugin, so tests that use them drain the log or note the count first.
 * Environment variables and the text parameter steer the fixture into refusing, logging from a
 * thread or leaving GL state behind.
 */
#include "host/core/plugin_host.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "host/core/param_value.h"
#include "host_test_support.h"
#include "platform/platform.h"
#include "scoped.h"

namespace kiln::host {
namespace {

using testing::FixtureTest;

TEST(PluginMetadata, ReadsEverythingTheFixtureDeclares) {
  std::string error;
  auto plugin = Plugin::load(KILN_HOST_FIXTURE, &error);
  ASSERT_TRUE(plugin) << error;
  const PluginInfo& info = plugin->info();
  EXPECT_EQ(info.id, "HFX1");
  EXPECT_EQ(info.name, "Host Fixture");
  EXPECT_EQ(info.apiMajor, 2u);
  EXPECT_EQ(info.apiMinor, 1u);
  EXPECT_EQ(info.type, FF_EFFECT);
  EXPECT_EQ(info.versionMajor, 3u);
  EXPECT_EQ(info.versionMinor, 2u);
  EXPECT_EQ(info.description, "Test fixture");
  EXPECT_EQ(info.about, "kiln");
  EXPECT_TRUE(info.canSetTime);
  EXPECT_FALSE(info.topLeftTextures);
  EXPECT_EQ(info.minInputs, 1u);
  EXPECT_EQ(info.maxInputs, 1u);

  const auto& params = plugin->parameters();
  ASSERT_EQ(params.size(), 6u);
  EXPECT_EQ(params[5].type, FF_TYPE_EVENT);
  const ParameterInfo& amount = params[0];
  EXPECT_EQ(amount.name, "Amount");
  EXPECT_EQ(amount.displayName, "Amount Value");
  EXPECT_EQ(amount.type, FF_TYPE_STANDARD);
  EXPECT_EQ(amount.defaultValue, 0.5f);
  EXPECT_TRUE(amount.hasRange);
  EXPECT_EQ(amount.min, 0.0f);
  EXPECT_EQ(amount.max, 2.0f);
  EXPECT_EQ(amount.group, "Look");

  const ParameterInfo& mode = params[1];
  EXPECT_EQ(mode.type, FF_TYPE_OPTION);
  ASSERT_EQ(mode.options.size(), 3u);
  EXPECT_EQ(mode.options[1].label, "Solid");
  EXPECT_EQ(mode.options[2].value, 2.0f);
  EXPECT_FALSE(mode.hasRange);

  EXPECT_EQ(params[2].type, FF_TYPE_TEXT);
  EXPECT_EQ(params[2].defaultText, "");
  EXPECT_TRUE(params[2].visible);
  const ParameterInfo& picture = params[3];
  EXPECT_EQ(picture.type, FF_TYPE_FILE);
  EXPECT_EQ(picture.defaultText, "none.png");
  EXPECT_EQ(picture.fileExtensions, (std::vector<std::string>{"png", "jpg"}));
  EXPECT_FALSE(picture.visible);
  EXPECT_EQ(picture.group, "");

  // The addresses are compared, so a lookup must return the element of the plugin's own list, not
  // a copy. It accepts the name or the display name but, unlike resolveParameter, not another
  // case.
  EXPECT_EQ(plugin->findParameter("Amount"), &amount);
  EXPECT_EQ(plugin->findParameter("Amount Value"), &amount);
  EXPECT_EQ(plugin->findParameter("amount"), nullptr);
}

TEST(PluginLoad, RefusesWhatIsNotAnFfglPlugin) {
  struct Case {
    std::string path;
    const char* message;
  };
  const std::string text = kiln::testing::processTempPath("host_not_a_library.so");
  FILE* f = std::fopen(text.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("not a library\n", f);
  std::fclose(f);
  // Each path gets one step further than the one before: no file at all, a file the loader
  // rejects, and a real library that loads but lacks the entry point.
  const Case cases[] = {
      {kiln::testing::processTempPath("missing_plugin.so"), "not found"},
      {text, "cannot load"},
      {"/lib/x86_64-linux-gnu/libm.so.6", "exports no plugMain"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Plugin::load(c.path, &error)) << c.path;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.path << ": " << error;
  }
  std::remove(text.c_str());
}

// A picture whose every pixel differs, with transparent and half-transparent
// parts, so flips, offsets and premultiplication errors all show.
Image gradient(int width, int height) {
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.pixel(x, y);
      // Rows 0 to 2 are half transparent from x=4 on, and the colours are scaled by alpha to be
      // premultiplied. At (10, 1) alpha is 128, so red is 50 * 128 / 255 = 25, green 4 and blue
      // 50. Widths up to 52 and heights up to 32 keep red and green within a byte.
      const uint8_t a = x < 4 ? 0 : (y < 3 ? 128 : 255);
      p[0] = static_cast<uint8_t>((x * 5) * a / 255);
      p[1] = static_cast<uint8_t>((y * 8) * a / 255);
      p[2] = static_cast<uint8_t>(100 * a / 255);
      p[3] = a;
    }
  }
  return image;
}

// Compares only the length both pictures share, so a difference in size does not show in the
// result; check the sizes separately where they matter.
int maxDifference(const Image& a, const Image& b) {
  int worst = 0;
  for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i) {
    worst = std::max(worst, std::abs(a.rgba[i] - b.rgba[i]));
  }
  return worst;
}

class GlPluginHost : public FixtureTest {};

// A log line from a thread that is not calling the plugin is counted (the
// suites expect none from the real plugin).
TEST_F(GlPluginHost, LogLinesFromThePluginsOwnThreadsAreCounted) {
  // Empties the log of lines from earlier calls, so that the exact comparison below sees only what
  // instantiation adds.
  Plugin::takeLog();
  const int stray = Plugin::strayLogLines();
  {
    // The variable must be set while the instance is created, and the scope ends right after that
    // so later instances do not start the thread.
    kiln::testing::ScopedEnv thread("KILN_HOST_FIXTURE_LOG_THREAD", std::string("1"));
    instantiate(16, 16);
  }
  EXPECT_EQ(Plugin::takeLog(),
            (std::vector<std::string>{"fixture instantiated", "fixture thread"}));
  // The count is never reset here, so the test looks at its growth: the thread's line adds one,
  // the line logged inside the call adds none.
  EXPECT_EQ(Plugin::strayLogLines(), stray + 1);
}

// Plugins key their per-context caches by the platform layer's handle.
TEST_F(GlPluginHost, ContextHandleIsWhatThePlatformLayerSees) {
  EXPECT_NE(context->handle(), nullptr);
  EXPECT_EQ(GLContext::current(), context->handle());
  EXPECT_EQ(platform::currentGLContext(), context->handle());
}

// The fixture copies its input through maxUV; the output must be the input,
// for a texture of the picture's size and for a larger allocation.
TEST_F(GlPluginHost, PassThroughReproducesTheInputPicture) {
  const int w = 48, h = 30;
  const Image picture = gradient(w, h);
  Plugin::takeLog();
  const int stray = Plugin::strayLogLines();
  instantiate(w, h);
  EXPECT_EQ(Plugin::takeLog(), std::vector<std::string>{"fixture instantiated"});
  EXPECT_EQ(Plugin::strayLogLines(), stray);  // said inside the call
  // A size of 0,0 allocates exactly the picture's 48x30. With 64x40 the picture fills only 48/64 =
  // 30/40 = 0.75 of the texture each way, so a plugin that ignored maxUV would draw a shrunken
  // picture.
  for (auto [hwWidth, hwHeight] : {std::pair{0, 0}, {64, 40}}) {
    SCOPED_TRACE(hwWidth);
    ASSERT_TRUE(input.upload(picture, hwWidth, hwHeight));
    const FFGLTextureStruct t = input.ffgl();
    EXPECT_EQ(t.Width, 48u);
    EXPECT_EQ(t.Height, 30u);
    EXPECT_EQ(t.HardwareWidth, hwWidth ? 64u : 48u);
    EXPECT_EQ(t.HardwareHeight, hwHeight ? 40u : 30u);
    ASSERT_TRUE(instance->setTime(0.5));
    ASSERT_TRUE(instance->setBeatInfo(120, 0.25f));
    ASSERT_TRUE(instance->process(&input));
    const Image out = instance->readOutput();
    ASSERT_EQ(out.width, w);
    ASSERT_EQ(out.height, h);
    // One step of difference per channel is allowed for rounding on the way through the GPU.
    EXPECT_LE(maxDifference(out, picture), 1);
    // GL's bottom row is the picture's last row: the upload flips.
    uint8_t bottomLeft[4];
    glBindFramebuffer(GL_READ_FRAMEBUFFER, instance->framebuffer());
    glReadPixels(10, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bottomLeft);
    // The last row, y=29, has green 29 * 8 = 232 and the first row has 0, so a missing flip cannot
    // pass. Column 10 lies clear of the transparent columns.
    EXPECT_NEAR(bottomLeft[1], picture.pixel(10, h - 1)[1], 1);
  }
  EXPECT_TRUE(plugin->violations().empty()) << ::testing::PrintToString(plugin->violations());
}

TEST_F(GlPluginHost, ParametersFramesAndResize) {
  instantiate(32, 16);
  ASSERT_TRUE(input.upload(gradient(8, 8)));
  // Set through the display name and read back by index, which shows that both reach the same
  // parameter.
  ASSERT_TRUE(instance->setParameter("Amount Value", 1.5f));
  EXPECT_EQ(instance->parameter(0), 1.5f);
  EXPECT_FALSE(instance->setParameter("Nope", 1.0f));
  EXPECT_EQ(instance->parameterDisplay(0), "1.500000");
  const ParameterInfo* mode = plugin->findParameter("Mode");
  ASSERT_NE(mode, nullptr);
  // The label is matched regardless of case, and the entry's value, 1, is what reaches the plugin.
  ASSERT_TRUE(instance->setParameter(*mode, *parseParameterValue(*mode, "solid", nullptr)));
  EXPECT_EQ(instance->parameter(1), 1.0f);
  ASSERT_TRUE(instance->setParameterText("Picture", "logo.png"));
  EXPECT_EQ(instance->parameterText(3), "logo.png");
  EXPECT_EQ(instance->parameterDisplay(3), std::nullopt) << "text has no display";
  EXPECT_FALSE(instance->setParameter(7, 1.0f)) << "index outside the list";

  ASSERT_TRUE(instance->process(&input));
  Image out = instance->readOutput();
  // The red level is 0.75 * 255 = 191.25. Checking the far corner here and the opposite one below
  // shows that the drawing covers the whole output.
  EXPECT_NEAR(out.pixel(31, 15)[0], 191, 1);  // Amount 1.5 / 2
  EXPECT_EQ(out.pixel(0, 0)[3], 255);

  // Amount and Mode are not set again, so the same red after the resize shows that the instance
  // kept its parameters. The far corner is now (19, 9).
  ASSERT_TRUE(instance->resize(20, 10));
  ASSERT_TRUE(instance->process(&input));
  out = instance->readOutput();
  EXPECT_EQ(out.width, 20);
  EXPECT_EQ(out.height, 10);
  EXPECT_NEAR(out.pixel(19, 9)[0], 191, 1);

  // The fixture declares at least one input, so processing without a texture has to fail.
  EXPECT_FALSE(instance->process(nullptr)) << "no input texture";
  ASSERT_TRUE(instance->setParameter(1, 2.0f));  // Fail
  EXPECT_FALSE(instance->process(&input));
  // Checked after the failed calls too: a frame that fails must still leave the GL state as it
  // found it.
  EXPECT_TRUE(plugin->violations().empty()) << ::testing::PrintToString(plugin->violations());
}

TEST_F(GlPluginHost, RefusedInstantiationLeavesNothing) {
  std::string error;
  std::unique_ptr<Instance> refused;
  {
    kiln::testing::ScopedEnv refuse("KILN_HOST_FIXTURE_REFUSE", std::string("1"));
    // Asks for a valid size, so the refusal can only come from the fixture. The zero width further
    // down is tried after the variable is gone and gives a different message.
    refused = Instance::create(*plugin, 16, 16, &error);
  }
  EXPECT_FALSE(refused);
  EXPECT_NE(error.find("refused to instantiate"), std::string::npos) << error;
  EXPECT_FALSE(Instance::create(*plugin, 0, 16, &error));
  EXPECT_NE(error.find("bad output size"), std::string::npos) << error;
  // A refused instantiation is held to the same strict rules and may leave no GL state behind.
  EXPECT_TRUE(plugin->violations().empty()) << ::testing::PrintToString(plugin->violations());
}

class GlStrictMode : public FixtureTest {};

// Each kind of state the fixture can leave behind is reported, exactly, under
// the call that left it; the next call starts from the default state again.
TEST_F(GlStrictMode, ReportsExactlyTheStateLeftBehind) {
  struct Case {
    const char* dirt;
    std::vector<std::string> expected;  // patterns after "FF_PROCESS_OPENGL: "
  };
  GLint units = 0;
  // The number of texture units depends on the driver. The cube map case expects its texture on
  // the last one, so it shows that the check covers the full range and not just the first few
  // units.
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
  // Patterns are matched by position, so they must stand in the order strict mode reports them,
  // not the order of the words in dirt: the first case names the program last but expects it
  // first. Object names vary between runs, hence [1-9][0-9]*, which also rules out 0. The error
  // case expects two reports, one from the debug output and one from glGetError.
  const Case cases[] = {
      {"unit1,texture,program",
       {"program [1-9][0-9]* in use \\(expected 0\\)",
        "active texture unit GL_TEXTURE1 \\(expected GL_TEXTURE0\\)",
        "texture [1-9][0-9]* bound to GL_TEXTURE_2D on unit 2"}},
      {"cube",
       {"texture [1-9][0-9]* bound to GL_TEXTURE_CUBE_MAP on unit " + std::to_string(units - 1)}},
      {"blend", {"GL_BLEND enabled"}},
      {"blendfunc",
       {"GL_BLEND_SRC_RGB is GL_SRC_ALPHA \\(expected GL_ONE\\)",
        "GL_BLEND_SRC_ALPHA is GL_SRC_ALPHA \\(expected GL_ONE\\)",
        "GL_BLEND_DST_RGB is GL_ONE_MINUS_SRC_ALPHA \\(expected GL_ZERO\\)",
        "GL_BLEND_DST_ALPHA is GL_ONE_MINUS_SRC_ALPHA \\(expected GL_ZERO\\)"}},
      {"fbo",
       {"draw framebuffer 0 bound \\(expected host's [1-9][0-9]*\\)",
        "read framebuffer 0 bound \\(expected host's [1-9][0-9]*\\)"}},
      {"viewport", {"viewport 0,0 1x1 \\(expected host's 0,0 24x12\\)"}},
      {"error", {"GL debug error: .+", "glGetError GL_INVALID_ENUM"}},
  };
  instantiate(24, 12);
  ASSERT_TRUE(input.upload(gradient(24, 12)));
  // A first frame with no dirt requested must be free of violations, so whatever the loop finds
  // comes from the dirt.
  ASSERT_TRUE(instance->process(&input));
  EXPECT_TRUE(plugin->violations().empty()) << ::testing::PrintToString(plugin->violations());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dirt);
    // Parameter 2 is the fixture's text parameter, which carries the request. Setting it must not
    // cause a violation by itself; the dirt is made during the next process call.
    ASSERT_TRUE(instance->setParameter(2, std::string(c.dirt)));
    ASSERT_TRUE(plugin->violations().empty());
    // The result is left unchecked because this step is about the reports, whether or not the
    // frame succeeds.
    instance->process(&input);
    // Takes a copy, since the plugin's list is cleared before the next calls.
    const std::vector<std::string> found = plugin->violations();
    ASSERT_EQ(found.size(), c.expected.size()) << ::testing::PrintToString(found);
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_TRUE(std::regex_match(found[i],
                                   std::regex(std::string("FF_PROCESS_OPENGL: ") + c.expected[i])))
          << found[i];
    }
    // Violations pile up until cleared, so without this the clean check at the end of the round
    // would see the old ones.
    plugin->clearViolations();
    ASSERT_TRUE(instance->setParameter(2, std::string()));
    // This call and the next would be blamed for leftover state if the host had not restored the
    // defaults after the dirty frame.
    ASSERT_TRUE(instance->setTime(1.0));
    ASSERT_TRUE(instance->process(&input));
    // The picture is checked as well as the reports: a leftover 1x1 viewport, for instance, would
    // spoil the output even if nothing were reported.
    EXPECT_LE(maxDifference(instance->readOutput(), gradient(24, 12)), 1);
    EXPECT_TRUE(plugin->violations().empty()) << ::testing::PrintToString(plugin->violations());
  }
}

}  // namespace
}  // namespace kiln::host
