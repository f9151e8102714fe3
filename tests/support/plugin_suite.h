// Suite fixture for tests that drive the real plugin through the host
// library: one llvmpipe context and the plugin loaded once per suite, in
// strict mode, with every test's GL state violations reported at its end.
// The plugin is the file named by KILN_WORDPULSE_PLUGIN (the test target's
// compile definition).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/core/gl_context.h"
#include "host/core/plugin_host.h"

namespace kiln::testing {

class PluginSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    context = host::GLContext::create({true}, &error).release();
    ASSERT_NE(context, nullptr) << error;
    plugin = host::Plugin::load(KILN_WORDPULSE_PLUGIN, &error).release();
    ASSERT_NE(plugin, nullptr) << error;
    plugin->setStrict(true);
  }
  static void TearDownTestSuite() {
    delete plugin;
    delete context;
    plugin = nullptr;
    context = nullptr;
  }

  // The context is current and the violations are cleared.
  void SetUp() override {
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(context->makeCurrent());
    plugin->clearViolations();
  }
  // Releases the input and expects no violations, and no log line from a
  // thread that was not calling the plugin. A fixture that keeps an instance
  // closes it first.
  void TearDown() override {
    input.release();
    EXPECT_TRUE(plugin->violations().empty()) << ::testing::PrintToString(plugin->violations());
    EXPECT_EQ(host::Plugin::strayLogLines(), 0) << "the plugin logged from its own thread";
  }

  // A new instance of the plugin at w x h.
  static std::unique_ptr<host::Instance> makeInstance(int width, int height) {
    std::string error;
    auto made = host::Instance::create(*plugin, width, height, &error);
    EXPECT_TRUE(made) << error;
    return made;
  }

  static host::GLContext* context;
  static host::Plugin* plugin;
  host::InputTexture input;
};

inline host::GLContext* PluginSuite::context = nullptr;
inline host::Plugin* PluginSuite::plugin = nullptr;

}  // namespace kiln::testing
