// The faces that draw a letter the chosen face lacks: the embedded fallback
// face, the other embedded families, then installed faces of families known
// to cover many scripts, then a bounded number of other installed faces.
// Which face draws a code point is learnt once per process (on the thread
// that first needs it, usually the background thread that composes word
// rows) and kept.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fonts/font_entry.h"
#include "text/font_face.h"

namespace kiln::text {

// Installed faces past the preferred families that are tried for a letter no
// face before them has (each is read once and kept, so the number is capped).
inline constexpr size_t kMaxOtherFallbackFaces = 48;

// The families tried first among the installed faces, in order: on Windows
// its own (Segoe UI, Nirmala UI, Yu Gothic, ...), then on every system the
// free ones (Noto Sans, Noto Naskh Arabic, ..., DejaVu Sans, Droid Sans
// Fallback).
const std::vector<std::string>& preferredFallbackFamilies();

// The order in which `catalogue`'s entries are tried (indices into it): the
// embedded faces (the fallback face first), then installed faces whose label
// starts with a preferred family (in the families' order; within a family
// upright before slanted, bold and black first), then up to
// kMaxOtherFallbackFaces other upright installed faces in catalogue order.
std::vector<size_t> fallbackOrder(const std::vector<fonts::FontEntry>& catalogue,
                                  const std::vector<std::string>& families);

// The first face, in fallbackOrder of the process's catalogue, that has a
// drawable glyph for `cp`; null when none does.
const FontFace* fallbackFaceFor(char32_t cp);

}  // namespace kiln::text
