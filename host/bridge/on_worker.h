// Page calls served on a worker thread: the work's outcome, already written as
// JSON text there, is answered on the thread that asked.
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
