// Debug check of GL lifetimes. GL objects are released only in the teardown
// chain, never in a destructor, so a handle destroyed while it still holds a
// GL name has missed its release: the name stays behind in its context. The
// destructors of the handle classes report that here. Nothing here calls GL.
#pragma once

namespace ffglex {

// Counts one handle of `kind` (a class name) destroyed with a live GL name,
// and writes a line to standard error and the debug output when logging is
// on. Safe from any thread and during static destruction.
void ReportLiveHandle(const char* kind);

// Handles reported since the process started.
int LiveHandleReports();

// Logging of each report: on by default in builds without NDEBUG, off
// otherwise (the count is kept either way). Returns the previous setting.
bool SetLiveHandleLogging(bool on);

}  // namespace ffglex
