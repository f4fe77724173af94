/*
 * Finds and deletes the temporary copies an interrupted save leaves in a folder. isTemporaryName
 * checks a name's shape, savePrefixOf builds the prefix a save to a given file uses, and
 * removeLeftovers walks one folder with both, deleting only matching entries that also pass its
 * ownership and age checks.
 */
#include "files/leftovers.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin::files {
namespace fs = std::filesystem;

namespace {
constexpr std::size_t kRandomLetters = 6;

bool isLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
}  // namespace

bool isTemporaryName(std::string_view entry, std::string_view prefix) {
    // An empty prefix is refused so a bare six-character name never matches; for the prefix
    // ".a.md." only a twelve-character entry is considered.
    if (prefix.empty() || entry.size() != prefix.size() + kRandomLetters || !entry.starts_with(prefix)) return false;
    for (char c : entry.substr(prefix.size())) {
        if (!isLetterOrDigit(c)) return false;
    }
    return true;
}

std::string savePrefixOf(const fs::path& file) {
    std::string prefix = ".";
    prefix += file.filename().string();
    prefix += '.';
    return prefix;
}

std::size_t removeLeftovers(const fs::path& folder, std::string_view prefix, fs::file_time_type before) {
    std::size_t removed = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (!isTemporaryName(path.filename().string(), prefix)) continue;
        struct stat info {};
        // lstat keeps a link of that name from being followed, so only this user's own regular
        // files go.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        std::error_code timeError;
        const auto modified = fs::last_write_time(path, timeError);
        if (timeError || modified >= before) continue;
        if (fs::remove(path, timeError)) ++removed;
    }
    return removed;
}

}  // namespace tavrin::files
