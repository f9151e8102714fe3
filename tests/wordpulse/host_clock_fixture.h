// The real plugin through the host library in strict mode (the shared suite
// fixture), in a process where the effect's clock follows the host's time
// (FX_DEMO_CLOCK is set for the whole binary), so that two instances fed the
// same times draw the same frames.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/core/plugin_host.h"
#include "plugin_suite.h"

namespace kiln::wordpulse::testing {

class HostClockTest : public kiln::testing::PluginSuite {
 protected:
  static constexpr int kWidth = 96;
  static constexpr int kHeight = 24;

  static void SetUpTestSuite() {
    ASSERT_NE(std::getenv("FX_DEMO_CLOCK"), nullptr) << "run with FX_DEMO_CLOCK set";
    PluginSuite::SetUpTestSuite();
  }

  std::unique_ptr<host::Instance> make() { return makeInstance(kWidth, kHeight); }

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
};

}  // namespace kiln::wordpulse::testing
