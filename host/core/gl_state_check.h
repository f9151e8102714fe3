// Strict mode: checks after a plugin call that the plugin handed the GL
// context back in the default state every FFGL host expects (no program,
// unit 0 active, nothing bound, blending and culling off, the host's
// framebuffers and viewport), and collects GL errors raised during the call
// through KHR_debug and glGetError. Each difference becomes one readable line
// "<call>: <what differed>"; the state is then put back to the default so the
// next call is judged on its own.
#pragma once

#include <string>
#include <vector>

namespace kiln::host {

class GLStateChecker {
 public:
  GLStateChecker() = default;
  GLStateChecker(const GLStateChecker&) = delete;
  GLStateChecker& operator=(const GLStateChecker&) = delete;

  // With a context current: turns on synchronous debug output on that context
  // and routes its error messages to the checkers. Safe to call again. The
  // route is process-wide and outlives every checker, so a checker may be
  // destroyed without a GL call.
  void attach();

  // Before a call: remembers the host's framebuffer bindings and viewport and
  // drops GL errors and debug messages raised by the host itself.
  void before();
  // After the call: compares and records violations under `call`.
  void after(const std::string& call);

  const std::vector<std::string>& violations() const { return violations_; }
  void clear() { violations_.clear(); }

 private:
  void report(const std::string& call, const std::string& what);
  void restoreDefaults();

  int drawFramebuffer_ = 0;
  int readFramebuffer_ = 0;
  int viewport_[4] = {0, 0, 0, 0};
  std::vector<std::string> violations_;
};

}  // namespace kiln::host
