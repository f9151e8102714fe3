// The font catalogue's reader: a font file (single face or collection) as the
// folder scan sees it, and the naming table decoded on its own.
#include <cstdint>
#include <cstdio>

#include "fonts/font_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0) {
    // fmemopen wants a writable buffer only for write modes; "rb" reads.
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file) {
      (void)kiln::fonts::readFontFileFaces(file, size);
      std::fclose(file);
    }
  }
  (void)kiln::fonts::labelFromNameTable(data, size);
  return 0;
}
