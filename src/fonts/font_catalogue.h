// The process-wide list of selectable fonts: the built-in pixel font, the
// eight compiled-in families and the faces found in the system font folders.
// An effect's "Font" option value is an index into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fonts/font_entry.h"

namespace kiln::fonts {

inline constexpr size_t kMaxCatalogueEntries = 700;
inline constexpr size_t kMaxScannedFaces = 4000;  // checked when a folder scan begins
inline constexpr int kMaxScanDepth = 4;           // roots are depth 0
inline constexpr uint64_t kMaxScannedFileBytes = 64ull << 20;
inline constexpr const char* kPixelFontLabel = "Built-in Pixel";

// The catalogue, built on first use under a call-once guard and never changed
// afterwards.
const std::vector<FontEntry>& fontCatalogue();

// Entry `i` of the compiled-in families as a catalogue entry ("Anton (Kiln)").
FontEntry embeddedEntry(size_t i);

// The nine fixed entries: "Built-in Pixel", then the compiled-in families.
std::vector<FontEntry> fixedEntries();

// The catalogue for the given font folders: the fixed entries, then the
// scanned faces sorted by label (byte-wise), equal labels kept once, the
// whole list capped at kMaxCatalogueEntries.
std::vector<FontEntry> buildCatalogue(const std::vector<std::string>& fontRoots);

// The system font folders: on Windows %WINDIR%\Fonts (C:\Windows\Fonts when
// unset) and %LOCALAPPDATA%\Microsoft\Windows\Fonts; elsewhere
// /usr/share/fonts, /usr/local/share/fonts, ~/.local/share/fonts, ~/.fonts.
std::vector<std::string> systemFontRoots();

// Appends the labelled faces of the .ttf/.otf/.ttc files under `folder`
// (recursively, depth below kMaxScanDepth) to `list`.
void scanFontFolder(const std::string& folder, std::vector<FontEntry>& list, int depth);

// An option value as a catalogue index: rounded half away from zero, at most
// count - 1, and 0 when that is 0 or negative (or count is 0).
size_t resolveFontIndex(double value, size_t count);

}  // namespace kiln::fonts
