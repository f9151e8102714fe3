/*
 * Keeps rows of text stacked in one single-channel GL texture and redraws a row when its font
 * label or text changes. drawRow composes and uploads at once. The other way has three steps:
 * planRows lists the changed rows, composeBatch fills in their pixels without touching the strip,
 * and applyRows uploads them if the strip still has the planned shape. Both ways end in uploadRow,
 * which also records the row's key, used width and ink extent. ensureStrip has to create the
 * texture first: without one, drawRow returns 0 and applyRows returns false. Calls that create,
 * fill or release the texture need a current GL context.
 */
#include "text/text_strip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>

namespace kiln::text {

namespace {

// Unpack state that a texture upload from client memory depends on. Saved,
// set to tightly packed bytes for the upload, and put back afterwards.
class ScopedByteUnpack {
 public:
  ScopedByteUnpack() {
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding_);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment_);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength_);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows_);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels_);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer_);
    // Rows are one byte per texel without padding. At the GL default alignment of 4, a row of 10
    // texels would be read as 12 bytes and the image would slant.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (rowLength_ != 0) glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (skipRows_ != 0) glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    if (skipPixels_ != 0) glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    // While a buffer is bound here, GL takes the upload pointer as an offset into that buffer
    // instead of a client address.
    if (unpackBuffer_ != 0) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  }
  ~ScopedByteUnpack() {
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment_);
    if (rowLength_ != 0) glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength_);
    if (skipRows_ != 0) glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows_);
    if (skipPixels_ != 0) glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels_);
    if (unpackBuffer_ != 0)
      glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer_));
    // The constructor saves the binding but leaves it in place; callers bind their own texture
    // afterwards and this puts the earlier one back. The binding belongs to the active texture
    // unit, so that unit must not change in between.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(binding_));
  }
  ScopedByteUnpack(const ScopedByteUnpack&) = delete;
  ScopedByteUnpack& operator=(const ScopedByteUnpack&) = delete;

 private:
  GLint binding_ = 0;
  GLint alignment_ = 4;
  GLint rowLength_ = 0;
  GLint skipRows_ = 0;
  GLint skipPixels_ = 0;
  GLint unpackBuffer_ = 0;
};

std::mutex& gateMutex() {
  static std::mutex m;
  return m;
}
// Read or written with gateMutex held.
std::function<void()>& gate() {
  static std::function<void()> g;
  return g;
}

// The separator keeps label "A" with text "BC" apart from label "AB" with text "C". It is present
// even for empty text, so no key is ever empty.
std::string rowKey(const FontEntry& entry, std::string_view text) {
  std::string key;
  key.reserve(entry.label.size() + 1 + text.size());
  key.append(entry.label).push_back('\x1F');
  key.append(text);
  return key;
}

// key == rowKey(entry, text), without building it.
bool rowKeyIs(const std::string& key, const FontEntry& entry, std::string_view text) {
  const std::string_view k(key);
  const size_t label = entry.label.size();
  // The length test comes first and guarantees that k[label] and the substring after it exist.
  return k.size() == label + 1 + text.size() && k.compare(0, label, entry.label) == 0 &&
         k[label] == '\x1F' && k.substr(label + 1) == text;
}

}  // namespace

void setComposeGateForTesting(std::function<void()> g) {
  std::lock_guard<std::mutex> lock(gateMutex());
  gate() = std::move(g);
}

void composeBatch(RowBatch& batch) {
  std::function<void()> g;
  {
    std::lock_guard<std::mutex> lock(gateMutex());
    // Copied out so that the gate runs without the lock; it may then block, or set another gate,
    // without a deadlock.
    g = gate();
  }
  if (g) g();
  DistanceScratch scratch;
  for (RowBatch::Row& row : batch.rows) {
    row.used = composeRow(batch.entry, row.text, batch.width, batch.rowHeight, row.pixels);
    if (batch.field == RowField::kDistance)
      coverageToDistance(row.pixels, batch.width, batch.rowHeight, row.used, scratch);
  }
  // Set once every row has its pixels; applyRows refuses a batch without it.
  batch.composed = true;
}

LineBitmap shrinkToWidth(const LineBitmap& line, int width) {
  if (line.width <= width || width <= 0) return line;
  // The ratio is width / line.width; dividing by it is multiplying by
  // line.width / width, done in integers so that box edges are exact.
  const int64_t num = line.width;
  const int64_t den = width;
  // The height shrinks by the same ratio, but the bitmap keeps its old height with the text
  // centred in it. A 300 x 60 line brought to width 200 becomes 40 rows high, starting at row 10.
  const int newHeight = std::max(1, static_cast<int>(line.height * den / num));
  const int top = (line.height - newHeight) / 2;
  LineBitmap out;
  out.width = width;
  out.height = line.height;
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
  // Gives the half-open source span averaged into output pixel d. From 300 to 200, pixel 0 takes
  // column 0 and pixel 1 takes columns 1 and 2. Each span ends where the next begins, so no source
  // pixel is counted twice; the limit keeps the last one inside the line.
  const auto box = [&](int d, int limit, int* s0, int* s1) {
    *s0 = static_cast<int>(d * num / den);
    *s1 = std::min(std::max(static_cast<int>((d + 1) * num / den), *s0 + 1), limit);
  };
  for (int y = 0; y < newHeight; ++y) {
    int sy0 = 0, sy1 = 0;
    box(y, line.height, &sy0, &sy1);
    for (int x = 0; x < width; ++x) {
      int sx0 = 0, sx1 = 0;
      box(x, line.width, &sx0, &sx1);
      uint32_t sum = 0, count = 0;
      for (int sy = sy0; sy < sy1; ++sy) {
        for (int sx = sx0; sx < sx1; ++sx) {
          sum += line.at(sx, sy);
          ++count;
        }
      }
      out.pixels[static_cast<size_t>(top + y) * width + x] =
          static_cast<uint8_t>(count ? sum / count : 0);
    }
  }
  return out;
}

int lineWidthLimit(int width) {
  // Multiplied in 64 bits and capped at INT_MAX; a width of zero or less counts as 1.
  const int64_t limit = int64_t{kMaxLineWidthInRows} * std::max(width, 1);
  return static_cast<int>(std::min<int64_t>(limit, kUnlimitedLineWidth));
}

int composeRow(const FontEntry& entry, std::string_view text, int width, int rowHeight,
               std::vector<uint8_t>& row) {
  row.assign(static_cast<size_t>(width) * rowHeight, 0);
  if (text.empty()) return 0;
  const int limit = lineWidthLimit(width);
  std::optional<LineBitmap> line;
  if (entry.isPixelFont()) {
    line = renderLinePixel(text, rowHeight, limit);
  } else {
    // The renderer adds kLineMargin above and below this height, so the text is asked for at a
    // scaled share of the row. The pixel font adds nothing and gets the whole row height.
    line = renderLineTrueType(entry, text, static_cast<int>(rowHeight * kRowTextScale), limit);
  }
  // A face that is not loaded gives no line; the row then stays all zero with a used width of 0.
  if (!line) return 0;
  return composeLine(*line, width, rowHeight, row);
}

int composeLine(const LineBitmap& line, int width, int rowHeight, std::vector<uint8_t>& row) {
  if (width <= 0 || rowHeight <= 0) {
    row.clear();
    return 0;
  }
  row.assign(static_cast<size_t>(width) * rowHeight, 0);
  std::optional<LineBitmap> shrunk;
  if (line.width > width) shrunk = shrinkToWidth(line, width);
  // Refers to whichever bitmap applies, so a line that already fits is not copied.
  const LineBitmap& shown = shrunk ? *shrunk : line;
  const int copyWidth = std::min(shown.width, width);
  // The line is placed at the top left of the row; a taller one loses its lowest rows.
  const int copyRows = std::min(shown.height, rowHeight);
  for (int y = 0; y < copyRows; ++y) {
    std::memcpy(&row[static_cast<size_t>(y) * width],
                &shown.pixels[static_cast<size_t>(y) * shown.width],
                static_cast<size_t>(copyWidth));
  }
  return copyWidth;
}

void TextStrip::ensureStrip(int width, int rowHeight, int rows, RowField field) {
  // Unusable sizes leave the present strip as it is.
  if (width <= 0 || rowHeight <= 0 || rows <= 0) return;
  if (texture_ != 0 && width == width_ && rowHeight == rowHeight_ && rows == rows_ &&
      field == field_)
    return;
  // Any change of shape or field drops the texture together with its keys, so every row has to be
  // drawn again.
  releaseStrip();
  field_ = field;
  width_ = width;
  rowHeight_ = rowHeight;
  rows_ = rows;
  // An empty key equals no rowKey result, so the first draw of each row composes it, even for
  // empty text.
  rowKeys_.assign(static_cast<size_t>(rows), std::string());
  rowWidths_.assign(static_cast<size_t>(rows), 0.0f);
  rowInks_.assign(static_cast<size_t>(rows), RowInk{});

  // uploadRow writes no further than the used widths and relies on the remaining texels being zero
  // from the start.
  const std::vector<uint8_t> zeros(static_cast<size_t>(width) * rowHeight * rows, 0);
  // Has to come before glBindTexture, or it would save the new texture as the binding to restore.
  ScopedByteUnpack unpack;
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, rowHeight * rows, 0, GL_RED, GL_UNSIGNED_BYTE,
               zeros.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

float TextStrip::drawRow(int row, const FontEntry& entry, std::string_view text) {
  if (texture_ == 0 || row < 0 || row >= rows_ || static_cast<size_t>(row) >= rowKeys_.size()) {
    return 0.0f;
  }
  // Compared piece by piece, so that an unchanged row costs no allocation.
  if (rowKeyIs(rowKeys_[row], entry, text)) return rowWidths_[row];

  const int used = composeRow(entry, text, width_, rowHeight_, rowBuffer_);
  if (field_ == RowField::kDistance)
    coverageToDistance(rowBuffer_, width_, rowHeight_, used, scratch_);
  uploadRow(row, rowBuffer_, used, rowKey(entry, text));
  return rowWidths_[row];
}

RowBatch TextStrip::planRows(const FontEntry& entry, const std::vector<std::string>& texts) const {
  RowBatch batch;
  batch.entry = entry;
  batch.width = width_;
  batch.rowHeight = rowHeight_;
  batch.field = field_;
  const size_t count = std::min(texts.size(), static_cast<size_t>(rows_));
  for (size_t i = 0; i < count; ++i) {
    std::string key = rowKey(entry, texts[i]);
    // After releaseStrip there are no keys to compare with, so each row is planned.
    if (i < rowKeys_.size() && key == rowKeys_[i]) continue;
    RowBatch::Row row;
    row.row = static_cast<int>(i);
    row.key = std::move(key);
    row.text = texts[i];
    batch.rows.push_back(std::move(row));
  }
  return batch;
}

bool TextStrip::applyRows(const RowBatch& batch) {
  // Pixels composed for another width, row height or field would not fit the strip, so nothing is
  // uploaded and the keys stay as they were.
  if (texture_ == 0 || !batch.composed || batch.width != width_ || batch.rowHeight != rowHeight_ ||
      batch.field != field_)
    return false;
  for (const RowBatch::Row& row : batch.rows) {
    if (row.row < 0 || static_cast<size_t>(row.row) >= rowKeys_.size()) continue;
    uploadRow(row.row, row.pixels, row.used, row.key);
  }
  return true;
}

void TextStrip::uploadRow(int row, const std::vector<uint8_t>& pixels, int used, std::string key) {
  // Texels right of a row's used width are always zero, so only the columns
  // of the wider of the old and new content need writing.
  const int columns =
      std::min(width_, std::max(used, static_cast<int>(std::ceil(rowWidths_[row]))));
  // An old width of 120 and a new one of 80 give 120 columns, the last 40 of them zeros that erase
  // the old text. Empty content over an empty row gives 0 and sends nothing.
  if (columns > 0) {
    ScopedByteUnpack unpack;
    // The buffer's rows lie width_ bytes apart although fewer columns are sent; without this GL
    // would take them as packed at the narrower width.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row * rowHeight_, columns, rowHeight_, GL_RED,
                    GL_UNSIGNED_BYTE, pixels.data());
    // Needed because ScopedByteUnpack puts the row length back only if it was nonzero on entry.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }
  ++rowUploads_;
  rowKeys_[row] = std::move(key);
  // Replaced after the column count above has used the old width.
  rowWidths_[row] = static_cast<float>(used);
  // The texture's row now holds these columns of `pixels` and zeros beyond.
  RowInk ink;
  // A buffer too short for the row is not scanned: the whole row is marked as ink, and ink.bottom
  // at rowHeight_ stops the loop before it reads anything.
  if (pixels.size() < static_cast<size_t>(width_) * rowHeight_) ink = RowInk{0, rowHeight_};
  for (int y = 0; y < rowHeight_ && columns > 0 && ink.bottom < rowHeight_; ++y) {
    const uint8_t* line = pixels.data() + static_cast<size_t>(y) * width_;
    if (std::any_of(line, line + columns, [](uint8_t v) { return v != 0; })) {
      // bottom is still 0 until the first row with ink, since each hit sets it to at least 1. Ink
      // in rows 5 to 30 gives top 5 and bottom 31, one past the last.
      if (ink.bottom == 0) ink.top = y;
      ink.bottom = y + 1;
    }
  }
  rowInks_[row] = ink;
}

TextStrip::RowInk TextStrip::rowInk(int row) const {
  return row >= 0 && static_cast<size_t>(row) < rowInks_.size() ? rowInks_[row] : RowInk{};
}

void TextStrip::releaseStrip() {
  if (texture_ != 0) {
    glDeleteTextures(1, &texture_);
    texture_ = 0;
  }
  // Without keys no row can pass for unchanged against a deleted texture. The sizes stay, but
  // ensureStrip tests texture_ first and so builds a new strip even for the same shape.
  rowKeys_.clear();
  rowWidths_.clear();
  rowInks_.clear();
}

}  // namespace kiln::text
