// The unsaved text of each Markdown file the writer works on, kept in the data
// folder's "recovery" folder, one file per article file (named by a hash of its
// path), with the stamp of the file's version the text was based on (as last read
// from or written to it) and the time of the change.
//
// Keyed by the file, not by the window: two windows on two files never share a
// copy, and a window that opens a file after a restart finds only that file's
// text. The text of an article with no file is kept apart (ArticleFile).
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "base/json_text.h"

namespace tavrin::bridge {

class RecoveryStore {
public:
    explicit RecoveryStore(std::filesystem::path folder);

    // { file, text, stamp, time } as kept, or nullopt when there is none (or it is
    // unreadable, or belongs to another path).
    std::optional<Json> read(const std::string& file) const;
    // Empty on success, else the reason.
    std::string write(const std::string& file, const Json& record);
    void drop(const std::string& file);

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path pathOf(const std::string& file) const;

    std::filesystem::path folder_;
    mutable std::mutex mutex_;
};

}  // namespace tavrin::bridge
