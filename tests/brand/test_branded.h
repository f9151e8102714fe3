// A small effect on the brand layer for the brand tests: optional own "Font",
// text line sources and brand arguments, then registration, as a real
// effect's constructor does it. Exposes the layer's protected parts.
#pragma once

#include <string>
#include <vector>

#include "brand/brand.h"

namespace kiln::brand::testing {

struct BrandedOptions {
  std::string source = "\nvoid main()\n{\n    fragColor = texture(inputTexture, i_uv);\n}\n";
  const char* textParamName = "";
  const char* defaultText = "";
  bool withFont = false;
  int defaultPlacement = 1;
  int defaultFont = 0;
  bool ownFont = false;                 // the effect declares "Font" itself first
  std::vector<TextLineSource> sources;  // set before registering
  std::vector<std::string> ownTexts;    // text parameters the effect declares
};

class TestBranded : public Branded<kiln::framework::FXBase> {
 public:
  explicit TestBranded(const BrandedOptions& o = {}) {
    for (const std::string& name : o.ownTexts) AddParam(ffglqs::ParamText::Create(name, ""));
    if (o.ownFont) AddParam(ffglqs::ParamOption::Create("Font", {"Mine A", "Mine B"}, 1));
    textSources_ = o.sources;
    registerBrandParams(o.textParamName, o.defaultText, o.withFont, o.defaultPlacement,
                        o.defaultFont);
    registerEffect(o.source, false, 0, 0);
    logoInFrame_ = true;  // a test that wants the background decode says so
  }

  std::vector<std::string> lines() {
    std::vector<std::string> out;
    collectBrandLines(out);
    return out;
  }
  void setText(const std::string& name, const std::string& text) {
    GetParam(name)->SetText(text.c_str());
  }
  using Branded<kiln::framework::FXBase>::bindBrand;
  using Branded<kiln::framework::FXBase>::brandSources_;
  using Branded<kiln::framework::FXBase>::brandTextTexture_;
  using Branded<kiln::framework::FXBase>::Clean;
  using Branded<kiln::framework::FXBase>::logo_;
  using Branded<kiln::framework::FXBase>::logoInFrame_;
  using Branded<kiln::framework::FXBase>::logoTexHeight_;
  using Branded<kiln::framework::FXBase>::refreshBrand;
  using Branded<kiln::framework::FXBase>::refreshLogo;
  using Branded<kiln::framework::FXBase>::unbindBrand;
  using Branded<kiln::framework::FXBase>::hasLogo_;
  using Branded<kiln::framework::FXBase>::lastLogoPath_;
  using Branded<kiln::framework::FXBase>::lastLogoRequest_;
  using Branded<kiln::framework::FXBase>::lastLogoStamp_;
  using Branded<kiln::framework::FXBase>::logoAspect_;
  using Branded<kiln::framework::FXBase>::nextLogoCheck_;
};

}  // namespace kiln::brand::testing
