// A small DLL for platform_win32_check: starts a background thread that
// outlives the host's FreeLibrary, to show that the thread keeps the module
// mapped until it has ended.
#include <windows.h>

#include "platform/background_thread.h"

namespace {

volatile LONG* doneFlag = nullptr;

void sleeper() {
  Sleep(300);
  InterlockedExchange(doneFlag, 1);
}

}  // namespace

extern "C" __declspec(dllexport) void startSleeper(volatile LONG* done) {
  doneFlag = done;
  platform::startBackgroundThread(sleeper);
}
