#include "embed/offscreen_diagram_painter.h"

#include <string>
#include <utility>

#include "base/glib_error.h"
#include "base/guarded.h"
#include "embed/js_value_json.h"
#include "embed/navigation_policy.h"
#include "embed/scheme_handler.h"

namespace tavrin::embed {
namespace {

constexpr char kDrawingPage[] = "tavrin://localhost/diagram-drawing.html";
// The page's module may still be starting when the engine reports the page loaded: the
// call waits for its function (within the drawing's budget, which is already running).
constexpr char kDrawCall[] =
    "if (document.readyState !== 'complete') await new Promise((wake) => addEventListener('load', wake, { once: true }));\n"
    "return drawDiagram(JSON.parse(request));";
// The drawing page's answer is SVG text in a small record.
constexpr std::size_t kAnswerNesting = 8;
// Wide enough that the library lays labels out as in a page; the view is never shown.
constexpr int kViewWidth = 1200;
constexpr int kViewHeight = 800;

// What an asynchronous call needs to find its painter, which may be gone by then.
struct CallContext {
    std::weak_ptr<OffscreenDiagramPainter> painter;
    GObjectPtr<GCancellable> cancellable;
};

}  // namespace

std::shared_ptr<OffscreenDiagramPainter> OffscreenDiagramPainter::create(std::chrono::milliseconds budget) {
    return std::shared_ptr<OffscreenDiagramPainter>(new OffscreenDiagramPainter(budget));
}

OffscreenDiagramPainter::OffscreenDiagramPainter(std::chrono::milliseconds budget) : budget_(budget) {
    // Its own context, so its own web process; ephemeral, as it keeps nothing.
    context_ = adopt(webkit_web_context_new_ephemeral());
    registerAssetScheme(context_.get());
    webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
}

OffscreenDiagramPainter::~OffscreenDiagramPainter() {
    if (currentCall_) g_cancellable_cancel(currentCall_.get());
    budgetTimer_.reset();
    loadChanged_.disconnect();
    loadFailed_.disconnect();
    processTerminated_.disconnect();
    navigation_.disconnect();
    // The jobs still waiting go unanswered: only the closing program holds a painter
    // this late, and its pages are gone.
}

void OffscreenDiagramPainter::draw(bridge::Json request, std::function<void(bridge::DiagramDrawing)> done) {
    waiting_.push_back({std::move(request), std::move(done)});
    if (page_ == PageState::None) loadPage();
    next();
}

// The view (made on first need, and again after its process was ended) loads the page.
void OffscreenDiagramPainter::loadPage() {
    if (!window_) {
        auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), nullptr));
        WebKitSettings* settings = webkit_web_view_get_settings(view);
        webkit_settings_set_enable_developer_extras(settings, FALSE);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
        webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        // A popup window placed beyond the screen's edge: mapped, so the engine runs the
        // page as a shown one (a page it takes for hidden has its timers held back).
        window_.reset(gtk_window_new(GTK_WINDOW_POPUP));
        gtk_window_set_default_size(GTK_WINDOW(window_.get()), kViewWidth, kViewHeight);
        gtk_window_move(GTK_WINDOW(window_.get()), -4 * kViewWidth, -4 * kViewHeight);
        gtk_window_set_accept_focus(GTK_WINDOW(window_.get()), FALSE);
        gtk_container_add(GTK_CONTAINER(window_.get()), GTK_WIDGET(view));
        gtk_widget_show_all(window_.get());
        view_ = view;
        navigation_ = applyNavigationPolicy(view_, guard_);
        loadChanged_ = connectSignal(view_, "load-changed", onLoadChanged, this);
        loadFailed_ = connectSignal(view_, "load-failed", onLoadFailed, this);
        processTerminated_ = connectSignal(view_, "web-process-terminated", onProcessTerminated, this);
    }
    page_ = PageState::Loading;
    guard_.expectWindowPage();
    webkit_web_view_load_uri(view_, kDrawingPage);
}

// Hands the next waiting source to the page, once the page is ready and idle.
void OffscreenDiagramPainter::next() {
    if (page_ != PageState::Ready || current_ || waiting_.empty()) return;
    current_ = std::make_unique<Job>(std::move(waiting_.front()));
    waiting_.pop_front();
    currentCall_ = adopt(g_cancellable_new());
    const std::string requestText = current_->request.dump();
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "request", "s", requestText.c_str());
    auto* context = new CallContext{weak_from_this(), retain(currentCall_.get())};
    webkit_web_view_call_async_javascript_function(view_, kDrawCall, -1,
                                                   g_variant_dict_end(&arguments), nullptr, nullptr,
                                                   currentCall_.get(), onDrawn, context);
    budgetTimer_.reset(g_timeout_source_new(static_cast<guint>(budget_.count())));
    g_source_set_callback(budgetTimer_.get(), onBudgetSpent, this, nullptr);
    g_source_attach(budgetTimer_.get(), nullptr);
}

void OffscreenDiagramPainter::finish(bridge::DiagramDrawing drawing) {
    budgetTimer_.reset();
    currentCall_.reset();
    auto job = std::move(current_);
    if (job) job->done(std::move(drawing));
    next();
}

void OffscreenDiagramPainter::onDrawn(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<CallContext> context(static_cast<CallContext*>(data));
    GError* raw = nullptr;
    g_autoptr(JSCValue) value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &raw);
    const GErrorPtr error(raw);
    auto painter = context->painter.lock();
    // A drawing that was stopped (its budget spent, its process gone) was answered then.
    if (!painter || g_cancellable_is_cancelled(context->cancellable.get())) return;
    runGuarded("a diagram's drawing", [&] {
        if (error) {
            painter->finish({bridge::DiagramDrawing::Ended::Failed, nullptr, errorText(error.get(), "drawing the diagram")});
            return;
        }
        auto reading = readJsValue(value, kAnswerNesting);
        if (!reading.json || !reading.json->is_object()) {
            painter->finish({bridge::DiagramDrawing::Ended::Failed, nullptr, "the drawing page gave no answer"});
            return;
        }
        painter->finish({bridge::DiagramDrawing::Ended::Answered, std::move(*reading.json), {}});
    });
}

// The drawing runs past its budget: its process is ended and the page loaded afresh.
gboolean OffscreenDiagramPainter::onBudgetSpent(gpointer self) {
    runGuarded("a diagram's time budget", [self] { static_cast<OffscreenDiagramPainter*>(self)->timedOut(); });
    return G_SOURCE_REMOVE;
}

void OffscreenDiagramPainter::timedOut() {
    if (currentCall_) g_cancellable_cancel(currentCall_.get());
    page_ = PageState::None;
    webkit_web_view_terminate_web_process(view_);
    finish({bridge::DiagramDrawing::Ended::TimedOut, nullptr, {}});
    if (page_ == PageState::None && !waiting_.empty()) loadPage();
}

void OffscreenDiagramPainter::processEnded(WebKitWebProcessTerminationReason reason) {
    // Ended by timedOut(), which has answered and goes on by itself.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    page_ = PageState::None;
    if (current_) {
        if (currentCall_) g_cancellable_cancel(currentCall_.get());
        finish({bridge::DiagramDrawing::Ended::Failed, nullptr, "the diagram's drawing process ended unexpectedly"});
    }
    if (page_ == PageState::None && !waiting_.empty()) loadPage();
}

void OffscreenDiagramPainter::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    runGuarded("the drawing page's load", [event, self] {
        auto* painter = static_cast<OffscreenDiagramPainter*>(self);
        if (event != WEBKIT_LOAD_FINISHED || painter->page_ != PageState::Loading) return;
        painter->page_ = PageState::Ready;
        painter->next();
    });
}

gboolean OffscreenDiagramPainter::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer self) {
    runGuarded("the drawing page's load", [error, self] {
        auto* painter = static_cast<OffscreenDiagramPainter*>(self);
        // A load stopped by a newer one is no failure.
        if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return;
        painter->page_ = PageState::None;
        auto waiting = std::move(painter->waiting_);
        for (auto& job : waiting) {
            job.done({bridge::DiagramDrawing::Ended::Failed, nullptr, errorText(error, "the drawing page did not load")});
        }
    });
    return FALSE;
}

void OffscreenDiagramPainter::onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                                  gpointer self) {
    runGuarded("the drawing process's end", [reason, self] {
        static_cast<OffscreenDiagramPainter*>(self)->processEnded(reason);
    });
}

}  // namespace tavrin::embed
