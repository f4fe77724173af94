/*
 * Keeps the article in one file behind a mutex. reserve hands out rising tickets on the asking
 * thread, and write replaces the file atomically only for a ticket newer than the last one
 * written. Every write, whether skipped or failed, counts as finished, so waitForWrites only
 * compares finished with reserved. After each successful write the page's own change time is
 * stamped onto the file, so that read reports it back.
 */
#include "bridge/article_file.h"

#include <chrono>
#include <stdexcept>
#include <utility>

#include <glib.h>

#include "base/glib_error.h"
#include "base/glib_handles.h"

namespace tavrin::bridge {

ArticleFile::ArticleFile(std::filesystem::path path) : path_(std::move(path)) {}

namespace {

// Another program may replace the file between the two looks; the time is taken
// first, so that a text is never given a time later than its own.
std::optional<ArticleTime> modificationTime(const std::filesystem::path& path) {
    std::error_code failure;
    const auto stamp = std::filesystem::last_write_time(path, failure);
    if (failure) return std::nullopt;
    // Converted from file_clock to the system clock, so the count is milliseconds since the Unix
    // epoch.
    const auto since = std::chrono::file_clock::to_sys(stamp).time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

void setModificationTime(const std::filesystem::path& path, ArticleTime time) {
    const std::chrono::sys_time<std::chrono::milliseconds> when{std::chrono::milliseconds(time)};
    std::error_code failure;
    // The error code is left unread: a time that cannot be set still leaves the text written.
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(when), failure);
}

}  // namespace

std::optional<KeptArticle> ArticleFile::read() const {
    std::lock_guard lock(mutex_);
    const auto time = modificationTime(path_);
    GErrorPtr error;
    gchar* raw = nullptr;
    gsize size = 0;
    bool done = g_file_get_contents(path_.c_str(), &raw, &size, ErrorOut(error));
    GCharPtr contents(raw);
    if (!done) {
        // Only a missing file maps to nullopt; any other read failure throws with GLib's reason.
        if (g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT)) return std::nullopt;
        throw std::runtime_error(errorText(error.get(), "cannot read the kept article " + path_.string()));
    }
    return KeptArticle{std::string(contents.get(), size), time};
}

std::uint64_t ArticleFile::reserve() {
    std::lock_guard lock(mutex_);
    return ++reserved_;
}

std::string ArticleFile::write(std::uint64_t ticket, const std::string& text, std::optional<ArticleTime> time) {
    std::unique_lock lock(mutex_);
    std::string problem;
    // One writer at a time (the lock), and never an older text over a newer one.
    if (ticket > written_) {
        GErrorPtr error;
        const bool done = g_file_set_contents_full(path_.c_str(), text.data(), static_cast<gssize>(text.size()),
                                                   G_FILE_SET_CONTENTS_CONSISTENT, 0600, ErrorOut(error));
        if (done) {
            written_ = ticket;
            if (time) setModificationTime(path_, *time);
        } else {
            problem = errorText(error.get(), "cannot write " + path_.string());
        }
    }
    // Counted even when skipped or failed; otherwise waitForWrites would wait out its whole limit.
    ++finished_;
    // Unlocked before notifying, so woken waiters need not block on the mutex again.
    lock.unlock();
    idle_.notify_all();
    return problem;
}

bool ArticleFile::waitForWrites(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The predicate is rechecked under the lock, which guards against spurious wakeups. A timeout
    // with writes still pending returns false.
    return idle_.wait_for(lock, limit, [this] { return finished_ >= reserved_; });
}

}  // namespace tavrin::bridge
