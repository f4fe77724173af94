// Files the user dropped on a window, as the desktop reported them. A page is given a
// dropped file's name and content but not where the file lies; it asks here for the
// folder of the file it was given, so that paths in the file (relative image
// addresses) can be resolved. Only the latest drop on each window is kept.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::bridge {

class DroppedFiles {
public:
    // Replaces what `window` last had dropped on it; relative paths are ignored.
    void remember(const std::string& window, const std::vector<std::string>& paths);

    // The folder of the first file of the latest drop on `window` whose name is `name`.
    std::optional<std::string> folderOf(const std::string& window, const std::string& name) const;
    // The path of that same file.
    std::optional<std::string> pathOf(const std::string& window, const std::string& name) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<std::string>> latest_;
};

}  // namespace tavrin::bridge
