// One background thread shared by the whole process, for CPU work that must
// not hold up the render thread (rasterising word rows). Jobs run one at a
// time in submission order. The thread is started by the first job and ends
// by itself as soon as the queue is empty; no static destructor waits for it.
// The host's deinitialise call waits for it (platform/background_thread.h
// says how an unload is kept from pulling the code out from under it).
// Jobs must not touch their submitter directly; they work on data they own
// (shared with the submitter through a shared_ptr).
#pragma once

#include <functional>

namespace kiln::text {

void runInBackground(std::function<void()> job);

// Blocks until every job submitted so far has finished and the thread has
// ended. For tests and benchmarks; never called on the render path.
void waitForBackgroundJobs();

}  // namespace kiln::text
