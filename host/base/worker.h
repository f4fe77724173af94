// Runs blocking work (files, database, HTTP) on GLib's worker threads and hands
// the end back to the thread that asked: the GTask callback fires in the
// thread-default main context of the caller, which for page calls is the UI thread.
#pragma once

#include <functional>

namespace tavrin {

// `work` runs on a worker thread, then `done` runs once, in the main context that
// was thread-default when runInBackground was called, and is let go of there.
// Neither should throw; what one throws is logged and goes no further.
void runInBackground(std::function<void()> work, std::function<void()> done);

}  // namespace tavrin
