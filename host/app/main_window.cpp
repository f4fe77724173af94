/*
 * Builds the program's main window: a frameless top-level GTK window with a fixed title, role,
 * default size and minimum size, made transparent where the screen allows it. It holds a web view
 * whose background is cleared, so the page draws everything, including its own title bar and
 * corners. The window and view go to AppWindow with the bridge, the page to load and the close
 * callback.
 */
#include "app/main_window.h"

#include "base/app_info.h"

namespace tavrin::app {

namespace {

constexpr int kDefaultWidth = 1200;
constexpr int kDefaultHeight = 800;
constexpr int kMinimumWidth = 840;
constexpr int kMinimumHeight = 580;

// With an RGBA visual the page's rounded corners show the desktop behind them.
// Without a compositor there is none, and the corners stay opaque.
void makeTransparent(GtkWindow* window) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
        gtk_widget_set_visual(GTK_WIDGET(window), visual);
    }
    // Set whether or not an RGBA visual was found, so that GTK leaves the window's background to
    // its content.
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
}

}  // namespace

std::unique_ptr<AppWindow> createMainWindow(const embed::WebRuntime& runtime, bridge::Bridge& bridge, GdkPixbuf* icon,
                                            std::function<void()> closed) {
    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, kProductName);
    gtk_window_set_role(window, kMainLabel);
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_default_size(window, kDefaultWidth, kDefaultHeight);
    GdkGeometry limits{};
    limits.min_width = kMinimumWidth;
    limits.min_height = kMinimumHeight;
    // GDK_HINT_MIN_SIZE makes GDK read only min_width and min_height from `limits`; the other
    // zeroed fields are ignored.
    gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
    if (icon) gtk_window_set_icon(window, icon);
    makeTransparent(window);

    WebKitWebView* view = runtime.createWebView();
    const GdkRGBA clear{0.0, 0.0, 0.0, 0.0};
    // A fully transparent view background lets the RGBA visual show through wherever the page
    // itself draws nothing.
    webkit_web_view_set_background_color(view, &clear);

    return std::make_unique<AppWindow>(kMainLabel, window, view, "index.html", bridge, std::move(closed));
}

}  // namespace tavrin::app
