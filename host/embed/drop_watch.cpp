#include "embed/drop_watch.h"

#include "base/guarded.h"

#include <utility>

namespace tavrin::embed {

DropWatch::DropWatch(WebKitWebView* view, std::function<void(const std::vector<std::string>&)> dropped)
    : dropped_(std::move(dropped)) {
    // Handlers connected here run before the web view's own, which passes the drop on.
    connection_ = connectSignal(view, "drag-data-received", onDataReceived, this);
}

void DropWatch::onDataReceived(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint,
                               gpointer self) {
    runGuarded("noting dropped files", [&] {
        std::vector<std::string> paths;
        g_auto(GStrv) uris = data ? gtk_selection_data_get_uris(data) : nullptr;
        for (gchar** uri = uris; uri && *uri; ++uri) {
            // Only local files have a path; other addresses (web links) are skipped.
            GCharPtr path(g_filename_from_uri(*uri, nullptr, nullptr));
            if (path) paths.emplace_back(path.get());
        }
        static_cast<DropWatch*>(self)->dropped_(paths);
    });
}

}  // namespace tavrin::embed
