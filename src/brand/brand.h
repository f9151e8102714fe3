// Branded<Base>: the brand layer between the framework and an effect. It
// declares the logo parameters (and, when asked, a brand text parameter and
// a "Font" option), hands the brand GLSL section to the shader assembly,
// holds the logo state, and releases its GL objects in the teardown chain.
// Instantiated for FXBase only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "brand/brand_params.h"
#include "brand/brand_uniforms.h"
#include "brand/logo_files.h"
#include "brand/logo_loader.h"
#include "framework/fx_base.h"
#include "text/text_strip.h"

namespace kiln::brand {

// A text parameter that contributes a fixed number of brand lines.
struct TextLineSource {
  std::string name;
  int32_t lines = 0;
};

// One shared, reference-counted logo texture (owned by the logo cache).
struct LogoTexture;

// What the layer reads from the machine, injectable for tests: a monotonic
// clock (seconds), the effect-family folders in order, and the local time.
struct BrandSources {
  std::function<double()> seconds;
  std::function<std::vector<std::string>()> folders;
  std::function<bool(std::tm&)> localNow;  // false when the time is unknown

  // The real clock, familyFolders() and the system's local time.
  static BrandSources system();
};

// The logo is looked for again at most this often while "Logo" is unchanged.
inline constexpr double kLogoCheckSeconds = 2.0;

template <class Base>
class Branded : public Base {
 public:
  Branded() = default;
  ~Branded() override;  // frees memory only: no GL call, the logo reference stays

 protected:
  // GL teardown: releaseBrandGL, which ends with the framework's own teardown.
  void Clean() override;

  // Appends this frame's brand text lines. The layer's own version reads the
  // brand text parameter, or every text line source in order.
  virtual void collectBrandLines(std::vector<std::string>& lines);

  // Called once from the effect's constructor, after its own parameters and
  // before registerEffect (which reads brandOn). Null texts read as "".
  void registerBrandParams(const char* textParamName, const char* defaultText, bool withFont,
                           int defaultPlacement, int defaultFont);

  // Drops every GL object of the layer and forces a logo reload on the next
  // frame, then runs the framework's teardown.
  void releaseBrandGL();

  // First in the main pass, before its program is chosen: brand lines into
  // the brand text strip and the logo refreshed (refreshLogo).
  void refreshBrand() override;
  // Before the main draw, with `program` (the main program) in use: the
  // brand text strip (unit 14), the logo (unit 13) and the brand uniforms.
  // Unit 1 is left active.
  void bindBrand(GLuint program) override;
  // The brand layer's variant: the logo's sampling compiled out while no
  // logo picture is shown (the logo functions then draw nothing anyway).
  uint32_t MainVariant() const override;
  std::string MainVariantDefines(uint32_t variant) const override;
  // After the main draw: units 14 and 13 unbound, unit 1 active.
  void unbindBrand() override;

  // Decides which logo file to show (at most one file-system check every
  // kLogoCheckSeconds while "Logo" is unchanged) and takes its shared
  // texture when the file or its stamp changed. A file no layer has a
  // texture of is decoded on the background thread: the logo shown so far
  // (or none) stays until a later frame finds the decode done and uploads
  // it. With logoInFrame_ the file is decoded here instead. Needs the GL
  // context.
  void refreshLogo();

  // The usable value of a brand parameter; its table default when it was
  // not declared.
  float brandValue(kiln::brand::param::Id id) const;

  kiln::brand::BrandSources brandSources_ = kiln::brand::BrandSources::system();

 private:
  // The brand uniforms' locations in the main program, looked up once per
  // program (the main program changes only with a new GL initialise).
  struct BrandLocations {
    GLuint program = 0;
    GLint brandTex = -1, brandLogo = -1, brandRow = -1, brandLines = -1;
    GLint brandLogoInfo = -1, brandLogoPos = -1;
  };
  const BrandLocations& brandLocationsOf(GLuint program);
  // Shows `logo` (a reference the layer now holds) in place of logo_.
  void showLogo(kiln::brand::LogoTexture* logo);
  // Shows the texture of a decoded file, reporting a file that gave none.
  void showDecodedLogo(const kiln::brand::DecodedLogo& decoded);
  BrandLocations brandLocations_;
  // The brand lines of this frame (refreshBrand), for bindBrand.
  std::array<float, 4 * kiln::brand::kMaxBrandLines> brandRows_{};
  int brandLineCount_ = 0;

 protected:
  // Where each brand parameter sits in the list (-1: not declared), and the
  // "Font" the brand lines are drawn in (the effect's own or the layer's),
  // resolved at registration.
  std::array<int, static_cast<size_t>(kiln::brand::param::Id::Count)> brandParamAt_ = {-1, -1, -1,
                                                                                       -1, -1, -1};
  int fontAt_ = -1;
  std::string brandTextParam_;  // feeds the lines when textSources_ is empty
  std::vector<kiln::brand::TextLineSource> textSources_;
  kiln::text::TextStrip brandTextTexture_;    // one brand line per row
  kiln::brand::LogoTexture* logo_ = nullptr;  // one reference to the shown logo
  kiln::brand::LogoLoader logoLoader_;        // the file being decoded for logo_
  bool logoInFrame_ = kiln::brand::logoDecodesOnRenderThread();
  bool hasLogo_ = false;                  // the logo picture was decoded
  float logoAspect_ = 1.0f;               // its width / height
  int32_t logoTexHeight_ = 1;             // its texture height in texels
  std::string lastLogoText_;              // "Logo" as set, at the last check
  std::string lastLogoRequest_;           // that text normalised
  std::vector<std::string> logoFolders_;  // the family folders, once known
  kiln::brand::LogoFile logoFile_;        // the file found at the last check
  std::string lastLogoPath_;              // file chosen at the last check
  int64_t lastLogoStamp_ = -1;            // stamp of that file (-1 matches none)
  double nextLogoCheck_ = 0.0;            // monotonic seconds
};

extern template class Branded<kiln::framework::FXBase>;

}  // namespace kiln::brand
