// The writer's article, kept whole in a file of the data directory.
//
// Local storage holds a few megabytes at most and refuses more without the page
// noticing in time; the article has no size limit, so the host keeps it. Each
// write goes to a temporary file that then replaces the article in one step, so
// a crash or a full disk never leaves half an article behind. Writes are made in
// the order they were asked for, and the program waits for the last one before
// it ends.
//
// The file's modification time is the time of the change it holds, as the page
// gives it: the page keeps the same time beside its own copy, and at start takes
// whichever copy is newer (two windows may each hold the other's text).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace tavrin::bridge {

// Milliseconds since the Unix epoch.
using ArticleTime = std::int64_t;

struct KeptArticle {
    std::string text;
    std::optional<ArticleTime> time;  // of the change it holds; nullopt when unknown
};

class ArticleFile {
public:
    explicit ArticleFile(std::filesystem::path path);

    // The kept article; nullopt when none was ever kept. Throws std::runtime_error
    // with the reason when the file is there but cannot be read.
    std::optional<KeptArticle> read() const;

    // Call on the thread that asks (in order); then write() with the ticket, on any thread.
    std::uint64_t reserve();
    // Writes `text` unless a later ticket has been written already, and gives the
    // file `time` (else it has the time of the write). Empty on success, else the
    // reason; a time that cannot be set is no failure, as the text is kept.
    std::string write(std::uint64_t ticket, const std::string& text, std::optional<ArticleTime> time = std::nullopt);

    // Blocks until every reserved write is done, or `limit` has passed; returns
    // whether all were done.
    bool waitForWrites(std::chrono::milliseconds limit);

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::uint64_t reserved_ = 0;
    std::uint64_t finished_ = 0;  // how many reserved writes are done
    std::uint64_t written_ = 0;   // the latest ticket on disk
};

}  // namespace tavrin::bridge
