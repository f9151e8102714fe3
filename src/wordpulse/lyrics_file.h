// "Lyrics_File": the file read and taken apart on the process's background
// thread (a BackgroundResult), so that a slow disk never holds up a frame.
// Only the render thread starts and collects a load. No GL here.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ffgl/plugin_log.h"
#include "text/background_jobs.h"
#include "wordpulse/lrc_reader.h"

namespace kiln::wordpulse {

// Files past this size are not read: an LRC file carries its tags beside
// the lyric's own 64 KiB.
inline constexpr uint64_t kMaxLyricsFileBytes = 1024 * 1024;

enum class LyricsFileFault { kNone, kUnreadable, kTooLarge, kNotUtf8 };

struct LoadedLyricsFile {
  std::string path;                            // as the parameter names it
  std::shared_ptr<const LyricFileText> lyric;  // null after a fault
  LyricsFileFault fault = LyricsFileFault::kNone;
};

// Reads and takes apart the file (any thread). Missing, unreadable, empty of
// bytes is fine (an empty lyric); larger than kMaxLyricsFileBytes, or a
// lyric past the lyric's caps (kMaxLyricBytes, kMaxLyricSteps) is too large;
// bytes that are not UTF-8 are refused.
LoadedLyricsFile loadLyricsFile(const std::string& path);

// loadLyricsFile of the path `file` holds, into `file`: a loader job's work.
void loadInPlace(LoadedLyricsFile& file);
using LyricsFileLoader = kiln::text::BackgroundResult<LoadedLyricsFile>;

// The message for a fault, none for kNone.
std::optional<kiln::log::Item> lyricsFileFaultItem(LyricsFileFault fault);

}  // namespace kiln::wordpulse
