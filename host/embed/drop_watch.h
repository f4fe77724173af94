// Notes which files are dropped on a web view. The drop itself goes on to the page as
// an ordinary drop event; the page learns a file's name and content there, but not
// where the file lies, which it may ask the bridge for afterwards.
#pragma once

#include <webkit2/webkit2.h>

#include "base/gobject_ptr.h"

#include <functional>
#include <string>
#include <vector>

namespace tavrin::embed {

class DropWatch {
public:
    // `dropped` gets the local paths of every drop's data (empty for drops of anything
    // else) before the web view hands the drop to its page.
    DropWatch(WebKitWebView* view, std::function<void(const std::vector<std::string>&)> dropped);
    DropWatch(const DropWatch&) = delete;
    DropWatch& operator=(const DropWatch&) = delete;

private:
    static void onDataReceived(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint,
                               gpointer self);

    std::function<void(const std::vector<std::string>&)> dropped_;
    SignalConnection connection_;
};

}  // namespace tavrin::embed
