#include "app/clipboard_service.h"

#include <array>
#include <memory>

namespace tavrin::app {

namespace {

constexpr const char* kHtmlTarget = "text/html";

// The clipboard keeps its own copy of the offered HTML until another owner
// takes over; GTK then calls `clearHtml`, which frees it.
void serveHtml(GtkClipboard*, GtkSelectionData* selection, guint, gpointer data) {
    const auto* html = static_cast<const std::string*>(data);
    gtk_selection_data_set(selection, gdk_atom_intern_static_string(kHtmlTarget), 8,
                           reinterpret_cast<const guchar*>(html->data()), static_cast<gint>(html->size()));
}

void clearHtml(GtkClipboard*, gpointer data) {
    delete static_cast<std::string*>(data);
}

struct TextRequest {
    std::size_t limit;
    std::function<void(std::optional<std::string>)> done;
};

void receiveText(GtkClipboard*, const gchar* text, gpointer data) {
    std::unique_ptr<TextRequest> request(static_cast<TextRequest*>(data));
    std::optional<std::string> answer;
    if (text != nullptr) {
        std::string value(text);
        if (value.size() <= request->limit) answer = std::move(value);
    }
    request->done(std::move(answer));
}

}  // namespace

void ClipboardService::readText(std::size_t limit, std::function<void(std::optional<std::string>)> done) {
    auto request = std::make_unique<TextRequest>(TextRequest{limit, std::move(done)});
    gtk_clipboard_request_text(clipboard_, receiveText, request.release());  // freed in receiveText
}

ClipboardService::ClipboardService() : clipboard_(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)) {}

std::string ClipboardService::writeHtml(const std::string& html) {
    std::lock_guard lock(mutex_);
    std::array<GtkTargetEntry, 1> targets{{{const_cast<gchar*>(kHtmlTarget), 0, 0}}};
    auto copy = std::make_unique<std::string>(html);
    if (!gtk_clipboard_set_with_data(clipboard_, targets.data(), targets.size(), serveHtml, clearHtml, copy.get())) {
        return "Open clipboard error: the clipboard could not be taken";
    }
    copy.release();  // now owned by the clipboard, freed in clearHtml
    // Lets a clipboard manager keep the article after the program has ended.
    gtk_clipboard_set_can_store(clipboard_, targets.data(), targets.size());
    return {};
}

std::string ClipboardService::writeText(const std::string& text) {
    std::lock_guard lock(mutex_);
    gtk_clipboard_set_text(clipboard_, text.data(), static_cast<gint>(text.size()));
    gtk_clipboard_set_can_store(clipboard_, nullptr, 0);
    return {};
}

}  // namespace tavrin::app
