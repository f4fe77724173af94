// The diagram sources whose drawing ran past its time budget, kept in the data
// directory so that the next start does not draw them again (and wait the budget out
// again) until they change. Kept by a hash of the source; the newest kLimit are kept.
// Several windows (processes) share the file: each change reads it afresh first.
#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>

namespace tavrin::bridge {

class DiagramTimeouts {
public:
    static constexpr std::size_t kLimit = 256;

    explicit DiagramTimeouts(std::filesystem::path path);

    bool timedOut(const std::string& source) const;
    // Empty on success, else the reason.
    std::string remember(const std::string& source);

    static std::string key(const std::string& source);

private:
    std::filesystem::path path_;
    mutable std::mutex mutex_;
};

}  // namespace tavrin::bridge
