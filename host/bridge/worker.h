// Runs blocking work (files, database, HTTP) on GLib's worker threads and answers
// on the thread that asked: the GTask callback fires in the thread-default main
// context of the caller, which for page calls is the UI thread.
#pragma once

#include <functional>

#include "bridge/operation.h"

namespace tavrin::bridge {

// `work` runs on a worker thread; whatever it throws becomes a failure. `respond`
// is called exactly once, in the main context that was thread-default when
// runOnWorker was called.
void runOnWorker(std::function<Outcome()> work, Respond respond);

// Runs `work`, turning any exception into a failure, so none leaves a callback.
Outcome guarded(const std::function<Outcome()>& work) noexcept;

}  // namespace tavrin::bridge
