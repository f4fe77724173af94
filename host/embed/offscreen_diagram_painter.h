// Draws diagrams in a web view of its own: an off-screen view in a web context of its
// own, so in a web process apart from every window's. It serves the drawing page
// (diagram-drawing.html, with the drawing library) from the compiled-in pages and hands
// it one source at a time. A drawing that passes the time budget has its web process
// ended (webkit_web_view_terminate_web_process) and is answered as timed out; a process
// that ends by itself (a crash) fails the drawing it held. Either way the page is loaded
// afresh for the next source. The windows' pages never wait on a drawing's layout.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

#include "base/gobject_ptr.h"
#include "bridge/diagram_painter.h"
#include "embed/navigation_rules.h"

namespace tavrin::embed {

class OffscreenDiagramPainter final : public bridge::DiagramPainter,
                                      public std::enable_shared_from_this<OffscreenDiagramPainter> {
public:
    static constexpr std::chrono::milliseconds kBudget{5000};

    static std::shared_ptr<OffscreenDiagramPainter> create(std::chrono::milliseconds budget = kBudget);
    ~OffscreenDiagramPainter() override;
    OffscreenDiagramPainter(const OffscreenDiagramPainter&) = delete;
    OffscreenDiagramPainter& operator=(const OffscreenDiagramPainter&) = delete;

    void draw(bridge::Json request, std::function<void(bridge::DiagramDrawing)> done) override;

private:
    struct Job {
        bridge::Json request;
        std::function<void(bridge::DiagramDrawing)> done;
    };
    struct SourceDestroy {
        void operator()(GSource* source) const noexcept {
            g_source_destroy(source);
            g_source_unref(source);
        }
    };
    using SourcePtr = std::unique_ptr<GSource, SourceDestroy>;
    struct WidgetDestroy {
        void operator()(GtkWidget* widget) const noexcept { gtk_widget_destroy(widget); }
    };
    using WindowPtr = std::unique_ptr<GtkWidget, WidgetDestroy>;
    enum class PageState { None, Loading, Ready };

    explicit OffscreenDiagramPainter(std::chrono::milliseconds budget);
    void loadPage();
    void next();
    void finish(bridge::DiagramDrawing drawing);
    void timedOut();
    void processEnded(WebKitWebProcessTerminationReason reason);

    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer self);
    static void onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
    static void onDrawn(GObject* view, GAsyncResult* result, gpointer data);
    static gboolean onBudgetSpent(gpointer self);

    std::chrono::milliseconds budget_;
    GObjectPtr<WebKitWebContext> context_;
    WindowPtr window_;
    WebKitWebView* view_ = nullptr;  // owned by window_
    NavigationGuard guard_{"diagram-drawing.html"};
    SignalConnection loadChanged_, loadFailed_, processTerminated_, navigation_;
    PageState page_ = PageState::None;
    std::deque<Job> waiting_;
    std::unique_ptr<Job> current_;
    GObjectPtr<GCancellable> currentCall_;
    SourcePtr budgetTimer_;
};

}  // namespace tavrin::embed
