#include "app/file_watch.h"

#include "base/guarded.h"

#include <filesystem>
#include <utility>

namespace tavrin::app {

namespace {

bool sameFile(GFile* a, GFile* b) { return a && b && g_file_equal(a, b); }

// What an event means for the watched file; nothing for events that leave its text
// alone (attributes, the unmount of another file system, a change still under way).
std::optional<std::string> meaning(GFile* watched, GFile* file, GFile* other, GFileMonitorEvent event) {
    switch (event) {
        case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
        case G_FILE_MONITOR_EVENT_CREATED:
        case G_FILE_MONITOR_EVENT_MOVED_IN:
            return std::string("changed");
        case G_FILE_MONITOR_EVENT_DELETED:
        case G_FILE_MONITOR_EVENT_MOVED_OUT:
            return std::string("deleted");
        case G_FILE_MONITOR_EVENT_RENAMED:
            // Saved by another editor through a temporary file renamed over it, or
            // itself renamed away.
            if (sameFile(other, watched)) return std::string("changed");
            if (sameFile(file, watched)) return std::string("deleted");
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace

void FileWatches::watch(const std::string& window, const std::string& path, Report report) {
    auto& slot = watches_[window];
    if (!slot || slot->path != path) {
        if (slot && slot->waiting) std::exchange(slot->waiting, nullptr)("stopped");
        auto fresh = std::make_unique<Watch>();
        fresh->path = path;
        // A link is saved through to its target, so the target is what changes.
        std::error_code unresolved;
        const auto target = std::filesystem::weakly_canonical(path, unresolved);
        fresh->file = adopt(g_file_new_for_path(unresolved ? path.c_str() : target.c_str()));
        GError* raw = nullptr;
        fresh->monitor = adopt(g_file_monitor_file(fresh->file.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, &raw));
        GErrorPtr error(raw);
        if (!fresh->monitor) {
            g_warning("cannot watch %s: %s", path.c_str(), error ? error->message : "unknown error");
        } else {
            fresh->changed = connectSignal(fresh->monitor.get(), "changed", onChanged, fresh.get());
        }
        slot = std::move(fresh);
    }
    if (slot->waiting) std::exchange(slot->waiting, nullptr)("stopped");
    slot->waiting = std::move(report);
    if (slot->pending) deliver(*slot);
}

void FileWatches::onChanged(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event, gpointer data) {
    runGuarded("reporting a file change", [&] {
        auto& watch = *static_cast<Watch*>(data);
        auto happened = meaning(watch.file.get(), file, other, event);
        if (!happened) return;
        watch.pending = std::move(happened);
        if (watch.waiting) deliver(watch);
    });
}

void FileWatches::deliver(Watch& watch) {
    auto report = std::exchange(watch.waiting, nullptr);
    auto happened = std::exchange(watch.pending, std::nullopt);
    report(*happened);
}

}  // namespace tavrin::app
