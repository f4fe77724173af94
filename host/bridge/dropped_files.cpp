/*
 * Keeps, for each window, the absolute paths of its latest drop, replacing the earlier list each
 * time, and answers lookups by file name under one mutex. pathOf scans in drop order for the first
 * path whose file name equals the name, and folderOf gives that path's parent.
 */
#include "bridge/dropped_files.h"

#include <filesystem>

namespace tavrin::bridge {
namespace fs = std::filesystem;

void DroppedFiles::remember(const std::string& window, const std::vector<std::string>& paths) {
    std::vector<std::string> absolute;
    for (const auto& path : paths) {
        // Normalizing removes "." and ".." parts, so /a/./b/../c.md becomes /a/c.md before its
        // name and folder are read.
        if (fs::path(path).is_absolute()) absolute.push_back(fs::path(path).lexically_normal().string());
    }
    std::lock_guard lock(mutex_);
    latest_[window] = std::move(absolute);
}

std::optional<std::string> DroppedFiles::folderOf(const std::string& window, const std::string& name) const {
    auto path = pathOf(window, name);
    if (!path) return std::nullopt;
    return fs::path(*path).parent_path().string();
}

std::optional<std::string> DroppedFiles::pathOf(const std::string& window, const std::string& name) const {
    if (name.empty()) return std::nullopt;
    std::lock_guard lock(mutex_);
    const auto found = latest_.find(window);
    if (found == latest_.end()) return std::nullopt;
    for (const auto& path : found->second) {
        const fs::path file(path);
        if (file.filename() == name) return path;
    }
    return std::nullopt;
}

}  // namespace tavrin::bridge
