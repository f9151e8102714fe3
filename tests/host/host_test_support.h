// Helpers shared by the host tests: running the kiln-host command and a GL
// context with the fixture plugin loaded in strict mode.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>

#include "host/core/gl_context.h"
#include "host/core/plugin_host.h"

namespace kiln::host::testing {

struct CommandResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

inline CommandResult runHost(const std::string& arguments, const std::string& environment = "") {
  const std::string command = environment + " '" KILN_HOST_EXE "' " + arguments + " 2>&1";
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A GL context with the fixture plugin loaded in strict mode.
class FixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    context = GLContext::create({true}, &error);
    ASSERT_TRUE(context) << error;
    plugin = Plugin::load(KILN_HOST_FIXTURE, &error);
    ASSERT_TRUE(plugin) << error;
    plugin->setStrict(true);
  }
  void TearDown() override {
    if (instance) instance->close();
    input.release();
    instance.reset();
    plugin.reset();
    context.reset();
  }
  // Makes `instance` with the given output size.
  void instantiate(int width, int height) {
    std::string error;
    instance = Instance::create(*plugin, width, height, &error);
    ASSERT_TRUE(instance) << error;
  }

  std::unique_ptr<GLContext> context;
  std::unique_ptr<Plugin> plugin;
  std::unique_ptr<Instance> instance;
  InputTexture input;
};

}  // namespace kiln::host::testing
