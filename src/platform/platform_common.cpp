// Parts of the platform layer that need nothing but the other platform calls.
#include <cstdio>

#include "platform/platform.h"

namespace platform {

void logLine(const char* line) {
  debugOutput(line);
  std::fputs(line, stderr);
}

bool readFile(const std::string& path, std::vector<unsigned char>& out, uint64_t maxBytes) {
  out.clear();
  std::FILE* file = openFile(path, "rb");
  if (!file) return false;

  // Read in chunks rather than trusting a size from stat: some files report
  // no size (pipes, /proc) and a file may grow between stat and read. Never
  // ask for more than one byte past the cap, which is how an oversized file
  // shows itself.
  constexpr uint64_t kChunk = 64 * 1024;
  bool ok = true;
  for (;;) {
    const size_t used = out.size();
    const uint64_t room = maxBytes - used;  // used <= maxBytes here
    const size_t want = static_cast<size_t>(room >= kChunk ? kChunk : room + 1);
    out.resize(used + want);
    const size_t got = std::fread(out.data() + used, 1, want, file);
    out.resize(used + got);
    if (out.size() > maxBytes) {
      ok = false;
      break;
    }
    if (got < want) {
      ok = !std::ferror(file);  // a directory opens on POSIX but fails to read
      break;
    }
  }
  std::fclose(file);
  if (!ok) {
    out.clear();
    out.shrink_to_fit();
  }
  return ok;
}

}  // namespace platform
