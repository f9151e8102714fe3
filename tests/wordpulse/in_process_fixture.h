// Fixture of the tests that drive WordPulse instances in process: a GL
// context of the test's own (made for each test, gone with it) and the host
// rig at the given size with a transparent input. A fixture that keeps
// instances releases their GL before this TearDown runs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ffgl/abi.h"
#include "host/core/gl_context.h"
#include "host_rig.h"

namespace kiln::wordpulse::testing {

class InProcessTest : public ::testing::Test {
 protected:
  explicit InProcessTest(const FFGLViewportStruct& size) : viewport(size) {}

  void SetUp() override {
    std::string error;
    context = host::GLContext::create(&error);
    ASSERT_NE(context, nullptr) << error;
    ASSERT_TRUE(rig.open(static_cast<int>(viewport.width), static_cast<int>(viewport.height)));
  }
  void TearDown() override { rig.release(); }

  const FFGLViewportStruct viewport;
  std::unique_ptr<host::GLContext> context;
  kiln::testing::HostRig rig;
};

}  // namespace kiln::wordpulse::testing
