/*
 * Builds the About window: a centred, non-resizable toplevel hinted as a dialog, whose
 * window-manager actions are limited to moving and closing once it is realized. Its web view is
 * given the same fixed size and handed to AppWindow, which loads about.html and runs `closed`
 * after the toplevel is destroyed.
 */
#include "app/about_window.h"

#include "base/app_info.h"

namespace tavrin::app {

namespace {

constexpr int kWidth = 350;
constexpr int kHeight = 200;

// Only moving and closing: no minimise or maximise button, no resizing.
void limitDecorations(GtkWidget* widget, gpointer) {
    // Before realization there is no GdkWindow, so there is nothing to restrict yet.
    if (GdkWindow* surface = gtk_widget_get_window(widget)) {
        gdk_window_set_functions(surface, static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
    }
}

}  // namespace

std::unique_ptr<AppWindow> createAboutWindow(const embed::WebRuntime& runtime, bridge::Bridge& bridge, GdkPixbuf* icon,
                                             std::function<void()> closed) {
    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, "关于");
    gtk_window_set_role(window, kAboutLabel);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_default_size(window, kWidth, kHeight);
    if (icon) gtk_window_set_icon(window, icon);
    // The GdkWindow exists only from realization on, so the restriction is applied then.
    g_signal_connect(window, "realize", G_CALLBACK(limitDecorations), nullptr);

    WebKitWebView* view = runtime.createWebView();
    // A window that cannot be resized takes its child's requested size.
    gtk_widget_set_size_request(GTK_WIDGET(view), kWidth, kHeight);

    return std::make_unique<AppWindow>(kAboutLabel, window, view, "about.html", bridge, std::move(closed));
}

}  // namespace tavrin::app
