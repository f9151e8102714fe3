/*
 * Turns a font entry, given as embedded data or as a file path, into a parsed stb_truetype face
 * with a HarfBuzz font beside it, and keeps the result for the life of the process.
 * FaceCache::faceFor looks up the key, reads the file if there is no embedded data, and runs
 * fontDataInBounds over the bytes before stb_truetype parses them. The HarfBuzz font is built
 * last, over the same bytes. When a step fails the face is stored all the same, with loaded false.
 * glyphIndexOf and glyphDrawable then check single glyphs of a loaded face.
 */
#include "text/font_face.h"

#include <hb.h>

#include <utility>

#include "ffgl/plugin_log.h"
#include "fonts/embedded_fonts.h"
#include "fonts/font_catalogue.h"
#include "platform/platform.h"
#include "text/font_check.h"

namespace kiln::text {

namespace {

uint32_t be16(const unsigned char* p) { return (uint32_t{p[0]} << 8) | p[1]; }
uint32_t be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

bool tableDirectoryInBounds(const unsigned char* data, size_t size, uint64_t offset) {
  // Testing offset > size first keeps the unsigned size - offset from wrapping.
  if (offset > size || size - offset < 12) return false;
  const uint64_t tables = be16(data + offset + 4);
  // Each table record takes 16 bytes after the 12-byte header: 10 tables at offset 0 end at 172.
  const uint64_t end = offset + 12 + 16 * tables;
  if (end > size) return false;
  for (uint64_t t = 0; t < tables; ++t) {
    const unsigned char* rec = data + offset + 12 + 16 * t;
    const uint64_t start = be32(rec + 8);
    const uint64_t length = be32(rec + 12);
    // Table offsets count from the start of the data, in collections too. With size 1000 and start
    // 900, a length of 101 exceeds the 100 bytes left and is refused.
    if (start > size || length > size - start) return false;
  }
  return initTablesSafe(data, size, static_cast<uint32_t>(offset));
}

}  // namespace

bool fontDataInBounds(const unsigned char* data, size_t size, int faceIndex) {
  if (!data || size < 12 || faceIndex < 0) return false;
  if (data[0] == 't' && data[1] == 't' && data[2] == 'c' && data[3] == 'f') {
    const uint64_t count = be32(data + 8);
    if (static_cast<uint64_t>(faceIndex) >= count) return false;
    // Face offsets are 4-byte slots after the 12-byte collection header: face 2 reads bytes 20 to
    // 23, so the data must hold at least 24.
    const uint64_t slot = 12 + 4 * static_cast<uint64_t>(faceIndex);
    if (slot + 4 > size) return false;
    return tableDirectoryInBounds(data, size, be32(data + slot));
  }
  return faceIndex == 0 && tableDirectoryInBounds(data, size, 0);
}

FaceCache::FaceCache(uint64_t maxFileBytes) : maxFileBytes_(maxFileBytes) {}

std::string FaceCache::keyOf(const FontEntry& entry) {
  if (entry.data) return entry.label;
  return entry.path + "#" + std::to_string(entry.faceIndex);
}

const FontFace* FaceCache::faceFor(const FontEntry& entry) {
  // Held through the whole load, so two threads asking for the same new face cannot both read it;
  // other lookups wait meanwhile.
  std::lock_guard<std::mutex> lock(mutex_);
  std::string key = keyOf(entry);
  if (auto it = faces_.find(key); it != faces_.end()) return it->second.get();

  auto face = std::make_unique<FontFace>();
  face->name = entry.label;
  if (!entry.data && !entry.path.empty()) {
    // Size first, so that an oversized file is never read.
    const auto status = platform::fileStatus(entry.path);
    if (status && !status->isDirectory && status->size >= 1 && status->size <= maxFileBytes_) {
      ++fileReads_;
      // Clearing after a failed read makes size 0 below, which leaves the face unloaded.
      if (!platform::readFile(entry.path, face->bytes, maxFileBytes_)) face->bytes.clear();
    }
  }
  // The parsed info and the HarfBuzz blob both keep this pointer, so face->bytes must not change
  // from here on. Moving the unique_ptr into the map leaves the buffer where it is.
  const unsigned char* data = entry.data ? entry.data : face->bytes.data();
  const size_t size = entry.data ? entry.dataSize : face->bytes.size();
  if (size > 0 && fontDataInBounds(data, size, entry.faceIndex)) {
    const int offset = stbtt_GetFontOffsetForIndex(data, entry.faceIndex);
    face->dataSize = size;
    face->loaded = offset >= 0 && stbtt_InitFont(&face->info, data, offset) != 0 &&
                   faceTablesSafe(face->info, size);
  }
  if (face->loaded) {
    // Over the bytes the face holds (they live as long as the face), no copy.
    hb_blob_t* blob =
        hb_blob_create(reinterpret_cast<const char*>(data), static_cast<unsigned>(size),
                       HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(entry.faceIndex));
    // HarfBuzz objects are reference counted: the face holds the blob and the font holds the face,
    // so after these releases the font alone keeps both alive.
    hb_blob_destroy(blob);
    hb_font_t* font = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    hb_font_make_immutable(font);
    face->shaper.reset(font, hb_font_destroy);
  }
  // Taken before the move; the map entry owns the same heap object, so the pointer stays valid.
  const FontFace* result = face.get();
  faces_.emplace(std::move(key), std::move(face));
  return result;
}

size_t FaceCache::faceCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return faces_.size();
}

uint64_t FaceCache::fileReads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fileReads_;
}

FaceCache& faceCache() {
  static FaceCache cache;
  return cache;
}

const FontFace* faceFor(const FontEntry& entry) { return faceCache().faceFor(entry); }

const FontEntry& fallbackEntry() {
  static const FontEntry entry = fonts::embeddedEntry(fonts::kFallbackFontIndex);
  return entry;
}

int glyphIndexOf(const FontFace& face, char32_t cp) {
  const int index = stbtt_FindGlyphIndex(&face.info, static_cast<int>(cp));
  return index > 0 && index < face.info.numGlyphs ? index : 0;
}

bool glyphDrawable(const FontFace& face, int glyph) {
  if (!face.loaded) return false;
  if (glyphOutlineSafe(face.info, face.dataSize, glyph)) return true;
  kiln::log::say(kiln::log::Item::kFontDamaged, face.name);
  return false;
}

}  // namespace kiln::text
