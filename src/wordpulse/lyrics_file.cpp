/*
 * Loads a lyrics file in stages, each of which can end the load with a fault: look at the file,
 * read it, check the encoding, parse it, then try the lyric's limits. The lyric pointer is set
 * only after the last stage, so a result holds either a lyric or a fault.
 */
#include "wordpulse/lyrics_file.h"

#include <string_view>
#include <vector>

#include "brand/logo_files.h"
#include "platform/platform.h"
#include "text/utf8.h"
#include "wordpulse/lyric_pages.h"

namespace kiln::wordpulse {

LoadedLyricsFile loadLyricsFile(const std::string& path) {
  LoadedLyricsFile out;
  // The path is kept as given, not cleaned up, so that a reload or a message starts from the same
  // text.
  out.path = path;
  // The same clean-up of a pasted or dropped path as the logo's.
  const std::string fsPath = brand::fileSystemPath(brand::normaliseLogoPath(path));
  const auto status = platform::fileStatus(fsPath);
  if (!status || status->isDirectory) {
    out.fault = LyricsFileFault::kUnreadable;
    return out;
  }
  if (status->size > kMaxLyricsFileBytes) {
    out.fault = LyricsFileFault::kTooLarge;
    return out;
  }
  std::vector<unsigned char> bytes;
  if (!platform::readFile(fsPath, bytes, kMaxLyricsFileBytes)) {
    out.fault = LyricsFileFault::kUnreadable;  // (or grown past the cap since it was looked at)
    return out;
  }
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!kiln::text::isValidUtf8(view)) {
    out.fault = LyricsFileFault::kNotUtf8;
    return out;
  }
  auto lyric = std::make_shared<LyricFileText>(readLyricFile(view, hasLrcName(fsPath)));
  // A trial build, made only for its cut flag: a text within the byte limit can still split into
  // too many steps.
  if (lyric->text.size() > kMaxLyricBytes || buildLyric(&lyric->text, LogoState{}).cut) {
    out.fault = LyricsFileFault::kTooLarge;
    return out;
  }
  out.lyric = std::move(lyric);
  return out;
}

// The new result is complete before it is assigned, so reading file.path from the object being
// replaced is fine.
void loadInPlace(LoadedLyricsFile& file) { file = loadLyricsFile(file.path); }

std::optional<kiln::log::Item> lyricsFileFaultItem(LyricsFileFault fault) {
  switch (fault) {
    case LyricsFileFault::kNone:
      break;
    case LyricsFileFault::kUnreadable:
      return kiln::log::Item::kLyricsFileUnreadable;
    case LyricsFileFault::kTooLarge:
      return kiln::log::Item::kLyricsFileTooLarge;
    case LyricsFileFault::kNotUtf8:
      return kiln::log::Item::kLyricsFileNotUtf8;
  }
  return std::nullopt;
}

}  // namespace kiln::wordpulse
