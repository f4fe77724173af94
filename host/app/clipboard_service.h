// The one owner of the system clipboard. Every write goes through it, one at a time.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace tavrin::app {

class ClipboardService {
public:
    ClipboardService();
    ClipboardService(const ClipboardService&) = delete;
    ClipboardService& operator=(const ClipboardService&) = delete;

    // Offers `html` as "text/html" and nothing else, so that a plain-text field
    // pastes nothing. Returns an error text, or empty on success.
    std::string writeHtml(const std::string& html);

    // Offers `text` under the plain-text targets only. Empty on success.
    std::string writeText(const std::string& text);

    // Asks for the clipboard's plain text; `done` gets it, or nullopt when there is
    // none or it is longer than `limit` bytes. Called on the UI thread, later.
    void readText(std::size_t limit, std::function<void(std::optional<std::string>)> done);

private:
    std::mutex mutex_;
    GtkClipboard* clipboard_;  // owned by GTK for the life of the display
};

}  // namespace tavrin::app
