// The Windows side of the platform layer, exercised on real Win32 calls (run
// under Wine by run_win32_check.sh). GoogleTest is not part of the mingw
// toolchain, so this is a plain program: it prints each failed check and
// exits with the number of failures.
#include <windows.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "platform/platform.h"

namespace {

// Shared by all the checks, and read by main for the summary and the exit status.
int failures = 0;

// A failure is counted and printed, but the run goes on. Code that goes on to use a checked
// pointer therefore needs its own test for null.
void check(bool ok, const char* what, int line) {
  if (ok) return;
  ++failures;
  std::printf("FAIL (line %d): %s\n", line, what);
}
// A macro, so that the line number and the condition's text are those of the place where the check
// stands.
#define CHECK(condition) check((condition), #condition, __LINE__)

// wchar_t has 16 bits on Windows, so U+1F600 is a surrogate pair in these wide literals. The
// conversions must split it into two units one way and join them the other way.
void text() {
  using platform::narrow;
  using platform::widen;
  CHECK(widen("caf\xC3\xA9 5\xE2\x82\xAC \xF0\x9F\x98\x80") == L"caf\u00E9 5\u20AC \U0001F600");
  CHECK(narrow(L"caf\u00E9 5\u20AC \U0001F600") == "caf\xC3\xA9 5\xE2\x82\xAC \xF0\x9F\x98\x80");
  CHECK(widen("a\xFF") == L"a\uFFFD");
  CHECK(!platform::widenStrict("a\xFF").has_value());
  // An empty string is valid input and gives an empty result, which must stay distinct from the
  // missing value that stands for invalid bytes.
  CHECK(platform::widenStrict("").has_value() && platform::widenStrict("")->empty());
  CHECK(narrow(std::wstring(1, static_cast<wchar_t>(0xD800))) == "\xEF\xBF\xBD");
  CHECK(platform::widenAnsi("abc") == L"abc");
}

// Sets the variables through the wide Win32 call and reads them back as UTF-8. An empty value must
// still count as set, since Win32 removes a variable only when the value pointer is null.
void environment() {
  SetEnvironmentVariableW(L"KILN_EMPTY", L"");
  SetEnvironmentVariableW(L"KILN_VALUE", L"J\u00FCrgen");
  const std::wstring longValue(5000, L'x');  // longer than the first buffer
  SetEnvironmentVariableW(L"KILN_LONG", longValue.c_str());
  CHECK(!platform::getEnv("KILN_ABSENT").has_value());
  CHECK(platform::getEnv("KILN_EMPTY") == std::string());
  CHECK(platform::getEnv("KILN_VALUE") == std::string("J\xC3\xBCrgen"));
  CHECK(platform::getEnv("KILN_LONG") == std::string(5000, 'x'));

  const std::string documents = platform::documentsFolder();
  std::printf("documents folder: %s\n", documents.c_str());
  // The path must not end in a backslash, so that a caller can add a separator and a name without
  // doubling it.
  CHECK(!documents.empty() && documents.back() != '\\');
  CHECK(std::string(platform::pathSeparator()) == "\\");
}

// Works in a folder of its own under temp, which must already end in a backslash because the name
// is appended directly. Both the folder and the file have non-ASCII names, so each call has to
// convert its path correctly.
void files(const std::string& temp) {
  const std::string base = temp + "kiln-platform \xC3\xA9t\xC3\xA9";
  const std::string file = base +
                           "\\Gr\xC3\xBC\xC3\x9F"
                           "e \xF0\x9F\x98\x80.txt";
  CreateDirectoryW(platform::widen(base).c_str(), nullptr);
  CreateDirectoryW(platform::widen(base + "\\sub").c_str(), nullptr);
  std::FILE* out = platform::openFile(file, "wb");
  CHECK(out != nullptr);
  if (out) {
    std::fputs("hello", out);
    std::fclose(out);
  }

  const auto status = platform::fileStatus(file);
  // The time is only checked to be later than ten minutes ago, which leaves room for a file system
  // clock that differs a little from time().
  CHECK(status && status->size == 5 && !status->isDirectory &&
        status->modified > static_cast<int64_t>(std::time(nullptr)) - 600);
  const auto folder = platform::fileStatus(base + "\\sub\\");  // trailing separator
  CHECK(folder && folder->isDirectory);
  CHECK(!platform::fileStatus(base + "\\missing").has_value());

  // Lists the folder with and without a trailing separator. With exactly two entries, each must be
  // either the subfolder or the file whose full path was built above.
  for (const std::string& listed : {base, base + "\\"}) {
    const auto entries = platform::listDirectory(listed);
    CHECK(entries.size() == 2);
    for (const auto& entry : entries) {
      CHECK(entry.name == "sub" ? entry.isDirectory
                                : !entry.isDirectory && base + "\\" + entry.name == file);
    }
  }
  CHECK(platform::listDirectory(base + "\\missing").empty());

  std::vector<unsigned char> data;
  // The cap is inclusive: 5 bytes pass with a cap of 5, while a cap of 4 fails and leaves the
  // vector empty.
  CHECK(platform::readFile(file, data, 5) && std::string(data.begin(), data.end()) == "hello");
  CHECK(!platform::readFile(file, data, 4) && data.empty());
  CHECK(!platform::readFile(base + "\\sub", data, 100));

  // A narrow path that is not UTF-8 is ANSI text (as environment values are).
  const std::string ansiBase = temp + "kiln-platform-ansi";
  CreateDirectoryW(platform::widen(ansiBase).c_str(), nullptr);
  // What the byte 0xE9 stands for depends on the active code page, so the character is asked for
  // here instead of being written out. The file is created under its UTF-8 name and then found
  // through the raw byte, which shows that both paths reach the same file.
  const std::wstring e = platform::widenAnsi("\xE9");
  const std::string utf8Path = ansiBase + "\\x" + platform::narrow(e) + ".txt";
  if (std::FILE* f = platform::openFile(utf8Path, "wb")) std::fclose(f);
  CHECK(platform::fileStatus(ansiBase + "\\x\xE9.txt").has_value());
  CHECK(platform::readFile(ansiBase + "\\x\xE9.txt", data, 10));

  // Files go first and the outer folder last, because RemoveDirectoryW removes only empty folders.
  DeleteFileW(platform::widen(utf8Path).c_str());
  RemoveDirectoryW(platform::widen(ansiBase).c_str());
  DeleteFileW(platform::widen(file).c_str());
  RemoveDirectoryW(platform::widen(base + "\\sub").c_str());
  RemoveDirectoryW(platform::widen(base).c_str());
}

void services() {
  // Nothing in this program makes a GL context current, so the handle must be null.
  CHECK(platform::currentGLContext() == nullptr);
  int64_t previous = platform::monotonicNanos();
  for (int i = 0; i < 1000; ++i) {
    const int64_t now = platform::monotonicNanos();
    CHECK(now >= previous);
    previous = now;
  }
  const int64_t seconds = platform::wallClockNanos() / 1000000000;
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  CHECK(seconds >= now - 1 && seconds <= now + 1);
  std::tm tm{};
  // Only the year and month are checked, as the time zone is whatever the machine uses. The moment
  // is 14 November 22:13 UTC, so the month is the same in every zone, but the day is not.
  CHECK(platform::localTime(1700000000, tm) && tm.tm_year == 123 && tm.tm_mon == 10);

  std::string error;
  void* kernel = platform::loadLibrary("kernel32.dll", &error);
  CHECK(kernel && platform::librarySymbol(kernel, "GetTickCount"));
  CHECK(!platform::librarySymbol(kernel, "KilnNoSuchFunction"));
  platform::freeLibrary(kernel);
  // A failed load must return null and also fill in the error text, whose wording depends on the
  // system and so is just printed.
  CHECK(!platform::loadLibrary("C:\\kiln-missing\\missing.dll", &error) && !error.empty());
  std::printf("load error text: %s\n", error.c_str());
  platform::debugOutput("kiln platform check\n");
}

// The library's thread is still sleeping when the library is freed: the
// thread's own reference keeps the code mapped until it has ended.
void backgroundThreadOutlivesFreeLibrary(const std::wstring& dll) {
  // This takes the only reference that the function itself holds; the FreeLibrary below gives it
  // back.
  HMODULE library = LoadLibraryW(dll.c_str());
  CHECK(library != nullptr);
  if (library == nullptr) return;
  using StartFn = void (*)(volatile LONG*);
  auto start =
      reinterpret_cast<StartFn>(reinterpret_cast<void*>(GetProcAddress(library, "startSleeper")));
  CHECK(start != nullptr);
  if (start == nullptr) return;
  // Static, so the thread still has valid memory to write to whenever it finishes, even after this
  // function has returned.
  static volatile LONG done = 0;
  start(&done);
  FreeLibrary(library);
  CHECK(GetModuleHandleW(dll.c_str()) != nullptr);  // held by the thread
  // Polls for up to 100 * 50 ms = 5 seconds. The thread sleeps for 300 ms, so this normally ends
  // after a few rounds, and the limit keeps a module that is never released from hanging the run.
  for (int i = 0; i < 100 && GetModuleHandleW(dll.c_str()) != nullptr; ++i) Sleep(50);
  // The job sets the flag before its thread ends, so once the module is gone the flag must be 1.
  CHECK(done == 1);
  CHECK(GetModuleHandleW(dll.c_str()) == nullptr);  // the thread let it go
}

}  // namespace

// The path of the test DLL is an optional first argument; without it the background thread check
// is left out. The exit status is 0 when every check passed and 1 otherwise, while the number of
// failures is printed.
int main(int argc, char** argv) {
  wchar_t temp[MAX_PATH] = {};
  // GetTempPathW returns a path that ends in a backslash, which files() relies on when it appends
  // its folder names.
  GetTempPathW(MAX_PATH, temp);
  text();
  environment();
  files(platform::narrow(temp));
  services();
  if (argc > 1) backgroundThreadOutlivesFreeLibrary(platform::widen(argv[1]));
  std::printf("%d failed checks\n", failures);
  return failures == 0 ? 0 : 1;
}
