// WordPulse: song lyrics one word at a time on the host's beat, behind the
// performer. The framework runs every pass; this effect adds its thirteen
// parameters, the lyric shader and the per-frame word uniforms.
#pragma once

#include <string>
#include <vector>

#include "brand/brand.h"
#include "text/text_strip.h"
#include "wordpulse/word_layout.h"

namespace kiln::wordpulse {

class WordPulse : public Branded<FXBase> {
 public:
  WordPulse();
  ~WordPulse() override;

  // Read-only view of the word strip, for diagnostics and tests.
  const kiln::text::TextStrip& wordStripView() const { return wordStrip; }

 protected:
  // GL teardown: the effect's own GL objects, then the brand layer's and the
  // framework's.
  void Clean() override;
  // The per-frame lyric step, with the main program in use.
  void beforeDraw() override;
  // Unbinds the word texture unit.
  void afterDraw() override;
  // The effect shows no brand text lines, only the logo.
  void collectBrandLines(std::vector<std::string>& lines) override {}

 private:
  LogoState logoState() const;
  // Real-font words into the word strip and its uniforms; false when no
  // strip could be made, and the pixel letters stand in.
  bool drawRealFontWords(size_t fontIndex, const std::vector<std::string>& words);

  // One row per word in the chosen real font; no texture until the first
  // frame with a real font, released by Clean only.
  kiln::text::TextStrip wordStrip;
};

}  // namespace kiln::wordpulse
