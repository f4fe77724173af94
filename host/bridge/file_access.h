// Which files a page may read or write. A page only names paths; the user grants
// them by choosing them in a file dialog during this run. The program's own
// resources (the resources/ folder beside the executable) are readable as well.
// Everything else is refused, so an article's script (should one ever run) cannot
// read or overwrite the user's files.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace tavrin::bridge {

class FileAccess {
public:
    explicit FileAccess(std::filesystem::path resourceDir);

    // Record a path the user chose: in an open dialog (read), in a save dialog (read and write).
    void grantRead(const std::string& path);
    void grantWrite(const std::string& path);
    // A file the writer opened to work on (an open dialog for Markdown, a drop on the
    // editor, the recent list, the command line): readable, and it may become the
    // article's file, which makes it writable. A file read for any other purpose
    // (a picture, a style sheet) never becomes writable that way.
    void grantArticle(const std::string& path);
    bool mayBeArticle(const std::string& path) const;

    // nullopt when allowed, otherwise the rejection text.
    std::optional<std::string> checkRead(const std::string& path) const;
    std::optional<std::string> checkWrite(const std::string& path) const;
    // Whether the user granted this very path (the resource directory does not count).
    bool granted(const std::string& path) const;

    // `relative` joined to the resource directory; refuses absolute paths and `..`.
    std::optional<std::filesystem::path> resourcePath(const std::string& relative) const;
    const std::filesystem::path& resourceDir() const { return resourceDir_; }

private:
    bool insideResourceDir(const std::filesystem::path& path) const;

    std::filesystem::path resourceDir_;        // canonical when it exists
    std::filesystem::path readableResources_;  // its resources/ folder
    mutable std::mutex mutex_;
    std::set<std::filesystem::path> readable_;
    std::set<std::filesystem::path> writable_;
    std::set<std::filesystem::path> articles_;
};

// Why a file cannot be opened by its name: a name that is not UTF-8 cannot travel
// to a page and back. nullopt for a usable name.
std::optional<std::string> unnamableFile(const std::string& path);

// True when `path` lies inside `dir` (both already normalised), comparing whole components.
bool isWithin(const std::filesystem::path& path, const std::filesystem::path& dir);

}  // namespace tavrin::bridge
