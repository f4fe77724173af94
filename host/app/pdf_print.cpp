/*
 * Prints a web view to a PDF file with no dialog. It fills GTK print settings for the file
 * printer, builds a page setup, then runs a WebKit print operation. Each print lives in a heap
 * PrintJob that owns the operation, the caller's callback and the two signal connections. "failed"
 * only records an error text; "finished" hands that text to the callback and queues the job's
 * deletion on an idle source. The job leaves its unique_ptr before printing starts and is
 * reclaimed only in `release`.
 */
#include "app/pdf_print.h"

#include "base/glib_handles.h"
#include "base/gobject_ptr.h"
#include "base/guarded.h"

#include <memory>
#include <utility>

namespace tavrin::app {

namespace {

// The margins around each page; the page's own style sheet adds none.
constexpr double kMarginMm = 15.0;

// One print, alive from its start to the turn after it finished: the operation may
// not be let go of inside its own signal.
struct PrintJob {
    GObjectPtr<WebKitPrintOperation> operation;
    std::function<void(std::string)> done;
    std::string failure;
    SignalConnection failed;
    SignalConnection finished;
};

void onFailed(WebKitPrintOperation*, GError* error, gpointer data) {
    auto* job = static_cast<PrintJob*>(data);
    // With no message a fixed text stands in, so a failure never reaches the callback as the empty
    // string that means success.
    job->failure = error && error->message ? error->message : "printing failed";
}

gboolean release(gpointer data) {
    // Takes back the job that printViewToPdf released. The handlers are disconnected before the
    // job, and with it the operation reference, is destroyed.
    std::unique_ptr<PrintJob> job(static_cast<PrintJob*>(data));
    job->failed.disconnect();
    job->finished.disconnect();
    return G_SOURCE_REMOVE;
}

void onFinished(WebKitPrintOperation*, gpointer data) {
    auto* job = static_cast<PrintJob*>(data);
    // `done` is moved out, so a second "finished" would find it empty and the callback runs at
    // most once. `failure` is copied before the job is queued for release.
    auto done = std::move(job->done);
    const std::string failure = job->failure;
    g_idle_add(release, job);
    // runGuarded keeps an exception thrown by the callback from passing through the GLib signal.
    runGuarded("reporting a finished print", [&] {
        if (done) done(failure);
    });
}

}  // namespace

void printViewToPdf(WebKitWebView* view, const std::string& path, const std::string& paper,
                    std::function<void(std::string)> done) {
    GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
    // The file printer plus a PDF output format make GTK write to the URI set below instead of a
    // real printer.
    gtk_print_settings_set_printer(settings.get(), "Print to File");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    // g_filename_to_uri fails for a relative path; the callback then gets the error at once,
    // before any job exists.
    if (!uri) {
        done("cannot print to " + path);
        return;
    }
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());

    GObjectPtr<GtkPageSetup> setup(gtk_page_setup_new());
    // Any `paper` value other than "letter" selects A4.
    GtkPaperSize* size = gtk_paper_size_new(paper == "letter" ? GTK_PAPER_NAME_LETTER : GTK_PAPER_NAME_A4);
    gtk_page_setup_set_paper_size(setup.get(), size);
    gtk_paper_size_free(size);
    gtk_page_setup_set_top_margin(setup.get(), kMarginMm, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(setup.get(), kMarginMm, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(setup.get(), kMarginMm, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(setup.get(), kMarginMm, GTK_UNIT_MM);

    auto job = std::make_unique<PrintJob>();
    job->operation.reset(webkit_print_operation_new(view));
    job->done = std::move(done);
    webkit_print_operation_set_print_settings(job->operation.get(), settings.get());
    webkit_print_operation_set_page_setup(job->operation.get(), setup.get());
    // Both signals carry the raw job pointer as their data, so the job must outlive them; it does,
    // until `release`.
    job->failed = connectSignal(job->operation.get(), "failed", onFailed, job.get());
    job->finished = connectSignal(job->operation.get(), "finished", onFinished, job.get());
    // Kept until `release`, the turn after "finished".
    PrintJob* running = job.release();
    webkit_print_operation_print(running->operation.get());
}

}  // namespace tavrin::app
