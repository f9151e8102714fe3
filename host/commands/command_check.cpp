/*
 * Runs a plugin through a fixed series of checks in one GL context and turns the number of
 * failures into an exit status. runCheck reads the command line and hands over to Checker::run,
 * which counts the GL objects, loads the plugin in strict mode and calls the checks in turn. Most
 * checks make their own instances, feed them numbered frames, close them and then collect the
 * violations the plugin object has gathered. The order matters: the baseline count precedes the
 * load, and the reload check comes last because it replaces the plugin and needs frames kept by an
 * earlier check.
 */
#include "host/commands/command_check.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/commands/cli_common.h"
#include "host/core/gl_context.h"
#include "host/core/gl_surfaces.h"
#include "host/core/plugin_host.h"
#include "host/media/performer.h"

namespace kiln::host::cli {

namespace {

// Names probed when counting a kind of GL object (glIs* on each).
constexpr unsigned kProbedNames = 8192;

// Equality compares numbers, not names: an object deleted and replaced by another of its kind
// leaves two snapshots equal.
struct ObjectCounts {
  int textures = 0, buffers = 0, framebuffers = 0, renderbuffers = 0, programs = 0, arrays = 0;

  bool operator==(const ObjectCounts& o) const {
    return textures == o.textures && buffers == o.buffers && framebuffers == o.framebuffers &&
           renderbuffers == o.renderbuffers && programs == o.programs && arrays == o.arrays;
  }
  std::string text() const {
    return std::to_string(textures) + " textures, " + std::to_string(buffers) + " buffers, " +
           std::to_string(framebuffers) + " framebuffers, " + std::to_string(renderbuffers) +
           " renderbuffers, " + std::to_string(programs) + " programs, " + std::to_string(arrays) +
           " vertex arrays";
  }
};

// Asks GL about each name from 1 to kProbedNames, so it needs a current context and misses objects
// with higher names. A texture or buffer name that was generated but never bound does not count
// yet, as glIs* answers false for it.
ObjectCounts countObjects() {
  ObjectCounts c;
  for (GLuint name = 1; name <= kProbedNames; ++name) {
    c.textures += glIsTexture(name) == GL_TRUE;
    c.buffers += glIsBuffer(name) == GL_TRUE;
    c.framebuffers += glIsFramebuffer(name) == GL_TRUE;
    c.renderbuffers += glIsRenderbuffer(name) == GL_TRUE;
    c.programs += glIsProgram(name) == GL_TRUE;
    c.arrays += glIsVertexArray(name) == GL_TRUE;
  }
  // Empties the error flags, so that nothing raised up to here is blamed on a later call.
  while (glGetError() != GL_NO_ERROR) {
  }
  return c;
}

int largestDifference(const Image& a, const Image& b) {
  // 256 exceeds the tolerance of 2 that callers apply, so frames of different sizes count as
  // different and are not indexed together.
  if (a.width != b.width || a.height != b.height) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i)
    worst = std::max(worst, std::abs(a.rgba[i] - b.rgba[i]));
  return worst;
}

// Share of the channels of two same-size frames that differ by more than
// `tolerance`.
double differingShare(const Image& a, const Image& b, int tolerance) {
  // Frames that cannot be compared count as wholly different; the empty case would otherwise
  // divide by zero.
  if (a.width != b.width || a.height != b.height || a.rgba.empty()) return 1.0;
  size_t differing = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i)
    differing += std::abs(a.rgba[i] - b.rgba[i]) > tolerance;
  return static_cast<double>(differing) / static_cast<double>(a.rgba.size());
}

class Checker {
 public:
  Checker(std::string path, int width, int height, int frames)
      : path_(std::move(path)), width_(width), height_(height), frames_(frames) {}

  int run() {
    std::string error;
    context_ = GLContext::create({true}, &error);
    if (!context_) return fail(kExitFailure, "no OpenGL 4.1 context: " + error);
    // The host's own input texture exists before the baseline is counted.
    input_.upload(renderPerformer(width_, height_, 0.0));
    // Counted before the plugin loads, so whatever is still left once the first instance is closed
    // shows up against it.
    const ObjectCounts baseline = countObjects();
    plugin_ = Plugin::load(path_, &error);
    if (!plugin_) return fail(kExitUsage, error);
    plugin_->setStrict(true);
    checkParameters();
    std::vector<Image> firstLoad;
    checkFrames(baseline, &firstLoad);
    checkHostileValues();
    checkTexts();
    checkTwoInstances();
    checkResize();
    checkReload(firstLoad);
    input_.release();
    printPluginLog();
    std::fprintf(stderr, "kiln-host: %s of %s passed\n",
                 countOf(passed_, "check", "checks").c_str(),
                 std::to_string(passed_ + failed_).c_str());
    return failed_ == 0 ? 0 : kExitFailure;
  }

 private:
  // An empty `problem` means the check passed. The plugin's log goes out first, so its lines stand
  // above the result they belong to, and the flush keeps stdout in step with stderr.
  void report(const std::string& name, const std::string& problem) {
    printPluginLog();
    if (problem.empty()) {
      std::printf("check %-16s passed\n", name.c_str());
      ++passed_;
    } else {
      std::printf("check %-16s FAILED: %s\n", name.c_str(), problem.c_str());
      ++failed_;
    }
    std::fflush(stdout);
  }

  // The GL state violations of the plugin's calls since the last look.
  std::string violations() {
    // Names at most three violations: five give three texts and "; and 2 more". Clearing the list
    // afterwards lets the next check report only its own, so checks call this once, after closing
    // their instances, to include what closing did.
    const auto& list = plugin_->violations();
    std::string out;
    for (size_t i = 0; i < list.size() && i < 3; ++i) out += (i ? "; " : "") + list[i];
    if (list.size() > 3) out += "; and " + std::to_string(list.size() - 3) + " more";
    plugin_->clearViolations();
    return out;
  }

  // On failure returns null and fills `problem`, which callers report after skipping their frames.
  // Where two instances share one `problem`, a second failure overwrites the first.
  std::unique_ptr<Instance> make(std::string* problem) {
    std::string error;
    auto instance = Instance::create(*plugin_, width_, height_, &error);
    if (!instance) *problem = "instantiate: " + error;
    return instance;
  }

  // Frame `n` of the moving input, at time n / 30 s and 120 bpm.
  bool frame(Instance& instance, int n, Image* out = nullptr) {
    // Time, beat and input depend only on `n` and the instance's size, which is what lets checks
    // compare frames of the same number from different instances.
    const double t = n / 30.0;
    input_.upload(renderPerformer(instance.width(), instance.height(), t));
    // 120 bpm is two beats a second, so half a bar of four beats. Frame 75 is at 2.5 s, bar 1.25,
    // and passes a bar phase of 0.25.
    const double bars = t * 0.5;
    instance.setTime(t);
    instance.setBeatInfo(120.0f, static_cast<float>(bars - std::floor(bars)));
    const bool ok = instance.process(&input_);
    if (out != nullptr) *out = instance.readOutput();
    return ok;
  }

  // Looks only at what the plugin declares, without an instance, and reports the first faulty
  // parameter. A range with equal ends is accepted.
  void checkParameters() {
    std::string problem;
    for (const ParameterInfo& p : plugin_->parameters()) {
      std::string why;
      if (p.name.empty()) why = "has no name";
      if (p.hasRange && !(std::isfinite(p.min) && std::isfinite(p.max) && p.min <= p.max))
        why = "has a range that is not one";
      if (p.type == FF_TYPE_OPTION && p.options.empty()) why = "is an option with no entries";
      if (p.type == FF_TYPE_STANDARD && p.hasRange &&
          (p.defaultValue < p.min || p.defaultValue > p.max))
        why = "has its default outside its range";
      if (!why.empty() && problem.empty())
        problem = "parameter " + std::to_string(p.index) + " " + why;
    }
    report("parameters", problem);
  }

  void checkFrames(const ObjectCounts& baseline, std::vector<Image>* firstFrames) {
    std::string problem;
    // The count after warm-up is compared with the one after the last frame, so objects made
    // lazily in the first frames are not taken for a leak. 30 frames give a warm-up of 10, 12 give
    // 6 and 2 give 1.
    const int warmUp = std::max(1, std::min(10, frames_ / 2));
    ObjectCounts warm, later;
    {
      auto instance = make(&problem);
      if (instance) {
        for (int n = 0; n < frames_ && problem.empty(); ++n) {
          Image out;
          if (!frame(*instance, n, &out)) problem = "frame " + std::to_string(n + 1) + " failed";
          // Kept for checkReload, which draws the same frame numbers after loading the plugin
          // again.
          if (n < 3) firstFrames->push_back(out);
          if (n + 1 == warmUp) warm = countObjects();
        }
        later = countObjects();
        instance->close();
      }
    }
    const std::string bad = violations();
    report("frames", !problem.empty() ? problem : bad);
    if (!problem.empty()) {
      // A failed run leaves the counts incomplete, so this counts as a second failure instead of
      // comparing them. Violations alone do not stop the comparison.
      report("objects", "not checked: " + problem);
      return;
    }
    const ObjectCounts after = countObjects();
    std::string objects;
    // Two separate leaks: a count that changes while frames run, then objects that outlive the
    // instance. The second is looked at only when the first is absent.
    if (!(later == warm)) {
      objects = "after " + std::to_string(warmUp) + " frames " + warm.text() + ", after " +
                std::to_string(frames_) + " " + later.text();
    } else if (!(after == baseline)) {
      objects = "before the instance " + baseline.text() + ", after it was deleted " + after.text();
    }
    report("objects", objects);
  }

  // Every float parameter with a range gets hostile values, a frame each;
  // then the defaults again, and the frames must come back to those of an
  // instance that only ever had the defaults and the same input.
  void checkHostileValues() {
    std::string problem;
    auto hit = make(&problem);
    auto calm = make(&problem);
    if (hit && calm) {
      int n = 0;
      for (; n < 5; ++n) {
        frame(*hit, n);
        frame(*calm, n);
      }
      const float nan = std::numeric_limits<float>::quiet_NaN();
      const float inf = std::numeric_limits<float>::infinity();
      for (const ParameterInfo& p : plugin_->parameters()) {
        // Everything but texts, options and events gets the values, whether or not it declares a
        // range.
        if (p.isText() || p.type == FF_TYPE_OPTION || p.type == FF_TYPE_EVENT) continue;
        // Not a number, both infinities, huge values, one too small for a normal float, and one
        // step outside each end of the range. `calm` draws every frame too, so both instances stay
        // at the same time and input.
        for (float v : {nan, inf, -inf, 1e30f, -1e30f, 1e-40f, p.min - 1.0f, p.max + 1.0f}) {
          hit->setParameter(p.index, v);
          if (!frame(*hit, n) && problem.empty())
            problem = "a frame failed with " + p.name + " = " + std::to_string(v);
          frame(*calm, n);
          ++n;
        }
      }
      for (const ParameterInfo& p : plugin_->parameters())
        if (!p.isText() && p.type != FF_TYPE_EVENT) hit->setParameter(p.index, p.defaultValue);
      Image a, b;
      // Gives effects that carry state between frames two seconds at 30 frames a second to settle.
      // Only the last pair is compared.
      for (int k = 0; k < 60; ++k, ++n) {
        frame(*hit, n, &a);
        frame(*calm, n, &b);
      }
      // Looser than the other comparisons: up to 1% of the channels may differ by more than 24, as
      // leftovers of earlier frames may not have faded entirely.
      if (problem.empty() && differingShare(a, b, 24) > 0.01) {
        problem =
            "with the defaults back, the frame still differs from an instance that had "
            "only the defaults (largest channel difference " +
            std::to_string(largestDifference(a, b)) + ")";
      }
    }
    if (hit) hit->close();
    if (calm) calm->close();
    const std::string bad = violations();
    report("hostile values", !problem.empty() ? problem : bad);
  }

  void checkTexts() {
    std::string problem;
    auto instance = make(&problem);
    if (instance) {
      // Empty, very long, bytes that are not valid UTF-8, and nothing but line breaks. Only failed
      // frames and violations count here; the picture is not judged.
      const std::string texts[] = {"", std::string(10000, 'W'), "\xff\xfe\xc3 \xe2\x82", "\n\n\n"};
      int n = 0;
      for (const ParameterInfo& p : plugin_->parameters()) {
        if (!p.isText()) continue;
        for (const std::string& text : texts) {
          instance->setParameter(p.index, text);
          if (!frame(*instance, n++) && problem.empty())
            problem = "a frame failed with a text of " + std::to_string(text.size()) +
                      " bytes in " + p.name;
        }
        instance->setParameter(p.index, p.defaultText);
      }
      instance->close();
    }
    const std::string bad = violations();
    report("texts", !problem.empty() ? problem : bad);
  }

  // The instances draw alternately in one context, so state that one leaves in GL or in the
  // plugin's globals can show in the other's frame. The last pair may differ by 2 per channel.
  void checkTwoInstances() {
    std::string problem;
    auto first = make(&problem);
    auto second = make(&problem);
    if (first && second) {
      Image a, b;
      for (int n = 0; n < 6 && problem.empty(); ++n) {
        if (!frame(*first, n, &a) || !frame(*second, n, &b)) problem = "a frame failed";
      }
      if (problem.empty() && largestDifference(a, b) > 2)
        problem =
            "two instances given the same input draw different frames (largest channel "
            "difference " +
            std::to_string(largestDifference(a, b)) + ")";
    }
    if (first) first->close();
    if (second) second->close();
    const std::string bad = violations();
    report("two instances", !problem.empty() ? problem : bad);
  }

  void checkResize() {
    std::string problem;
    auto instance = make(&problem);
    if (instance) {
      for (int n = 0; n < 3; ++n) frame(*instance, n);
      // Widens one side and shortens the other, so the aspect ratio changes too: 160 x 90 becomes
      // 240 x 46. The added 1 keeps a height of 1 from becoming 0.
      const int w = width_ * 3 / 2, h = height_ / 2 + 1;
      if (!instance->resize(w, h)) problem = "the plugin refused a resize";
      Image out;
      for (int n = 3; n < 6 && problem.empty(); ++n)
        if (!frame(*instance, n, &out)) problem = "a frame after the resize failed";
      if (problem.empty() && (out.width != w || out.height != h))
        problem = "the frame kept its size";
      instance->close();
    }
    const std::string bad = violations();
    report("resize", !problem.empty() ? problem : bad);
  }

  // Unloaded and loaded again, the plugin draws the first frames it drew.
  void checkReload(const std::vector<Image>& firstLoad) {
    std::string problem, error;
    // Emptied first, because a plain assignment would load the new plugin while the old one still
    // existed. No instance may be open at this point.
    plugin_.reset();
    plugin_ = Plugin::load(path_, &error);
    if (!plugin_) {
      report("reload", "cannot load it again: " + error);
      return;
    }
    // Strict mode was set on the old object and has to be set again on the new one.
    plugin_->setStrict(true);
    auto instance = make(&problem);
    if (instance) {
      for (size_t n = 0; n < firstLoad.size() && problem.empty(); ++n) {
        Image out;
        frame(*instance, static_cast<int>(n), &out);
        if (largestDifference(out, firstLoad[n]) > 2)
          problem = "frame " + std::to_string(n + 1) + " differs from the first load's";
      }
      instance->close();
    }
    const std::string bad = violations();
    report("reload", !problem.empty() ? problem : bad);
  }

  std::string path_;
  int width_, height_, frames_;
  // Declared before plugin_ and input_: members are destroyed in reverse order, so the context
  // outlives both.
  std::unique_ptr<GLContext> context_;
  std::unique_ptr<Plugin> plugin_;
  InputTexture input_;
  int passed_ = 0, failed_ = 0;
};

}  // namespace

int runCheck(const std::vector<std::string>& args) {
  std::string path;
  int width = 160, height = 90, frames = 30;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--size" || arg == "--frames") {
      if (i + 1 >= args.size()) return fail(kExitUsage, arg + " needs a value\n" + kSeeHelp);
      const std::string value = args[++i];
      if (arg == "--size") {
        char x = 0;
        int w = 0, h = 0;
        if (std::sscanf(value.c_str(), "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') ||
            w < 1 || h < 1 || w > 4096 || h > 4096)
          return fail(kExitUsage, "bad size " + value + " (WxH, each side 1 to 4096)");
        width = w;
        height = h;
      } else {
        frames = std::atoi(value.c_str());
        // Two frames are the least that leave one after the warm-up count. Text that is no number
        // comes out of atoi as 0 and is refused here too.
        if (frames < 2 || frames > 10000)
          return fail(kExitUsage, "--frames takes 2 to 10000, not " + value);
      }
    } else if (!arg.empty() && arg[0] == '-') {
      return fail(kExitUsage, "unknown option " + arg + "\n" + kSeeHelp);
    } else if (path.empty()) {
      path = arg;
    } else {
      return fail(kExitUsage, "check takes one plugin\n" + std::string(kSeeHelp));
    }
  }
  if (path.empty()) return fail(kExitUsage, "check needs a plugin\n" + std::string(kSeeHelp));
  Checker checker(path, width, height, frames);
  return checker.run();
}

}  // namespace kiln::host::cli
