#include "app/export_window.h"

namespace tavrin::app {

namespace {

// The size the page lays out at: the main window's default.
constexpr int kWidth = 1200;
constexpr int kHeight = 800;

}  // namespace

std::unique_ptr<AppWindow> createExportWindow(const embed::WebRuntime& runtime, bridge::Bridge& bridge,
                                              std::function<void()> closed) {
    // An off-screen window is mapped as far as WebKit can tell, so its page is not
    // throttled as a hidden one would be (timers, animation frames, painting).
    GtkWindow* window = GTK_WINDOW(gtk_offscreen_window_new());
    WebKitWebView* view = runtime.createWebView();
    gtk_widget_set_size_request(GTK_WIDGET(view), kWidth, kHeight);
    return std::make_unique<AppWindow>(kExportLabel, window, view, "export.html", bridge, std::move(closed));
}

}  // namespace tavrin::app
