// The text strip on a real (llvmpipe) context: texture shape, row placement,
// change detection and the GL state it leaves behind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fonts/font_catalogue.h"
#include "gl_support.h"
#include "text/text_strip.h"

namespace kiln::text {
namespace {

class GlTextStrip : public kiln::testing::GlTest {
 protected:
  void TearDown() override { strip.releaseStrip(); }

  // The whole strip texture, read back from the GPU.
  std::vector<uint8_t> readBack() {
    GLint width = 0, height = 0;
    glBindTexture(GL_TEXTURE_2D, strip.texture());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<uint8_t> texels(static_cast<size_t>(width) * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
  }

  // Row `row` of the read-back texture.
  std::vector<uint8_t> rowOf(const std::vector<uint8_t>& texels, int row) {
    const size_t size = static_cast<size_t>(strip.width()) * strip.rowHeight();
    return std::vector<uint8_t>(texels.begin() + row * size, texels.begin() + (row + 1) * size);
  }

  // The expected row: a CPU-rendered line at the top-left of a blank row.
  std::vector<uint8_t> expectedRow(const LineBitmap& line) {
    std::vector<uint8_t> row(static_cast<size_t>(strip.width()) * strip.rowHeight(), 0);
    for (int y = 0; y < std::min(line.height, strip.rowHeight()); ++y) {
      for (int x = 0; x < std::min(line.width, strip.width()); ++x) {
        row[static_cast<size_t>(y) * strip.width() + x] = line.at(x, y);
      }
    }
    return row;
  }

  TextStrip strip;
  const std::vector<FontEntry>& fonts = fonts::fontCatalogue();
};

TEST_F(GlTextStrip, RowsLandAtTheirPlaceAndRedrawOnlyOnChange) {
  // An odd width, so a default unpack alignment of 4 would shear the rows.
  strip.ensureStrip(203, 40, 3);
  ASSERT_NE(strip.texture(), 0u);
  GLint internalFormat = 0;
  glBindTexture(GL_TEXTURE_2D, strip.texture());
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(internalFormat, GL_R8);

  const FontEntry& anton = fonts[1];
  const float width = strip.drawRow(1, anton, "Go");
  const auto line = renderLineTrueType(anton, "Go", static_cast<int>(40 * 0.82f));
  ASSERT_TRUE(line);
  EXPECT_EQ(width, static_cast<float>(line->width));

  std::vector<uint8_t> texels = readBack();
  const std::vector<uint8_t> blank(static_cast<size_t>(203) * 40, 0);
  EXPECT_EQ(rowOf(texels, 0), blank);
  EXPECT_EQ(rowOf(texels, 1), expectedRow(*line));
  EXPECT_EQ(rowOf(texels, 2), blank);
  EXPECT_EQ(strip.rowUploads(), 1u);

  // Same label and text: the stored width, no upload.
  EXPECT_EQ(strip.drawRow(1, anton, "Go"), width);
  EXPECT_EQ(strip.rowUploads(), 1u);

  // Another font with the same text re-renders.
  strip.drawRow(1, fonts[0], "Go");
  EXPECT_EQ(strip.rowUploads(), 2u);
  EXPECT_EQ(rowOf(readBack(), 1), expectedRow(renderLinePixel("Go", 40)));

  // An empty text clears the row.
  EXPECT_EQ(strip.drawRow(1, fonts[0], ""), 0.0f);
  EXPECT_EQ(rowOf(readBack(), 1), blank);

  // Out of range: nothing.
  EXPECT_EQ(strip.drawRow(3, anton, "Go"), 0.0f);
  EXPECT_EQ(strip.drawRow(-1, anton, "Go"), 0.0f);
  EXPECT_EQ(strip.rowUploads(), 3u);
}

TEST_F(GlTextStrip, WideLineIsShrunkToTheStripWidth) {
  strip.ensureStrip(64, 20, 2);
  // 16 pixel-font letters at blocks of 2: 194 pixels wide in a 64-wide strip.
  const std::string text = "CCCCCCCCCCCCCCCC";
  EXPECT_EQ(strip.drawRow(0, fonts[0], text), 64.0f);
  EXPECT_EQ(rowOf(readBack(), 0), expectedRow(shrinkToWidth(renderLinePixel(text, 20), 64)));
}

TEST_F(GlTextStrip, LeavesBindingAndAlignmentAsFound) {
  GLuint other = 0;
  glGenTextures(1, &other);
  glBindTexture(GL_TEXTURE_2D, other);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 8);

  strip.ensureStrip(32, 16, 2);
  strip.drawRow(0, fonts[0], "A");
  GLint binding = 0, alignment = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(static_cast<GLuint>(binding), other);
  EXPECT_EQ(alignment, 8);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &other);
}

TEST_F(GlTextStrip, ReleaseForgetsRowsAndKeepsTheShape) {
  TextStrip fresh;
  EXPECT_EQ(fresh.drawRow(0, fonts[0], "A"), 0.0f);  // no texture yet: nothing to draw into

  strip.ensureStrip(48, 16, 2);
  const GLuint first = strip.texture();
  strip.ensureStrip(48, 16, 2);  // same shape: nothing happens
  EXPECT_EQ(strip.texture(), first);
  strip.drawRow(0, fonts[0], "A");
  EXPECT_EQ(strip.rowUploads(), 1u);

  strip.releaseStrip();
  EXPECT_EQ(strip.texture(), 0u);
  EXPECT_FALSE(glIsTexture(first));
  EXPECT_EQ(strip.width(), 48);
  EXPECT_EQ(strip.drawRow(0, fonts[0], "A"), 0.0f);

  strip.ensureStrip(48, 16, 2);
  strip.drawRow(0, fonts[0], "A");  // the same text is drawn again
  EXPECT_EQ(strip.rowUploads(), 2u);
  EXPECT_EQ(rowOf(readBack(), 0), expectedRow(renderLinePixel("A", 16)));
}

// A row's upload covers only the columns of its old and new words: a word
// replaced by a narrower one, by nothing, or by a wider one leaves exactly the
// new row, whether drawn at once or planned, composed elsewhere and applied.
TEST_F(GlTextStrip, NarrowUploadsLeaveExactlyTheNewRow) {
  strip.ensureStrip(301, 48, 2);
  const FontEntry& anton = fonts[1];
  const std::vector<std::vector<std::string>> steps = {
      {"WWWWW", "MM"}, {"I", "MMMMMMMMMM"}, {"", "A"}, {"WAVE", ""}, {"WAVE", "WWWWWWWWWWWWWWW"}};
  for (bool batched : {false, true}) {
    for (const auto& words : steps) {
      SCOPED_TRACE(words[0] + " / " + words[1] + (batched ? " batched" : ""));
      if (batched) {
        RowBatch batch = strip.planRows(anton, words);
        composeBatch(batch);
        ASSERT_TRUE(strip.applyRows(batch));
      } else {
        for (int row = 0; row < 2; ++row) strip.drawRow(row, anton, words[row]);
      }
      const std::vector<uint8_t> texels = readBack();
      for (int row = 0; row < 2; ++row) {
        std::vector<uint8_t> expected;
        composeRow(anton, words[row], strip.width(), strip.rowHeight(), expected);
        EXPECT_TRUE(rowOf(texels, row) == expected) << "row " << row;
      }
    }
  }
  // Nothing changes: the plan is empty.
  EXPECT_TRUE(strip.planRows(anton, steps.back()).rows.empty());
}

}  // namespace
}  // namespace kiln::text
