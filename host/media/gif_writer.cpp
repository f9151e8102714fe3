/*
 * Turns premultiplied pictures of one size into a looping GIF, written out as they arrive. open()
 * only creates the file; the first addFrame() builds the palette from its picture and writes the
 * header ahead of that frame. Each picture is mapped to palette indices, LZW-compressed into a
 * memory buffer and written in one go. ok_ ties the calls together: after one failed write it
 * stays false, later writes are skipped and close() reports the failure.
 */
#include "host/media/gif_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace kiln::host {
namespace {

constexpr int kTransparent = GifPalette::kTransparent;
// Codes 0 to 255 are the palette indices themselves, 256 clears and 257 ends, so the first
// dictionary entry is 258.
constexpr int kMinCodeSize = 8;
constexpr int kClearCode = 1 << kMinCodeSize;
constexpr int kMaxCode = 4095;

// Packs variable-width codes least significant bit first into 255-byte
// data sub-blocks.
class CodeStream {
 public:
  explicit CodeStream(std::vector<uint8_t>& out) : out_(out) {}
  // At most 7 bits wait between calls, so a 12-bit code makes 19 and fits bits_. Code 256 at width
  // 9 puts out byte 0x00 and leaves a single 1 bit, the lowest bit of the next byte.
  void write(int code, int width) {
    bits_ |= static_cast<uint32_t>(code) << count_;
    count_ += width;
    while (count_ >= 8) {
      put(static_cast<uint8_t>(bits_ & 0xFF));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  void finish() {
    if (count_ > 0) put(static_cast<uint8_t>(bits_ & 0xFF));
    bits_ = 0;
    count_ = 0;
    flushBlock();
    out_.push_back(0);  // block terminator
  }

 private:
  void put(uint8_t byte) {
    block_[blockSize_++] = byte;
    if (blockSize_ == 255) flushBlock();
  }
  void flushBlock() {
    // A block of length 0 would read as the terminator and end the image data early.
    if (blockSize_ == 0) return;
    out_.push_back(static_cast<uint8_t>(blockSize_));
    out_.insert(out_.end(), block_, block_ + blockSize_);
    blockSize_ = 0;
  }
  std::vector<uint8_t>& out_;
  uint32_t bits_ = 0;
  int count_ = 0;
  uint8_t block_[255];
  int blockSize_ = 0;
};

// LZW dictionary of (prefix code, next index) pairs in an open-addressed
// table; a generation stamp empties it in constant time.
class Dictionary {
 public:
  Dictionary() : keys_(kSize), codes_(kSize), stamps_(kSize, 0) {}
  // Old entries stay in place but their stamp no longer matches, so their slots count as free.
  // generation_ starts at 1 because the stamps start at 0.
  void reset() { ++generation_; }
  // Linear probing, ended by the first free slot. There always is one: at most 3838 entries (258
  // to 4095) live between resets.
  int find(int prefix, int index) const {
    for (size_t slot = hash(prefix, index);; slot = (slot + 1) & (kSize - 1)) {
      if (stamps_[slot] != generation_) return -1;
      if (keys_[slot] == key(prefix, index)) return codes_[slot];
    }
  }
  void add(int prefix, int index, int code) {
    size_t slot = hash(prefix, index);
    while (stamps_[slot] == generation_) slot = (slot + 1) & (kSize - 1);
    stamps_[slot] = generation_;
    keys_[slot] = key(prefix, index);
    codes_[slot] = static_cast<uint16_t>(code);
  }

 private:
  static constexpr size_t kSize = 16384;  // a power of two, four times the codes
  static uint32_t key(int prefix, int index) {
    return (static_cast<uint32_t>(prefix) << 8) | index;
  }
  // The top 14 bits of the product give a slot from 0 to 16383, so the shift has to change along
  // with kSize.
  static size_t hash(int prefix, int index) { return (key(prefix, index) * 2654435761u) >> 18; }
  std::vector<uint32_t> keys_;
  std::vector<uint16_t> codes_;
  std::vector<uint32_t> stamps_;
  uint32_t generation_ = 1;
};

void lzwEncode(const std::vector<uint8_t>& indices, std::vector<uint8_t>& out) {
  out.push_back(kMinCodeSize);
  CodeStream stream(out);
  Dictionary dictionary;
  int codeSize = kMinCodeSize + 1;
  int lastCode = kClearCode + 1;  // the end-of-information code
  stream.write(kClearCode, codeSize);
  int current = -1;
  for (uint8_t index : indices) {
    if (current < 0) {
      current = index;
      continue;
    }
    const int found = dictionary.find(current, index);
    if (found >= 0) {
      current = found;
      continue;
    }
    // The known string plus this index is new: write the known part, store the longer one and
    // start again from the index. Indices 7 7 7 7 come out as codes 7, 258, 7.
    stream.write(current, codeSize);
    dictionary.add(current, index, ++lastCode);
    // A decoder adds its entries one code later than this loop, so the width grows when entry 512
    // is added, not at 511.
    if (lastCode >= (1 << codeSize)) ++codeSize;
    if (lastCode == kMaxCode) {
      // 4095 is the last code 12 bits can hold. The clear code still goes out at the old width,
      // before the reset to nine bits.
      stream.write(kClearCode, codeSize);
      dictionary.reset();
      codeSize = kMinCodeSize + 1;
      lastCode = kClearCode + 1;
    }
    current = index;
  }
  if (current >= 0) stream.write(current, codeSize);
  stream.write(kClearCode, codeSize);
  stream.write(kClearCode + 1, kMinCodeSize + 1);
  stream.finish();
}

void putWord(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

int gifFrameDelay(int index, double fps) {
  // Rounding the start times, not the delays, avoids drift: at 30 fps frames start at 0, 3, 7 and
  // 10, giving delays 3, 4, 3. The cap is the largest value of the 16-bit field.
  const auto start = [fps](int n) { return std::llround(100.0 * n / fps); };
  return static_cast<int>(std::min<long long>(start(index + 1) - start(index), 65535));
}

GifWriter::~GifWriter() {
  if (file_) std::fclose(file_);
}

bool GifWriter::open(const std::string& path, int width, int height, double fps,
                     std::string* error) {
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) {
    if (error)
      *error =
          "a GIF cannot hold frames of " + std::to_string(width) + "x" + std::to_string(height);
    return false;
  }
  file_ = platform::openFile(path, "wb");
  if (!file_) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  width_ = width;
  height_ = height;
  fps_ = fps > 0 ? fps : 25;
  framesWritten_ = 0;

  palette_.reset();
  ok_ = true;
  return true;
}

bool GifWriter::writeHeader(const Image& firstFrame) {
  palette_ = std::make_unique<GifPalette>(firstFrame);
  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  putWord(out, width_);
  putWord(out, height_);
  out.push_back(0xF7);  // global colour table of 256 entries
  out.push_back(static_cast<uint8_t>(kTransparent));
  out.push_back(0);
  out.insert(out.end(), palette_->rgb().begin(), palette_->rgb().end());
  // Netscape application extension: loop forever.
  const uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E',  'T',  'S',  'C',  'A', 'P',
                          'E',  '2',  '.',  '0', 0x03, 0x01, 0x00, 0x00, 0x00};
  out.insert(out.end(), loop, loop + sizeof loop);
  ok_ = ok_ && std::fwrite(out.data(), 1, out.size(), file_) == out.size();
  return ok_;
}

bool GifWriter::addFrame(const Image& frame) {
  // A refused picture leaves ok_ alone, so the clip can go on and still close successfully.
  if (!file_ || frame.width != width_ || frame.height != height_) return false;
  if (!palette_ && !writeHeader(frame)) return false;
  std::vector<uint8_t> out;
  // Graphic control: restore to background after the frame, transparent index.
  const uint8_t control[] = {0x21, 0xF9, 0x04, 0x09};
  // 0x09 is disposal method 2 plus the transparency flag. Without that disposal, earlier frames
  // would show through transparent pixels.
  out.insert(out.end(), control, control + sizeof control);
  putWord(out, gifFrameDelay(framesWritten_++, fps_));
  out.push_back(static_cast<uint8_t>(kTransparent));
  out.push_back(0);
  out.push_back(0x2C);  // image descriptor, whole canvas, global palette
  putWord(out, 0);
  putWord(out, 0);
  putWord(out, width_);
  putWord(out, height_);
  out.push_back(0);
  std::vector<uint8_t> indices(static_cast<size_t>(width_) * height_);
  for (size_t i = 0; i < indices.size(); ++i) {
    indices[i] = static_cast<uint8_t>(palette_->index(&frame.rgba[i * 4]));
  }
  lzwEncode(indices, out);
  ok_ = ok_ && std::fwrite(out.data(), 1, out.size(), file_) == out.size();
  return ok_;
}

bool GifWriter::close() {
  if (!file_) return false;
  if (!palette_) writeHeader(Image());  // a clip without frames is still a GIF
  ok_ = ok_ && std::fputc(0x3B, file_) != EOF;
  // fclose comes first so that the file is closed even after a failed write; buffered data may
  // also fail only here.
  ok_ = (std::fclose(file_) == 0) && ok_;
  file_ = nullptr;
  return ok_;
}

}  // namespace kiln::host
