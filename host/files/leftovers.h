// Temporary files a killed save leaves behind. A save writes ".NAME.XXXXXX" beside
// the file, and the data folder's copies "NAME.XXXXXX" beside themselves (six
// letters or digits in place of the X's); a save that was cut short never renames
// its copy, which then lies there for good. At start such copies older than the
// running program are removed: a save under way in another window made its copy
// after this program started, so it is left alone.
#pragma once

#include <filesystem>
#include <string_view>

namespace tavrin::files {

// The name of a save's temporary copy beside `name` made with `prefix`: the prefix,
// then exactly six letters or digits.
bool isTemporaryName(std::string_view entry, std::string_view prefix);

// Removes the regular files in `folder` named `prefix` + six letters or digits, owned
// by this user and last modified before `before`. Returns how many went.
std::size_t removeLeftovers(const std::filesystem::path& folder, std::string_view prefix,
                            std::filesystem::file_time_type before);

// The temporary prefix of a save to `file` (".post.md." for post.md).
std::string savePrefixOf(const std::filesystem::path& file);

}  // namespace tavrin::files
