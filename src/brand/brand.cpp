#include "brand/brand.h"

#include <array>
#include <cmath>
#include <string>

#include "brand/brand_kit.h"
#include "brand/brand_lines.h"
#include "brand/brand_params.h"
#include "brand/brand_tokens.h"
#include "brand/brand_uniforms.h"
#include "brand/logo_cache.h"
#include "brand/logo_files.h"
#include "fonts/font_catalogue.h"
#include "platform/platform.h"
#include "platform/user_folders.h"

namespace param = kiln::brand::param;

kiln::brand::BrandSources kiln::brand::BrandSources::system() {
  BrandSources sources;
  sources.seconds = [] { return static_cast<double>(platform::monotonicNanos()) * 1e-9; };
  sources.folders = [] { return platform::familyFolders(); };
  sources.localNow = [](std::tm& out) {
    const std::time_t now = std::time(nullptr);
    return now != static_cast<std::time_t>(-1) && platform::localTime(now, out);
  };
  return sources;
}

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
  kiln::brand::releaseLogo(logo);
  hasLogo = false;
  lastLogoPath.clear();
  lastLogoStamp = -1;
  nextLogoCheck = 0.0;
  Base::Clean();
}

template <class Base>
void Branded<Base>::refreshLogo() {
  const auto logoParam = this->GetParam(std::string(param::kLogo));
  const std::string request = (logoParam != nullptr && logoParam->IsText())
                                  ? kiln::brand::normaliseLogoPath(logoParam->GetText())
                                  : std::string();
  const double now = brandSources.seconds ? brandSources.seconds() : 0.0;
  if (request == lastLogoRequest && logo != nullptr && now < nextLogoCheck) return;
  lastLogoRequest = request;
  nextLogoCheck = now + kiln::brand::kLogoCheckSeconds;

  const kiln::brand::LogoFile file = kiln::brand::resolveLogoFile(
      request, request.empty() && brandSources.folders ? brandSources.folders()
                                                       : std::vector<std::string>());
  if (logo == nullptr || file.path != lastLogoPath || file.stamp != lastLogoStamp) {
    lastLogoPath = file.path;
    lastLogoStamp = file.stamp;
    kiln::brand::releaseLogo(logo);
    logo = kiln::brand::acquireLogo(file.path, file.stamp);
  }
  hasLogo = logo->loaded;
  logoAspect = logo->aspect;
  logoTexHeight = logo->texHeight;
}

template <class Base>
void Branded<Base>::bindBrand(GLuint program) {
  using namespace kiln::brand;
  std::vector<std::string> lines;
  collectBrandLines(lines);
  if (lines.size() > kMaxBrandLines) lines.resize(kMaxBrandLines);

  std::tm local{};
  const bool known = brandSources.localNow && brandSources.localNow(local);
  const ClockText clockTexts = clockText(known ? &local : nullptr);
  for (std::string& line : lines) expandBrandTokens(line, clockTexts);

  const auto& catalogue = kiln::fonts::fontCatalogue();
  const size_t fontIndex = kiln::fonts::resolveFontIndex(
      this->GetUsableValue(std::string(param::kFont), 0.0f), catalogue.size());

  brandTextTexture.ensureStrip(kBrandStripWidth, kBrandRowHeight, kMaxBrandLines);
  std::array<float, 4 * kMaxBrandLines> rows{};
  for (size_t i = 0; i < lines.size(); ++i) {
    const float width =
        catalogue.empty()
            ? 0.0f
            : brandTextTexture.drawRow(static_cast<int>(i), catalogue[fontIndex], lines[i]);
    const std::array<float, 4> entry = brandRowEntry(static_cast<int>(i), width);
    std::copy(entry.begin(), entry.end(), rows.begin() + 4 * i);
  }

  refreshLogo();

  const auto uniform = [program](const char* name) { return glGetUniformLocation(program, name); };
  glActiveTexture(GL_TEXTURE0 + kBrandTextUnit);
  glBindTexture(GL_TEXTURE_2D, brandTextTexture.texture());
  glUniform1i(uniform("brandTex"), kBrandTextUnit);
  glActiveTexture(GL_TEXTURE0 + kLogoTextureUnit);
  glBindTexture(GL_TEXTURE_2D, logo != nullptr ? logo->texture : 0);
  glUniform1i(uniform("brandLogo"), kLogoTextureUnit);
  glActiveTexture(GL_TEXTURE1);

  glUniform4fv(uniform("brandRow"), kMaxBrandLines, rows.data());
  glUniform1i(uniform("brandLines"), static_cast<GLint>(lines.size()));

  const auto value = [this](const char* name, float fallback) {
    return this->GetUsableValue(std::string(name), fallback);
  };
  LogoSettings settings;
  settings.place = static_cast<float>(std::lround(value(param::kLogoPlace, 0.0f)));
  settings.size = value(param::kLogoSize, 1.0f);
  settings.x = value(param::kLogoX, 0.0f);
  settings.y = value(param::kLogoY, 0.0f);
  settings.opacity = value(param::kLogoOpacity, 1.0f);
  const std::array<float, 4> info = brandLogoInfo(hasLogo, logoAspect, settings);
  const std::array<float, 4> pos = brandLogoPos(logoTexHeight, settings);
  glUniform4fv(uniform("brandLogoInfo"), 1, info.data());
  glUniform4fv(uniform("brandLogoPos"), 1, pos.data());
}

template <class Base>
void Branded<Base>::unbindBrand() {
  glActiveTexture(GL_TEXTURE0 + kiln::brand::kBrandTextUnit);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0 + kiln::brand::kLogoTextureUnit);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE1);
}

template class Branded<FXBase>;
