// The real plugin through the host library in strict mode, in a process
// where the effect's clock follows the host's time (FX_DEMO_CLOCK is set for
// the whole binary), so that two instances fed the same times draw the same
// frames.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/gl_context.h"
#include "host/plugin_host.h"

namespace kiln::wordpulse::testing {

class HostClockTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 96;
  static constexpr int kHeight = 24;

  static void SetUpTestSuite() {
    ASSERT_NE(std::getenv("FX_DEMO_CLOCK"), nullptr) << "run with FX_DEMO_CLOCK set";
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
  void SetUp() override {
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(context->makeCurrent());
    plugin->clearViolations();
  }
  void TearDown() override {
    input.release();
    EXPECT_TRUE(plugin->violations().empty()) << ::testing::PrintToString(plugin->violations());
  }

  std::unique_ptr<host::Instance> make() {
    std::string error;
    auto instance = host::Instance::create(*plugin, kWidth, kHeight, &error);
    EXPECT_TRUE(instance) << error;
    return instance;
  }

  static const host::ParameterInfo& info(const std::string& name) {
    const host::ParameterInfo* p = plugin->findParameter(name);
    if (p == nullptr) ADD_FAILURE() << "no parameter " << name;
    return p ? *p : plugin->parameters().front();
  }

  static int maxDifference(const host::Image& a, const host::Image& b) {
    int worst = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
      worst = std::max(worst, std::abs(a.rgba[i] - b.rgba[i]));
    return worst;
  }

  static host::GLContext* context;
  static host::Plugin* plugin;
  host::InputTexture input;
};

inline host::GLContext* HostClockTest::context = nullptr;
inline host::Plugin* HostClockTest::plugin = nullptr;

}  // namespace kiln::wordpulse::testing
