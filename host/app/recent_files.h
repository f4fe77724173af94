// The desktop's list of recently used files (recently-used.xbel, through
// GtkRecentManager), which file managers and other programs show as well.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tavrin::app {

void addRecentFile(const std::string& path);
void removeRecentFile(const std::string& path);
// Absolute paths of the most recently used Markdown files, newest first.
std::vector<std::string> recentMarkdownFiles(std::size_t limit);

}  // namespace tavrin::app
