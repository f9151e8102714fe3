// The plugin's log channel: each cause said once per channel, lines held
// until a thread that called the plugin delivers them to the host's log
// function, and printed at once when the host gave none.
#include "ffgl/plugin_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kiln::log {
namespace {

struct Received {
  std::string line;
  std::thread::id thread;
};
std::mutex receivedMutex;
std::vector<Received> received;

void FF_CALL hostLogFunction(char* text) {
  std::lock_guard<std::mutex> lock(receivedMutex);
  received.push_back({text, std::this_thread::get_id()});
}

std::vector<Received> takeReceived() {
  std::lock_guard<std::mutex> lock(receivedMutex);
  std::vector<Received> taken;
  taken.swap(received);
  return taken;
}

// The host's log function for the life of a test.
class PluginLog : public ::testing::Test {
 protected:
  void SetUp() override {
    setHostLog(hostLogFunction);
    takeReceived();
  }
  void TearDown() override { setHostLog(nullptr); }
};

TEST(PluginLogText, EveryItemReadsWithItsDetail) {
  EXPECT_EQ(itemText(Item::kFontDamaged, "Anton"),
            "the font \"Anton\" has damaged or overly complex glyph outlines; those letters are "
            "drawn in the fallback font");
  EXPECT_EQ(itemText(Item::kLogoOtherFormat, "/a/logo.png"),
            "the logo /a/logo.png is no PNG, JPEG, BMP, TGA or GIF picture; no logo is shown");
  // A detail is never read as a pattern.
  EXPECT_EQ(itemText(Item::kLogoCorrupt, "%s%d"),
            "the logo %s%d cannot be decoded; no logo is shown");
  // A detail past a line's length is cut, not inside a UTF-8 sequence.
  const std::string path = "/" + std::string(238, 'w') + "\xC3\xA9" + std::string(5000, 'w');
  EXPECT_EQ(itemText(Item::kLogoCorrupt, path),
            "the logo /" + std::string(238, 'w') + "... cannot be decoded; no logo is shown");
  const std::string line = lineFor(Item::kLyricCut, "");
  EXPECT_EQ(line.back(), '\n');
  EXPECT_NE(line.find(": the lyric is longer than"), std::string::npos) << line;
}

TEST_F(PluginLog, EachCauseOnceAndOnlyWhenDelivered) {
  Channel channel;
  channel.say(Item::kLyricCut, "");
  channel.say(Item::kLogoUnreadable, "/a.png");
  channel.say(Item::kLogoUnreadable, "/b.png");  // another file: another cause
  channel.say(Item::kLyricCut, "");
  channel.say(Item::kLogoUnreadable, "/a.png");
  EXPECT_TRUE(takeReceived().empty());  // nothing until a call delivers
  channel.deliver();
  const auto lines = takeReceived();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].line.find("the lyric is longer"), std::string::npos);
  EXPECT_NE(lines[1].line.find("/a.png"), std::string::npos);
  EXPECT_NE(lines[2].line.find("/b.png"), std::string::npos);
  // Said again later: still once.
  channel.say(Item::kLyricCut, "");
  channel.deliver();
  EXPECT_TRUE(takeReceived().empty());
  // Another channel (another instance) says it for itself.
  Channel other;
  other.say(Item::kLyricCut, "");
  other.deliver();
  EXPECT_EQ(takeReceived().size(), 1u);
}

TEST_F(PluginLog, LinesSaidOnAnotherThreadReachTheHostOnTheDeliveringThread) {
  auto channel = std::make_shared<Channel>();
  std::thread worker([channel] {
    Scope scope(channel);
    say(Item::kFontDamaged, "Broken Sans");
  });
  worker.join();
  EXPECT_TRUE(takeReceived().empty());
  channel->deliver();
  const auto lines = takeReceived();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].thread, std::this_thread::get_id());
  EXPECT_NE(lines[0].line.find("\"Broken Sans\""), std::string::npos);
}

TEST_F(PluginLog, ScopesChooseTheChannelAndNest) {
  auto outer = std::make_shared<Channel>();
  auto inner = std::make_shared<Channel>();
  EXPECT_EQ(currentChannel().get(), &processChannel());
  {
    Scope a(outer);
    EXPECT_EQ(currentChannel(), outer);
    {
      Scope b(inner);
      say(Item::kLogoCorrupt, "inner");
    }
    say(Item::kLogoCorrupt, "outer");
  }
  EXPECT_EQ(currentChannel().get(), &processChannel());
  inner->deliver();
  auto lines = takeReceived();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].line.find("inner"), std::string::npos);
  outer->deliver();
  lines = takeReceived();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].line.find("outer"), std::string::npos);
}

TEST(PluginLogWithoutHost, LinesGoToStandardErrorAtOnce) {
  setHostLog(nullptr);
  Channel channel;
  ::testing::internal::CaptureStderr();
  channel.say(Item::kShaderFailed, "Fragment Shader error: 0:1(1): oops");
  channel.say(Item::kShaderFailed, "Fragment Shader error: 0:1(1): oops");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("a shader program failed, so the effect is not drawn: Fragment Shader error: "
                     "0:1(1): oops\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("oops", err.find("oops") + 1), std::string::npos) << err;
}

}  // namespace
}  // namespace kiln::log
