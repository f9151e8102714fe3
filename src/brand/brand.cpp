#include "brand/brand.h"

#include <string>

#include "brand/brand_kit.h"
#include "brand/brand_lines.h"
#include "brand/brand_params.h"
#include "fonts/font_catalogue.h"

namespace param = kiln::brand::param;

std::vector<std::string> kiln::brand::fontOptionLabels() {
  const auto& catalogue = kiln::fonts::fontCatalogue();
  std::vector<std::string> labels;
  labels.reserve(catalogue.size());
  for (const auto& entry : catalogue) labels.push_back(entry.label);
  return labels;
}

template <class Base>
Branded<Base>::~Branded() = default;

template <class Base>
void Branded<Base>::Clean() {
  releaseBrandGL();
}

template <class Base>
void Branded<Base>::registerBrandParams(const char* textParamName, const char* defaultText,
                                        bool withFont, int defaultPlacement, int defaultFont) {
  using ffglqs::ParamFile;
  using ffglqs::ParamOption;
  using ffglqs::ParamRange;
  using ffglqs::ParamText;

  this->brandOn = true;
  this->setBrandKit(std::string(kiln::brand::brandKitSource()));

  brandTextParam = textParamName != nullptr ? textParamName : "";
  if (!brandTextParam.empty() && this->GetParam(brandTextParam) == nullptr) {
    this->AddParam(ParamText::Create(brandTextParam, defaultText != nullptr ? defaultText : ""));
  }

  if (withFont && this->GetParam(std::string(param::kFont)) == nullptr) {
    std::vector<std::string> labels = kiln::brand::fontOptionLabels();
    const int fontDefault = kiln::brand::brandFontDefault(defaultFont, labels.size());
    auto font = ParamOption::Create(param::kFont, std::move(labels), fontDefault);
    if (!textSources.empty()) font->SetGroup(param::kTextGroup);
    this->AddParam(std::move(font));
  }

  const size_t firstLogoParam = this->GetParams().size();
  this->AddParam(ParamFile::Create(param::kLogo, param::logoExtensions()));
  this->AddParam(
      ParamOption::Create(param::kLogoPlace, param::logoPlaceLabels(), defaultPlacement));
  this->AddParam(ParamRange::Create(param::kLogoSize, 1.0f, 0.1f, 4.0f));
  this->AddParam(ParamRange::Create(param::kLogoX, 0.0f, -0.5f, 0.5f));
  this->AddParam(ParamRange::Create(param::kLogoY, 0.0f, -0.5f, 0.5f));
  this->AddParam(ParamRange::Create(param::kLogoOpacity, 1.0f, 0.0f, 1.0f));
  const auto& list = this->GetParams();
  for (size_t i = firstLogoParam; i < list.size(); ++i) list[i]->SetGroup(param::kLogoGroup);
}

template <class Base>
void Branded<Base>::collectBrandLines(std::vector<std::string>& lines) {
  auto textOf = [this](const std::string& name) -> const std::string* {
    if (name.empty()) return nullptr;
    const auto p = this->GetParam(name);
    return (p != nullptr && p->IsText()) ? &p->GetText() : nullptr;
  };
  if (textSources.empty()) {
    const std::string* text = textOf(brandTextParam);
    for (auto& line : kiln::brand::splitBrandLines(text != nullptr ? *text : std::string()))
      lines.push_back(std::move(line));
    return;
  }
  for (const auto& source : textSources) {
    const std::string* text = textOf(source.name);
    std::vector<std::string> part;
    if (text != nullptr) part = kiln::brand::splitBrandLines(*text);
    kiln::brand::fitBrandLines(part, source.lines);
    for (auto& line : part) lines.push_back(std::move(line));
  }
}

template <class Base>
void Branded<Base>::releaseBrandGL() {
  brandTextTexture.releaseStrip();
  // The logo record is shared through the logo cache; nothing holds one
  // until logos are loaded, so dropping the pointer is the whole release.
  logo = nullptr;
  hasLogo = false;
  lastLogoPath.clear();
  lastLogoStamp = -1;
  nextLogoCheck = 0.0;
  Base::Clean();
}

template class Branded<FXBase>;
