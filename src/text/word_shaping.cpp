#include "text/word_shaping.h"

#include <hb.h>

#include <algorithm>
#include <memory>
#include <string>

#include "ffgl/plugin_log.h"
#include "text/utf8.h"

namespace kiln::text {

namespace {

struct FaceScale {
  const FontFace* face = nullptr;
  float scale = 0.0f;
};

// Direction classes of the line order: strong left-to-right and
// right-to-left letters, numbers, and everything else.
enum class Kind { kLeft, kRight, kNumber, kNeutral };

struct Letter {
  FaceScale fs;
  hb_script_t script = HB_SCRIPT_COMMON;
  Kind kind = Kind::kNeutral;
  int level = 0;  // even: left to right; odd: right to left
  bool mark = false;
};

// Marks and joiners stay with the letter before them.
bool attaches(hb_unicode_funcs_t* uf, char32_t cp) {
  if (cp == 0x200C || cp == 0x200D) return true;
  if ((cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF)) return true;
  switch (hb_unicode_general_category(uf, cp)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      return true;
    default:
      return false;
  }
}

bool realScript(hb_script_t s) {
  return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN;
}

// Whether a code point is meant to show ink (not a space, a control or a
// combining mark drawn with its letter).
bool drawsSomething(char32_t cp) {
  if (cp < 0x21 || (cp >= 0x7F && cp < 0xA1)) return false;
  if (cp >= 0x0300 && cp <= 0x036F) return false;
  if (cp == 0x200B || cp == 0x200C || cp == 0x200D || cp == 0xFEFF) return false;
  return true;
}

// Whether `face` can draw `cp` after `base`: it has the mark, or the letter
// the two compose to.
bool takesMark(hb_unicode_funcs_t* uf, const FontFace& face, char32_t base, char32_t cp) {
  if (glyphIndexOf(face, cp) != 0) return true;
  hb_codepoint_t composed = 0;
  return hb_unicode_compose(uf, base, cp, &composed) && glyphIndexOf(face, composed) != 0;
}

class FaceChooser {
 public:
  FaceChooser(const FontFace& face, const FontFace* fallback, int px, FallbackSearch search)
      : face_(face), fallback_(fallback), px_(px), search_(search) {
    chosen_ = FaceScale{&face, spanScale(face, static_cast<float>(px))};
    const float fallbackScale =
        (fallback && fallback->loaded) ? spanScale(*fallback, kFallbackScale * px) : 0.0f;
    if (fallbackScale > 0.0f) fallbackFs_ = FaceScale{fallback, fallbackScale};
  }

  // The face that draws `cp`: the chosen face when it has the letter (or it
  // is ASCII), else the first fallback that has it, else the chosen face's
  // missing-glyph box.
  FaceScale choose(char32_t cp) const {
    const int glyph = glyphIndexOf(face_, cp);
    const bool refused = glyph != 0 && !glyphDrawable(face_, glyph);
    const bool missing = (cp >= 128 && glyph == 0) || refused;
    if (!missing) return chosen_;
    if (fallbackFs_.face) {
      const int alt = glyphIndexOf(*fallback_, cp);
      if (alt != 0 && glyphDrawable(*fallback_, alt)) return fallbackFs_;
    }
    if (search_) {
      const FontFace* other = search_(cp);
      const float otherScale = other ? spanScale(*other, kFallbackScale * px_) : 0.0f;
      if (otherScale > 0.0f) return FaceScale{other, otherScale};
      if (drawsSomething(cp)) {
        std::string letter;
        appendUtf8(letter, cp);
        kiln::log::say(kiln::log::Item::kLetterInNoFont, letter);
      }
    }
    return chosen_;
  }

 private:
  const FontFace& face_;
  const FontFace* fallback_;
  int px_;
  FallbackSearch search_;
  FaceScale chosen_;
  FaceScale fallbackFs_;
};

// Faces, scripts and direction classes of the letters.
std::vector<Letter> classify(const std::vector<char32_t>& cps, const FaceChooser& chooser) {
  hb_unicode_funcs_t* uf = hb_unicode_funcs_get_default();
  std::vector<Letter> letters(cps.size());
  for (size_t i = 0; i < cps.size(); ++i) {
    Letter& l = letters[i];
    const char32_t cp = cps[i];
    l.mark = i > 0 && attaches(uf, cp);
    if (l.mark) {
      const Letter& before = letters[i - 1];
      l.script = before.script;
      l.kind = before.kind;
      l.fs = takesMark(uf, *before.fs.face, cps[i - 1], cp) ? before.fs : chooser.choose(cp);
      continue;
    }
    l.fs = chooser.choose(cp);
    l.script = hb_unicode_script(uf, cp);
    if (hb_unicode_general_category(uf, cp) == HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER) {
      l.kind = Kind::kNumber;
    } else if (realScript(l.script)) {
      l.kind = hb_script_get_horizontal_direction(l.script) == HB_DIRECTION_RTL ? Kind::kRight
                                                                                : Kind::kLeft;
    }
  }
  // Letters without a script of their own shape with their neighbours'.
  hb_script_t last = HB_SCRIPT_COMMON;
  for (Letter& l : letters) {
    if (realScript(l.script))
      last = l.script;
    else if (realScript(last))
      l.script = last;
  }
  last = HB_SCRIPT_COMMON;
  for (size_t i = letters.size(); i-- > 0;) {
    if (realScript(letters[i].script))
      last = letters[i].script;
    else
      letters[i].script = last;
  }
  return letters;
}

// Embedding levels: the line's direction is its first strong letter's;
// numbers after a left-to-right letter (or at the start of such a line) are
// left-to-right letters, others sit a level up; a neutral between two
// letters of one direction takes it, others the line's.
void resolveLevels(std::vector<Letter>& letters) {
  int base = 0;
  for (const Letter& l : letters) {
    if (l.kind == Kind::kLeft || l.kind == Kind::kRight) {
      base = l.kind == Kind::kRight ? 1 : 0;
      break;
    }
  }
  const Kind baseKind = base ? Kind::kRight : Kind::kLeft;
  Kind strong = baseKind;
  for (Letter& l : letters) {
    if (l.kind == Kind::kLeft || l.kind == Kind::kRight) strong = l.kind;
    if (l.kind == Kind::kNumber && strong == Kind::kLeft) l.kind = Kind::kLeft;
  }
  // Numbers count as right-to-left for the neutrals between them.
  const auto direction = [](Kind k) { return k == Kind::kLeft ? Kind::kLeft : Kind::kRight; };
  const size_t n = letters.size();
  for (size_t i = 0; i < n;) {
    if (letters[i].kind != Kind::kNeutral) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < n && letters[j].kind == Kind::kNeutral) ++j;
    const Kind before = i > 0 ? direction(letters[i - 1].kind) : baseKind;
    const Kind after = j < n ? direction(letters[j].kind) : baseKind;
    const Kind resolved = before == after ? before : baseKind;
    for (size_t k = i; k < j; ++k) letters[k].kind = resolved;
    i = j;
  }
  for (Letter& l : letters) {
    switch (l.kind) {
      case Kind::kLeft:
        l.level = base ? 2 : 0;
        break;
      case Kind::kRight:
        l.level = 1;
        break;
      default:
        l.level = 2;
        break;
    }
  }
}

struct Run {
  size_t start = 0;
  size_t length = 0;
  int level = 0;
};

std::vector<Run> splitRuns(const std::vector<Letter>& letters) {
  std::vector<Run> runs;
  for (size_t i = 0; i < letters.size(); ++i) {
    const Letter& l = letters[i];
    if (!runs.empty()) {
      const Letter& first = letters[runs.back().start];
      if (first.fs.face == l.fs.face && first.fs.scale == l.fs.scale && first.script == l.script &&
          first.level == l.level) {
        ++runs.back().length;
        continue;
      }
    }
    runs.push_back(Run{i, 1, l.level});
  }
  // Visual order: from the highest level down to the lowest odd one, every
  // stretch of runs at that level or higher is reversed.
  int highest = 0, lowestOdd = 3;
  for (const Run& r : runs) {
    highest = std::max(highest, r.level);
    if (r.level % 2) lowestOdd = std::min(lowestOdd, r.level);
  }
  for (int level = highest; level >= lowestOdd; --level) {
    for (size_t i = 0; i < runs.size();) {
      if (runs[i].level < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < runs.size() && runs[j].level >= level) ++j;
      std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i),
                   runs.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
  return runs;
}

}  // namespace

float spanScale(const FontFace& face, float px) {
  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&face.info, &ascent, &descent, &lineGap);
  const int span = ascent - descent;
  return span > 0 ? px / static_cast<float>(span) : 0.0f;
}

ShapedLine shapeLine(const FontFace& face, const FontFace* fallback, std::string_view text, int px,
                     float limit, FallbackSearch search) {
  ShapedLine line;
  if (!face.loaded || px <= 0 || spanScale(face, static_cast<float>(px)) <= 0.0f) return line;
  std::vector<char32_t> cps = decodeUtf8(text);
  // A code point of ink takes at least a pixel, so no more than `limit` of
  // them can start inside it.
  const double most = std::max(0.0, static_cast<double>(limit)) + 1.0;
  if (static_cast<double>(cps.size()) > most) {
    cps.resize(static_cast<size_t>(most));
    line.cut = true;
  }
  const FaceChooser chooser(face, fallback, px, search);
  std::vector<Letter> letters = classify(cps, chooser);
  resolveLevels(letters);
  const std::vector<Run> runs = splitRuns(letters);

  const std::unique_ptr<hb_buffer_t, void (*)(hb_buffer_t*)> buffer(hb_buffer_create(),
                                                                    hb_buffer_destroy);
  float pen = 0.0f;
  for (const Run& run : runs) {
    const Letter& first = letters[run.start];
    if (!first.fs.face->shaper) continue;
    hb_buffer_clear_contents(buffer.get());
    // The whole line is the run's context (Arabic joining looks at it).
    hb_buffer_add_utf32(buffer.get(), reinterpret_cast<const uint32_t*>(cps.data()),
                        static_cast<int>(cps.size()), static_cast<unsigned>(run.start),
                        static_cast<int>(run.length));
    hb_buffer_set_direction(buffer.get(), run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer.get(), first.script);
    // No language: the same glyphs whatever the machine's locale.
    hb_shape(first.fs.face->shaper.get(), buffer.get(), nullptr, 0);
    if (!hb_buffer_allocation_successful(buffer.get())) continue;
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
    const float scale = first.fs.scale;
    for (unsigned g = 0; g < count; ++g) {
      if (pen >= limit) {
        line.cut = true;
        break;
      }
      PlacedGlyph placed;
      placed.face = first.fs.face;
      placed.scale = scale;
      placed.glyph = static_cast<int>(infos[g].codepoint);
      placed.x = pen + scale * static_cast<float>(positions[g].x_offset);
      placed.y = scale * static_cast<float>(positions[g].y_offset);
      placed.cluster = infos[g].cluster;
      line.glyphs.push_back(placed);
      pen += scale * static_cast<float>(positions[g].x_advance);
    }
    if (pen >= limit && line.cut) break;
  }
  line.width = pen;
  return line;
}

}  // namespace kiln::text
