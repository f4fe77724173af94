// Watches the article's file of each window for changes made by other programs.
// The page asks for one report at a time; what happens between its asks is kept
// (the latest thing that happened), so no change is missed while the page is busy
// taking in the previous one.
#pragma once

#include "base/gobject_ptr.h"

#include <gio/gio.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tavrin::app {

class FileWatches {
public:
    using Report = std::function<void(std::string)>;

    FileWatches() = default;
    ~FileWatches() = default;
    FileWatches(const FileWatches&) = delete;
    FileWatches& operator=(const FileWatches&) = delete;

    // See bridge::Desktop::watchFile.
    void watch(const std::string& window, const std::string& path, Report report);

private:
    struct Watch {
        std::string path;
        GObjectPtr<GFile> file;
        GObjectPtr<GFileMonitor> monitor;
        SignalConnection changed;  // dropped before the monitor
        std::optional<std::string> pending;  // happened since the last report
        Report waiting;                      // the page's ask, not yet answered
    };

    static void onChanged(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event, gpointer data);
    static void deliver(Watch& watch);

    std::map<std::string, std::unique_ptr<Watch>> watches_;
};

}  // namespace tavrin::app
