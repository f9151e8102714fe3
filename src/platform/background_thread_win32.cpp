#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <mutex>

#include "platform/background_thread.h"

namespace platform {

namespace {

struct Slot {
  std::mutex mutex;
  HANDLE thread = nullptr;
};

// Static storage, not the heap, so that unloading the DLL frees it. The
// handle is closed by the next start or a join.
Slot& slot() {
  static Slot s;
  return s;
}

struct Start {
  void (*fn)();
  HMODULE module;
};

DWORD WINAPI threadMain(LPVOID param) {
  Start start = *static_cast<Start*>(param);
  delete static_cast<Start*>(param);
  start.fn();
  // Drops the reference taken at the start and ends the thread without
  // returning into this module, which may be unmapped by this very call.
  FreeLibraryAndExitThread(start.module, 0);
  return 0;
}

void joinLocked(Slot& s) {
  if (s.thread == nullptr) return;
  WaitForSingleObject(s.thread, INFINITE);
  CloseHandle(s.thread);
  s.thread = nullptr;
}

}  // namespace

void startBackgroundThread(void (*fn)()) {
  Slot& s = slot();
  std::lock_guard<std::mutex> lock(s.mutex);
  joinLocked(s);
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<LPCWSTR>(&threadMain), &module)) {
    fn();  // no reference, no safe thread: do the work here
    return;
  }
  auto* start = new Start{fn, module};
  s.thread = CreateThread(nullptr, 0, threadMain, start, 0, nullptr);
  if (s.thread == nullptr) {
    delete start;
    FreeLibrary(module);
    fn();
  }
}

void joinBackgroundThread() {
  Slot& s = slot();
  std::lock_guard<std::mutex> lock(s.mutex);
  joinLocked(s);
}

}  // namespace platform
