#include "bridge/crash_record.h"

#include <glib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>

namespace tavrin::bridge {
namespace {

// The file holds a few lines; anything larger is not ours to read.
constexpr std::uintmax_t kMaxFileBytes = 4096;
constexpr std::size_t kEndsKept = 2;

bool isWindowLabel(const std::string& label) {
    return !label.empty() && label.size() <= 32 &&
           std::all_of(label.begin(), label.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::int64_t millisecondsOf(CrashRecord::Clock::time_point when) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
}

}  // namespace

CrashRecord::CrashRecord(std::filesystem::path file, std::chrono::milliseconds loopWindow)
    : file_(std::move(file)), loopWindow_(loopWindow) {
    load();
}

void CrashRecord::noteAbnormalEnd(const std::string& window, Clock::time_point when) {
    if (!isWindowLabel(window)) return;
    auto& ends = ends_[window];
    ends.push_back(millisecondsOf(when));
    if (ends.size() > kEndsKept) ends.erase(ends.begin(), ends.end() - kEndsKept);
    save();
}

bool CrashRecord::startsSafe(const std::string& window) const {
    const auto found = ends_.find(window);
    if (found == ends_.end() || found->second.size() < kEndsKept) return false;
    const auto& ends = found->second;
    // Either order: the clock may have been set back in between.
    const std::int64_t apart = ends[ends.size() - 1] - ends[ends.size() - 2];
    return (apart < 0 ? -apart : apart) < loopWindow_.count();
}

void CrashRecord::forget(const std::string& window) {
    if (ends_.erase(window) > 0) save();
}

// Lines of "<window> <milliseconds>"; a missing, oversized or damaged file counts
// as no ends, and a damaged line is skipped.
void CrashRecord::load() {
    std::error_code error;
    const auto size = std::filesystem::file_size(file_, error);
    if (error || size > kMaxFileBytes) return;
    std::ifstream in(file_);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string window;
        std::int64_t when = 0;
        if (!(fields >> window >> when) || !isWindowLabel(window)) continue;
        auto& ends = ends_[window];
        ends.push_back(when);
        if (ends.size() > kEndsKept) ends.erase(ends.begin());
    }
}

// Written whole into a temporary file that then replaces the record, so an end of
// the program while writing leaves the old record or the new one.
void CrashRecord::save() const {
    std::string text;
    for (const auto& [window, ends] : ends_) {
        for (const auto when : ends) text += window + " " + std::to_string(when) + "\n";
    }
    g_autoptr(GError) error = nullptr;
    if (!g_file_set_contents_full(file_.c_str(), text.data(), static_cast<gssize>(text.size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
        g_warning("cannot keep the record of web process ends in %s: %s", file_.c_str(), error->message);
    }
}

}  // namespace tavrin::bridge
