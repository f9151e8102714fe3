// The plugin's messages for a person (the VJ, or whoever reads the host's
// log): one table of named messages and one channel per instance.
//
// A message is said at most once per channel and cause (its item and
// detail), never per frame. It reaches the host's log function (the one
// SetLogCallback handed over) on a thread that called the plugin: lines said
// elsewhere, on the background thread, wait for the instance's next call.
// Without a host log function a line goes to the debugger and standard
// error as soon as it is said.
//
// Which channel a message goes to is the thread's: the dispatcher sets the
// instance's channel for each call into it, a background job the channel of
// whoever submitted it; anywhere else it is the process channel.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ffgl/abi.h"

// X(name, text): `%s` in the text stands for the message's detail.
#define KILN_LOG_ITEMS(X)                                                                          \
  X(kLyricCut, "the lyric is longer than 65536 bytes or 4096 steps; the rest is not shown")        \
  X(kLyricsFileUnreadable, "the lyrics file %s cannot be read; the lyric on screen stays")         \
  X(kLyricsFileTooLarge,                                                                           \
    "the lyrics file %s holds more than 65536 bytes or 4096 steps of lyric; the lyric on screen "  \
    "stays")                                                                                       \
  X(kLyricsFileNotUtf8, "the lyrics file %s is not UTF-8 text; the lyric on screen stays")         \
  X(kFontDamaged,                                                                                  \
    "the font \"%s\" has damaged or overly complex glyph outlines; those letters are drawn in "    \
    "the fallback font")                                                                           \
  X(kLetterInNoFont,                                                                               \
    "the letter %s is in no font on this machine; it is drawn as the font's missing-letter box")   \
  X(kPixelFontLacksLetters,                                                                        \
    "the built-in pixel font cannot show some letters of the lyric (Greek, Cyrillic, CJK, "        \
    "Arabic...); those words are drawn in a real font")                                            \
  X(kLogoUnreadable, "the logo %s cannot be read; no logo is shown")                               \
  X(kLogoOtherFormat, "the logo %s is no PNG, JPEG, BMP, TGA or GIF picture; no logo is shown")    \
  X(kLogoTooLarge, "the logo %s is too large a picture to decode; no logo is shown")               \
  X(kLogoCorrupt, "the logo %s cannot be decoded; no logo is shown")                               \
  X(kShaderFailed, "a shader program failed, so the effect is not drawn: %s")                      \
  X(kDebrisWithoutMaterial,                                                                        \
    "\"Debris\" does nothing while \"Material\" is \"None\"; choose a material to see the pieces") \
  X(kOpaqueInput,                                                                                  \
    "the input has no transparency, so the words are hidden behind it; choose \"Luma Key\" in "    \
    "\"Mask_Source\"")

namespace kiln::log {

enum class Item {
#define KILN_LOG_ITEM_NAME(name, text) name,
  KILN_LOG_ITEMS(KILN_LOG_ITEM_NAME)
#undef KILN_LOG_ITEM_NAME
};

// The message's text: the item's text with `detail` in place of %s.
std::string itemText(Item item, const std::string& detail);

// The whole line as it is delivered: "<plugin name>: <text>\n".
std::string lineFor(Item item, const std::string& detail);

class Channel : public std::enable_shared_from_this<Channel> {
 public:
  // Queues (or, without a host log function, prints) the line unless this
  // channel said it already. Any thread.
  void say(Item item, const std::string& detail);
  // Hands queued lines to the host's log function. Called on a thread that
  // called the plugin, by the dispatcher.
  void deliver();

 private:
  // Causes said so far, at most kMaxCauses of them (more are not said).
  static constexpr size_t kMaxCauses = 256;
  std::mutex mutex_;
  std::vector<std::string> said_;
  std::vector<std::string> pending_;
  std::atomic<bool> hasPending_{false};
};

// Says the message on this thread's channel.
void say(Item item, const std::string& detail = {});

// The channel messages said on this thread go to (the process channel when
// no scope is open).
std::shared_ptr<Channel> currentChannel();
Channel& processChannel();

// Sets this thread's channel until the scope ends (scopes nest).
class Scope {
 public:
  explicit Scope(std::shared_ptr<Channel> channel);
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  std::shared_ptr<Channel> channel_;
  Channel* previous_;
};

// The host's log function (null: none). Set by SetLogCallback, any thread.
void setHostLog(FFLogCallback log);
FFLogCallback hostLog();

}  // namespace kiln::log
