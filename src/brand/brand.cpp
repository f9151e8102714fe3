/*
 * Carries a frame's text lines and logo to the main shader. registerBrandParams comes first and
 * stores the indices that later parameter reads go through. Each frame refreshBrand gathers the
 * lines, draws them into the strip and lets refreshLogo settle the logo; MainVariant then reads
 * hasLogo_, and bindBrand uploads what the refresh left in the members. releaseBrandGL drops the
 * textures and forgets the last file checked, so that the next refresh builds them again.
 */
#include "brand/brand.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "brand/brand_kit.h"
#include "brand/brand_lines.h"
#include "brand/brand_params.h"
#include "brand/brand_tokens.h"
#include "brand/brand_uniforms.h"
#include "brand/logo_cache.h"
#include "brand/logo_files.h"
#include "ffgl/plugin_base.h"
#include "fonts/font_catalogue.h"
#include "fonts/font_param.h"
#include "framework/main_pass_units.h"
#include "platform/platform.h"
#include "platform/user_folders.h"

namespace param = kiln::brand::param;

kiln::brand::BrandSources kiln::brand::BrandSources::system() {
  BrandSources sources;
  sources.seconds = [] { return static_cast<double>(platform::monotonicNanos()) * 1e-9; };
  sources.folders = [] { return platform::familyFolders(); };
  sources.localNow = [](std::tm& out) {
    const std::time_t now = std::time(nullptr);
    // time() gives -1 on failure; returning false then makes refreshBrand print the tokens from an
    // all-zero time.
    return now != static_cast<std::time_t>(-1) && platform::localTime(now, out);
  };
  return sources;
}

namespace kiln::brand {

template <class Base>
Branded<Base>::~Branded() = default;

template <class Base>
void Branded<Base>::Clean() {
  releaseBrandGL();
}

template <class Base>
void Branded<Base>::registerBrandParams(const char* textParamName, const char* defaultText,
                                        bool withFont, int defaultPlacement, int defaultFont) {
  using ffglqs::ParamText;

  this->brandOn_ = true;
  this->setBrandKit(std::string(kiln::brand::brandKitSource()));

  brandTextParam_ = textParamName != nullptr ? textParamName : "";
  // An effect that has already declared a parameter of this name keeps it, and the brand lines
  // read that one.
  if (!brandTextParam_.empty() && this->GetParam(brandTextParam_) == nullptr) {
    this->AddParam(ParamText::Create(brandTextParam_, defaultText != nullptr ? defaultText : ""));
  }

  if (withFont && this->FindParamIndex(kiln::fonts::kFontParam) < 0) {
    static constexpr ffglqs::ParamRow kFontRow = kiln::fonts::fontRow(0);
    auto font = kiln::fonts::makeFontOption(kFontRow, defaultFont);
    // textSources_ is read here, so an effect with line sources has to fill it before it registers
    // for the font to join the text group.
    if (!textSources_.empty()) font->SetGroup(param::kTextGroup);
    this->AddParam(std::move(font));
  }

  for (size_t i = 0; i < std::size(param::kTable); ++i) {
    const ffglqs::ParamRow& row = param::kTable[i];
    // Only the placement takes its default from the caller; the other rows use the table's.
    this->AddParam(i == static_cast<size_t>(param::Id::LogoPlace)
                       ? ffglqs::MakeOption(row, row.labels.strings(), defaultPlacement)
                       : ffglqs::MakeParam(row));
  }
  // Looked up after the last AddParam, since the indices must cover the rows just added. The
  // result is indexed by Id, so kTable and Id have to keep the same order.
  brandParamAt_ = this->FindParamIndices(param::kTable);
  fontAt_ = this->FindParamIndex(kiln::fonts::kFontParam);
}

template <class Base>
float Branded<Base>::brandValue(kiln::brand::param::Id id) const {
  return this->GetUsableValueAt(brandParamAt_[static_cast<size_t>(id)],
                                kiln::brand::param::row(id).defaultValue);
}

template <class Base>
void Branded<Base>::collectBrandLines(std::vector<std::string>& lines) {
  // Gives null for an unnamed, missing or non-text parameter; otherwise it points at the
  // parameter's own string, without a copy.
  auto textOf = [this](const std::string& name) -> const std::string* {
    if (name.empty()) return nullptr;
    const auto p = this->GetParam(name);
    return (p != nullptr && p->IsText()) ? &p->GetText() : nullptr;
  };
  if (textSources_.empty()) {
    // No brand text parameter: no lines (the lyric effect's case).
    const std::string* text = textOf(brandTextParam_);
    if (text == nullptr) return;
    for (auto& line : kiln::brand::splitBrandLines(*text)) lines.push_back(std::move(line));
    return;
  }
  // Each source fills its exact share of lines even when its parameter is missing, so later
  // sources keep their rows: shares of 2 and 1 with the texts "A" and "B" give "A", "", "B".
  for (const auto& source : textSources_) {
    const std::string* text = textOf(source.name);
    std::vector<std::string> part;
    if (text != nullptr) part = kiln::brand::splitBrandLines(*text);
    kiln::brand::fitBrandLines(part, source.lines);
    for (auto& line : part) lines.push_back(std::move(line));
  }
}

template <class Base>
void Branded<Base>::releaseBrandGL() {
  brandTextTexture_.releaseStrip();
  // GL may hand a deleted program's number to a new program, and the cached locations would then
  // be taken for the new one's.
  brandLocations_ = BrandLocations();
  kiln::brand::releaseLogo(logo_);
  logoLoader_.drop();
  hasLogo_ = false;
  lastLogoPath_.clear();
  lastLogoStamp_ = -1;
  nextLogoCheck_ = 0.0;
  Base::Clean();
}

template <class Base>
void Branded<Base>::refreshLogo() {
  const ffglqs::Param* logoParam =
      this->GetParam(static_cast<unsigned>(brandParamAt_[static_cast<size_t>(param::Id::Logo)]));
  static const std::string kNoText;
  const std::string& text =
      (logoParam != nullptr && logoParam->IsText()) ? logoParam->GetText() : kNoText;
  // Normalised only when the text changed, so that a steady frame and the
  // throttled look make no allocation.
  const bool changed = text != lastLogoText_;
  if (changed) {
    lastLogoText_ = text;
    lastLogoRequest_ = kiln::brand::normaliseLogoPath(text);
  }
  // A decode started by an earlier frame: its texture is made now.
  if (logoLoader_.ready()) {
    // Done ahead of the timer test below, so a finished decode is shown on the first frame that
    // finds it instead of waiting for the next file check.
    showDecodedLogo(logoLoader_.result());
    logoLoader_.drop();
  }
  const double now = brandSources_.seconds ? brandSources_.seconds() : 0.0;
  const bool settled = logo_ != nullptr || logoLoader_.active();
  // A check at 10.0 s sets the next one to 12.0 s, so a frame at 11.9 s stops here. Edited text
  // passes at once, and so does a layer with no logo and no decode under way.
  if (!changed && settled && now < nextLogoCheck_) return;
  nextLogoCheck_ = now + kiln::brand::kLogoCheckSeconds;

  // The family folders never change once known: asked again only while
  // there are none.
  if (logoFolders_.empty() && brandSources_.folders) logoFolders_ = brandSources_.folders();
  kiln::brand::resolveLogoFile(lastLogoRequest_, logoFolders_, logoFile_);
  // The stamp is compared as well as the path, so a file replaced under the same name is loaded
  // again.
  if (settled && logoFile_.path == lastLogoPath_ && logoFile_.stamp == lastLogoStamp_) return;
  lastLogoPath_ = logoFile_.path;
  lastLogoStamp_ = logoFile_.stamp;
  // A decode still running belongs to the earlier choice; left alone, its result would later
  // replace the logo chosen now.
  logoLoader_.drop();
  if (kiln::brand::LogoTexture* shared = kiln::brand::shareLogo(logoFile_.path, logoFile_.stamp)) {
    showLogo(shared);
  } else if (logoInFrame_ || logoFile_.stamp == 0) {
    // No file reads nothing: its transparent texel is made at once.
    showDecodedLogo(kiln::brand::decodeLogo(logoFile_.path, logoFile_.stamp));
  } else {
    kiln::brand::DecodedLogo pending;
    pending.path = logoFile_.path;
    pending.stamp = logoFile_.stamp;
    // lastLogoPath_ and lastLogoStamp_ already name this file, so checks made while the loader is
    // active return early instead of starting the decode again.
    logoLoader_.start(std::move(pending), kiln::brand::decodeInPlace);
  }
}

template <class Base>
void Branded<Base>::showLogo(kiln::brand::LogoTexture* logo) {
  // The new reference was counted before this call, so even if both pointers name one record its
  // count does not reach zero here.
  kiln::brand::releaseLogo(logo_);
  logo_ = logo;
  hasLogo_ = logo_->loaded;
  logoAspect_ = logo_->aspect;
  logoTexHeight_ = logo_->texHeight;
}

template <class Base>
void Branded<Base>::showDecodedLogo(const kiln::brand::DecodedLogo& decoded) {
  if (decoded.stamp != 0) {
    if (const auto item = kiln::brand::logoFaultItem(decoded.fault))
      kiln::log::say(*item, decoded.path);
  } else if (!decoded.path.empty()) {
    // A chosen file that is not there (a default logo name is only looked for).
    kiln::log::say(kiln::log::Item::kLogoUnreadable, decoded.path);
  }
  // A file that failed to decode still gets a record, with a transparent texel. That makes the
  // layer settled, so the file is neither decoded nor reported again until its path or stamp
  // changes.
  showLogo(kiln::brand::installLogo(decoded));
}

template <class Base>
const typename Branded<Base>::BrandLocations& Branded<Base>::brandLocationsOf(GLuint program) {
  if (program != brandLocations_.program) {
    // A uniform the compiler removed, such as the logo's sampler in the variant without it, gives
    // -1, which the glUniform calls silently ignore.
    const auto find = [program](const char* name) { return glGetUniformLocation(program, name); };
    brandLocations_.program = program;
    brandLocations_.brandTex = find("brandTex");
    brandLocations_.brandLogo = find("brandLogo");
    brandLocations_.brandRow = find("brandRow");
    brandLocations_.brandLines = find("brandLines");
    brandLocations_.brandLogoInfo = find("brandLogoInfo");
    brandLocations_.brandLogoPos = find("brandLogoPos");
  }
  return brandLocations_;
}

namespace {
constexpr uint32_t kWithoutLogo = kiln::framework::kBrandVariantBit;
}  // namespace

template <class Base>
uint32_t Branded<Base>::MainVariant() const {
  // hasLogo_ can change in refreshLogo, so the variant has to be read after refreshBrand; an
  // earlier reading could pick a program that does not sample the logo about to be bound.
  return Base::MainVariant() | (hasLogo_ ? 0u : kWithoutLogo);
}

template <class Base>
std::string Branded<Base>::MainVariantDefines(uint32_t variant) const {
  std::string defines = Base::MainVariantDefines(variant);
  if ((variant & kWithoutLogo) != 0) defines += "#define FX_LIVE_LOGO 0\n";
  return defines;
}

template <class Base>
void Branded<Base>::refreshBrand() {
  using namespace kiln::brand;
  std::vector<std::string> lines;
  collectBrandLines(lines);
  // Cut before drawing: brandRows_ holds four floats for each of 16 lines, and a seventeenth would
  // write past its end.
  if (lines.size() > kMaxBrandLines) lines.resize(kMaxBrandLines);

  // The clock, the strip and the font are the lines' alone: an effect
  // without brand lines never makes the strip.
  std::array<float, 4 * kMaxBrandLines>& rows = brandRows_;
  // Clears rows left from a frame with more lines: going from three lines to one leaves rows 1 and
  // 2 at zero.
  rows.fill(0.0f);
  brandLineCount_ = static_cast<int>(lines.size());
  if (!lines.empty()) {
    std::tm local{};
    const bool known = brandSources_.localNow && brandSources_.localNow(local);
    // One clock reading serves all lines, so two "{TIME}" tokens cannot differ within a frame.
    const ClockText clockTexts = clockText(known ? &local : nullptr);
    for (std::string& line : lines) expandBrandTokens(line, clockTexts);

    const auto& catalogue = kiln::fonts::fontCatalogue();
    const size_t fontIndex =
        kiln::fonts::resolveFontIndex(this->GetUsableValueAt(fontAt_, 0.0f), catalogue.size());
    brandTextTexture_.ensureStrip(kBrandStripWidth, kBrandRowHeight, kMaxBrandLines);
    for (size_t i = 0; i < lines.size(); ++i) {
      const float width =
          catalogue.empty()
              ? 0.0f
              : brandTextTexture_.drawRow(static_cast<int>(i), catalogue[fontIndex], lines[i]);
      const std::array<float, 4> entry = brandRowEntry(static_cast<int>(i), width);
      std::copy(entry.begin(), entry.end(), rows.begin() + 4 * i);
    }
  }

  // Outside the test for lines, because a logo can be shown without any text.
  refreshLogo();
}

template <class Base>
void Branded<Base>::bindBrand(GLuint program) {
  using namespace kiln::brand;
  namespace unit = kiln::framework::unit;
  const BrandLocations& at = brandLocationsOf(program);
  glActiveTexture(unit::texture(unit::kBrandText));
  glBindTexture(GL_TEXTURE_2D, brandTextTexture_.texture());
  glUniform1i(at.brandTex, unit::kBrandText);
  glActiveTexture(unit::texture(unit::kLogo));
  // logo_ stays null until a first decode is done; hasLogo_ is false then, and the shader is told
  // so through brandLogoInfo.
  glBindTexture(GL_TEXTURE_2D, logo_ != nullptr ? logo_->texture : 0);
  glUniform1i(at.brandLogo, unit::kLogo);
  glActiveTexture(unit::texture(ffglex::kRestingUnit));

  // All 16 entries are sent every time; brandLines tells how many of them count.
  glUniform4fv(at.brandRow, kMaxBrandLines, brandRows_.data());
  glUniform1i(at.brandLines, brandLineCount_);

  LogoSettings settings;
  // The host value is a float, so 2.6 becomes 3, "Top Right".
  settings.place = static_cast<float>(std::lround(brandValue(param::Id::LogoPlace)));
  settings.size = brandValue(param::Id::LogoSize);
  settings.x = brandValue(param::Id::LogoX);
  settings.y = brandValue(param::Id::LogoY);
  settings.opacity = brandValue(param::Id::LogoOpacity);
  const std::array<float, 4> info = brandLogoInfo(hasLogo_, logoAspect_, settings);
  const std::array<float, 4> pos = brandLogoPos(logoTexHeight_, settings);
  glUniform4fv(at.brandLogoInfo, 1, info.data());
  glUniform4fv(at.brandLogoPos, 1, pos.data());
}

template <class Base>
void Branded<Base>::unbindBrand() {
  namespace unit = kiln::framework::unit;
  // Mirrors bindBrand: a texture unit added there has to be cleared here too.
  glActiveTexture(unit::texture(unit::kBrandText));
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(unit::texture(unit::kLogo));
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(unit::texture(ffglex::kRestingUnit));
}

// The member definitions live in this source file and the header declares the instance extern, so
// another Base needs its own line here or it will not link.
template class Branded<kiln::framework::FXBase>;

}  // namespace kiln::brand
