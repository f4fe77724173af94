#include "app/app_window.h"

#include "base/app_info.h"
#include "embed/navigation_policy.h"

#include <utility>

namespace tavrin::app {

namespace {

// A page that keeps crashing its web process is not reloaded forever.
constexpr int kMaxReloadsWithoutLoad = 3;

}  // namespace

AppWindow::AppWindow(std::string label, GtkWindow* window, WebKitWebView* view, const std::string& page,
                     bridge::Bridge& bridge, std::function<void()> closed)
    : label_(std::move(label)),
      pageUri_(std::string(kOrigin) + "/" + page),
      crashes_(bridge.crashRecord()),
      window_(retain(window)),
      view_(retain(view)),
      closed_(std::move(closed)),
      navigation_(page) {
    navigationConnection_ = embed::applyNavigationPolicy(view, navigation_);
    channel_ = std::make_unique<embed::BridgeChannel>(view, bridge::Caller{label_}, bridge, [this] { startDrag(); });
    dropWatch_ = std::make_unique<embed::DropWatch>(view, [this, &bridge](const std::vector<std::string>& paths) {
        bridge.filesDropped(bridge::Caller{label_}, paths);
    });
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

    destroyConnection_ = connectSignal(window, "destroy", onDestroy, this);
    crashConnection_ = connectSignal(view, "web-process-terminated", onWebProcessTerminated, this);
    loadConnection_ = connectSignal(view, "load-changed", onLoadChanged, this);
    viewCloseConnection_ = connectSignal(view, "close", onViewClose, this);
    loadPage();
}

// After its web process has ended twice in a short time, the page starts safe: it
// neither renders the article nor applies the custom theme until the writer goes on.
// The flag is part of the address that only the host loads, out of any article's reach.
void AppWindow::loadPage() {
    const bool safe = crashes_.startsSafe(label_);
    if (safe) g_warning("the %s window's web process keeps ending; starting its page safe", label_.c_str());
    const std::string uri = safe ? pageUri_ + "?safe=1" : pageUri_;
    navigation_.expectWindowPage();
    webkit_web_view_load_uri(view_.get(), uri.c_str());
}

AppWindow::~AppWindow() {
    destroyConnection_.disconnect();
    crashConnection_.disconnect();
    loadConnection_.disconnect();
    viewCloseConnection_.disconnect();
    dropWatch_.reset();
    navigationConnection_.disconnect();
    channel_.reset();
    if (open_) gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

void AppWindow::show() {
    gtk_widget_show_all(GTK_WIDGET(window_.get()));
    // An off-screen window has nothing to raise (and GTK fails trying).
    if (!GTK_IS_OFFSCREEN_WINDOW(window_.get())) gtk_window_present(window_.get());
}

void AppWindow::close() {
    if (!open_ || closing_) return;
    closing_ = true;
    // Script messages travel in order: once this evaluation is back, the page has
    // received everything sent before it.
    webkit_web_view_evaluate_javascript(view_.get(), "void 0", -1, nullptr, nullptr, nullptr, onPageFlushed,
                                        g_object_ref(window_.get()));
}

void AppWindow::onPageFlushed(GObject* view, GAsyncResult* result, gpointer data) {
    GObjectPtr<GtkWindow> window(static_cast<GtkWindow*>(data));
    // A page that cannot answer (its process died) does not keep the window open.
    g_autoptr(JSCValue) ignored = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    if (gtk_widget_get_window(GTK_WIDGET(window.get()))) gtk_window_close(window.get());
}

// Hands the window to the window manager to follow the pointer while the
// primary button stays down.
void AppWindow::startDrag() {
    GtkWidget* widget = GTK_WIDGET(window_.get());
    if (!open_ || !gtk_widget_get_realized(widget)) return;
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return;
    // The request travels from the page asynchronously: if the button has been
    // let go meanwhile (or was never really pressed, as with synthetic events),
    // a move started now would follow the pointer with no button to end it.
    GdkModifierType state{};
    gdk_device_get_state(pointer, gtk_widget_get_window(widget), nullptr, &state);
    if ((state & GDK_BUTTON1_MASK) == 0) return;
    gint x = 0;
    gint y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(window_.get(), GDK_BUTTON_PRIMARY, x, y, gtk_get_current_event_time());
}

void AppWindow::onDestroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<AppWindow*>(data);
    if (!self->open_) return;
    self->open_ = false;
    if (self->closed_) self->closed_();
}

// The user gets the program back, with the stored article, instead of a dead window.
gboolean AppWindow::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* self = static_cast<AppWindow*>(data);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || !self->open_) return FALSE;
    self->crashes_.noteAbnormalEnd(self->label_, bridge::CrashRecord::Clock::now());
    if (++self->crashesSinceLoad_ > kMaxReloadsWithoutLoad) {
        g_warning("the %s window's page keeps failing; not reloading it again", self->label_.c_str());
        return FALSE;
    }
    g_warning("the %s window's web process ended unexpectedly; reloading its page", self->label_.c_str());
    self->loadPage();
    return TRUE;
}

// The web view asks to be closed when a WebDriver session closes its window or ends.
void AppWindow::onViewClose(WebKitWebView*, gpointer data) {
    auto* self = static_cast<AppWindow*>(data);
    if (self->open_) gtk_window_close(self->window_.get());
}

void AppWindow::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED) static_cast<AppWindow*>(data)->crashesSinceLoad_ = 0;
}

}  // namespace tavrin::app
