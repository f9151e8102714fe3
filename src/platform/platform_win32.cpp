// Windows side of the platform layer: WGL context handle, the shell's
// Documents folder, wide-path files, clocks and DLL loading.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: the CRT headers below rely on its types.
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <climits>
#include <cstring>
#include <cwchar>

#include "platform/platform.h"

namespace platform {

namespace {

// The shell's SHGetFolderPathW, looked up at run time so the plugin does not
// import shell32. CSIDL_PERSONAL is the user's Documents folder; flag 0 asks
// for its current (possibly redirected) path.
using GetFolderPathW = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
constexpr int kCsidlPersonal = 5;
constexpr DWORD kShgfpTypeCurrent = 0;

template <typename Fn>
Fn procAs(FARPROC proc) {
  // Through void* keeps GCC's -Wcast-function-type quiet: GetProcAddress's
  // type is only a placeholder for the real signature.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(proc));
}

GetFolderPathW shellGetFolderPath() {
  // Looked up once; the library stays loaded for the life of the process.
  static const GetFolderPathW fn = [] {
    HMODULE shell = LoadLibraryW(L"shell32.dll");
    if (!shell) return GetFolderPathW{nullptr};
    return procAs<GetFolderPathW>(GetProcAddress(shell, "SHGetFolderPathW"));
  }();
  return fn;
}

std::wstring convertToWide(const std::string& text, UINT codePage, DWORD flags, bool& ok) {
  ok = true;
  if (text.empty()) return {};
  if (text.size() > static_cast<size_t>(INT_MAX)) {
    ok = false;
    return {};
  }
  const int inLength = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(codePage, flags, text.data(), inLength, nullptr, 0);
  if (length <= 0) {
    ok = false;
    return {};
  }
  std::wstring out(static_cast<size_t>(length), L'\0');
  if (MultiByteToWideChar(codePage, flags, text.data(), inLength, out.data(), length) != length) {
    ok = false;
    return {};
  }
  return out;
}

// A narrow path for the wide file calls: UTF-8 when it is valid UTF-8, else
// text in the ANSI code page (environment values may be either).
std::wstring fileSystemPath(const std::string& path) {
  if (auto utf8 = widenStrict(path)) return *std::move(utf8);
  return widenAnsi(path);
}

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The CRT's stat refuses "C:\folder\" (trailing separator) but accepts
// "C:\folder" and "C:\"; drop separators that are not the root's.
std::wstring withoutTrailingSeparators(std::wstring path) {
  while (path.size() > 1 && isSeparator(path.back()) && path[path.size() - 2] != L':') {
    path.pop_back();
  }
  return path;
}

using PreciseTimeFn = VOID(WINAPI*)(LPFILETIME);

// GetSystemTimePreciseAsFileTime exists from Windows 8 on; bound at run time
// so the plugin still loads on older systems, where the coarse clock serves.
PreciseTimeFn systemTimeFunction() {
  static const PreciseTimeFn fn = [] {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    FARPROC precise = kernel ? GetProcAddress(kernel, "GetSystemTimePreciseAsFileTime") : nullptr;
    return precise ? procAs<PreciseTimeFn>(precise) : &GetSystemTimeAsFileTime;
  }();
  return fn;
}

int64_t performanceFrequency() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    return QueryPerformanceFrequency(&f) && f.QuadPart > 0 ? static_cast<int64_t>(f.QuadPart)
                                                           : int64_t{1};
  }();
  return frequency;
}

std::string systemErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  std::wstring text;
  if (length > 0 && buffer) text.assign(buffer, length);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.pop_back();
  }
  std::string out = "error " + std::to_string(code);
  if (!text.empty()) out += ": " + narrow(text);
  return out;
}

}  // namespace

GLContextHandle currentGLContext() { return reinterpret_cast<void*>(wglGetCurrentContext()); }

std::optional<std::string> getEnv(const char* name) {
  if (!name || !*name) return std::nullopt;
  const std::wstring wideName = widen(name);
  std::wstring value(64, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD got =
        GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (got == 0) {
      // Zero is both "absent" and "set to the empty text"; the error tells.
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (got < value.size()) {
      value.resize(got);
      return narrow(value);
    }
    value.assign(got, L'\0');  // too small: got is the size needed with the terminator
  }
}

std::string documentsFolder() {
  const GetFolderPathW getFolderPath = shellGetFolderPath();
  if (!getFolderPath) return {};
  wchar_t buffer[MAX_PATH] = {};
  if (getFolderPath(nullptr, kCsidlPersonal, nullptr, kShgfpTypeCurrent, buffer) != S_OK) {
    return {};
  }
  buffer[MAX_PATH - 1] = L'\0';
  return narrow(withoutTrailingSeparators(buffer));
}

const char* pathSeparator() { return "\\"; }

std::wstring widen(const std::string& utf8) {
  // Without MB_ERR_INVALID_CHARS invalid sequences become U+FFFD.
  bool ok = false;
  return convertToWide(utf8, CP_UTF8, 0, ok);
}

bool isValidUtf8(const std::string& text) {
  if (text.empty()) return true;
  if (text.size() > static_cast<size_t>(INT_MAX)) return false;
  // Counting only: no output buffer.
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                             static_cast<int>(text.size()), nullptr, 0) > 0;
}

std::optional<std::wstring> widenStrict(const std::string& utf8) {
  bool ok = false;
  std::wstring out = convertToWide(utf8, CP_UTF8, MB_ERR_INVALID_CHARS, ok);
  if (!ok) return std::nullopt;
  return out;
}

std::string narrow(const std::wstring& wide) {
  if (wide.empty() || wide.size() > static_cast<size_t>(INT_MAX)) return {};
  const int inLength = static_cast<int>(wide.size());
  // Without WC_ERR_INVALID_CHARS lone surrogates become U+FFFD.
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), inLength, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string out(static_cast<size_t>(length), '\0');
  if (WideCharToMultiByte(CP_UTF8, 0, wide.data(), inLength, out.data(), length, nullptr,
                          nullptr) != length) {
    return {};
  }
  return out;
}

std::wstring widenAnsi(const std::string& text) {
  bool ok = false;
  return convertToWide(text, CP_ACP, 0, ok);
}

std::vector<DirEntry> listDirectory(const std::string& folder) {
  std::vector<DirEntry> entries;
  if (folder.empty()) return entries;
  std::wstring pattern = fileSystemPath(folder);
  if (pattern.empty()) return entries;
  if (!isSeparator(pattern.back())) pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return entries;
  do {
    if (std::wcscmp(data.cFileName, L".") == 0 || std::wcscmp(data.cFileName, L"..") == 0) {
      continue;
    }
    DirEntry entry;
    entry.name = narrow(data.cFileName);
    entry.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entries.push_back(std::move(entry));
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return entries;
}

std::optional<FileStatus> fileStatus(const std::string& path) {
  if (path.empty()) return std::nullopt;
  const std::wstring wide = withoutTrailingSeparators(fileSystemPath(path));
  if (wide.empty()) return std::nullopt;
  struct _stat64 st;
  if (_wstat64(wide.c_str(), &st) != 0) return std::nullopt;
  FileStatus status;
  status.size = static_cast<uint64_t>(st.st_size);
  status.modified = static_cast<int64_t>(st.st_mtime);
  status.isDirectory = (st.st_mode & _S_IFDIR) != 0;
  return status;
}

std::FILE* openFile(const std::string& path, const char* mode) {
  if (path.empty() || !mode) return nullptr;
  const std::wstring wide = fileSystemPath(path);
  const std::wstring wideMode = widen(mode);
  if (wide.empty() || wideMode.empty()) return nullptr;
  return _wfopen(wide.c_str(), wideMode.c_str());
}

void debugOutput(const char* text) {
  if (text) OutputDebugStringA(text);
}

int64_t wallClockNanos() {
  FILETIME ft;
  systemTimeFunction()(&ft);
  // 100-ns ticks since 1601-01-01; the Unix epoch is 11,644,473,600 s later.
  const int64_t ticks =
      static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  constexpr int64_t kEpochOffsetTicks = 116444736000000000;
  return (ticks - kEpochOffsetTicks) * 100;
}

int64_t monotonicNanos() {
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  const int64_t frequency = performanceFrequency();
  const int64_t c = static_cast<int64_t>(count.QuadPart);
  // Split so the multiplication cannot overflow for any realistic uptime.
  return (c / frequency) * 1000000000 + (c % frequency) * 1000000000 / frequency;
}

bool localTime(std::time_t t, std::tm& out) { return localtime_s(&out, &t) == 0; }

void* loadLibrary(const std::string& path, std::string* error) {
  const std::wstring wide = fileSystemPath(path);
  HMODULE library = wide.empty() ? nullptr : LoadLibraryW(wide.c_str());
  if (!library && error) {
    *error = wide.empty() ? "empty library path" : systemErrorText(GetLastError());
  }
  return reinterpret_cast<void*>(library);
}

void* librarySymbol(void* library, const char* name) {
  if (!library || !name) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void freeLibrary(void* library) {
  if (library) FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace platform
