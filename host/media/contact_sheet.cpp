/*
 * Works out which frames of a clip go on a grid picture and where each cell lies, then paints the
 * sheet. The layout is computed once from the clip's length and frame size, and the painter takes
 * every position, size and label scale from it. Pictures, beats and notes must therefore come in
 * the order of the layout's frame list.
 */
#include "host/media/contact_sheet.h"

#include <algorithm>
#include <cmath>

#include "host/media/bitmap_font.h"
#include "host/media/picture_fit.h"

namespace kiln::host {

int ContactSheetLayout::cellX(size_t i) const {
  return margin + static_cast<int>(i % static_cast<size_t>(columns)) * (cellWidth + margin);
}

int ContactSheetLayout::cellY(size_t i) const {
  return margin +
         static_cast<int>(i / static_cast<size_t>(columns)) * (cellHeight + labelHeight + margin);
}

ContactSheetLayout contactSheetLayout(int frameCount, int frameWidth, int frameHeight) {
  ContactSheetLayout layout;
  const int cells = std::clamp(frameCount, 0, kContactSheetMaxFrames);
  for (int i = 0; i < cells; ++i) {
    // Spreads the cells over 0 to frameCount - 1 and rounds: 100 frames in 12 cells step by 99 /
    // 11 = 9 and give 1, 10, 19 and so on up to 100. A single cell is set apart because cells - 1
    // would divide by zero.
    const double at = cells == 1 ? 0.0 : static_cast<double>(i) * (frameCount - 1) / (cells - 1);
    layout.frames.push_back(1 + static_cast<int>(std::lround(at)));
  }
  // At least one column even for an empty clip, since the divisions below and in cellX and cellY
  // need it.
  layout.columns = std::max(1, std::min(cells, kContactSheetColumns));
  layout.rows = std::max(1, (cells + layout.columns - 1) / layout.columns);
  // Never enlarges. A 1920x1080 frame gets scale 1/6, so a 320x180 cell with label height 22 and
  // margin 10; twelve of them make a sheet of 1330x646.
  const double scale = std::min(1.0, static_cast<double>(kContactSheetMaxCellWidth) / frameWidth);
  layout.cellWidth = std::max(1, static_cast<int>(std::lround(frameWidth * scale)));
  layout.cellHeight = std::max(1, static_cast<int>(std::lround(frameHeight * scale)));
  layout.labelScale = layout.cellWidth >= 200 ? 2 : 1;
  layout.labelHeight = (kGlyphHeight + 4) * layout.labelScale;
  layout.margin = std::clamp(layout.cellWidth / 32, 2, 10);
  layout.width = layout.margin + layout.columns * (layout.cellWidth + layout.margin);
  layout.height =
      layout.margin + layout.rows * (layout.cellHeight + layout.labelHeight + layout.margin);
  return layout;
}

int beatOfFrame(int frame, double fps, double bpm) {
  const double seconds = (frame - 1) / fps;
  // The small addend keeps a beat that rounding leaves just under a whole number from counting as
  // the one before. At 30 fps and 120 bpm, frame 16 is at 0.5 s and starts beat 2.
  return 1 + static_cast<int>(std::floor(seconds * bpm / 60.0 + 1e-9));
}

std::string contactSheetLabel(int frame, int beat, int cellWidth, int scale,
                              const std::string& note) {
  const std::string f = std::to_string(frame), b = std::to_string(beat);
  const std::string n = note.empty() ? "" : " " + note;
  for (const std::string& label :
       {"FRAME " + f + "  BEAT " + b + (n.empty() ? "" : " " + n), "F" + f + " B" + b + n}) {
    if (textWidth(label, scale) <= cellWidth) return label;
  }
  // The short form is returned even when it is too wide; composeContactSheet cuts it.
  return "F" + f + " B" + b + n;
}

Image composeContactSheet(const ContactSheetLayout& layout, const std::vector<Image>& pictures,
                          const std::vector<int>& beats, const std::vector<std::string>& notes) {
  Image sheet(layout.width, layout.height);
  for (size_t i = 0; i < sheet.rgba.size(); i += 4) {
    sheet.rgba[i] = 22;
    sheet.rgba[i + 1] = 22;
    sheet.rgba[i + 2] = 26;
    sheet.rgba[i + 3] = 255;
  }
  for (size_t i = 0; i < layout.frames.size() && i < pictures.size(); ++i) {
    const Image cell =
        pictures[i].width == layout.cellWidth && pictures[i].height == layout.cellHeight
            ? pictures[i]
            : fitPicture(pictures[i], layout.cellWidth, layout.cellHeight, FitMode::kStretch);
    const int x0 = layout.cellX(i), y0 = layout.cellY(i);
    for (int y = 0; y < cell.height; ++y) {
      std::copy(cell.pixel(0, y), cell.pixel(0, y) + cell.width * 4, sheet.pixel(x0, y0 + y));
    }
    // The label is drawn in a strip of the cell's width, so that a label too
    // long for a small cell is cut there instead of running into the next.
    const int beat = i < beats.size() ? beats[i] : 0;
    const std::string note = i < notes.size() ? notes[i] : std::string();
    Image strip(layout.cellWidth, layout.labelHeight);
    drawText(strip, 0, 2 * layout.labelScale,
             contactSheetLabel(layout.frames[i], beat, layout.cellWidth, layout.labelScale, note),
             layout.labelScale, 230, 230, 235);
    for (int y = 0; y < strip.height; ++y) {
      for (int x = 0; x < strip.width; ++x) {
        // Pixels the text left clear are skipped, so that the sheet's background shows between the
        // letters.
        if (strip.pixel(x, y)[3]) {
          std::copy(strip.pixel(x, y), strip.pixel(x, y) + 4,
                    sheet.pixel(x0 + x, y0 + layout.cellHeight + y));
        }
      }
    }
  }
  return sheet;
}

}  // namespace kiln::host
