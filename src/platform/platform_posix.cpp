// Linux side of the platform layer: EGL (or GLX) context handle, XDG folders,
// POSIX files, clocks and dlopen.
#include <EGL/egl.h>
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/platform.h"

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one UTF-8 sequence at text[i]. On success returns the code point and
// advances i past it; on an invalid sequence returns nothing and advances i
// past the longest prefix that could have started a valid sequence (at least
// one byte), so each broken sequence costs one replacement character.
std::optional<char32_t> decodeUtf8(const std::string& text, size_t& i) {
  // Callers guarantee i < text.size(), since the lead byte is read without a check. Every path
  // moves i forward by at least one, which is what ends the callers' loops; they have no increment
  // of their own.
  const size_t n = text.size();
  const auto byteAt = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byteAt(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  size_t length = 0;
  char32_t cp = 0;
  // Only the second byte can reveal an overlong form, a surrogate or a value past the Unicode
  // limit, so only its range is narrowed. E0 80 80 fails at once because 80 is below A0, and ED A0
  // 80 (U+D800) fails because A0 is above 9F.
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  // C0 and C1 could only start overlong two-byte forms, so they fall to the last branch together
  // with stray continuation bytes and F5 to FF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    ++i;
    return std::nullopt;
  }
  size_t k = 1;
  for (; k < length; ++k) {
    if (i + k >= n) break;
    const unsigned char b = byteAt(i + k);
    if (k == 1 ? (b < low || b > high) : !isContinuation(b)) break;
    cp = (cp << 6) | (b & 0x3F);
  }
  // k counts the bytes accepted so far, and the byte that broke the sequence is left for the next
  // call. For E2 82 41, k stops at 2, so the caller gets one failure and then reads 41 as 'A'.
  i += k;
  if (k < length) return std::nullopt;
  return cp;
}

// Where wchar_t has 16 bits, a code point above U+FFFF becomes a surrogate pair: U+1F600 leaves
// F600 after the subtraction, giving D83D and DE00. With a wider wchar_t it is stored as one unit.
void appendWide(std::wstring& out, char32_t cp) {
  if constexpr (sizeof(wchar_t) == 2) {
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
      return;
    }
  }
  out.push_back(static_cast<wchar_t>(cp));
}

// Expects a valid code point and checks nothing; narrow() replaces lone surrogates and values past
// U+10FFFF before calling. U+20AC takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The size test keeps the root: "/" stays "/", while "/a//" becomes "/a".
std::string withoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// XDG_DOCUMENTS_DIR from a user-dirs.dirs file: lines of the form
// XDG_DOCUMENTS_DIR="$HOME/Documents" or ="/absolute/path", read the way the
// shell that sources the file would (the last assignment wins). Empty when
// the file has no usable line.
std::string documentsFromUserDirs(const std::string& file, const std::optional<std::string>& home) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  static const char kKey[] = "XDG_DOCUMENTS_DIR=";
  std::string found;
  std::string line;
  while (std::getline(in, line)) {
    size_t pos = line.find_first_not_of(" \t");
    if (pos == std::string::npos || line.compare(pos, sizeof(kKey) - 1, kKey) != 0) continue;
    pos += sizeof(kKey) - 1;
    // Value: double-quoted with backslash escapes, or bare up to white space.
    std::string value;
    if (pos < line.size() && line[pos] == '"') {
      bool closed = false;
      for (++pos; pos < line.size(); ++pos) {
        if (line[pos] == '"') {
          closed = true;
          break;
        }
        // A backslash is dropped and the character after it taken literally, so an escaped quote
        // does not end the value.
        if (line[pos] == '\\' && pos + 1 < line.size()) ++pos;
        value.push_back(line[pos]);
      }
      // A line whose quote never closes is skipped, leaving an earlier good assignment in force.
      if (!closed) continue;
    } else {
      // Stopping at \r as well keeps the carriage return of a CRLF file out of the path.
      const size_t end = line.find_first_of(" \t\r", pos);
      value = line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    }
    std::string resolved;
    // The character after the name must be a slash or the end, so "$HOMEDIR/x" is not taken for
    // $HOME. With home "/home/a", "$HOME/Docs" becomes "/home/a/Docs".
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
      if (!home || home->empty()) continue;
      resolved = *home + value.substr(5);
    } else if (value.compare(0, 7, "${HOME}") == 0 && (value.size() == 7 || value[7] == '/')) {
      if (!home || home->empty()) continue;
      resolved = *home + value.substr(7);
    } else if (!value.empty() && value[0] == '/') {
      resolved = value;
    } else {
      continue;  // relative paths are not allowed in this file
    }
    found = resolved;
  }
  return found;
}

using GlxGetCurrentContext = void* (*)();

// glXGetCurrentContext from a libGL (or glvnd's libGLX) that the process has
// already loaded; never loads one itself. The library handle is kept so the
// function pointer stays valid.
GlxGetCurrentContext glxGetCurrentContextFunction() {
  // Only success is cached. After a failure the next call searches again, so a GL library the
  // process loads later is still found. Threads racing here may both search, and each stores the
  // pointer it found.
  static std::atomic<GlxGetCurrentContext> cached{nullptr};
  GlxGetCurrentContext fn = cached.load(std::memory_order_acquire);
  if (fn) return fn;
  for (const char* name : {"libGLX.so.0", "libGL.so.1"}) {
    // RTLD_NOLOAD yields null unless the library is already present, but a hit still adds a
    // reference, hence the dlclose below when the symbol is absent.
    void* lib = dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!lib) continue;
    void* sym = dlsym(lib, "glXGetCurrentContext");
    if (sym) {
      fn = reinterpret_cast<GlxGetCurrentContext>(sym);
      cached.store(fn, std::memory_order_release);
      return fn;
    }
    dlclose(lib);
  }
  return nullptr;
}

}  // namespace

GLContextHandle currentGLContext() {
  EGLContext egl = eglGetCurrentContext();
  // EGL is asked first; GLX is consulted only when EGL has no context current on this thread.
  if (egl != EGL_NO_CONTEXT) return egl;
  if (GlxGetCurrentContext glx = glxGetCurrentContextFunction()) return glx();
  return nullptr;
}

std::optional<std::string> getEnv(const char* name) {
  if (!name) return std::nullopt;
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// Tries the environment variable, then the user-dirs.dirs file, then $HOME/Documents, and returns
// an empty string when none gives a path. The folder is not checked for existence.
std::string documentsFolder() {
  std::optional<std::string> home = getEnv("HOME");
  if (home) home = withoutTrailingSeparators(*home);
  if (const auto direct = getEnv("XDG_DOCUMENTS_DIR"); direct && !direct->empty()) {
    return withoutTrailingSeparators(*direct);
  }
  std::string configHome;
  // A relative XDG_CONFIG_HOME is ignored, as the XDG specification asks, and $HOME/.config is
  // used instead.
  if (const auto config = getEnv("XDG_CONFIG_HOME");
      config && !config->empty() && (*config)[0] == '/') {
    configHome = *config;
  } else if (home && !home->empty()) {
    configHome = *home + "/.config";
  }
  if (!configHome.empty()) {
    const std::string fromFile = documentsFromUserDirs(configHome + "/user-dirs.dirs", home);
    if (!fromFile.empty()) return withoutTrailingSeparators(fromFile);
  }
  if (home && !home->empty()) return withoutTrailingSeparators(*home + "/Documents");
  return {};
}

const char* pathSeparator() { return "/"; }

std::wstring widen(const std::string& utf8) {
  std::wstring out;
  // Enough for any input, as no sequence yields more wide units than it has bytes.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    appendWide(out, decodeUtf8(utf8, i).value_or(kReplacement));
  }
  return out;
}

bool isValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();)
    if (!decodeUtf8(text, i)) return false;
  return true;
}

// Empty input gives an empty string, not nullopt; nullopt means only that a sequence was invalid.
std::optional<std::wstring> widenStrict(const std::string& utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const auto cp = decodeUtf8(utf8, i);
    if (!cp) return std::nullopt;
    appendWide(out, *cp);
  }
  return out;
}

std::string narrow(const std::wstring& wide) {
  std::string out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t u = static_cast<char32_t>(wide[i]);
    // A signed 16-bit wchar_t would sign-extend in the cast, and the surrogate tests would then
    // miss it.
    if (sizeof(wchar_t) == 2) u &= 0xFFFF;
    if (isHighSurrogate(u) && i + 1 < wide.size() &&
        isLowSurrogate(static_cast<char32_t>(wide[i + 1]))) {
      const char32_t lowUnit = static_cast<char32_t>(wide[++i]);
      // Reverses the split in appendWide: D83D and DE00 give 10000 + F400 + 200 = 1F600. Pairs are
      // joined even where wchar_t is wider than 16 bits.
      u = 0x10000 + ((u - 0xD800) << 10) + (lowUnit - 0xDC00);
    } else if (isHighSurrogate(u) || isLowSurrogate(u) || u > 0x10FFFF) {
      u = kReplacement;
    }
    appendUtf8(out, u);
  }
  return out;
}

// There is no ANSI code page here, so the text is read as UTF-8 and broken sequences become
// U+FFFD.
std::wstring widenAnsi(const std::string& text) { return widen(text); }

std::vector<DirEntry> listDirectory(const std::string& folder) {
  std::vector<DirEntry> entries;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return entries;
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  while (const dirent* item = readdir(dir)) {
    const char* name = item->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    DirEntry entry;
    entry.name = name;
    if (item->d_type == DT_DIR) {
      entry.isDirectory = true;
    } else if (item->d_type == DT_UNKNOWN || item->d_type == DT_LNK) {
      struct stat st;
      entry.isDirectory = stat((prefix + entry.name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  return entries;
}

std::optional<FileStatus> fileStatus(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return std::nullopt;
  FileStatus status;
  status.size = static_cast<uint64_t>(st.st_size);
  status.modified = static_cast<int64_t>(st.st_mtime);
  status.isDirectory = S_ISDIR(st.st_mode);
  return status;
}

std::FILE* openFile(const std::string& path, const char* mode) {
  if (path.empty() || !mode) return nullptr;
  return std::fopen(path.c_str(), mode);
}

// Does nothing here; logLine() also writes to stderr, so its text still appears.
void debugOutput(const char*) {}

// Follows the system clock, which can be set back, so differences between two readings may be
// negative.
int64_t wallClockNanos() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// For measuring intervals: the starting point is arbitrary, so a value means nothing as a date.
int64_t monotonicNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// localtime_r fills the caller's struct, unlike localtime, whose shared buffer another thread
// could overwrite.
bool localTime(std::time_t t, std::tm& out) { return localtime_r(&t, &out) != nullptr; }

void* loadLibrary(const std::string& path, std::string* error) {
  dlerror();  // clear a stale message
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library && error) {
    const char* reason = dlerror();
    *error = reason ? reason : "cannot load " + path;
  }
  return library;
}

void* librarySymbol(void* library, const char* name) {
  if (!library || !name) return nullptr;
  return dlsym(library, name);
}

// Pointers obtained through librarySymbol() must not be used once the library is unloaded.
void freeLibrary(void* library) {
  if (library) dlclose(library);
}

}  // namespace platform
