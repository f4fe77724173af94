/*
 * Keeps the SHA-256 hex digests of diagram sources whose drawing timed out, one per line in a
 * file. timedOut and remember both re-read the file under the mutex on every call, so no list is
 * cached in memory. remember moves the key to the end, trims the list to the newest kLimit and
 * rewrites the whole file.
 */
#include "bridge/diagram_timeouts.h"

#include <glib.h>

#include <algorithm>
#include <sstream>
#include <utility>
#include <vector>

#include "base/glib_error.h"
#include "base/glib_handles.h"

namespace tavrin::bridge {
namespace {

// The kept keys, oldest first; a missing or unreadable file holds none.
std::vector<std::string> readKeys(const std::filesystem::path& path) {
    gchar* raw = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &raw, &length, nullptr)) return {};
    GCharPtr contents(raw);
    std::vector<std::string> keys;
    std::istringstream lines(std::string(raw, length));
    for (std::string line; std::getline(lines, line);) {
        // Only 64 lowercase hex digits, the form key() produces, are kept; a damaged or foreign
        // line is skipped.
        if (line.size() == 64 && line.find_first_not_of("0123456789abcdef") == std::string::npos) {
            keys.push_back(std::move(line));
        }
    }
    return keys;
}

}  // namespace

DiagramTimeouts::DiagramTimeouts(std::filesystem::path path) : path_(std::move(path)) {}

std::string DiagramTimeouts::key(const std::string& source) {
    GCharPtr digest(g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(source.data()),
                                                source.size()));
    return digest.get();
}

bool DiagramTimeouts::timedOut(const std::string& source) const {
    // The digest is computed before locking, since it touches no shared state.
    const std::string wanted = key(source);
    std::lock_guard lock(mutex_);
    const auto keys = readKeys(path_);
    return std::find(keys.begin(), keys.end(), wanted) != keys.end();
}

std::string DiagramTimeouts::remember(const std::string& source) {
    const std::string added = key(source);
    std::lock_guard lock(mutex_);
    auto keys = readKeys(path_);
    // Erasing an earlier copy first keeps each key once and moves a repeated one to the newest
    // end; with 257 keys, the oldest one is dropped to leave 256.
    std::erase(keys, added);
    keys.push_back(added);
    if (keys.size() > kLimit) keys.erase(keys.begin(), keys.end() - static_cast<std::ptrdiff_t>(kLimit));
    std::string text;
    for (const auto& each : keys) text += each + '\n';
    GError* raw = nullptr;
    if (!g_file_set_contents(path_.c_str(), text.data(), static_cast<gssize>(text.size()), &raw)) {
        const GErrorPtr error(raw);
        return errorText(error.get(), "the timed-out diagrams could not be kept");
    }
    return {};
}

}  // namespace tavrin::bridge
