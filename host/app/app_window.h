// One program window: a GTK toplevel holding one web view with its bridge channel.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "base/gobject_ptr.h"
#include "bridge/crash_record.h"
#include "embed/bridge_channel.h"
#include "embed/drop_watch.h"
#include "embed/navigation_rules.h"
#include "embed/web_runtime.h"

#include <functional>
#include <memory>
#include <string>

namespace tavrin::app {

class AppWindow {
public:
    // `window` is a configured, not yet shown toplevel; the web view is added to it
    // and loads `page` (a path under the program's origin). `closed` runs once the
    // toplevel has been destroyed.
    AppWindow(std::string label, GtkWindow* window, WebKitWebView* view, const std::string& page,
              bridge::Bridge& bridge, std::function<void()> closed);
    ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    const std::string& label() const { return label_; }
    GtkWindow* window() const { return window_.get(); }
    WebKitWebView* view() const { return view_.get(); }
    bool isOpen() const { return open_; }

    void show();

    // Closes the window after a round trip through its page, so that every answer
    // already sent to the page (such as the one to its own close call) gets there.
    void close();

private:
    void loadPage();
    void startDrag();
    static void onDestroy(GtkWidget*, gpointer self);
    static void onPageFlushed(GObject* view, GAsyncResult* result, gpointer window);
    static gboolean onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent, gpointer self);
    static void onViewClose(WebKitWebView*, gpointer self);

    std::string label_;
    std::string pageUri_;
    bridge::CrashRecord& crashes_;
    GObjectPtr<GtkWindow> window_;
    GObjectPtr<WebKitWebView> view_;
    std::unique_ptr<embed::BridgeChannel> channel_;
    std::unique_ptr<embed::DropWatch> dropWatch_;
    std::function<void()> closed_;
    embed::NavigationGuard navigation_;
    bool open_ = true;
    bool closing_ = false;
    int crashesSinceLoad_ = 0;
    SignalConnection destroyConnection_;
    SignalConnection crashConnection_;
    SignalConnection loadConnection_;
    SignalConnection viewCloseConnection_;
    SignalConnection navigationConnection_;
};

}  // namespace tavrin::app
