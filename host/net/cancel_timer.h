// Cancels a GCancellable once a point in time has passed, from a thread of its
// own, so that blocking IO in the worker thread that owns the request gives up
// however slowly the other side sends. Dropping the timer stops it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gio/gio.h>

namespace tavrin::net {

class CancelTimer {
public:
    CancelTimer(GCancellable* cancellable, std::chrono::steady_clock::duration after);
    ~CancelTimer();
    CancelTimer(const CancelTimer&) = delete;
    CancelTimer& operator=(const CancelTimer&) = delete;

    // Whether the time ran out (and the cancellable was cancelled for it).
    bool fired() const;

private:
    GCancellable* cancellable_;  // owned by the caller, who outlives the timer
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    bool fired_ = false;
    std::thread thread_;
};

}  // namespace tavrin::net
