// The abnormal ends of each window's web process, kept so that a page that keeps
// ending its process starts safe instead of ending it again.
//
// A page that ends its process at every render (a style sheet the engine cannot
// handle, kept as the article or the theme) takes the editor with it, since every
// frame of a window shares one process. The shell reloads the page after each end;
// once two ends came within a short time of each other, the next load starts safe
// (the page neither renders the article nor applies the custom theme) until the
// writer chooses to go on. The record lives in a small file of the data directory,
// so a loop that spans restarts is caught too, and a safe start survives the
// program being ended before the writer went on.
//
// Used on the UI thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tavrin::bridge {

class CrashRecord {
public:
    using Clock = std::chrono::system_clock;
    // Two ends closer together than this make a loop.
    static constexpr std::chrono::milliseconds kLoopWindow{60000};

    explicit CrashRecord(std::filesystem::path file, std::chrono::milliseconds loopWindow = kLoopWindow);

    // The web process of `window` ended abnormally (not by the program's own request).
    void noteAbnormalEnd(const std::string& window, Clock::time_point when);

    // Whether the next load of `window`'s page starts safe: its last two ends came
    // within the loop window of each other, and the writer has not gone on since.
    bool startsSafe(const std::string& window) const;

    // The writer went on from a safe start: the window's ends are forgotten, so it
    // takes two more before the next safe start.
    void forget(const std::string& window);

    const std::filesystem::path& file() const { return file_; }

private:
    void load();
    void save() const;

    std::filesystem::path file_;
    std::chrono::milliseconds loopWindow_;
    // The last two ends of each window, in milliseconds since the epoch, oldest first.
    std::map<std::string, std::vector<std::int64_t>> ends_;
};

}  // namespace tavrin::bridge
