/*
 * Provides the bridge's desktop services with GTK. Window actions find their GtkWindow by the
 * caller's window label through WindowDirectory; clipboard calls go to ClipboardService, file
 * watching to FileWatches, and recent files to the recent_files functions. File choosers and
 * message boxes answer later: their callbacks live in heap objects handed to signal connections,
 * and they run under runGuarded when the dialog responds or is destroyed. launchUri and printToPdf
 * report failure as text rather than by throwing.
 */
#include "app/gtk_desktop.h"
#include "app/pdf_print.h"

#include "app/recent_files.h"
#include "base/app_info.h"
#include "base/gobject_ptr.h"
#include "base/guarded.h"

#include <gio/gio.h>

#include <memory>
#include <utility>

namespace tavrin::app {

namespace {

using PathCallback = std::function<void(std::optional<std::string>)>;

// "*.[mM][dD]": GTK 3 file patterns are case-sensitive.
std::string caseInsensitivePattern(const std::string& extension) {
    // Letters become bracket pairs and anything caseless passes through: "md" gives "*.[mM][dD]"
    // and "mp4" gives "*.[mM][pP]4".
    std::string pattern = "*.";
    for (const char c : extension) {
        const char lower = g_ascii_tolower(c);
        const char upper = g_ascii_toupper(c);
        // g_ascii_tolower and g_ascii_toupper change only ASCII letters, so digits, punctuation
        // and non-ASCII bytes compare equal here.
        if (lower == upper) {
            pattern += c;
        } else {
            pattern += '[';
            pattern += lower;
            pattern += upper;
            pattern += ']';
        }
    }
    return pattern;
}

// Each bridge filter becomes one named GTK filter. Its extensions are given without the dot,
// because the pattern supplies "*."; the extension "*" matches every file.
void addFilters(GtkFileChooser* chooser, const std::vector<bridge::FileFilter>& filters) {
    for (const auto& filter : filters) {
        GtkFileFilter* gtkFilter = gtk_file_filter_new();  // floating; the chooser sinks it
        gtk_file_filter_set_name(gtkFilter, filter.name.c_str());
        for (const auto& extension : filter.extensions) {
            if (extension == "*") {
                gtk_file_filter_add_pattern(gtkFilter, "*");
            } else {
                gtk_file_filter_add_pattern(gtkFilter, caseInsensitivePattern(extension).c_str());
            }
        }
        gtk_file_chooser_add_filter(chooser, gtkFilter);
    }
}

// One running file dialog; lives until the user answers.
struct PendingChooser {
    // Holds a reference so the native dialog stays alive while it is shown.
    GObjectPtr<GtkFileChooserNative> dialog;
    PathCallback done;
};

// Takes back ownership of the holder released in runChooser. A path is given only when the user
// accepts and GTK yields a local file name. The callback is moved out, the dialog destroyed and
// the holder freed before done runs.
void onChooserResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<PendingChooser> pending(static_cast<PendingChooser*>(data));
    std::optional<std::string> path;
    if (response == GTK_RESPONSE_ACCEPT) {
        GCharPtr file(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
        if (file) path = file.get();
    }
    auto done = std::move(pending->done);
    gtk_native_dialog_destroy(dialog);
    pending.reset();
    runGuarded("answering a file dialog", [&] { done(std::move(path)); });
}

// The holder is released to the "response" connection and freed in onChooserResponse; a dialog
// that never responds keeps it.
void runChooser(GObjectPtr<GtkFileChooserNative> dialog, PathCallback done) {
    auto* native = GTK_NATIVE_DIALOG(dialog.get());
    gtk_native_dialog_set_modal(native, TRUE);
    auto pending = std::make_unique<PendingChooser>(PendingChooser{std::move(dialog), std::move(done)});
    g_signal_connect(native, "response", G_CALLBACK(onChooserResponse), pending.get());
    pending.release();  // freed in onChooserResponse
    gtk_native_dialog_show(native);
}

// Any response, OK or a close, destroys the box, which fires "destroy" and so onMessageDestroyed.
void onMessageResponse(GtkDialog* dialog, gint, gpointer) {
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Reports the box closed however it went away: its button, Escape, or its parent closing.
void onMessageDestroyed(GtkWidget*, gpointer data) {
    runGuarded("answering a message box", *static_cast<std::function<void()>*>(data));
}

// The destroy-notify of the "destroy" connection: deletes the heap std::function once the
// connection goes away.
void freeMessageCallback(gpointer data, GClosure*) {
    delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void GtkDesktop::openFileDialog(const bridge::Caller& caller, const std::vector<bridge::FileFilter>& filters,
                                bool multiple, PathCallback done) {
    // The parent is null when the caller's window is not found; the dialog then opens without one.
    auto dialog = adopt(gtk_file_chooser_native_new("打开", windows_.window(caller.window),
                                                     GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr));
    auto* chooser = GTK_FILE_CHOOSER(dialog.get());
    // The bridge hands back one path, so a single choice is all that is offered.
    (void)multiple;
    gtk_file_chooser_set_select_multiple(chooser, FALSE);
    // Local files only, so gtk_file_chooser_get_filename yields a real path.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    addFilters(chooser, filters);
    runChooser(std::move(dialog), std::move(done));
}

void GtkDesktop::saveFileDialog(const bridge::Caller& caller, const std::vector<bridge::FileFilter>& filters,
                                const std::string& suggestedName, PathCallback done) {
    auto dialog = adopt(gtk_file_chooser_native_new("保存", windows_.window(caller.window),
                                                     GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr));
    auto* chooser = GTK_FILE_CHOOSER(dialog.get());
    // GTK asks before replacing an existing file, so the answer never comes for an unconfirmed
    // overwrite.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    addFilters(chooser, filters);
    // Only the base name is prefilled; an absolute suggestion also opens its folder.
    // "/home/u/a.pdf" opens /home/u with "a.pdf", while "out/a.pdf" prefills just "a.pdf".
    if (!suggestedName.empty()) {
        GCharPtr base(g_path_get_basename(suggestedName.c_str()));
        gtk_file_chooser_set_current_name(chooser, base.get());
        if (g_path_is_absolute(suggestedName.c_str())) {
            GCharPtr folder(g_path_get_dirname(suggestedName.c_str()));
            gtk_file_chooser_set_current_folder(chooser, folder.get());
        }
    }
    runChooser(std::move(dialog), std::move(done));
}

void GtkDesktop::showMessage(const bridge::Caller& caller, const std::string& text, const std::string& title,
                             std::function<void()> closed) {
    // The text goes through "%s", so a '%' in it is shown as it is.
    GtkWidget* dialog = gtk_message_dialog_new(windows_.window(caller.window),
                                               static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.empty() ? kProductName : title.c_str());
    // Ownership passes to the "destroy" connection, whose notify frees it.
    auto callback = std::make_unique<std::function<void()>>(std::move(closed));
    g_signal_connect(dialog, "response", G_CALLBACK(onMessageResponse), nullptr);
    g_signal_connect_data(dialog, "destroy", G_CALLBACK(onMessageDestroyed), callback.release(),
                          freeMessageCallback, GConnectFlags{});
    gtk_widget_show(dialog);
}

void GtkDesktop::minimizeWindow(const bridge::Caller& caller) {
    if (GtkWindow* window = windows_.window(caller.window)) gtk_window_iconify(window);
}

void GtkDesktop::toggleMaximizeWindow(const bridge::Caller& caller) {
    GtkWindow* window = windows_.window(caller.window);
    if (!window) return;
    if (gtk_window_is_maximized(window)) {
        gtk_window_unmaximize(window);
    } else {
        gtk_window_maximize(window);
    }
}

void GtkDesktop::closeWindow(const bridge::Caller& caller) {
    windows_.closeWindow(caller.window);
}

void GtkDesktop::emitWindowEvent(const bridge::Caller& caller, const std::string& event) {
    windows_.windowEvent(caller.window, event);
}

std::string GtkDesktop::writeHtmlToClipboard(const std::string& html) {
    return clipboard_.writeHtml(html);
}

std::string GtkDesktop::writeTextToClipboard(const std::string& text) {
    return clipboard_.writeText(text);
}

void GtkDesktop::readClipboardText(std::function<void(std::optional<std::string>)> done) {
    clipboard_.readText(bridge::kClipboardTextLimit, std::move(done));
}

// An empty string means the URI was handed to its default application.
std::string GtkDesktop::launchUri(const std::string& uri) {
    GError* raw = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw)) return {};
    GErrorPtr error(raw);
    return std::string("cannot open ") + uri + ": " + (error ? error->message : "unknown error");
}

void GtkDesktop::printToPdf(const bridge::Caller& caller, const std::string& path, const std::string& paper,
                            std::function<void(std::string)> done) {
    GtkWindow* window = windows_.window(caller.window);
    // Only a window whose direct child is a web view can be printed; otherwise done gets an error
    // text.
    GtkWidget* child = window ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
    if (!child || !WEBKIT_IS_WEB_VIEW(child)) {
        done("the window to print is gone");
        return;
    }
    printViewToPdf(WEBKIT_WEB_VIEW(child), path, paper, std::move(done));
}

void GtkDesktop::setWindowTitle(const bridge::Caller& caller, const std::string& title) {
    if (GtkWindow* window = windows_.window(caller.window)) gtk_window_set_title(window, title.c_str());
}

void GtkDesktop::watchFile(const bridge::Caller& caller, const std::string& path,
                           std::function<void(std::string)> happened) {
    // Watches are kept per caller window, so a new path from the same window replaces its earlier
    // watch.
    watches_.watch(caller.window, path, std::move(happened));
}

void GtkDesktop::addRecentFile(const std::string& path) { app::addRecentFile(path); }
void GtkDesktop::removeRecentFile(const std::string& path) { app::removeRecentFile(path); }
std::vector<std::string> GtkDesktop::recentMarkdownFiles(std::size_t limit) { return app::recentMarkdownFiles(limit); }

}  // namespace tavrin::app
