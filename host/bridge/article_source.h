// Which Markdown file the kept article belongs to, and whether it holds changes
// not yet written to that file; kept beside the article in the data directory, so
// that after a restart (or a crash) the writer sees the same file and can still
// save to it. The host, not the page, remembers the path: the page is allowed to
// write only there, and a page's own say-so must not make a file writable.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace tavrin::bridge {

struct ArticleSourceRecord {
    std::optional<std::string> file;  // absolute path, or none for an article of its own
    bool unsaved = false;
};

class ArticleSource {
public:
    explicit ArticleSource(std::filesystem::path path);

    // What was kept; an unreadable or malformed record counts as none.
    ArticleSourceRecord read() const;
    // Empty on success, else the reason.
    std::string write(const ArticleSourceRecord& record);

private:
    std::filesystem::path path_;
    mutable std::mutex mutex_;
};

}  // namespace tavrin::bridge
