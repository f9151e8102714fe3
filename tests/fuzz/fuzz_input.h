// Reading a fuzzer's byte string as a sequence of small values: each read
// takes bytes from the front and gives zeros once the input runs out, so
// every input decodes to something.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kiln::fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool empty() const { return at_ >= size_; }
  size_t remaining() const { return size_ - at_; }

  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t u16() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
  uint32_t u32() { return u16() | (uint32_t{u16()} << 16); }
  float floatBits() {
    const uint32_t bits = u32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // Up to `count` bytes (fewer at the end of the input).
  std::string_view bytes(size_t count) {
    const size_t n = count < remaining() ? count : remaining();
    std::string_view out(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return out;
  }
  // A string whose length is the next byte (0..255).
  std::string_view shortString() { return bytes(byte()); }
  // Everything not read yet.
  std::string_view rest() { return bytes(remaining()); }
  const uint8_t* cursor() const { return data_ + (at_ < size_ ? at_ : size_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace kiln::fuzz
