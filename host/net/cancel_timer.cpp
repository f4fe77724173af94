/*
 * Runs one thread that sleeps until the deadline and cancels the GCancellable unless the
 * destructor sets stopped_ first; fired_ records which happened, under the same mutex.
 */
#include "net/cancel_timer.h"

namespace tavrin::net {

CancelTimer::CancelTimer(GCancellable* cancellable, std::chrono::steady_clock::duration after)
    : cancellable_(cancellable) {
    const auto until = std::chrono::steady_clock::now() + after;
    thread_ = std::thread([this, until] {
        std::unique_lock lock(mutex_);
        // True means stopped_ was set before the deadline, so nothing is cancelled.
        if (wake_.wait_until(lock, until, [this] { return stopped_; })) return;
        fired_ = true;
        lock.unlock();
        g_cancellable_cancel(cancellable_);
    });
}

CancelTimer::~CancelTimer() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

bool CancelTimer::fired() const {
    std::lock_guard lock(mutex_);
    return fired_;
}

}  // namespace tavrin::net
