/*
 * Builds a colour table from one frame by median cut and maps premultiplied pixels to its entries.
 * Both halves work on the same 15-bit keys, five bits each for red, green and blue: the
 * constructor counts keys, splits them into boxes and averages each box, and the lookup finds the
 * nearest entry for a key once and remembers it. The table must stay as built, or remembered
 * answers would go stale.
 */
#include "host/media/gif_palette.h"

#include <algorithm>

namespace kiln::host {
namespace {

constexpr int kBins = 1 << 15;
// With the 27 grid colours the constructor adds last, this gives at most 255 entries, within the
// 256 of a GIF colour table.
constexpr int kMedianCutEntries = 228;

// Straight colour of a premultiplied pixel as a 15-bit key.
int colourKey(const uint8_t* p) {
  const unsigned a = p[3];
  // Colour at or above alpha becomes 255, which also keeps alpha 0 from dividing. 64 at alpha 128
  // gives (16320 + 64) / 128 = 128, so 16 in five bits.
  const auto straight = [a](unsigned c) { return c >= a ? 255u : (c * 255 + a / 2) / a; };
  return static_cast<int>(((straight(p[0]) >> 3) << 10) | ((straight(p[1]) >> 3) << 5) |
                          (straight(p[2]) >> 3));
}

int channel(int key, int c) { return (key >> (10 - 5 * c)) & 31; }

struct Bin {
  int key;
  uint32_t count;
};

struct Box {
  std::vector<Bin> bins;
  uint64_t count = 0;
  int axis = 0, extent = 0;  // the longest side and its length in bins

  void measure() {
    count = 0;
    int low[3] = {31, 31, 31}, high[3] = {0, 0, 0};
    for (const Bin& b : bins) {
      count += b.count;
      for (int c = 0; c < 3; ++c) {
        low[c] = std::min(low[c], channel(b.key, c));
        high[c] = std::max(high[c], channel(b.key, c));
      }
    }
    extent = -1;
    for (int c = 0; c < 3; ++c) {
      if (high[c] - low[c] > extent) {
        extent = high[c] - low[c];
        axis = c;
      }
    }
  }
};

}  // namespace

GifPalette::GifPalette(const Image& firstFrame) : nearest_(kBins, -1) {
  std::vector<uint32_t> histogram(kBins, 0);
  for (size_t i = 0; i + 3 < firstFrame.rgba.size(); i += 4) {
    if (firstFrame.rgba[i + 3] >= 128) ++histogram[colourKey(&firstFrame.rgba[i])];
  }
  std::vector<Box> boxes(1);
  for (int key = 0; key < kBins; ++key) {
    if (histogram[key]) boxes[0].bins.push_back({key, histogram[key]});
  }
  boxes[0].measure();
  // Without a pixel of alpha 128 or more, only the grid colours remain.
  if (boxes[0].bins.empty()) boxes.clear();
  // Split the box that is widest for its share of the pixels until there
  // are enough boxes or none can be split.
  while (!boxes.empty() && static_cast<int>(boxes.size()) < kMedianCutEntries) {
    size_t pick = boxes.size();
    double best = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      const double weight = static_cast<double>(boxes[i].extent) * boxes[i].count;
      if (boxes[i].bins.size() > 1 && weight > best) {
        best = weight;
        pick = i;
      }
    }
    if (pick == boxes.size()) break;
    // A reference into boxes, so it must not be used after the push_back below, which may move
    // them.
    Box& box = boxes[pick];
    const int axis = box.axis;
    std::sort(box.bins.begin(), box.bins.end(), [axis](const Bin& a, const Bin& b) {
      return channel(a.key, axis) < channel(b.key, axis);
    });
    uint64_t half = 0;
    size_t cut = 1;
    for (; cut < box.bins.size(); ++cut) {
      half += box.bins[cut - 1].count;
      if (half * 2 >= box.count) break;
    }
    // The cut falls where half the pixels are reached, but both sides must keep a bin: with counts
    // 1, 1, 1, 5 the loop ends at 4 and is pulled back to 3.
    cut = std::clamp<size_t>(cut, 1, box.bins.size() - 1);
    Box upper;
    upper.bins.assign(box.bins.begin() + static_cast<long>(cut), box.bins.end());
    box.bins.resize(cut);
    box.measure();
    upper.measure();
    boxes.push_back(std::move(upper));
  }
  for (const Box& box : boxes) {
    double sum[3] = {0, 0, 0};
    for (const Bin& b : box.bins) {
      for (int c = 0; c < 3; ++c) sum[c] += (channel(b.key, c) * 8 + 4.0) * b.count;
    }
    for (int c = 0; c < 3; ++c) {
      rgb_[used_ * 3 + c] = static_cast<uint8_t>(std::min(255.0, sum[c] / box.count + 0.5));
    }
    ++used_;
  }
  // A grid of the levels 0, 128 and 255 in each channel, so that colours the first frame lacks
  // still have something to match.
  for (int r = 0; r < 3; ++r) {
    for (int g = 0; g < 3; ++g) {
      for (int b = 0; b < 3; ++b) {
        const int levels[3] = {r, g, b};
        for (int c = 0; c < 3; ++c) {
          rgb_[used_ * 3 + c] = static_cast<uint8_t>(std::min(255, levels[c] * 128));
        }
        ++used_;
      }
    }
  }
}

int GifPalette::index(const uint8_t* p) {
  if (p[3] < 128) return kTransparent;
  const int key = colourKey(p);
  int16_t& cached = nearest_[static_cast<size_t>(key)];
  if (cached < 0) {
    // Compares the centre of the key's bin, not the pixel's own colour, so that the answer holds
    // for every pixel sharing the key. Equal distances go to the lower index.
    const int want[3] = {channel(key, 0) * 8 + 4, channel(key, 1) * 8 + 4, channel(key, 2) * 8 + 4};
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < used_; ++i) {
      int distance = 0;
      for (int c = 0; c < 3; ++c) {
        const int d = rgb_[i * 3 + c] - want[c];
        distance += d * d;
      }
      if (distance < bestDistance) {
        bestDistance = distance;
        best = i;
      }
    }
    cached = static_cast<int16_t>(best);
  }
  return cached;
}

}  // namespace kiln::host
