// Text and font changes prepared on the background thread: the render thread
// keeps drawing the lyric on screen while the new rows are composed, then
// shows the new lyric in one frame, pixel for pixel as an instance that drew
// it from the start. Rasterising is held on a latch to show which lyric each
// frame draws.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "host/media/image_io.h"
#include "in_process_fixture.h"
#include "text/background_jobs.h"
#include "text/text_strip.h"
#include "word_pulse_probe.h"

namespace kiln::wordpulse::testing {
namespace {

using host::Image;

constexpr int kWidth = 160;
constexpr int kHeight = 90;
constexpr FFGLViewportStruct kViewport{0, 0, kWidth, kHeight};

// Holds every row composition until opened. A gate left shut opens by itself
// after a while, so a render thread that wrongly waits fails instead of
// hanging.
class Latch {
 public:
  Latch() {
    text::setComposeGateForTesting([this] {
      std::unique_lock<std::mutex> lock(mutex_);
      ++entered_;
      changed_.notify_all();
      changed_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
    });
  }
  ~Latch() {
    open();
    text::waitForBackgroundJobs();
    text::setComposeGateForTesting(nullptr);
  }
  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits until a composition reached the gate.
  void awaitEntered() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(20), [this] { return entered_ > 0; });
  }
  bool opened() {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int entered_ = 0;
};

// An initialised instance without the logo, the inertia shift, edge
// smoothing and the punch, so the frame is the lyric over the input.
std::unique_ptr<WordPulseProbe> lyricOnly() {
  auto fx = std::make_unique<WordPulseProbe>();
  EXPECT_EQ(fx->InitGL(&kViewport), FF_SUCCESS);
  fx->set("Logo_Place", 0.0f);
  fx->set("Inertia", 0.0f);
  fx->set("Edge_Smooth", 0.0f);
  fx->set("Punch", 0.0f);
  return fx;
}

class GlBackgroundText : public InProcessTest {
 protected:
  GlBackgroundText() : InProcessTest(kViewport) {}
  void TearDown() override {
    text::waitForBackgroundJobs();
    InProcessTest::TearDown();
  }

  Image frame(WordPulseProbe& fx, const std::string& text, float font) {
    fx.setText("Text", text);
    fx.set("Font", font);
    EXPECT_EQ(rig.frame(fx, 1.0, 120, 0.1f), FF_SUCCESS);
    return rig.read();
  }

  // The first frame of a fresh instance: drawn on the render thread at once.
  Image reference(const std::string& text, float font) {
    const auto fresh = lyricOnly();
    Image out = frame(*fresh, text, font);
    fresh->DeInitGL();
    return out;
  }

  static bool same(const Image& a, const Image& b) { return a.rgba == b.rgba; }
};

TEST_F(GlBackgroundText, OldLyricStaysUntilTheRowsAreReadyThenSwitchesInOneFrame) {
  struct Change {
    const char* fromText;
    float fromFont;
    const char* toText;
    float toFont;
  };
  for (const Change& c : {Change{"ONE TWO", 1, "SIX TEN", 1},    // text
                          Change{"ONE TWO", 1, "ONE TWO", 2},    // font
                          Change{"ONE TWO", 0, "GAMES NOW", 1},  // pixel font to real
                          Change{"ONE TWO", 2, "SOLO", 0}}) {    // real to pixel: no rows
    SCOPED_TRACE(std::string(c.fromText) + " -> " + c.toText);
    const Image before = reference(c.fromText, c.fromFont);
    const Image after = reference(c.toText, c.toFont);
    ASSERT_FALSE(same(before, after));

    const auto fx = lyricOnly();
    ASSERT_TRUE(same(frame(*fx, c.fromText, c.fromFont), before));
    const bool needsRows = c.toFont != 0;
    {
      Latch latch;
      for (int i = 0; i < 3; ++i) {
        const Image out = frame(*fx, c.toText, c.toFont);
        if (!needsRows) {
          EXPECT_TRUE(same(out, after)) << "frame " << i;
          continue;
        }
        EXPECT_FALSE(latch.opened());  // the render thread did not wait for the gate
        EXPECT_TRUE(same(out, before)) << "frame " << i;
        latch.awaitEntered();
      }
      latch.open();
      text::waitForBackgroundJobs();
      EXPECT_TRUE(same(frame(*fx, c.toText, c.toFont), after));
    }
    EXPECT_TRUE(same(frame(*fx, c.toText, c.toFont), after));
    fx->DeInitGL();
  }
}

// A change pending when the GL is torn down is made on the render thread at
// the next initialise; an instance deleted while its rows are composed is
// left alone by the job.
TEST_F(GlBackgroundText, PendingChangeSurvivesGlReinitialiseAndDelete) {
  const Image after = reference("SIX TEN", 1);
  {
    const auto fx = lyricOnly();
    frame(*fx, "ONE TWO", 1);
    Latch latch;
    frame(*fx, "SIX TEN", 1);
    latch.awaitEntered();
    fx->DeInitGL();
    ASSERT_EQ(fx->InitGL(&kViewport), FF_SUCCESS);
    latch.open();  // the render thread composes the rows itself
    EXPECT_TRUE(same(frame(*fx, "SIX TEN", 1), after));
    fx->DeInitGL();
  }
  {
    Latch latch;
    auto fx = lyricOnly();
    frame(*fx, "ONE TWO", 1);
    frame(*fx, "SIX TEN", 2);
    latch.awaitEntered();
    fx->DeInitGL();
    fx.reset();
  }
  text::waitForBackgroundJobs();
}

// Two instances changing text and font while both render, the rows of one
// composed while the other draws; once the changes stop, each shows exactly
// what a fresh instance draws. Run under ThreadSanitizer in the TSan build.
TEST_F(GlBackgroundText, TwoInstancesChangingWhileRendering) {
  const char* const lyrics[] = {"ONE TWO THREE", "PLAYING GAMES WITH ME", "ÉTÉ NEON LIGHTS",
                                "WHISPER JUMPING QUICKLY OVER LAZY BROWN FOXES"};
  const auto a = lyricOnly();
  const auto b = lyricOnly();
  for (int i = 0; i < 12; ++i) {
    frame(*a, lyrics[i % 4], static_cast<float>(1 + i % 3));
    frame(*b, lyrics[(i / 2) % 4], static_cast<float>(1 + (i / 3) % 2));
  }
  // The last change of each may still be on its way: one frame starts or
  // finds it, the next after the wait shows it.
  frame(*a, lyrics[3], 3);
  frame(*b, lyrics[3], 1);
  text::waitForBackgroundJobs();
  EXPECT_TRUE(same(frame(*a, lyrics[3], 3), reference(lyrics[3], 3)));
  EXPECT_TRUE(same(frame(*b, lyrics[3], 1), reference(lyrics[3], 1)));
  a->DeInitGL();
  b->DeInitGL();
}

}  // namespace
}  // namespace kiln::wordpulse::testing
