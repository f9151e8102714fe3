// A single-channel texture split into equal rows, each showing one rendered
// line of text, with a per-row key so a row is rasterized and uploaded only
// when its content changes. The strip owns its texture: it is created by
// ensureStrip and deleted only by releaseStrip (the owner's GL clean-up);
// the destructor frees CPU memory only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ffgl/gl.h"
#include "fonts/font_entry.h"
#include "text/distance_field.h"
#include "text/line_render.h"

namespace kiln::text {

// Share of the row height used as the TrueType pixel height (157 of 192).
inline constexpr float kRowTextScale = 0.82f;

// `line` scaled down to `width` columns by box averaging, its height scaled
// alike and centred vertically in the original height. Lines not wider than
// `width` are returned unchanged.
LineBitmap shrinkToWidth(const LineBitmap& line, int width);

// A row's line is laid out at most this many row widths wide. A longer line
// would be shrunk to well under a tenth of its height; past the limit its
// characters are not drawn, so a word of any length costs at most a line of
// this width (the row shows the word's beginning).
inline constexpr int kMaxLineWidthInRows = 16;

// The layout limit for rows `width` pixels wide.
int lineWidthLimit(int width);

// The CPU half of a row draw: renders `text` in the font of `entry` for a row
// of width x rowHeight (no wider than lineWidthLimit), and composes it with
// composeLine. Returns the used width; 0 for an empty text or a failed render.
int composeRow(const FontEntry& entry, std::string_view text, int width, int rowHeight,
               std::vector<uint8_t>& row);

// Shrinks `line` to the width when it is wider and copies it to the top-left
// of `row` (resized to width x rowHeight and zeroed first). Returns the used
// width.
int composeLine(const LineBitmap& line, int width, int rowHeight, std::vector<uint8_t>& row);

// What a strip's rows hold: the text's coverage, or its signed distance
// field (distance_field.h), which a shader can thicken or thin.
enum class RowField { kCoverage, kDistance };

// Rows to (re)draw in a strip, planned on the render thread, composed on any
// thread and uploaded on the render thread. It owns everything it needs (a
// copy of the font entry and the texts), so a worker never touches the strip.
struct RowBatch {
  struct Row {
    int row = 0;
    std::string key;              // the strip's key for the new content
    std::string text;             // what to draw
    int used = 0;                 // composed: columns with ink
    std::vector<uint8_t> pixels;  // composed: width x rowHeight, 0 past `used`
  };
  FontEntry entry;
  int width = 0;
  int rowHeight = 0;
  std::vector<Row> rows;
  RowField field = RowField::kCoverage;
  bool composed = false;
};

// Renders every row of the batch (composeRow). Pure CPU; any thread. Runs the
// test gate first when one is set.
void composeBatch(RowBatch& batch);

// Test hook: a function every composeBatch calls before its work (null: none).
void setComposeGateForTesting(std::function<void()> gate);

class TextStrip {
 public:
  TextStrip() = default;
  TextStrip(const TextStrip&) = delete;
  TextStrip& operator=(const TextStrip&) = delete;

  // Makes the strip a blank GL_R8 texture of width x (rowHeight * rows)
  // whose rows hold `field`; nothing happens when a texture of exactly this
  // shape and kind exists. Needs the GL context current; leaves the active
  // unit's 2D binding and the unpack state as it found them.
  void ensureStrip(int width, int rowHeight, int rows, RowField field = RowField::kCoverage);

  // Shows `text` in the font of `entry` in row `row` and returns the row's
  // used width in pixels. An unchanged row (same label and text) returns its
  // stored width without any rendering or GL call. Returns 0 for a row out of
  // range or when no texture exists.
  float drawRow(int row, const FontEntry& entry, std::string_view text);

  // The rows among the first texts.size() whose content would change to show
  // texts[i] in row i in the font of `entry`. No GL call.
  RowBatch planRows(const FontEntry& entry, const std::vector<std::string>& texts) const;

  // Uploads a composed batch planned on this strip's current texture; false
  // (and nothing done) when the texture is gone or the batch is not composed.
  bool applyRows(const RowBatch& batch);

  // Deletes the texture and forgets every row; the shape is kept.
  void releaseStrip();

  // The texel rows of `row` holding any ink (a nonzero texel), counted
  // from the row's first: [top, bottom), empty (top == bottom) when none or
  // the row is out of range.
  struct RowInk {
    int top = 0, bottom = 0;
  };
  RowInk rowInk(int row) const;

  GLuint texture() const { return texture_; }
  int width() const { return width_; }
  int rowHeight() const { return rowHeight_; }
  int rows() const { return rows_; }
  uint64_t rowUploads() const { return rowUploads_; }

 private:
  // Uploads the columns of `row` that its old and new content cover from a
  // full-width row of pixels, and records the new key and width.
  void uploadRow(int row, const std::vector<uint8_t>& pixels, int used, std::string key);

  int width_ = 1024;
  int rowHeight_ = 64;
  int rows_ = 24;
  GLuint texture_ = 0;
  std::vector<std::string> rowKeys_;
  std::vector<float> rowWidths_;
  std::vector<RowInk> rowInks_;
  std::vector<uint8_t> rowBuffer_;
  RowField field_ = RowField::kCoverage;
  DistanceScratch scratch_;
  uint64_t rowUploads_ = 0;
};

}  // namespace kiln::text
