// A contact sheet: evenly spaced frames of a clip on a grid, each with its
// frame number and beat under it, so that a clip can be judged at a glance.
#pragma once

#include <string>
#include <vector>

#include "host/core/image.h"

namespace kiln::host {

struct ContactSheetLayout {
  std::vector<int> frames;  // the frames shown, numbered from 1, in grid order
  int columns = 0, rows = 0;
  int cellWidth = 0, cellHeight = 0;  // the frame's picture in a cell
  int labelHeight = 0, labelScale = 1;
  int margin = 0;
  int width = 0, height = 0;  // of the whole sheet

  // Top-left corner of cell i's picture.
  int cellX(size_t i) const;
  int cellY(size_t i) const;
};

inline constexpr int kContactSheetMaxFrames = 12;
inline constexpr int kContactSheetColumns = 4;
inline constexpr int kContactSheetMaxCellWidth = 320;

// The layout for a clip of `frameCount` frames of the given size: at most 12
// frames, the first and the last included, evenly spaced in between; four
// columns (fewer for fewer frames); pictures at most 320 pixels wide.
ContactSheetLayout contactSheetLayout(int frameCount, int frameWidth, int frameHeight);

// The beat a frame falls in, counted from 1 at time 0 (frame 1).
int beatOfFrame(int frame, double fps, double bpm);

// The label under a frame's picture: "FRAME 12  BEAT 3", with a note (the
// song clock) after it, shortened when the cell is narrow.
std::string contactSheetLabel(int frame, int beat, int cellWidth, int scale,
                              const std::string& note = {});

// The sheet: `pictures[i]` (a premultiplied frame of any size, scaled into
// the cell) for layout.frames[i], labelled with `beats[i]` and `notes[i]`
// (when there is one).
Image composeContactSheet(const ContactSheetLayout& layout, const std::vector<Image>& pictures,
                          const std::vector<int>& beats,
                          const std::vector<std::string>& notes = {});

}  // namespace kiln::host
