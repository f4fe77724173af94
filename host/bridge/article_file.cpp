#include "bridge/article_file.h"

#include <stdexcept>
#include <utility>

#include <glib.h>

#include "bridge/glib_error.h"
#include "bridge/glib_handles.h"

namespace tavrin::bridge {

ArticleFile::ArticleFile(std::filesystem::path path) : path_(std::move(path)) {}

std::optional<std::string> ArticleFile::read() const {
    std::lock_guard lock(mutex_);
    GErrorPtr error;
    gchar* raw = nullptr;
    gsize size = 0;
    bool done = g_file_get_contents(path_.c_str(), &raw, &size, ErrorOut(error));
    GCharPtr contents(raw);
    if (!done) {
        if (g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT)) return std::nullopt;
        throw std::runtime_error(errorText(error.get(), "cannot read the kept article " + path_.string()));
    }
    return std::string(contents.get(), size);
}

std::uint64_t ArticleFile::reserve() {
    std::lock_guard lock(mutex_);
    return ++reserved_;
}

std::string ArticleFile::write(std::uint64_t ticket, const std::string& text) {
    std::unique_lock lock(mutex_);
    std::string problem;
    // One writer at a time (the lock), and never an older text over a newer one.
    if (ticket > written_) {
        GErrorPtr error;
        const bool done = g_file_set_contents_full(path_.c_str(), text.data(), static_cast<gssize>(text.size()),
                                                   G_FILE_SET_CONTENTS_CONSISTENT, 0600, ErrorOut(error));
        if (done) written_ = ticket;
        else problem = errorText(error.get(), "cannot write " + path_.string());
    }
    ++finished_;
    lock.unlock();
    idle_.notify_all();
    return problem;
}

bool ArticleFile::waitForWrites(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, limit, [this] { return finished_ >= reserved_; });
}

}  // namespace tavrin::bridge
