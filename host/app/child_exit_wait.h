// Waiting, on the main loop, for this program's child processes to end.
//
// The web engine's network process keeps local storage and writes it to disk in
// batches; it commits the last batch when the engine lets go of it and then
// exits. The engine gives no signal for that, so the program watches its
// children before it exits itself.
#pragma once

#include "base/guarded.h"

#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

namespace tavrin::app {

namespace detail {

// /proc/<pid>/stat reads "pid (name) state ppid ...", where the name may itself
// hold spaces and parentheses: the fields after it start past its last ')'.
inline bool isRunningChildOf(const std::filesystem::path& statFile, pid_t parent) {
    std::ifstream stat(statFile);
    std::string line;
    if (!std::getline(stat, line)) return false;
    const auto nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) return false;
    std::istringstream fields(line.substr(nameEnd + 1));
    char state = 0;
    long parentId = 0;
    if (!(fields >> state >> parentId)) return false;
    return parentId == parent && state != 'Z' && state != 'X';
}

}  // namespace detail

// Whether a child of this process is still running (one that has finished but
// not yet been reaped does not count).
inline bool hasRunningChildProcesses() {
    const pid_t self = getpid();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (detail::isRunningChildOf(entry.path() / "stat", self)) return true;
    }
    return false;
}

// Runs `done` once no child process is running any more, or after `limit` at the
// latest. Dropping the wait before then cancels it.
class ChildExitWait {
public:
    ChildExitWait(std::chrono::milliseconds limit, std::function<void()> done)
        : deadline_(g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(limit).count()),
          done_(std::move(done)),
          source_(g_timeout_add(kPollIntervalMs, onTick, this)) {}

    ~ChildExitWait() {
        if (source_) g_source_remove(source_);
    }

    ChildExitWait(const ChildExitWait&) = delete;
    ChildExitWait& operator=(const ChildExitWait&) = delete;

private:
    static constexpr guint kPollIntervalMs = 20;

    static gboolean onTick(gpointer data) {
        auto* self = static_cast<ChildExitWait*>(data);
        bool over = true;
        runGuarded("watching the child processes", [self, &over] {
            over = g_get_monotonic_time() >= self->deadline_ || !hasRunningChildProcesses();
        });
        if (!over) return G_SOURCE_CONTINUE;
        self->source_ = 0;
        if (self->done_) runGuarded("finishing after the child processes", self->done_);
        return G_SOURCE_REMOVE;
    }

    gint64 deadline_;
    std::function<void()> done_;
    guint source_ = 0;
};

}  // namespace tavrin::app
