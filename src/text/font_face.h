// TrueType/OpenType faces parsed by stb_truetype, each read and parsed at most
// once per process. Faces are never freed or changed once created, so callers
// may keep the pointers for the life of the process.
#pragma once

#include <stb/stb_truetype.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fonts/font_entry.h"

// HarfBuzz's font object (hb.h), named here so that users of faces need not
// include HarfBuzz.
struct hb_font_t;

namespace kiln::text {

using fonts::FontEntry;

struct FontFace {
  std::vector<unsigned char> bytes;  // the whole file for faces read from disk
  stbtt_fontinfo info{};             // points into `bytes` or the embedded data
  size_t dataSize = 0;               // bytes of font data behind `info`
  bool loaded = false;
  std::string name;  // the entry's label, for messages
  // The same face for shaping (text/word_shaping.h): HarfBuzz reads the font
  // data behind `info` in place, with its own OpenType functions. Set for
  // loaded faces; immutable, so any thread may shape with it.
  std::shared_ptr<hb_font_t> shaper;
};

// Font files from 1 byte up to this size are read; larger ones are not.
inline constexpr uint64_t kMaxFontFileBytes = 0x3FFFFFF;

// Faces keyed by label (embedded fonts) or by path#faceIndex (files). Failed
// faces are kept, so a bad file is read once. One mutex covers every lookup
// and load.
class FaceCache {
 public:
  explicit FaceCache(uint64_t maxFileBytes = kMaxFontFileBytes);
  FaceCache(const FaceCache&) = delete;
  FaceCache& operator=(const FaceCache&) = delete;

  // The face of `entry`, loading it on first request. Never null; check
  // `loaded`. The built-in pixel font has no data and gives an unloaded face.
  const FontFace* faceFor(const FontEntry& entry);

  size_t faceCount() const;
  uint64_t fileReads() const;  // files opened for reading so far

  static std::string keyOf(const FontEntry& entry);

 private:
  uint64_t maxFileBytes_;
  mutable std::mutex mutex_;
  std::map<std::string, std::unique_ptr<FontFace>> faces_;
  uint64_t fileReads_ = 0;
};

// The process-wide cache and its lookup.
FaceCache& faceCache();
const FontFace* faceFor(const FontEntry& entry);

// The entry of the embedded face that draws letters a chosen face lacks
// ("Be Vietnam Pro Black (Kiln)"); the same face as its catalogue entry.
const FontEntry& fallbackEntry();

// The glyph of `cp` in a loaded face; 0 (the missing-glyph outline) when the
// face's character map names a glyph the face does not have.
int glyphIndexOf(const FontFace& face, char32_t cp);

// Whether glyph `glyph` of a loaded face can be drawn: its outline passes
// glyphOutlineSafe (inside the data and within the outline budget). The first
// refusal in a face is reported once through the plugin's log, naming it.
bool glyphDrawable(const FontFace& face, int glyph);

// Whether `size` bytes of font data hold a parsable face `faceIndex`: the
// collection header, the table directory and every table it lists must lie
// inside the data, and so must every byte stbtt_InitFont reads from them.
// stb_truetype trusts these offsets, so truncated or corrupt files are
// refused here before it sees them.
bool fontDataInBounds(const unsigned char* data, size_t size, int faceIndex);

}  // namespace kiln::text
