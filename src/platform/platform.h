// The one place that knows which operating system we run on. Everything the
// plugin needs from Windows (or its POSIX equivalent on Linux) goes through
// these functions; no other folder includes <windows.h> or <EGL/egl.h>.
//
// Paths are UTF-8 in `std::string`; the Windows side widens them to UTF-16
// before it talks to the file system. A path that is not valid UTF-8 is taken
// as text in the ANSI code page there (environment-built paths may be either),
// so both kinds of narrow path reach the right file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The GL context current on the calling thread (wglGetCurrentContext on
// Windows; the current EGL context, else the current GLX context, on Linux).
// Null when none is current. Used as the key of the per-context caches.
using GLContextHandle = void*;
GLContextHandle currentGLContext();

// Environment variable as UTF-8 (Windows reads the wide environment and
// converts it), or nothing when it is not set (an empty value is set).
std::optional<std::string> getEnv(const char* name);

// The user's Documents folder as the shell reports it, without a trailing
// separator; empty when the shell cannot tell. Windows: SHGetFolderPathW
// (CSIDL_PERSONAL) bound at run time from "shell32.dll". Linux: the XDG
// documents folder (XDG_DOCUMENTS_DIR, then user-dirs.dirs), else $HOME/Documents.
std::string documentsFolder();

// The path separator of the platform, as text ("\\" or "/").
const char* pathSeparator();

// UTF-8 <-> wide text (wchar_t is UTF-16 on Windows, UTF-32 on Linux: both are
// handled). Invalid input is converted leniently, never throws: every invalid
// UTF-8 sequence, lone surrogate or out-of-range code point becomes U+FFFD.
std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);

// UTF-8 to wide, or nothing when the input is not valid UTF-8 (overlong forms,
// surrogates and code points above U+10FFFF are invalid). Lets a caller try
// UTF-8 first and fall back to the local code page.
std::optional<std::wstring> widenStrict(const std::string& utf8);
// Whether widenStrict would succeed, without converting (no allocation).
bool isValidUtf8(const std::string& text);

// Local code page (ANSI on Windows, UTF-8 on Linux) to wide; empty when the
// conversion fails.
std::wstring widenAnsi(const std::string& text);

struct DirEntry {
  std::string name;  // file name only, UTF-8
  bool isDirectory = false;
};
// Entries of one folder, without "." and "..". Empty when it cannot be read.
std::vector<DirEntry> listDirectory(const std::string& folder);

struct FileStatus {
  uint64_t size = 0;
  int64_t modified = 0;  // seconds since the epoch
  bool isDirectory = false;
};
// Status of a path (wide-path _wstat64 on Windows); nothing when absent.
std::optional<FileStatus> fileStatus(const std::string& path);

// fopen with a UTF-8 path (_wfopen on Windows). Null on failure.
std::FILE* openFile(const std::string& path, const char* mode);

// Whole file into memory; false when it cannot be opened or read, or when it
// is larger than maxBytes (never reads more than maxBytes + 1 bytes). `out` is
// empty after a failure.
bool readFile(const std::string& path, std::vector<unsigned char>& out, uint64_t maxBytes);

// Text to the debugger (OutputDebugStringA on Windows; nothing on Linux,
// where standard output already carries the same lines).
void debugOutput(const char* text);

// A message of the plugin's for whoever watches it: the debugger (above) and
// standard error. `line` ends with a newline.
void logLine(const char* line);

// Wall clock in nanoseconds since the epoch, and a monotonic clock in
// nanoseconds from an arbitrary origin.
int64_t wallClockNanos();
int64_t monotonicNanos();

// Local broken-down time of a time_t; false when the conversion fails.
bool localTime(std::time_t t, std::tm& out);

// Shared libraries, used by the headless host to load a plugin. loadLibrary
// returns null on failure and then puts the system's reason into *error (when
// error is not null).
void* loadLibrary(const std::string& path, std::string* error);
void* librarySymbol(void* library, const char* name);
void freeLibrary(void* library);

}  // namespace platform
