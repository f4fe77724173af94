/*
 * Reads and writes the desktop's recently used list through GTK's default GtkRecentManager, keyed
 * by each file's URI. Adding registers an entry as Markdown under the product name, and removing
 * drops it. Listing walks the whole list newest addition first and keeps local entries that are
 * Markdown by extension or by type. It then sorts them by modification time and cuts the result to
 * the limit.
 */
#include "app/recent_files.h"

#include "base/app_info.h"
#include "base/glib_handles.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace tavrin::app {

namespace {

constexpr const char* kMarkdownType = "text/markdown";

GCharPtr uriOf(const std::string& path) { return GCharPtr(g_filename_to_uri(path.c_str(), nullptr, nullptr)); }

bool isMarkdownName(const std::string& path) {
    const auto dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    // The extension is lowercased, so "Notes.MD" matches. A name ending in a dot gives an empty
    // extension and fails.
    GCharPtr extension(g_ascii_strdown(path.c_str() + dot + 1, -1));
    return g_strcmp0(extension.get(), "md") == 0 || g_strcmp0(extension.get(), "markdown") == 0;
}

struct RecentItemsFree {
    void operator()(GList* items) const noexcept {
        // Each entry holds a reference on its GtkRecentInfo, so the list is freed with one unref
        // per item.
        g_list_free_full(items, reinterpret_cast<GDestroyNotify>(gtk_recent_info_unref));
    }
};
using RecentItems = std::unique_ptr<GList, RecentItemsFree>;

bool isMarkdownType(const char* type) {
    return g_strcmp0(type, kMarkdownType) == 0 || g_strcmp0(type, "text/x-markdown") == 0;
}

}  // namespace

void addRecentFile(const std::string& path) {
    GCharPtr uri = uriOf(path);
    // A path that cannot become a file URI, such as a relative one, is skipped without error.
    if (!uri) return;
    GtkRecentData data{};
    // The casts only satisfy GtkRecentData's non-const fields.
    data.mime_type = const_cast<gchar*>(kMarkdownType);
    data.app_name = const_cast<gchar*>(kProductName);
    // "%f" stands for the file's path when the entry is opened from the list.
    data.app_exec = const_cast<gchar*>("tavrin %f");
    gtk_recent_manager_add_full(gtk_recent_manager_get_default(), uri.get(), &data);
}

void removeRecentFile(const std::string& path) {
    GCharPtr uri = uriOf(path);
    if (!uri) return;
    // Gone from the list already is what was wanted.
    gtk_recent_manager_remove_item(gtk_recent_manager_get_default(), uri.get(), nullptr);
}

std::vector<std::string> recentMarkdownFiles(std::size_t limit) {
    std::vector<std::pair<time_t, std::string>> found;
    const RecentItems items(gtk_recent_manager_get_items(gtk_recent_manager_get_default()));
    // The list holds the oldest additions first; of two used within the same second
    // the later one counts as the newer.
    for (GList* entry = g_list_last(items.get()); entry; entry = entry->prev) {
        auto* info = static_cast<GtkRecentInfo*>(entry->data);
        if (gtk_recent_info_is_local(info)) {
            // Entries whose URI has no local file name are dropped by the null check below.
            GCharPtr path(g_filename_from_uri(gtk_recent_info_get_uri(info), nullptr, nullptr));
            if (path && (isMarkdownName(path.get()) || isMarkdownType(gtk_recent_info_get_mime_type(info)))) {
                found.emplace_back(gtk_recent_info_get_modified(info), path.get());
            }
        }
    }
    // stable_sort keeps the newest-first walk order among equal modification times. Example: two
    // files changed in the same second keep the one added later in front.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> paths;
    for (auto& [time, path] : found) {
        // A `limit` of 0 gives an empty list, because the check runs before the first push.
        if (paths.size() == limit) break;
        paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace tavrin::app
