// A thread for work the render thread must not wait on, started so that the
// host unloading the plugin cannot pull the code out from under it.
//
// Windows: the thread holds a reference to this module from its start and
// ends with FreeLibraryAndExitThread, so a FreeLibrary from the host while it
// runs leaves the DLL mapped until the thread is gone. Linux has no such call:
// there the plugin waits for the thread when the host deinitialises it, which
// every host does before it unloads a plugin.
#pragma once

namespace platform {

// Runs fn on a new thread. The caller starts at most one such thread at a
// time: a thread started before must have returned from its fn (it may still
// be on its way out, which this call waits for).
void startBackgroundThread(void (*fn)());

// Waits until the thread last started has ended completely. Never called from
// that thread, nor while a library loader lock is held (not from DllMain or a
// static destructor).
void joinBackgroundThread();

}  // namespace platform
